// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/values/DateText.h"

#include "components/Clock.h"

#include <QList>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace DateText {

namespace {

// Turns dates into text and typed text back into dates, both by a locale's short format. Writing,
// and reading text that contains letters, use that format with the year widened to four digits;
// typed numbers use just the order of day, month and year found in it. The reader trims its input,
// then tries bare digits, text with letters and separated fields, in that order. The numeric paths
// end in dateOf, which refuses days the calendar lacks. Nothing is kept between calls, and the
// clock matters only when the year is left out.
enum class Part { Day, Month, Year };

QString withFullYear(QString format)
{
    // "yyyy" itself contains "yy" twice, so without this test a format that is already full would
    // grow to eight letters.
    if (!format.contains(u"yyyy"_s))
        format.replace(u"yy"_s, u"yyyy"_s);
    return format;
}

// Day, month and year in the order the locale writes them.
std::array<Part, 3> partOrder(const QLocale &locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype day = format.indexOf(u'd');
    const qsizetype month = format.indexOf(u'M');
    const qsizetype year = format.indexOf(u'y');
    // A format lacking one of the three letters gives no usable order, so day, month, year is
    // assumed.
    if (day < 0 || month < 0 || year < 0)
        return {Part::Day, Part::Month, Part::Year};
    // Sorting the positions yields the order: in "M/d/yy" the letters stand at 0, 2 and 4, which
    // gives Month, Day, Year.
    std::array<std::pair<qsizetype, Part>, 3> found{{{day, Part::Day}, {month, Part::Month}, {year, Part::Year}}};
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return {found[0].second, found[1].second, found[2].second};
}

// Accepts ASCII digits only, so the toInt() calls that follow never meet a sign or a space. Empty
// text is refused, which also rejects "15//2027" through its empty middle field.
bool allDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    return true;
}

std::optional<QDate> dateOf(int year, int month, int day)
{
    const QDate date(year, month, day);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// Three fields in the locale's order; a year of two digits is 20yy.
std::optional<QDate> fromFields(const std::array<QStringView, 3> &fields, const std::array<Part, 3> &order)
{
    int day = 0;
    int month = 0;
    int year = 0;
    for (int i = 0; i < 3; ++i) {
        const QStringView field = fields[i];
        switch (order[i]) {
        case Part::Day:
            if (field.size() > 2)
                return std::nullopt;
            day = field.toInt();
            break;
        case Part::Month:
            if (field.size() > 2)
                return std::nullopt;
            month = field.toInt();
            break;
        case Part::Year:
            // "27" becomes 2027 and "2027" stays as it is; a year of one or three digits is
            // refused rather than guessed.
            if (field.size() == 2)
                year = 2000 + field.toInt();
            else if (field.size() == 4)
                year = field.toInt();
            else
                return std::nullopt;
            break;
        }
    }
    return dateOf(year, month, day);
}

// "150327" or "15032027": two digits for day and month, two or four for the year.
std::optional<QDate> fromDigits(QStringView text, const std::array<Part, 3> &order)
{
    if (text.size() != 6 && text.size() != 8)
        return std::nullopt;
    // Day and month take four digits together, so six digits leave two for the year and eight
    // leave four. In day-first order "150327" is cut into 15, 03 and 27.
    const qsizetype yearDigits = text.size() - 4;
    std::array<QStringView, 3> fields;
    qsizetype at = 0;
    for (int i = 0; i < 3; ++i) {
        const qsizetype width = order[i] == Part::Year ? yearDigits : 2;
        fields[i] = text.sliced(at, width);
        at += width;
    }
    return fromFields(fields, order);
}

} // namespace

QString shortFormat(const QLocale &locale)
{
    return withFullYear(locale.dateFormat(QLocale::ShortFormat));
}

QString shortDateTimeFormat(const QLocale &locale)
{
    return withFullYear(locale.dateTimeFormat(QLocale::ShortFormat));
}

QString toShortText(const QDate &date, const QLocale &locale)
{
    return date.isValid() ? locale.toString(date, shortFormat(locale)) : QString();
}

std::optional<QDate> parse(QStringView text, const QLocale &locale)
{
    const QStringView typed = text.trimmed();
    if (typed.isEmpty())
        return std::nullopt;
    const std::array<Part, 3> order = partOrder(locale);
    if (allDigits(typed))
        return fromDigits(typed, order);
    // Locales whose short format names the month: what toShortText()
    // writes reads back.
    if (std::any_of(typed.begin(), typed.end(), [](QChar c) { return c.isLetter(); })) {
        // The format must be the one toShortText() writes with, or its own output would not read
        // back.
        const QDate written = locale.toDate(typed.toString(), shortFormat(locale));
        return written.isValid() ? std::optional<QDate>(written) : std::nullopt;
    }

    QChar separator;
    // Text made up of digits has already returned, so this loop finds a separator.
    for (QChar c : typed)
        if (c.unicode() < u'0' || c.unicode() > u'9') {
            separator = c;
            break;
        }
    if (separator != u'/' && separator != u'.' && separator != u'-')
        return std::nullopt;
    // Splitting on the first separator alone enforces a single kind: "15/03-2027" leaves the field
    // "03-2027", which fails the digit test below.
    const QList<QStringView> fields = typed.split(separator);
    for (QStringView field : fields)
        if (!allDigits(field))
            return std::nullopt;

    // This has to come before the locale's order, which in a day-first locale would take "2027" as
    // a day and refuse it. Fields and order are permuted alike, so each value still meets its own
    // part.
    if (fields.size() == 3 && separator == u'-' && fields[0].size() == 4)
        return fromFields({fields[1], fields[2], fields[0]}, {Part::Month, Part::Day, Part::Year});
    if (fields.size() == 3)
        return fromFields({fields[0], fields[1], fields[2]}, order);
    if (fields.size() == 2) {
        // Day and month in the order the locale gives them, of this year.
        QStringView day;
        QStringView month;
        // `field` moves on only for day and month, so the year's place in the order is skipped:
        // with month first, "3/15" gives month 3 and day 15.
        for (int i = 0, field = 0; i < 3; ++i) {
            if (order[i] == Part::Day)
                day = fields[field++];
            else if (order[i] == Part::Month)
                month = fields[field++];
        }
        if (day.size() > 2 || month.size() > 2)
            return std::nullopt;
        // The current year decides whether "29/2" exists; outside a leap year it gives nullopt.
        return dateOf(Clock::today().year(), month.toInt(), day.toInt());
    }
    // Four or more fields end up here, as the split yields at least two.
    return std::nullopt;
}

}
