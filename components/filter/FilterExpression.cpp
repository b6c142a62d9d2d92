// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/filter/FilterExpression.h"

#include "components/filter/FilterEvaluator.h"
#include "components/filter/FilterLiteralWriter.h"
#include "components/filter/FilterNode.h"
#include "components/filter/FilterParser.h"

// Ties the parts of the filter together: parse() builds a tree, matches() passes it to the
// evaluator, and the text helpers forward to the literal writer. The tree is const once built,
// which lets copies share it. A null m_root is the empty criterion, so both matches() overloads
// test it before dereferencing.
FilterExpression FilterExpression::parse(const QString &text, const FieldResolver &resolver)
{
    FilterExpression expression;
    // Blank text never reaches the parser, and m_root stays null. If the parser throws, the
    // half-made expression is dropped and the caller gets none.
    if (!text.trimmed().isEmpty())
        expression.m_root = std::make_shared<const FilterNode>(FilterParser(text, resolver, MaxDepth).parse());
    return expression;
}

bool FilterExpression::isEmpty() const
{
    return !m_root;
}

bool FilterExpression::matches(const RecordValues &record) const
{
    return !m_root || FilterEvaluator::matches(*m_root, record);
}

bool FilterExpression::matches(const RecordView &record) const
{
    return !m_root || FilterEvaluator::matches(*m_root, record);
}

QString FilterExpression::literal(const QVariant &value, FieldType type)
{
    return FilterLiteralWriter::literal(value, type);
}

QString FilterExpression::fieldName(const QString &name)
{
    return FilterLiteralWriter::fieldName(name);
}

QString FilterExpression::likeEscape(const QString &text)
{
    return FilterLiteralWriter::likeEscape(text);
}
