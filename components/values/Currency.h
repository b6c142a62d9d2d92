// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QMetaType>
#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

// A money amount held exactly as a count of ten-thousandths of a unit, so that
// sums of many deadlines never drift the way binary floating point does.
// Every operation that could leave the 64-bit range throws Error instead of
// wrapping: a wrong amount shown as right is worse than a refused one.
class Currency
{
public:
    static constexpr qint64 Scale = 10000;
    static constexpr int Decimals = 4;

    constexpr Currency() = default;
    static constexpr Currency fromUnits(qint64 units)
    {
        Currency c;
        c.m_units = units;
        return c;
    }
    static Currency fromInteger(qint64 value);
    // Rounds half away from zero on the shortest decimal text of `value`, so
    // 1.00005 gives 1.0001 even though its binary value is slightly below.
    static Currency fromDouble(double value);

    constexpr qint64 units() const { return m_units; }
    double toDouble() const;
    constexpr bool isZero() const { return m_units == 0; }
    Currency abs() const;

    Currency operator-() const;
    Currency operator+(Currency other) const;
    Currency operator-(Currency other) const;
    Currency &operator+=(Currency other);
    Currency &operator-=(Currency other);
    Currency operator*(qint64 factor) const;
    Currency &operator*=(qint64 factor);
    friend Currency operator*(qint64 factor, Currency amount) { return amount * factor; }

    friend constexpr auto operator<=>(Currency, Currency) = default;
    friend constexpr bool operator==(Currency, Currency) = default;

    // Western digits grouped by thousands with the locale's separators and
    // sign. Digits beyond `decimals` (clamped to 0..4) are rounded half away
    // from zero for display only; a value that shows as zero has no sign.
    QString toString(const QLocale &locale = QLocale(), int decimals = 2,
                     bool grouping = true) const;

    // Reads an amount as typed by a person using `locale`'s separators, the
    // way toString() writes it: "1.234,56", "-12,5", "€ 7" or "7,00 €" in
    // Italy. Group separators are optional but must sit between groups of
    // three digits (a first group of one to three), so in Italy "1.2345" or
    // "1234.567" is refused rather than guessed at. Where the decimal
    // separator is not a full stop, one full stop followed by one or two
    // digits, with no other separator, is read as the decimal separator:
    // "500.5" is 500,50 and "12.34" is 12,34, while "1.234" is 1234. Text with
    // more than four decimals, out of range, or malformed gives nullopt.
    // Every amount field reads its text through here.
    static std::optional<Currency> parse(QStringView text, const QLocale &locale = QLocale());

private:
    qint64 m_units = 0;
};

Q_DECLARE_METATYPE(Currency)
