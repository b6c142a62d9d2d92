// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/filter/FilterField.h"
#include "components/filter/FilterLexer.h"
#include "components/filter/FilterNode.h"

#include <vector>

// Recursive descent over the lexer's tokens, OR binding looser than AND and
// AND looser than NOT:
//   or         := and (OR and)*
//   and        := unary (AND unary)*
//   unary      := NOT unary | "(" or ")" | comparison
//   comparison := name IS [NOT] NULL | name [NOT] LIKE value | name op value
// Fields are resolved and literals converted to their field's type as they
// are read. Depth counts open parentheses and NOTs so that hostile nesting
// is refused before the stack is at risk.
class FilterParser
{
public:
    // `text` and `resolver` must outlive the parser; deeper nesting of
    // parentheses and NOT than `maxDepth` is refused.
    FilterParser(const QString &text, const FieldResolver &resolver, int maxDepth);

    // Throws Error on anything but one whole criterion.
    FilterNode parse();

private:
    using Node = FilterNode;

    const FilterToken &current() const { return m_tokens[m_at]; }
    const FilterToken &advance() { return m_tokens[m_at++]; }

    // Terms joined by `keyword`, one node of `kind` when there are several.
    template<typename ParseTerm>
    Node parseJoined(Node::Kind kind, QStringView keyword, ParseTerm parseTerm);
    Node parseOr(int depth);
    Node parseAnd(int depth);
    Node parseUnary(int depth);
    Node parseComparison();
    Node parseNullTest(const FilterField &field);
    Node parseValueComparison(const FilterToken &name, const FilterField &field);

    std::vector<FilterToken> m_tokens;
    size_t m_at = 0;
    const FieldResolver &m_resolver;
    const int m_maxDepth;
};
