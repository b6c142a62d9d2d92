// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/filter/FilterField.h"
#include "components/filter/RecordView.h"
#include "components/values/Field.h"

#include <QString>
#include <QVariant>

#include <memory>

struct FilterNode;

// A filter criterion such as "Saldata = False AND Scadenza <= #2026-12-16#",
// parsed once into a tree and then evaluated directly against records held in
// memory. Filter texts may be typed by a person, so they are treated as
// untrusted: nothing is ever handed to the database, malformed text throws
// Error with an Italian message naming the problem and where it is, and
// nesting is bounded. Literals are converted to their field's type while
// parsing so that evaluating 100,000 records allocates and parses nothing.
//
// Beyond the plain grammar: "field NOT LIKE 'x'" is accepted, text may also
// be "double quoted", and a LIKE pattern may hold sets such as [abc], [a-z]
// or [!abc] (so "[*]" is a literal star). Dates are read as yyyy-MM-dd or
// d/M/yyyy, inside quotes or #hashes#, never in the American order. Date-time
// values compare by their wall-clock date and time, whatever their time zone.
// A NULL compares as its type's default (0, 1899-12-30, false, empty text);
// only IS [NOT] NULL tells it apart.
//
// Copies share the same immutable tree. The work is done by FilterLexer and
// FilterParser (text to tree), FilterEvaluator (tree against a record) and
// FilterLiteralWriter (values to text).
class FilterExpression
{
public:
    // Deeper nesting of parentheses and NOT is refused.
    static constexpr int MaxDepth = 100;

    // Blank text gives the empty expression, which matches every record.
    static FilterExpression parse(const QString &text, const FieldResolver &resolver);

    bool isEmpty() const;
    bool matches(const RecordValues &record) const;
    bool matches(const RecordView &record) const;

    // Criteria text for `value` that parse() reads back as the same value of
    // `type` (FilterLiteralWriter writes it). An invalid (NULL) value gives
    // "NULL", usable only after IS. Throws Error when the value cannot be
    // held by a field of that type.
    static QString literal(const QVariant &value, FieldType type);
    // The name bare when it is a plain identifier, else [bracketed].
    static QString fieldName(const QString &name);
    // Text to put inside a LIKE pattern so that it matches itself.
    static QString likeEscape(const QString &text);

private:
    std::shared_ptr<const FilterNode> m_root;
};
