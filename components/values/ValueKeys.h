// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/values/Field.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <limits>

// Values of a record read as one 64-bit key of their field's type, so that
// filters and grid conditions compare 100,000 records without converting
// QVariants in their inner loops. A NULL reads as its type's default: 0,
// false, the zero date 1899-12-30, empty text. Defined here, inline, because
// those loops call them once per value.
namespace ValueKeys {

// Julian day of 1899-12-30, the date a NULL date stands for.
constexpr qint64 ZeroDateJulianDay = 2415019;
constexpr qint64 MsecsPerDay = 86400000;

inline int threeWay(qint64 a, qint64 b)
{
    return (a > b) - (a < b);
}

inline qint64 integerOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType: return 0;
    case QMetaType::LongLong: return *static_cast<const qint64 *>(v.constData());
    case QMetaType::Int: return *static_cast<const int *>(v.constData());
    case QMetaType::Bool: return *static_cast<const bool *>(v.constData()) ? 1 : 0;
    default: return v.toLongLong();
    }
}

inline bool booleanOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return *static_cast<const bool *>(v.constData());
    return v.isValid() && v.toBool();
}

inline qint64 julianDayOf(const QDate &date)
{
    return date.isValid() ? date.toJulianDay() : ZeroDateJulianDay;
}

inline qint64 julianDayOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType: return ZeroDateJulianDay;
    case QMetaType::QDate: return julianDayOf(*static_cast<const QDate *>(v.constData()));
    case QMetaType::QDateTime: return julianDayOf(static_cast<const QDateTime *>(v.constData())->date());
    default: return julianDayOf(v.toDate());
    }
}

// Wall-clock milliseconds from the Julian epoch (the time zone ignored), held
// at the ends of the range for dates too far away to count in milliseconds.
inline qint64 wallClockKey(qint64 julianDay, int msecsSinceMidnight)
{
    qint64 key = 0;
    if (__builtin_mul_overflow(julianDay, MsecsPerDay, &key))
        return julianDay < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return key + msecsSinceMidnight;
}

inline qint64 wallClockOf(const QDateTime &moment)
{
    if (!moment.isValid())
        return wallClockKey(ZeroDateJulianDay, 0);
    return wallClockKey(moment.date().toJulianDay(), moment.time().msecsSinceStartOfDay());
}

inline qint64 wallClockOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType: return wallClockKey(ZeroDateJulianDay, 0);
    case QMetaType::QDateTime: return wallClockOf(*static_cast<const QDateTime *>(v.constData()));
    case QMetaType::QDate: return wallClockKey(julianDayOf(*static_cast<const QDate *>(v.constData())), 0);
    default: return wallClockOf(v.toDateTime());
    }
}

// The key of a value of a non-text type (0 for text). How a floating-point
// amount rounds to currency units is the caller's: `currencyUnitsOf`.
template<typename CurrencyUnits>
qint64 keyOf(FieldType type, const QVariant &value, CurrencyUnits currencyUnitsOf)
{
    switch (type) {
    case FieldType::Integer: return integerOf(value);
    case FieldType::Currency: return currencyUnitsOf(value);
    case FieldType::Boolean: return booleanOf(value) ? 1 : 0;
    case FieldType::Date: return julianDayOf(value);
    case FieldType::DateTime: return wallClockOf(value);
    case FieldType::Text: break;
    }
    return 0;
}

// Calls `use` with the value as text, without copying a string it already
// holds; NULL is empty text.
template<typename Use>
bool withText(const QVariant &v, Use use)
{
    if (v.typeId() == QMetaType::QString)
        return use(QStringView(*static_cast<const QString *>(v.constData())));
    if (!v.isValid())
        return use(QStringView());
    const QString converted = v.toString();
    return use(QStringView(converted));
}

}
