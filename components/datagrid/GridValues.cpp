// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/datagrid/GridValues.h"

#include "components/values/DateText.h"

#include <QDateTime>

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace GridValues {

namespace {

// Matches the whole trimmed text, ignoring case, against the Italian and English words and the
// digits 1 and 0. "S" is true and "falso" is false, while "2" or "yes" match nothing and give
// nullopt, so the caller can refuse the input instead of storing false.
std::optional<bool> parseBoolean(const QString &text)
{
    const QString word = text.trimmed();
    for (const char16_t *yes : {u"sì", u"si", u"vero", u"true", u"1", u"s"})
        if (word.compare(QStringView(yes), Qt::CaseInsensitive) == 0)
            return true;
    for (const char16_t *no : {u"no", u"falso", u"false", u"0", u"n"})
        if (word.compare(QStringView(no), Qt::CaseInsensitive) == 0)
            return false;
    return std::nullopt;
}

// Tries the locale's notation first, so that grouping is understood: under an Italian locale
// "1.234" is 1234. The second attempt reads plain C-locale digits. The parsed number counts only
// while `ok` is true, since a failed read returns 0, which is a legitimate value too.
std::optional<qint64> parseInteger(const QString &text, const QLocale &locale)
{
    bool ok = false;
    qint64 n = locale.toLongLong(text.trimmed(), &ok);
    if (!ok)
        n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Whether the field's stored number is its key already, as keyOf() would
// make it; a null's key then is `nullKey`.
bool storesKey(const DataSet &dataSet, int field, FieldType type, qint64 &nullKey)
{
    // Set before the test below, so the out parameter is filled even when the result is false. A
    // null date must sort as the zero date rather than as Julian day 0, hence its own default.
    nullKey = type == FieldType::Date ? ZeroDateJulianDay : 0;
    // Both conditions matter: a field held as a number but declared with another type than the one
    // asked for has to go through keyOf() for the conversion.
    return dataSet.readsAsNumber(field) && dataSet.fields()[field].type == type;
}

} // namespace

// Amounts stored as doubles are rounded as Currency rounds typed amounts.
qint64 currencyUnitsOf(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<Currency>())
        return static_cast<const Currency *>(v.constData())->units();
    if (!v.isValid())
        return 0;
    return Currency::fromDouble(v.toDouble()).units();
}

// Passes currencyUnitsOf() along as the reader of amounts, so keys and displayed text derive the
// units of an amount in the same way.
qint64 keyOf(FieldType type, const QVariant &value)
{
    return ValueKeys::keyOf(type, value, currencyUnitsOf);
}

// Both paths have to give the same key for the same cell, because keys from either may be compared
// with each other; the first merely skips building a QVariant.
qint64 keyAt(const DataSet &dataSet, int row, int field, FieldType type)
{
    if (qint64 nullKey; storesKey(dataSet, field, type, nullKey))
        return dataSet.numberAt(row, field, nullKey);
    return keyOf(type, dataSet.valueAt(row, field));
}

// The choice between stored numbers and converted values depends on the field alone, so it is made
// once for the whole batch. In the converting path keys[i] belongs to rows[i]: the order of `rows`
// is kept, a repeated row gives a repeated key, and whatever `keys` held before is replaced.
void keysAt(const DataSet &dataSet, const std::vector<int> &rows, int field, FieldType type, std::vector<qint64> &keys)
{
    if (qint64 nullKey; storesKey(dataSet, field, type, nullKey)) {
        dataSet.numbersAt(rows, field, nullKey, keys);
        return;
    }
    keys.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        keys[i] = keyOf(type, dataSet.valueAt(rows[i], field));
}

bool isTextual(FieldType type)
{
    return type == FieldType::Text;
}

// A NULL integer or amount gives empty text rather than 0, so the user can tell it from a real
// zero. Dates have no such distinction: a NULL and the zero date share one key and both show as
// blank.
QString displayText(FieldType type, const QVariant &value, const QLocale &locale)
{
    switch (type) {
    case FieldType::Integer:
        return value.isValid() ? QString::number(integerOf(value)) : QString();
    case FieldType::Currency:
        return value.isValid() ? Currency::fromUnits(currencyUnitsOf(value)).toString(locale) : QString();
    case FieldType::Boolean:
        return booleanOf(value) ? u"Sì"_s : u"No"_s;
    case FieldType::Date: {
        const qint64 day = julianDayOf(value);
        return day == ZeroDateJulianDay ? QString() : DateText::toShortText(QDate::fromJulianDay(day), locale);
    }
    case FieldType::DateTime: {
        // A bare date in a date-time field stands for the start of that day in local time.
        const QDateTime moment = value.typeId() == QMetaType::QDate ? value.toDate().startOfDay() : value.toDateTime();
        // The test looks at the date part alone, so a moment on the zero date is blank whatever
        // its time of day.
        return moment.isValid() && moment.date().toJulianDay() != ZeroDateJulianDay
            ? locale.toString(moment, DateText::shortDateTimeFormat(locale))
            : QString();
    }
    case FieldType::Text:
        return value.toString();
    }
    return {};
}

QString editText(FieldType type, const QVariant &value, const QLocale &locale)
{
    // Needed ahead of the switch because displayText() writes a NULL boolean as "No", which an
    // editor would then save as a real false.
    if (!value.isValid())
        return {};
    switch (type) {
    case FieldType::Currency: {
        // Starts from all the decimals a Currency has, without grouping, so that saving an
        // unchanged text loses no precision.
        QString text = Currency::fromUnits(currencyUnitsOf(value)).toString(locale, Currency::Decimals, false);
        const QString point = locale.decimalPoint();
        const qsizetype dot = text.indexOf(point);
        // Drops trailing zeros but keeps at least two decimals: "12,5000" becomes "12,50" and
        // "12,3450" becomes "12,345". Without a decimal point `dot` is -1 and nothing is cut,
        // otherwise "100" would lose its zeros.
        while (dot >= 0 && text.size() > dot + point.size() + 2 && text.endsWith(u'0'))
            text.chop(1);
        return text;
    }
    case FieldType::Date: {
        const qint64 day = julianDayOf(value);
        return day == ZeroDateJulianDay ? QString() : DateText::toShortText(QDate::fromJulianDay(day), locale);
    }
    default:
        return displayText(type, value, locale);
    }
}

// The result has three outcomes: a value, an engaged optional holding an invalid QVariant for
// NULL, and nullopt for text that can't be read. Callers must test the optional before looking at
// the QVariant, or a typing error passes for an emptied cell.
std::optional<QVariant> parseTyped(FieldType type, const QString &text, const QLocale &locale)
{
    // Spaces alone are real content in a text field and are kept as typed; in the other types they
    // count as blank and give NULL.
    if (text.trimmed().isEmpty())
        return type == FieldType::Text && !text.isEmpty() ? std::optional<QVariant>(QVariant(text)) : QVariant();
    switch (type) {
    case FieldType::Integer:
        if (const auto n = parseInteger(text, locale))
            return QVariant(*n);
        return std::nullopt;
    case FieldType::Currency:
        if (const auto amount = Currency::parse(text, locale))
            return QVariant::fromValue(*amount);
        return std::nullopt;
    case FieldType::Boolean:
        if (const auto truth = parseBoolean(text))
            return QVariant(*truth);
        return std::nullopt;
    case FieldType::Date:
        if (const auto date = DateText::parse(text, locale))
            return QVariant(*date);
        return std::nullopt;
    case FieldType::DateTime: {
        // From the strictest form to the loosest: first the format displayText() writes, so that
        // shown text can be read back, then the locale's short format, then ISO such as
        // "2024-03-05T10:30:00", and last a date alone, taken as the start of that day.
        QDateTime moment = locale.toDateTime(text.trimmed(), DateText::shortDateTimeFormat(locale));
        if (!moment.isValid())
            moment = locale.toDateTime(text.trimmed(), QLocale::ShortFormat);
        if (!moment.isValid())
            moment = QDateTime::fromString(text.trimmed(), Qt::ISODate);
        if (!moment.isValid()) {
            if (const auto date = DateText::parse(text, locale))
                moment = date->startOfDay();
        }
        return moment.isValid() ? std::optional<QVariant>(QVariant(moment)) : std::nullopt;
    }
    case FieldType::Text:
        return QVariant(text);
    }
    return std::nullopt;
}

// Uses the same three outcomes as parseTyped(), to which it hands strings meant for a non-text
// field. The cases below therefore deal with values that are already typed.
std::optional<QVariant> convert(FieldType type, const QVariant &value, const QLocale &locale)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    if (value.typeId() == QMetaType::QString && type != FieldType::Text)
        return parseTyped(type, value.toString(), locale);
    switch (type) {
    case FieldType::Integer: {
        if (value.metaType() == QMetaType::fromType<Currency>()) {
            const Currency amount = value.value<Currency>();
            // An amount with a fraction is refused, not rounded: the remainder must be zero before
            // the units are divided down to a whole number.
            if (amount.units() % Currency::Scale != 0)
                return std::nullopt;
            return QVariant(amount.units() / Currency::Scale);
        }
        if (value.typeId() == QMetaType::Double) {
            const double d = value.toDouble();
            // Going to an integer and back exposes a fraction: 3.0 survives, 3.5 comes back as 3.0
            // and is refused. toLongLong() below would round it without complaint.
            if (d != double(qint64(d)))
                return std::nullopt;
        }
        bool ok = false;
        const qint64 n = value.toLongLong(&ok);
        return ok ? std::optional<QVariant>(QVariant(n)) : std::nullopt;
    }
    case FieldType::Currency:
        if (value.metaType() == QMetaType::fromType<Currency>())
            return value;
        // Must come before the integer branch, which a double would also satisfy, losing its
        // decimals.
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            return QVariant::fromValue(Currency::fromDouble(value.toDouble()));
        // A bool converts to an integer as well, and without the exclusion true would become an
        // amount of 1.
        if (value.canConvert<qint64>() && value.typeId() != QMetaType::Bool) {
            bool ok = false;
            const qint64 n = value.toLongLong(&ok);
            if (ok)
                return QVariant::fromValue(Currency::fromInteger(n));
        }
        return std::nullopt;
    case FieldType::Boolean:
        if (value.canConvert<bool>())
            return QVariant(value.toBool());
        return std::nullopt;
    case FieldType::Date:
        if (value.typeId() == QMetaType::QDate)
            return value;
        // The time of day is dropped here; the opposite conversion, in the DateTime case, supplies
        // the start of the day.
        if (value.typeId() == QMetaType::QDateTime)
            return QVariant(value.toDateTime().date());
        return std::nullopt;
    case FieldType::DateTime:
        if (value.typeId() == QMetaType::QDateTime)
            return value;
        if (value.typeId() == QMetaType::QDate)
            return QVariant(value.toDate().startOfDay());
        return std::nullopt;
    case FieldType::Text:
        return QVariant(value.toString());
    }
    return std::nullopt;
}

}
