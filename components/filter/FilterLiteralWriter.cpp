// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/filter/FilterLiteralWriter.h"

#include "components/filter/FilterLexer.h"
#include "components/filter/FilterLiteralReader.h"
#include "components/filter/FilterMessages.h"
#include "components/values/Currency.h"
#include "components/values/ValueKeys.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using FilterMessages::fail;
using FilterMessages::quoted;
using ValueKeys::MsecsPerDay;

namespace {

// The single quote delimits the literal, so it alone is doubled: L'Aquila becomes 'L''Aquila'.
// Double quotes need nothing.
QString quotedLiteral(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\'', u"''"_s);
    return u'\'' + escaped + u'\'';
}

// Pads with a zero, 7 becoming "07", because the reader wants exactly two digits for minutes and
// seconds.
QString twoDigits(int n)
{
    return u"%1"_s.arg(n, 2, 10, QLatin1Char('0'));
}

QString dateText(const QDate &date)
{
    // An invalid date does not fail: it is written as this fixed day.
    if (!date.isValid())
        return u"1899-12-30"_s;
    // The reader takes years of exactly four digits, so a year outside 1 to 9999 could not be read
    // back.
    if (date.year() < 1 || date.year() > 9999)
        fail(u"la data "_s + quoted(date.toString(Qt::ISODate)) + u" non si può scrivere in un filtro"_s);
    return u"%1-%2-%3"_s.arg(date.year(), 4, 10, QLatin1Char('0')).arg(twoDigits(date.month()), twoDigits(date.day()));
}

QString dateTimeText(const QDate &date, const QTime &time)
{
    QString text = dateText(date) + u'T' + twoDigits(time.hour()) + u':' + twoDigits(time.minute()) + u':'
        + twoDigits(time.second());
    // Padded to three digits because the reader takes them as a fraction: 5 ms must be ".005", as
    // ".5" would come back as 500 ms.
    if (time.msec() != 0)
        text += u".%1"_s.arg(time.msec(), 3, 10, QLatin1Char('0'));
    return text;
}

QString currencyText(Currency amount)
{
    QString text = amount.toString(QLocale::c(), Currency::Decimals, false);
    // Relies on the decimal point to stop the loop; on a text without one it would eat the zeros
    // of the whole part, turning 100 into 1.
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

QString booleanText(bool truth)
{
    return truth ? u"True"_s : u"False"_s;
}

bool isCurrency(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<Currency>();
}

bool isFloating(const QVariant &value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

// Being noreturn, it can stand as the last statement of functions that return a value.
[[noreturn]] void unsuitable(const QVariant &value, FieldType type)
{
    fail(u"il valore "_s + quoted(value.toString()) + u" non è adatto a un campo che richiede "_s
         + FilterLiteralReader::expectedFor(type));
}

// Text given for a field of another type is read as the parser would read it.
QString fromText(const QVariant &value, FieldType type)
{
    using Converted = FilterLiteralReader::Converted;
    // Passing Kind::Text applies the rules for a quoted literal, so "vero" works for a boolean and
    // "16/12/2026" for a date. The converted value is then written anew in one form, here True and
    // '2026-12-16'.
    const Converted converted = FilterLiteralReader::convert(FilterLiteralReader::Kind::Text, value.toString(), type);
    if (converted.status != Converted::Ok)
        unsuitable(value, type);
    switch (type) {
    case FieldType::Integer: return QString::number(converted.number);
    case FieldType::Currency: return currencyText(Currency::fromUnits(converted.number));
    case FieldType::Boolean: return booleanText(converted.number != 0);
    case FieldType::Date: return quotedLiteral(dateText(QDate::fromJulianDay(converted.number)));
    case FieldType::DateTime:
        // Undoes the wall-clock key: the quotient is the Julian day and the remainder the
        // milliseconds since midnight.
        return quotedLiteral(dateTimeText(QDate::fromJulianDay(converted.number / MsecsPerDay),
                                          QTime::fromMSecsSinceStartOfDay(int(converted.number % MsecsPerDay))));
    case FieldType::Text: break;
    }
    return quotedLiteral(value.toString());
}

// A whole number of any type, never a boolean.
qint64 wholeNumber(const QVariant &value, FieldType type)
{
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    // A boolean converts to 0 or 1 without complaint, so `ok` alone would let it through.
    if (!ok || value.typeId() == QMetaType::Bool)
        unsuitable(value, type);
    return n;
}

QString integerLiteral(const QVariant &value)
{
    constexpr FieldType type = FieldType::Integer;
    if (isCurrency(value)) {
        const Currency amount = value.value<Currency>();
        // Refuses an amount with a fractional part instead of rounding it: 3.00 is written as 3,
        // 3.50 is unsuitable.
        if (amount.units() % Currency::Scale != 0)
            unsuitable(value, type);
        return QString::number(amount.units() / Currency::Scale);
    }
    if (isFloating(value)) {
        const double d = value.toDouble();
        // The condition is written positively and then negated so that NaN, which fails every
        // comparison, is refused too. The limit lies just under 2^63, about 9.223e18, which keeps
        // out infinities and doubles that a qint64 cannot hold.
        if (!(std::trunc(d) == d && std::fabs(d) < 9.2e18))
            unsuitable(value, type);
    }
    // Must come before `wholeNumber`, which works in qint64 and cannot hold the upper half of the
    // unsigned range.
    if (value.typeId() == QMetaType::ULongLong && value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
        unsuitable(value, type);
    return QString::number(wholeNumber(value, type));
}

// The type of the value decides the route: a Currency is written as it is, a floating value goes
// through `fromDouble`, and the rest must be whole numbers.
QString currencyLiteral(const QVariant &value)
{
    if (isCurrency(value))
        return currencyText(value.value<Currency>());
    if (isFloating(value))
        return currencyText(Currency::fromDouble(value.toDouble()));
    return currencyText(Currency::fromInteger(wholeNumber(value, FieldType::Currency)));
}

QString booleanLiteral(const QVariant &value)
{
    if (isCurrency(value))
        return booleanText(!value.value<Currency>().isZero());
    if (!value.canConvert<bool>())
        unsuitable(value, FieldType::Boolean);
    return booleanText(value.toBool());
}

QString dateLiteral(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDate)
        return quotedLiteral(dateText(value.toDate()));
    // The time of day is dropped when a date-time is given for a date field.
    if (value.typeId() == QMetaType::QDateTime)
        return quotedLiteral(dateText(value.toDateTime().date()));
    unsuitable(value, FieldType::Date);
}

QString dateTimeLiteral(const QVariant &value)
{
    // Starts as an invalid date and midnight. An invalid QDateTime leaves both untouched, so it is
    // written as '1899-12-30T00:00:00'.
    QDate date;
    QTime time(0, 0);
    if (value.typeId() == QMetaType::QDate) {
        date = value.toDate();
    } else if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime moment = value.toDateTime();
        if (moment.isValid()) {
            // Takes the date and time as the value itself shows them, with no change of time zone.
            date = moment.date();
            time = moment.time();
        }
    } else {
        unsuitable(value, FieldType::DateTime);
    }
    return quotedLiteral(dateTimeText(date, time));
}

QString textLiteral(const QVariant &value)
{
    // An amount becomes the same digits as in a currency literal, but between quotes, for example
    // '12.5'.
    if (isCurrency(value))
        return quotedLiteral(currencyText(value.value<Currency>()));
    if (!value.canConvert<QString>())
        unsuitable(value, FieldType::Text);
    return quotedLiteral(value.toString());
}

} // namespace

// A null value is settled first, as it has no type to match. Strings for non-text fields are
// parsed next, so the per-type functions below need not deal with them.
QString FilterLiteralWriter::literal(const QVariant &value, FieldType type)
{
    if (!value.isValid())
        return u"NULL"_s;
    if (value.typeId() == QMetaType::QString && type != FieldType::Text)
        return fromText(value, type);
    switch (type) {
    case FieldType::Integer: return integerLiteral(value);
    case FieldType::Currency: return currencyLiteral(value);
    case FieldType::Boolean: return booleanLiteral(value);
    case FieldType::Date: return dateLiteral(value);
    case FieldType::DateTime: return dateTimeLiteral(value);
    case FieldType::Text: return textLiteral(value);
    }
    unsuitable(value, type);
}

// Inside brackets only "]" needs escaping: a]b becomes [a]]b]. A name that is also a keyword is
// not plain, so it gets brackets as well.
QString FilterLiteralWriter::fieldName(const QString &name)
{
    if (FilterLexer::isPlainName(name))
        return name;
    QString escaped = name;
    escaped.replace(u']', u"]]"_s);
    return u'[' + escaped + u']';
}

// Builds a new string character by character, so the brackets it adds are not escaped again: 50%
// becomes 50[%]. The result is still bare text; pass the finished pattern to `literal` for its
// quotes.
QString FilterLiteralWriter::likeEscape(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (QChar c : text) {
        if (c == u'*' || c == u'%' || c == u'?' || c == u'_' || c == u'[')
            escaped += u'[' + QString(c) + u']';
        else
            escaped += c;
    }
    return escaped;
}
