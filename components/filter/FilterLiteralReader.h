// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/values/Field.h"

#include <QString>

// Reads a literal of a filter criterion as a value of the field it is
// compared with, once, while parsing: integers and amounts exactly (scaled to
// currency units, never through a double), booleans as 0 or 1, dates as
// Julian days and date-times as wall-clock milliseconds. Dates are read as
// yyyy-MM-dd or d/M/yyyy, with an optional time, never in the American order.
class FilterLiteralReader
{
public:
    // How the literal was written: 12.5, 'text', #date#, True, False.
    enum class Kind { Number, Text, Date, True, False };

    struct Converted
    {
        enum Status { Ok, WrongKind, InvalidDate, OutOfRange } status = WrongKind;
        // Integer value, currency units, 0/1, Julian day, or wall-clock
        // milliseconds; the text itself for text fields.
        qint64 number = 0;
        QString text;
    };

    static Converted convert(Kind kind, const QString &value, FieldType type);
    // What a field of `type` accepts, in words, for messages.
    static QString expectedFor(FieldType type);
};
