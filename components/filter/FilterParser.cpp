// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/filter/FilterParser.h"

#include "components/filter/FilterLiteralReader.h"
#include "components/filter/FilterMessages.h"
#include "components/filter/FilterNode.h"

using namespace Qt::Literals::StringLiterals;
using FilterMessages::fail;
using FilterMessages::quoted;
using Node = FilterNode;
using TokenKind = FilterTokenKind;

namespace {

// A single child is returned as it is, so "a = 1" yields its Compare node without an All and an
// Any around it. `children` must not be empty for the group to mean anything.
Node group(Node::Kind kind, std::vector<Node> children)
{
    if (children.size() == 1)
        return std::move(children.front());
    Node node;
    node.kind = kind;
    node.children = std::move(children);
    return node;
}

Node negation(Node inner)
{
    Node node;
    node.kind = Node::Kind::Not;
    node.children.push_back(std::move(inner));
    return node;
}

// The default case takes whatever is not True as False, so the caller must first check `isValue`.
FilterLiteralReader::Kind literalKind(const FilterToken &value)
{
    using Kind = FilterLiteralReader::Kind;
    switch (value.kind) {
    case TokenKind::Number: return Kind::Number;
    case TokenKind::Text: return Kind::Text;
    case TokenKind::Date: return Kind::Date;
    default: return value.isKeyword(u"True") ? Kind::True : Kind::False;
    }
}

// The last branch catches every symbol not listed, so it must be given the text of an Operator
// token.
FilterComparison comparisonOf(QStringView symbol)
{
    return symbol == u"="                    ? FilterComparison::Equal
         : symbol == u"<>" || symbol == u"!=" ? FilterComparison::NotEqual
         : symbol == u"<"                    ? FilterComparison::Less
         : symbol == u">"                    ? FilterComparison::Greater
         : symbol == u"<="                   ? FilterComparison::LessEqual
                                              : FilterComparison::GreaterEqual;
}

} // namespace

// Reads one term, then another after each `keyword`. All terms at one level end up side by side in
// one node: "a OR b OR c" gives one Any with three children, not nested pairs.
template<typename ParseTerm>
Node FilterParser::parseJoined(Node::Kind kind, QStringView keyword, ParseTerm parseTerm)
{
    std::vector<Node> terms;
    terms.push_back(parseTerm());
    while (current().isKeyword(keyword)) {
        advance();
        terms.push_back(parseTerm());
    }
    return group(kind, std::move(terms));
}

// The tokens hold views into `text`, which must stay alive while the parser can still quote them
// in a message.
FilterParser::FilterParser(const QString &text, const FieldResolver &resolver, int maxDepth)
    : m_tokens(FilterLexer(text).tokens()), m_resolver(resolver), m_maxDepth(maxDepth)
{
}

Node FilterParser::parse()
{
    // Precedence comes from the nesting of calls: OR calls AND, AND calls unary, so "a OR b AND c"
    // groups as a OR (b AND c).
    Node root = parseOr(0);
    const FilterToken &rest = current();
    // Parsing stops at the first token that cannot continue the criterion. A stray ")" gets its
    // own message; anything else but the end suggests a missing AND or OR.
    if (rest.kind == TokenKind::Close)
        fail(u"parentesi «)» senza la sua «(»"_s + rest.where());
    if (rest.kind != TokenKind::End)
        fail(u"testo inatteso "_s + quoted(rest.source) + rest.where() + u" (mancano AND oppure OR?)"_s);
    return root;
}

Node FilterParser::parseOr(int depth)
{
    return parseJoined(Node::Kind::Any, u"OR", [this, depth] { return parseAnd(depth); });
}

Node FilterParser::parseAnd(int depth)
{
    return parseJoined(Node::Kind::All, u"AND", [this, depth] { return parseUnary(depth); });
}

Node FilterParser::parseUnary(int depth)
{
    const FilterToken &token = current();
    const bool negated = token.isKeyword(u"NOT");
    if (!negated && token.kind != TokenKind::Open)
        return parseComparison();
    // Each NOT and each "(" uses one level, so "NOT (a = 1)" needs two. Both recursive calls below
    // pass depth + 1, which bounds the recursion however long the text is.
    if (depth >= m_maxDepth)
        fail(u"troppi livelli annidati (al massimo %1)"_s.arg(m_maxDepth) + token.where());
    advance();
    // NOT covers just the next unary term: "NOT a = 1 AND b = 2" negates the first comparison
    // alone.
    if (negated)
        return negation(parseUnary(depth + 1));
    Node inner = parseOr(depth + 1);
    // `token` is still the opening parenthesis, though parsing has moved past its contents, so the
    // message can name both places.
    if (current().kind != TokenKind::Close)
        fail(u"manca la «)» che chiude la «(» alla posizione %1"_s.arg(token.position + 1) + current().found());
    advance();
    return inner;
}

Node FilterParser::parseComparison()
{
    const FilterToken &name = current();
    // A bare keyword cannot be a field, but the same word in brackets can: [Or] is accepted where
    // Or is refused.
    if ((name.kind != TokenKind::Name && name.kind != TokenKind::BracketedName)
        || (name.kind == TokenKind::Name && FilterLexer::isKeyword(name.value)))
        fail(u"atteso un nome di campo"_s + name.found());
    // Without a resolver no field can be found, so every name is reported as unknown.
    const std::optional<FilterField> field = m_resolver ? m_resolver(name.value) : std::nullopt;
    if (!field)
        fail(u"campo sconosciuto "_s + quoted(name.value) + name.where());
    advance();
    if (current().isKeyword(u"IS"))
        return parseNullTest(*field);
    return parseValueComparison(name, *field);
}

// Expects the current token to be IS, which the first advance skips.
Node FilterParser::parseNullTest(const FilterField &field)
{
    advance();
    const bool negated = current().isKeyword(u"NOT");
    if (negated)
        advance();
    if (!current().isKeyword(u"NULL"))
        fail(u"atteso NULL dopo "_s + quoted(negated ? u"IS NOT" : u"IS") + current().found());
    advance();
    Node node;
    // IS NOT NULL has a node kind of its own instead of being wrapped in a negation.
    node.kind = negated ? Node::Kind::IsNotNull : Node::Kind::IsNull;
    node.field = field.index;
    node.type = field.type;
    return node;
}

Node FilterParser::parseValueComparison(const FilterToken &name, const FilterField &field)
{
    // Looking one token ahead stays within bounds: the current token is NOT, so at least the End
    // token follows it.
    const bool notLike = current().isKeyword(u"NOT") && m_tokens[m_at + 1].isKeyword(u"LIKE");
    if (notLike)
        advance();
    const FilterToken &op = current();
    const bool like = op.isKeyword(u"LIKE");
    if (!like && op.kind != TokenKind::Operator)
        fail(u"atteso un operatore di confronto (=, <>, <, >, <=, >=, LIKE, IS) dopo "_s + quoted(name.source)
             + op.found());
    if (like && field.type != FieldType::Text)
        fail(u"LIKE si usa solo con i campi di testo e "_s + quoted(name.value) + u" non lo è"_s + op.where());
    advance();

    const FilterToken &value = current();
    // Tested before the general check because NULL is not a value token and would otherwise get
    // the vaguer message.
    if (value.isKeyword(u"NULL"))
        fail(u"per confrontare con NULL si usa «IS NULL» o «IS NOT NULL»"_s + value.where());
    if (!value.isValue())
        fail(u"atteso un valore dopo "_s + quoted(op.source) + value.found());
    advance();

    using Converted = FilterLiteralReader::Converted;
    // The literal is converted here, once, according to the field's type, so a wrong value is
    // refused while parsing and not during evaluation.
    const Converted converted = FilterLiteralReader::convert(literalKind(value), value.value, field.type);
    if (converted.status == Converted::InvalidDate)
        fail(u"data non valida "_s + quoted(value.value) + value.where());
    if (converted.status == Converted::OutOfRange)
        fail(u"il valore "_s + quoted(value.source) + u" è fuori dall'intervallo consentito"_s + value.where());
    // What remains is WrongKind, including numbers with too many decimals; the message says what
    // the field accepts.
    if (converted.status != Converted::Ok)
        fail(u"il campo "_s + quoted(name.value) + u" va confrontato con "_s
             + FilterLiteralReader::expectedFor(field.type) + value.found());

    Node node;
    node.field = field.index;
    node.type = field.type;
    if (like) {
        node.kind = Node::Kind::Like;
        // LIKE was limited to text fields above, so `converted.text` holds the pattern as written.
        // An unquoted number works too: LIKE 5 uses "5". The position goes along as text for
        // messages.
        node.pattern = LikePattern::compile(converted.text, value.where());
        // NOT LIKE is the plain Like node inside a Not.
        if (notLike)
            return negation(std::move(node));
        return node;
    }
    node.kind = Node::Kind::Compare;
    // One of the two carries the value: `text` for text fields, where `number` stays 0, and
    // `number` for the other types, where `text` stays empty.
    node.number = converted.number;
    node.text = converted.text;
    node.comparison = comparisonOf(op.value);
    return node;
}
