// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/filter/LikePattern.h"

#include "components/filter/FilterMessages.h"

using namespace Qt::Literals::StringLiterals;
using FilterMessages::fail;
using FilterMessages::quoted;

namespace {

// Compiles a LIKE pattern into a flat list of items and runs that list over a text. `compile`
// folds literal characters and leaves bracketed sets to `readSet`, each set item keeping its index
// in the list of sets; `matches` then walks the items, asking `itemMatches` about one code point
// at a time. Pattern and text are read by the same function, so a surrogate pair counts as one
// character and a lone surrogate stands for itself. Its index must be inside the string when it is
// called.
char32_t readCodePoint(QStringView s, qsizetype &i)
{
    const QChar c = s[i++];
    if (c.isHighSurrogate() && i < s.size() && s[i].isLowSurrogate())
        return QChar::surrogateToUcs4(c, s[i++]);
    return c.unicode();
}

} // namespace

bool LikePattern::Set::contains(char32_t c) const
{
    const char32_t folded = QChar::toCaseFolded(c);
    bool found = false;
    for (const auto &[low, high] : ranges) {
        // The folded test lets "[a-z]" take "Q". The plain one is still needed for a range such as
        // "[Z-a]", whose folded ends are reversed and would match nothing.
        if ((c >= low && c <= high)
            || (folded >= QChar::toCaseFolded(low) && folded <= QChar::toCaseFolded(high))) {
            found = true;
            break;
        }
    }
    return found != negated;
}

LikePattern LikePattern::compile(QStringView pattern, const QString &where)
{
    LikePattern compiled;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const qsizetype start = i;
        const char32_t c = readCodePoint(pattern, i);
        Item item;
        if (c == U'*' || c == U'%') {
            // Neighbouring runs collapse, so "a**b" and "a*%b" compile to the same three items as
            // "a*b".
            if (!compiled.m_items.empty() && compiled.m_items.back().kind == Item::Kind::AnyRun)
                continue;
            item.kind = Item::Kind::AnyRun;
        } else if (c == U'?' || c == U'_') {
            item.kind = Item::Kind::AnyOne;
        } else if (c == U'[') {
            item.kind = Item::Kind::Set;
            item.set = int(compiled.m_sets.size());
            compiled.m_sets.push_back(readSet(pattern, start, i, where));
        } else {
            item.folded = QChar::toCaseFolded(c);
        }
        compiled.m_items.push_back(item);
    }
    return compiled;
}

LikePattern::Set LikePattern::readSet(QStringView pattern, qsizetype start, qsizetype &i, const QString &where)
{
    Set set;
    // "[!]]" is any character but "]": the negation is consumed here, and the "]" after it still
    // counts as first.
    if (i + 1 < pattern.size() && (pattern[i] == u'!' || pattern[i] == u'^')) {
        set.negated = true;
        ++i;
    }
    bool first = true;
    while (i < pattern.size()) {
        qsizetype next = i;
        const char32_t member = readCodePoint(pattern, next);
        i = next;
        // A "]" right after the opening is a member, so "[]]" is a set.
        if (member == U']' && !first)
            return set;
        first = false;
        char32_t high = member;
        // A "-" just before "]" is an ordinary member, so "[a-]" holds "a" and "-".
        if (i + 1 < pattern.size() && pattern[i] == u'-' && pattern[i + 1] != u']') {
            ++i;
            high = readCodePoint(pattern, i);
            if (high < member)
                fail(u"intervallo rovesciato nel modello LIKE "_s + quoted(pattern.sliced(start, i - start))
                     + where);
        }
        set.ranges.emplace_back(member, high);
    }
    fail(u"manca la «]» che chiude l'insieme nel modello LIKE "_s + quoted(pattern) + where);
}

bool LikePattern::itemMatches(const Item &item, char32_t c) const
{
    switch (item.kind) {
    case Item::Kind::Char: return QChar::toCaseFolded(c) == item.folded;
    case Item::Kind::AnyOne: return true;
    case Item::Kind::Set: return m_sets[size_t(item.set)].contains(c);
    case Item::Kind::AnyRun: break;
    }
    return false;
}

// Greedy matching that backtracks only to the last '*': linear for the
// usual "*word*" and never worse than text length times pattern length.
bool LikePattern::matches(QStringView text) const
{
    constexpr size_t None = size_t(-1);
    const size_t count = m_items.size();
    size_t p = 0;
    qsizetype t = 0;
    size_t starItem = None;
    qsizetype starText = 0;
    while (t < text.size()) {
        if (p < count && m_items[p].kind == Item::Kind::AnyRun) {
            starItem = p++;
            starText = t;
            continue;
        }
        if (p < count) {
            qsizetype next = t;
            if (itemMatches(m_items[p], readCodePoint(text, next))) {
                ++p;
                t = next;
                continue;
            }
        }
        // On a mismatch the last star swallows one more character and the items after it start
        // over. With "*ab" on "aab", "b" fails against the second "a"; the star then takes the
        // first "a" and "ab" fits.
        if (starItem == None)
            return false;
        p = starItem + 1;
        readCodePoint(text, starText);
        t = starText;
    }
    // The text is used up: stars left over match nothing at all, while another item left over
    // means the text was too short.
    while (p < count && m_items[p].kind == Item::Kind::AnyRun)
        ++p;
    return p == count;
}
