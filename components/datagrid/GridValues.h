// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/recordstore/DataSet.h"
#include "components/values/Field.h"
#include "components/values/Currency.h"
#include "components/values/ValueKeys.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QVariant>

#include <optional>

// Reading, writing and comparing the values a grid shows, by their field's
// type. Ordering and conditions work on one 64-bit key per value, so that
// 100,000 rows compare without converting QVariants in inner loops; the
// keys are those of filter expressions (ValueKeys), so a NULL counts as its
// type's default: 0, false, the zero date, empty text.
namespace GridValues {

using ValueKeys::ZeroDateJulianDay;
using ValueKeys::integerOf;
using ValueKeys::booleanOf;
using ValueKeys::julianDayOf;
using ValueKeys::wallClockOf; // milliseconds from the Julian epoch
qint64 currencyUnitsOf(const QVariant &value);

// The ordering key of a value of a non-text type.
qint64 keyOf(FieldType type, const QVariant &value);
// The same for a field of a data set's row, straight from the stored number
// where the data set holds one.
qint64 keyAt(const DataSet &dataSet, int row, int field, FieldType type);
// keyAt() of every row of `rows`, into `keys`.
void keysAt(const DataSet &dataSet, const std::vector<int> &rows, int field, FieldType type, std::vector<qint64> &keys);
bool isTextual(FieldType type);

// Text of a raw value as a cell shows it (dates with four-digit years);
// booleans, shown as check boxes, give "Sì" or "No" for readers of the text.
QString displayText(FieldType type, const QVariant &value, const QLocale &locale = QLocale());
// The same value written for an editor: amounts without grouping and with
// every significant decimal, dates with four-digit years.
QString editText(FieldType type, const QVariant &value, const QLocale &locale = QLocale());

// A value of `type` from text typed by a person, amounts and dates read as
// Currency::parse and DateText::parse read them; blank text gives a NULL
// value, text that is not a value of the type gives nullopt.
std::optional<QVariant> parseTyped(FieldType type, const QString &text, const QLocale &locale = QLocale());
// A value given by code (typed or as text) converted to the field's type,
// or nullopt when it is none.
std::optional<QVariant> convert(FieldType type, const QVariant &value, const QLocale &locale = QLocale());

}
