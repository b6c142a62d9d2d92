// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <vector>

enum class FilterTokenKind { End, Name, BracketedName, Number, Text, Date, Open, Close, Operator };

struct FilterToken
{
    FilterTokenKind kind = FilterTokenKind::End;
    QString value;      // unescaped content, or the operator itself
    QStringView source; // as written, for messages
    qsizetype position = 0;

    bool isKeyword(QStringView keyword) const
    {
        return kind == FilterTokenKind::Name && value.compare(keyword, Qt::CaseInsensitive) == 0;
    }
    bool isValue() const
    {
        return kind == FilterTokenKind::Number || kind == FilterTokenKind::Text || kind == FilterTokenKind::Date
            || isKeyword(u"True") || isKeyword(u"False");
    }
    // " alla posizione N", or " alla fine del testo" for the end.
    QString where() const;
    // The same, followed by what was written there.
    QString found() const;
};

// Splits criteria text into tokens: names bare or [bracketed] ("]]" is a
// "]" inside brackets), numbers with a decimal point, texts in single or
// double quotes (a doubled quote stands for itself), #dates#, parentheses
// and comparison operators. Keywords are bare names; the parser tells them
// apart. Throws Error on anything else, naming where it is.
class FilterLexer
{
public:
    explicit FilterLexer(QStringView text) : m_text(text) {}

    // Every token, the last one End.
    std::vector<FilterToken> tokens();

    // Whether `word` is one of the criteria's keywords, in any case.
    static bool isKeyword(QStringView word);
    // Whether `name` is read back as one bare name, not a keyword.
    static bool isPlainName(QStringView name);

private:
    QChar peek(qsizetype ahead = 0) const
    {
        return m_at + ahead < m_text.size() ? m_text[m_at + ahead] : QChar();
    }
    FilterToken make(FilterTokenKind kind, qsizetype start, QString value) const;
    FilterToken next();
    FilterToken comparisonOperator(qsizetype start);
    FilterToken quotedText(qsizetype start, QChar quote);
    FilterToken delimited(qsizetype start, QChar close, FilterTokenKind kind, const QString &unclosed);
    FilterToken number(qsizetype start);

    // The text is not copied: it must outlive the tokens.
    QStringView m_text;
    qsizetype m_at = 0;
};
