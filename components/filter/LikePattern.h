// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

// A LIKE pattern compiled once and matched case-insensitively on code
// points: * and % stand for any run of characters, ? and _ for any one, and
// [abc], [a-z] or [!abc] (also [^abc]) for one character of a set, so "[*]"
// is a literal star.
class LikePattern
{
public:
    // Throws Error on an unclosed set or a reversed range; `where` ends the
    // message (such as " alla posizione 12").
    static LikePattern compile(QStringView pattern, const QString &where);

    bool matches(QStringView text) const;

private:
    struct Item
    {
        enum class Kind : quint8 { Char, AnyOne, AnyRun, Set };
        Kind kind = Kind::Char;
        char32_t folded = 0;
        int set = -1;
    };

    struct Set
    {
        bool negated = false;
        std::vector<std::pair<char32_t, char32_t>> ranges;

        bool contains(char32_t c) const;
    };

    // Reads the set whose "[" ends just before `i`; `start` is that "[".
    static Set readSet(QStringView pattern, qsizetype start, qsizetype &i, const QString &where);
    bool itemMatches(const Item &item, char32_t c) const;

    std::vector<Item> m_items;
    std::vector<Set> m_sets;
};
