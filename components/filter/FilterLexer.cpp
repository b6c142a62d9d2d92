// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/filter/FilterLexer.h"

#include "components/filter/FilterMessages.h"

using namespace Qt::Literals::StringLiterals;
using FilterMessages::fail;
using FilterMessages::position;
using FilterMessages::quoted;

namespace {

// Cuts filter text into tokens in one pass from left to right. tokens() skips spaces and calls
// next(), which chooses a scanner by the first character and, for a sign, the one after it. Every
// scanner moves m_at past what it has read, and make() then takes the source from the start up to
// m_at. The list ends with an End token; text that fits no token ends the scan through fail().
const char16_t *const Keywords[] = {u"AND", u"OR", u"NOT", u"IS", u"NULL", u"LIKE", u"TRUE", u"FALSE"};

// Narrower than QChar::isDigit(), which also accepts the digits of other scripts.
bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

// Combining marks count, so an accented letter stored as a base letter plus a mark does not split
// a name in two.
bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == u'_';
}

} // namespace

QString FilterToken::where() const
{
    if (kind == FilterTokenKind::End)
        return u" alla fine del testo"_s;
    return FilterMessages::position(position);
}

QString FilterToken::found() const
{
    // The End token has no source text to quote, so the message stops at the position.
    if (kind == FilterTokenKind::End)
        return where();
    return where() + u", trovato "_s + quoted(source);
}

bool FilterLexer::isKeyword(QStringView word)
{
    for (const char16_t *keyword : Keywords) {
        if (word.compare(QStringView(keyword), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool FilterLexer::isPlainName(QStringView name)
{
    // Keywords are ruled out in any letter case: a field called "Like" is not a plain name, since
    // bare it would read as the operator.
    bool plain = !name.isEmpty() && isNameStart(name.front()) && !isKeyword(name);
    for (qsizetype i = 1; plain && i < name.size(); ++i)
        plain = isNamePart(name[i]);
    return plain;
}

std::vector<FilterToken> FilterLexer::tokens()
{
    std::vector<FilterToken> result;
    for (;;) {
        // Spaces are skipped before the end is tested in next(), so trailing blanks lead to End
        // and not to an invalid character.
        while (m_at < m_text.size() && m_text[m_at].isSpace())
            ++m_at;
        FilterToken token = next();
        // The kind is read before the token is moved into the list.
        const bool end = token.kind == FilterTokenKind::End;
        result.push_back(std::move(token));
        if (end)
            return result;
    }
}

// Call this only once m_at stands behind the token, as the source is cut from start to m_at. The
// value is the decoded content, the source the raw text: for 'a''b' they are a'b and the whole
// quoted form.
FilterToken FilterLexer::make(FilterTokenKind kind, qsizetype start, QString value) const
{
    return {kind, std::move(value), m_text.sliced(start, m_at - start), start};
}

FilterToken FilterLexer::next()
{
    const qsizetype start = m_at;
    if (m_at >= m_text.size())
        return {FilterTokenKind::End, {}, {}, start};
    const QChar c = peek();
    if (c == u'(' || c == u')') {
        ++m_at;
        return make(c == u'(' ? FilterTokenKind::Open : FilterTokenKind::Close, start, QString(c));
    }
    if (c == u'=' || c == u'<' || c == u'>' || c == u'!')
        return comparisonOperator(start);
    if (c == u'\'' || c == u'"')
        return quotedText(start, c);
    if (c == u'#')
        return delimited(start, u'#', FilterTokenKind::Date, u"la data tra «#» non è chiusa"_s);
    if (c == u'[')
        return delimited(start, u']', FilterTokenKind::BracketedName, u"il nome di campo tra «[ ]» non è chiuso"_s);
    // A sign belongs to the number only when a digit follows at once: "-5" is one token, while in
    // "- 5" the sign is refused as an invalid character.
    if (isAsciiDigit(c) || ((c == u'-' || c == u'+') && isAsciiDigit(peek(1))))
        return number(start);
    if (isNameStart(c)) {
        while (m_at < m_text.size() && isNamePart(peek()))
            ++m_at;
        // Keywords come out as Name tokens too; this step does not tell them from fields.
        return make(FilterTokenKind::Name, start, m_text.sliced(start, m_at - start).toString());
    }
    fail(u"carattere non valido "_s + quoted(m_text.sliced(start, 1)) + position(start));
}

FilterToken FilterLexer::comparisonOperator(qsizetype start)
{
    const QChar c = peek();
    ++m_at;
    // Takes the second character of "<>", "<=", ">=" and "!=". A first "=" never takes one, so
    // "==" becomes two tokens, and a lone "!" is an error.
    if ((c == u'<' && (peek() == u'>' || peek() == u'=')) || (c != u'=' && peek() == u'='))
        ++m_at;
    else if (c == u'!')
        fail(u"carattere non valido «!»"_s + position(start) + u" (per «diverso da» usare «<>»)"_s);
    return make(FilterTokenKind::Operator, start, m_text.sliced(start, m_at - start).toString());
}

FilterToken FilterLexer::quotedText(qsizetype start, QChar quote)
{
    QString value;
    ++m_at;
    for (;;) {
        if (m_at >= m_text.size())
            fail(u"il testo tra apici aperto"_s + position(start) + u" non è chiuso"_s);
        const QChar c = m_text[m_at++];
        if (c == quote) {
            // A doubled quote stands for one: 'l''auto' gives l'auto. The other kind of quote is
            // ordinary text, so "l'auto" needs no doubling.
            if (peek() != quote)
                break;
            ++m_at;
        }
        value += c;
    }
    return make(FilterTokenKind::Text, start, value);
}

FilterToken FilterLexer::delimited(qsizetype start, QChar close, FilterTokenKind kind, const QString &unclosed)
{
    QString value;
    ++m_at;
    for (;;) {
        if (m_at >= m_text.size())
            fail(unclosed + position(start));
        const QChar c = m_text[m_at++];
        if (c == close) {
            // "]]" inside brackets is one "]", so any name can be written.
            if (kind != FilterTokenKind::BracketedName || peek() != close)
                break;
            ++m_at;
        }
        value += c;
    }
    // Only the test trims: "[ ]" is refused, but "[ a ]" keeps its spaces in the name.
    if (kind == FilterTokenKind::BracketedName && value.trimmed().isEmpty())
        fail(u"nome di campo vuoto"_s + position(start));
    return make(kind, start, value);
}

FilterToken FilterLexer::number(qsizetype start)
{
    // The first character needs no check, because next() has already seen a digit, or a sign with
    // a digit behind it.
    ++m_at;
    while (isAsciiDigit(peek()))
        ++m_at;
    // The point is taken only with a digit behind it, so "3." is left with its point unread and
    // fails below.
    if (peek() == u'.' && isAsciiDigit(peek(1))) {
        m_at += 2;
        while (isAsciiDigit(peek()))
            ++m_at;
    }
    // Refuses a number that runs into something else, as in "12abc", "1.2.3" or "3,5", instead of
    // splitting it into tokens. The loop gathers the rest of the run so that the message quotes
    // "3,5" whole and not just "3".
    if (isNamePart(peek()) || peek() == u'.' || (peek() == u',' && isAsciiDigit(peek(1)))) {
        while (m_at < m_text.size() && (isNamePart(peek()) || peek() == u'.' || peek() == u','))
            ++m_at;
        fail(u"numero non valido "_s + quoted(m_text.sliced(start, m_at - start)) + position(start)
             + u" (i decimali si scrivono con il punto)"_s);
    }
    return make(FilterTokenKind::Number, start, m_text.sliced(start, m_at - start).toString());
}
