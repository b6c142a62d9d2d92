// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/filter/FilterEvaluator.h"

#include "components/filter/FilterNode.h"
#include "components/values/Currency.h"
#include "components/values/ValueKeys.h"

#include <cmath>
#include <limits>

using namespace ValueKeys;
using Node = FilterNode;

namespace {

// Decides whether a record meets a criterion by walking its tree recursively, stopping as soon as
// a branch settles the result. The valueAt() overloads hide how each kind of record is read, so
// evaluate() and compare() are written once as templates. Comparisons are reduced to the sign of
// an ordering, which holds() matches against the operator.
const QVariant &valueAt(const RecordValues &record, int field)
{
    static const QVariant null;
    return field >= 0 && field < record.size() ? record.at(field) : null;
}

QVariant valueAt(const RecordView &record, int field)
{
    return record.value(field);
}

// Amounts stored as doubles are rounded to currency units, held at the ends
// of the range rather than refused: a filter never fails on a record.
qint64 currencyUnitsOf(const QVariant &v)
{
    // A Currency already holds exact units, so it is read directly; a detour through double could
    // lose the last digits of a large amount.
    if (v.metaType() == QMetaType::fromType<Currency>())
        return static_cast<const Currency *>(v.constData())->units();
    if (!v.isValid())
        return 0;
    const double value = v.toDouble() * double(Currency::Scale);
    // Both bounds lie just inside the qint64 range (about 9.22e18), so llround() below cannot
    // overflow. The negated test also catches NaN, which fails every comparison and so ends up at
    // the minimum.
    if (!(value > -9.2e18))
        return std::numeric_limits<qint64>::min();
    if (!(value < 9.2e18))
        return std::numeric_limits<qint64>::max();
    return qint64(std::llround(value));
}

bool holds(FilterComparison comparison, int order)
{
    switch (comparison) {
    case FilterComparison::Equal: return order == 0;
    case FilterComparison::NotEqual: return order != 0;
    case FilterComparison::Less: return order < 0;
    case FilterComparison::Greater: return order > 0;
    case FilterComparison::LessEqual: return order <= 0;
    case FilterComparison::GreaterEqual: return order >= 0;
    }
    return false;
}

template<typename Record>
bool compare(const Node &node, const Record &record)
{
    // The reference binds to the stored value for one kind of record and keeps the returned
    // temporary alive for the other.
    const auto &value = valueAt(record, node.field);
    if (node.type == FieldType::Text) {
        return withText(value, [&node](QStringView text) {
            return holds(node.comparison, text.compare(node.text, Qt::CaseInsensitive));
        });
    }
    // The record's value is turned into the same kind of key as the literal in node.number, so no
    // text is parsed here.
    return holds(node.comparison, threeWay(keyOf(node.type, value, currencyUnitsOf), node.number));
}

template<typename Record>
bool evaluate(const Node &node, const Record &record)
{
    switch (node.kind) {
    case Node::Kind::All:
        // The first child that fails decides; a node without children holds.
        for (const Node &child : node.children) {
            if (!evaluate(child, record))
                return false;
        }
        return true;
    case Node::Kind::Any:
        // The first child that holds decides; a node without children fails.
        for (const Node &child : node.children) {
            if (evaluate(child, record))
                return true;
        }
        return false;
    case Node::Kind::Not:
        // A Not node must have a child: front() on an empty list is undefined.
        return !evaluate(node.children.front(), record);
    case Node::Kind::IsNull:
        return !valueAt(record, node.field).isValid();
    case Node::Kind::IsNotNull:
        return valueAt(record, node.field).isValid();
    case Node::Kind::Like:
        return withText(valueAt(record, node.field), [&node](QStringView text) { return node.pattern.matches(text); });
    case Node::Kind::Compare:
        break;
    }
    return compare(node, record);
}

} // namespace

bool FilterEvaluator::matches(const Node &node, const RecordValues &record)
{
    return evaluate(node, record);
}

bool FilterEvaluator::matches(const Node &node, const RecordView &record)
{
    return evaluate(node, record);
}
