// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <limits>

// How a column's values are held in memory (the QVariant type of a value):
//   Integer  -> qint64        Date     -> QDate       DateTime -> QDateTime
//   Currency -> Currency      Boolean  -> bool        Text     -> QString
// A null column value is an invalid QVariant; readers turn it into 0, the
// zero date, false or empty text as they need.
enum class FieldType { Integer, Date, DateTime, Currency, Boolean, Text };

// One column of a table: its name, how its values are held, and its limits.
struct FieldDef
{
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;            // Text: most characters accepted; 0 = no limit
    qint64 minimum = std::numeric_limits<qint32>::min(); // Integer range
    qint64 maximum = std::numeric_limits<qint32>::max();
    bool autoIncrement = false; // assigned by the archive, read-only

    static FieldDef integer(const QString &name) { return {name, FieldType::Integer}; }
    static FieldDef smallInt(const QString &name)
    {
        return {name, FieldType::Integer, 0, std::numeric_limits<qint16>::min(),
                std::numeric_limits<qint16>::max()};
    }
    static FieldDef key(const QString &name)
    {
        FieldDef f{name, FieldType::Integer};
        f.autoIncrement = true;
        return f;
    }
    static FieldDef text(const QString &name, int size) { return {name, FieldType::Text, size}; }
    static FieldDef memo(const QString &name) { return {name, FieldType::Text, 0}; }
    static FieldDef date(const QString &name) { return {name, FieldType::Date}; }
    static FieldDef dateTime(const QString &name) { return {name, FieldType::DateTime}; }
    static FieldDef currency(const QString &name) { return {name, FieldType::Currency}; }
    static FieldDef boolean(const QString &name) { return {name, FieldType::Boolean}; }
};

using RecordValues = QList<QVariant>;
