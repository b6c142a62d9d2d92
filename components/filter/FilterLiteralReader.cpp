// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/filter/FilterLiteralReader.h"

#include "components/values/Currency.h"
#include "components/values/ValueKeys.h"

#include <QDate>
#include <QStringView>
#include <QTime>

#include <limits>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

using Kind = FilterLiteralReader::Kind;
using Converted = FilterLiteralReader::Converted;

// Equals 2^63, one more than the largest qint64. It is kept unsigned because that magnitude does
// not fit in a signed 64-bit number.
constexpr quint64 MostNegativeMagnitude = quint64(std::numeric_limits<qint64>::max()) + 1;

// Takes ASCII digits alone: QChar::isDigit also accepts digits of other scripts, and the
// subtractions of u'0' below would turn those into wrong values.
bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// ---- Decimal numbers, as the criteria syntax writes them: [+-]digits[.digits]

struct Decimal
{
    bool negative = false;
    // Views into the string that was split, so a Decimal must not outlive it. `fraction` stays
    // empty when no point was written.
    QStringView whole;
    QStringView fraction;
};

// Splits without computing anything: "-12.50" gives negative, "12" and "50". Exponents, commas and
// inner blanks are refused; callers trim the outer ones.
std::optional<Decimal> splitDecimal(QStringView s)
{
    Decimal d;
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
        d.negative = s[i] == u'-';
        ++i;
    }
    const qsizetype wholeStart = i;
    while (i < s.size() && isAsciiDigit(s[i]))
        ++i;
    d.whole = s.sliced(wholeStart, i - wholeStart);
    // A digit is needed before the point, so "", "-" and ".5" are refused.
    if (d.whole.isEmpty())
        return std::nullopt;
    if (i < s.size() && s[i] == u'.') {
        const qsizetype fractionStart = ++i;
        while (i < s.size() && isAsciiDigit(s[i]))
            ++i;
        d.fraction = s.sliced(fractionStart, i - fractionStart);
        // A point must be followed by a digit, so "5." is refused.
        if (d.fraction.isEmpty())
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    return d;
}

// True for an empty view as well, so a number without a fraction counts as having a zero one.
bool allZeros(QStringView digits)
{
    for (QChar c : digits) {
        if (c != u'0')
            return false;
    }
    return true;
}

// Extra decimals are accepted when they are all zeros: with 4 decimals "1.50000" fits and
// "1.00001" does not. The size test comes first because `sliced` needs a start within the view.
bool fitsDecimals(const Decimal &d, int decimals)
{
    return d.fraction.size() <= decimals || allZeros(d.fraction.sliced(decimals));
}

// Scales by 10^decimals while reading, so the result is exact or refused;
// nullopt means out of the 64-bit range once `fitsDecimals` holds.
std::optional<qint64> scaledValue(const Decimal &d, int decimals)
{
    if (!fitsDecimals(d, decimals))
        return std::nullopt;
    quint64 magnitude = 0;
    // Appends one digit to the magnitude, returning false as soon as the unsigned 64-bit value
    // would overflow.
    const auto push = [&magnitude](QChar digit) {
        return !__builtin_mul_overflow(magnitude, quint64(10), &magnitude)
            && !__builtin_add_overflow(magnitude, quint64(digit.unicode() - u'0'), &magnitude);
    };
    for (QChar c : d.whole) {
        if (!push(c))
            return std::nullopt;
    }
    // Continues with exactly `decimals` digits, using zeros where the fraction is shorter: "12.5"
    // with 4 decimals goes 12, 125, 1250, 12500, 125000. Digits beyond these are not read, which
    // is why the fit is tested first.
    for (qsizetype i = 0; i < decimals; ++i) {
        if (!push(i < d.fraction.size() ? d.fraction[i] : QChar(u'0')))
            return std::nullopt;
    }
    // The negative side reaches one further: -9223372036854775808 is accepted, while the same
    // digits without the sign are out of range.
    if (magnitude > (d.negative ? MostNegativeMagnitude : MostNegativeMagnitude - 1))
        return std::nullopt;
    // Negated while still unsigned, since 2^63 has no positive qint64 to negate.
    return d.negative ? qint64(0 - magnitude) : qint64(magnitude);
}

// ---- Dates: yyyy-M-d or d/M/yyyy, optionally followed by a time

struct DateAndTime
{
    // NotADate means the text does not have the shape of a date; Invalid means it does, but names
    // an impossible day or time, such as 2026-02-30.
    enum Status { NotADate, Invalid, Valid } status = NotADate;
    QDate date;
    QTime time;
    bool hasTime = false;
};

// Fails if another digit follows the longest run allowed, so "20261" is not taken as the year 2026
// plus a leftover. `i` may have moved even on failure.
bool readDigits(QStringView s, qsizetype &i, int minDigits, int maxDigits, int &value)
{
    value = 0;
    int count = 0;
    while (i < s.size() && count < maxDigits && isAsciiDigit(s[i])) {
        value = value * 10 + (s[i].unicode() - u'0');
        ++i;
        ++count;
    }
    return count >= minDigits && !(i < s.size() && isAsciiDigit(s[i]));
}

// Moves on only when the character matches, so callers can also use it to test for an optional
// part.
bool readChar(QStringView s, qsizetype &i, char16_t c)
{
    if (i < s.size() && s[i] == c) {
        ++i;
        return true;
    }
    return false;
}

// The date part; `iso` tells which order was read, as only ISO dates take
// a "T" before their time.
bool readDate(QStringView s, qsizetype &i, int &year, int &month, int &day, bool &iso)
{
    qsizetype probe = 0;
    // Four digits and a dash settle the order as year first; after that a mistake is a failure and
    // the other order is not tried.
    iso = readDigits(s, probe, 4, 4, year) && readChar(s, probe, u'-');
    if (iso) {
        i = probe;
        return readDigits(s, i, 1, 2, month) && readChar(s, i, u'-') && readDigits(s, i, 1, 2, day);
    }
    // The probe ran on its own index, so the day-first reading starts again from the beginning.
    // 3/4/2026 is 3 April.
    i = 0;
    return readDigits(s, i, 1, 2, day) && readChar(s, i, u'/') && readDigits(s, i, 1, 2, month)
        && readChar(s, i, u'/') && readDigits(s, i, 4, 4, year);
}

// The time after the date, from its separator to the end of the text.
bool readTime(QStringView s, qsizetype &i, bool iso, QTime &time)
{
    // Reads s[i] without a bounds test: the caller must make sure that text is left after the
    // date.
    if (iso && s[i] == u'T') {
        ++i;
    } else {
        const qsizetype blanks = i;
        while (i < s.size() && s[i] == u' ')
            ++i;
        // Without a "T", at least one blank must separate date and time; this holds for both date
        // orders.
        if (i == blanks)
            return false;
    }
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
    if (!readDigits(s, i, 1, 2, hour) || !readChar(s, i, u':') || !readDigits(s, i, 2, 2, minute))
        return false;
    // Seconds are optional, and a fraction is looked for only after them.
    if (readChar(s, i, u':')) {
        if (!readDigits(s, i, 2, 2, second))
            return false;
        if (readChar(s, i, u'.')) {
            const qsizetype start = i;
            if (!readDigits(s, i, 1, 3, msec))
                return false;
            // The digits are a decimal fraction of a second, so short ones are scaled up: ".5"
            // becomes 500 ms and ".25" becomes 250 ms.
            for (qsizetype n = i - start; n < 3; ++n)
                msec *= 10;
        }
    }
    // Ranges are not tested here: 25:00 makes an invalid QTime, which the caller reports as an
    // invalid date rather than as text that is no date.
    time = QTime(hour, minute, second, msec);
    return i == s.size();
}

// Expects trimmed text. Trailing text that is not a time makes the whole of it NotADate, even when
// the date itself was read.
DateAndTime readDateAndTime(QStringView s)
{
    DateAndTime result;
    qsizetype i = 0;
    int year = 0;
    int month = 0;
    int day = 0;
    bool iso = false;
    if (!readDate(s, i, year, month, day, iso))
        return result;
    // A default QTime is invalid, so midnight must be set explicitly or a date without a time
    // would be judged Invalid.
    result.time = QTime(0, 0);
    if (i < s.size()) {
        if (!readTime(s, i, iso, result.time))
            return result;
        result.hasTime = true;
    }
    result.date = QDate(year, month, day);
    result.status = result.date.isValid() && result.time.isValid() ? DateAndTime::Valid : DateAndTime::Invalid;
    return result;
}

// No match is not yet a refusal: `convert` goes on to try the text as a number.
std::optional<bool> booleanWord(QStringView word)
{
    static const std::pair<const char16_t *, bool> Words[] = {
        {u"true", true}, {u"vero", true}, {u"false", false}, {u"falso", false}};
    for (const auto &[name, truth] : Words) {
        if (word.compare(QStringView(name), Qt::CaseInsensitive) == 0)
            return truth;
    }
    return std::nullopt;
}

} // namespace

// The result starts as WrongKind, and each branch changes that only when it succeeds or knows a
// more precise reason, so a plain return of `result` is a refusal.
Converted FilterLiteralReader::convert(Kind kind, const QString &value, FieldType type)
{
    Converted result;
    // An empty `n` leaves the status alone, which keeps an OutOfRange already set by `decimal`.
    const auto number = [&result](std::optional<qint64> n) {
        if (n) {
            result.status = Converted::Ok;
            result.number = *n;
        }
        return result;
    };
    const auto decimal = [&](int decimals) -> std::optional<qint64> {
        if (kind != Kind::Number && kind != Kind::Text)
            return std::nullopt;
        const std::optional<Decimal> d = splitDecimal(QStringView(value).trimmed());
        // Testing the decimals here separates the two refusals: for an integer field 1.5 is
        // WrongKind, while 9223372036854775808 passes this point and becomes OutOfRange.
        if (!d || !fitsDecimals(*d, decimals))
            return std::nullopt;
        const std::optional<qint64> scaled = scaledValue(*d, decimals);
        if (!scaled)
            result.status = Converted::OutOfRange;
        return scaled;
    };

    switch (type) {
    case FieldType::Integer:
        return number(decimal(0));
    case FieldType::Currency:
        return number(decimal(Currency::Decimals));
    case FieldType::Boolean:
        if (kind == Kind::True || kind == Kind::False)
            return number(kind == Kind::True ? 1 : 0);
        if (kind == Kind::Text) {
            if (const std::optional<bool> truth = booleanWord(QStringView(value).trimmed()))
                return number(*truth ? 1 : 0);
        }
        if (kind == Kind::Number || kind == Kind::Text) {
            const std::optional<Decimal> d = splitDecimal(QStringView(value).trimmed());
            // Any number other than zero is true: '0.00' gives 0 and '-3' gives 1. Nothing is
            // scaled, so no number is too large here.
            if (d)
                return number(allZeros(d->whole) && allZeros(d->fraction) ? 0 : 1);
        }
        return result;
    case FieldType::Date:
    case FieldType::DateTime: {
        if (kind != Kind::Text && kind != Kind::Date)
            return result;
        const DateAndTime date = readDateAndTime(QStringView(value).trimmed());
        if (date.status == DateAndTime::NotADate)
            return result;
        if (date.status == DateAndTime::Invalid) {
            result.status = Converted::InvalidDate;
            return result;
        }
        // A time written for a date field must still be valid, but is then dropped: '2026-12-16
        // 09:30' gives the same day as '2026-12-16'.
        if (type == FieldType::Date)
            return number(date.date.toJulianDay());
        return number(ValueKeys::wallClockKey(date.date.toJulianDay(), date.time.msecsSinceStartOfDay()));
    }
    case FieldType::Text:
        if (kind != Kind::Text && kind != Kind::Number)
            return result;
        // Text is kept untrimmed, and a number is kept as its characters, so 1.50 stays "1.50".
        result.status = Converted::Ok;
        result.text = value;
        return result;
    }
    return result;
}

// The phrases are fitted into the middle of longer messages by the parser and the literal writer.
// The amount's 4 decimals are spelled out here, while `convert` uses Currency::Decimals, so the
// two must be changed together.
QString FilterLiteralReader::expectedFor(FieldType type)
{
    switch (type) {
    case FieldType::Integer: return u"un numero intero"_s;
    case FieldType::Currency: return u"un importo con il punto decimale e al massimo 4 decimali"_s;
    case FieldType::Boolean: return u"True, False o un numero"_s;
    case FieldType::Date: return u"una data come '2026-12-16' o '16/12/2026'"_s;
    case FieldType::DateTime:
        return u"una data e ora come '2026-12-16T09:30:00' o '16/12/2026 09:30:00'"_s;
    case FieldType::Text: return u"un testo tra apici"_s;
    }
    return {};
}
