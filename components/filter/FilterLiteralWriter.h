// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/values/Field.h"

#include <QString>
#include <QVariant>

// Writes values and names into criteria text so that the parser reads them
// back as they were: code that builds a filter from values never has to
// escape anything itself.
class FilterLiteralWriter
{
public:
    // Criteria text for `value` read back as the same value of `type`. An
    // invalid (NULL) value gives "NULL", usable only after IS. Throws Error
    // when the value cannot be held by a field of that type.
    static QString literal(const QVariant &value, FieldType type);
    // The name bare when it is a plain identifier, else [bracketed].
    static QString fieldName(const QString &name);
    // Text to put inside a LIKE pattern so that it matches itself: the
    // wildcards * % ? _ and [ are written as one-character sets.
    static QString likeEscape(const QString &text);
};
