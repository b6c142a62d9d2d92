// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/values/Currency.h"

#include "components/Errors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// Keeps money as a whole number of units, Scale of them to one, and converts it to and from
// integers, doubles and text. Arithmetic goes through checked(), which throws when a result does
// not fit. The conversions from a double and from text build an unsigned magnitude and give it its
// sign last. Where fromDouble() and toString() drop digits they round half away from zero, while
// parse() refuses digits beyond those kept. PowersOfTen, indexed by a count of decimals, brings
// fractions of different lengths to the same scale.
constexpr quint64 PowersOfTen[] = {1, 10, 100, 1000, 10000};
// Magnitudes are handled unsigned so that the most negative amount, whose
// magnitude has no positive counterpart, is still representable.
constexpr quint64 MostNegativeMagnitude = quint64(std::numeric_limits<qint64>::max()) + 1;

[[noreturn]] void throwOutOfRange()
{
    throw Error(u"Importo fuori dall'intervallo consentito."_s);
}

// `operation` writes its result through the pointer and returns true on overflow, as the __builtin
// overflow functions do; the wrapped result is then not used.
template<typename Operation>
Currency checked(Operation operation)
{
    qint64 units = 0;
    if (operation(&units))
        throwOutOfRange();
    return Currency::fromUnits(units);
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Applies a sign to a magnitude already known to fit, including 2^63 when
// negative.
qint64 signedUnits(quint64 magnitude, bool negative)
{
    // The subtraction wraps in unsigned arithmetic: 0 - 2^63 is again 2^63, which converts to the
    // most negative qint64.
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

bool fitsMagnitude(quint64 magnitude, bool negative)
{
    return magnitude <= (negative ? MostNegativeMagnitude : MostNegativeMagnitude - 1);
}

// "500.5" or "12.50" typed where the decimal separator is another: a single
// full stop with one or two digits after it, and no other separator, can
// only be meant as the decimal point, while "1.234" still groups thousands.
std::optional<QString> fullStopAsDecimalPoint(QStringView s, const QString &point)
{
    if (point == u".")
        return std::nullopt;
    const qsizetype stop = s.indexOf(u'.');
    if (stop < 0)
        return std::nullopt;
    const QStringView whole = s.first(stop);
    const QStringView decimals = s.sliced(stop + 1);
    // With a comma as decimal point "12.50" becomes "12,50", and ".5" becomes ",5" since an empty
    // whole part passes. "1.234" has three digits after the stop and is left alone.
    if (decimals.isEmpty() || decimals.size() > 2 || !std::all_of(decimals.begin(), decimals.end(), isAsciiDigit)
        || !std::all_of(whole.begin(), whole.end(), isAsciiDigit))
        return std::nullopt;
    return whole.toString() + point + decimals.toString();
}

} // namespace

Currency Currency::fromInteger(qint64 value)
{
    return checked([&](qint64 *out) { return __builtin_mul_overflow(value, Scale, out); });
}

// Rounds on the shortest decimal text of the value, not on its binary fraction, so the digits one
// would read decide. With four decimals 1.00005 gives 1 and 0000, the next digit 5 rounds up, and
// the result is 10001 units.
Currency Currency::fromDouble(double value)
{
    if (!std::isfinite(value))
        throw Error(u"Importo non valido: il valore non è un numero."_s);
    const double magnitude = std::fabs(value);
    // Well beyond the largest amount, and small enough for the text below.
    if (magnitude >= 1e16)
        throwOutOfRange();
    if (magnitude < 1e-6)
        return {};

    char buffer[128];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                         std::chars_format::fixed);
    if (ec != std::errc())
        throwOutOfRange();

    quint64 whole = 0;
    const char *p = buffer;
    for (; p != end && *p != '.'; ++p)
        whole = whole * 10 + quint64(*p - '0');
    quint64 fraction = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    if (p != end)
        ++p;
    for (; p != end; ++p, ++fractionDigits) {
        if (fractionDigits < Decimals)
            fraction = fraction * 10 + quint64(*p - '0');
        else if (fractionDigits == Decimals)
            roundUp = *p >= '5';
    }
    // Fills up missing decimals: 2.5 with four decimals gives 5 * 1000 = 5000. The min() keeps the
    // index from going negative when the text has more digits.
    fraction *= PowersOfTen[Decimals - std::min(fractionDigits, Decimals)];

    quint64 units = 0;
    // A round-up may carry into the whole part: with four decimals 0.99996 gives 9999 + 1 = 10000
    // units, which is exactly one.
    if (__builtin_mul_overflow(whole, quint64(Scale), &units)
        || __builtin_add_overflow(units, fraction + (roundUp ? 1 : 0), &units)
        || !fitsMagnitude(units, value < 0))
        throwOutOfRange();
    return fromUnits(signedUnits(units, value < 0));
}

double Currency::toDouble() const
{
    return double(m_units) / double(Scale);
}

Currency Currency::abs() const
{
    return m_units < 0 ? -*this : *this;
}

Currency Currency::operator-() const
{
    return checked([&](qint64 *out) { return __builtin_sub_overflow(qint64(0), m_units, out); });
}

Currency Currency::operator+(Currency other) const
{
    return checked(
        [&](qint64 *out) { return __builtin_add_overflow(m_units, other.m_units, out); });
}

Currency Currency::operator-(Currency other) const
{
    return checked(
        [&](qint64 *out) { return __builtin_sub_overflow(m_units, other.m_units, out); });
}

Currency &Currency::operator+=(Currency other)
{
    // The sum is checked before it is assigned, so a throw leaves this amount as it was; the other
    // compound operators work alike.
    return *this = *this + other;
}

Currency &Currency::operator-=(Currency other)
{
    return *this = *this - other;
}

Currency Currency::operator*(qint64 factor) const
{
    return checked([&](qint64 *out) { return __builtin_mul_overflow(m_units, factor, out); });
}

Currency &Currency::operator*=(qint64 factor)
{
    return *this = *this * factor;
}

QString Currency::toString(const QLocale &locale, int decimals, bool grouping) const
{
    decimals = std::clamp(decimals, 0, Decimals);
    const bool negative = m_units < 0;
    const quint64 magnitude = negative ? 0 - quint64(m_units) : quint64(m_units);

    const quint64 divisor = PowersOfTen[Decimals - decimals];
    quint64 shown = magnitude / divisor;
    // With four decimals kept and two shown, 12350 units leave 123 and 50 over out of 100, so 124
    // is shown; 12345 stays at 123.
    if (divisor > 1 && (magnitude % divisor) * 2 >= divisor)
        ++shown;
    const quint64 whole = shown / PowersOfTen[decimals];
    const quint64 fraction = shown % PowersOfTen[decimals];

    const QString digits = QString::number(whole);
    const QString separator = grouping ? locale.groupSeparator() : QString();
    QString result;
    result.reserve(digits.size() * 2 + decimals + 4);
    // Tests the rounded figure, so a small negative amount that rounds to nothing is not shown as
    // minus zero.
    if (negative && shown != 0)
        result += locale.negativeSign();
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            result += separator;
        result += digits.at(i);
    }
    if (decimals > 0) {
        result += locale.decimalPoint();
        // Pads with zeros on the left, or 5 hundredths would read as 5 tenths.
        result += u"%1"_s.arg(fraction, decimals, 10, QLatin1Char('0'));
    }
    return result;
}

// Strips the euro sign and the plus or minus, reads the whole part and the decimals, and accepts
// the text only if nothing is left over. Malformed or too large input gives nullopt, not an Error.
std::optional<Currency> Currency::parse(QStringView text, const QLocale &locale)
{
    static constexpr QChar Euro = QChar(0x20AC);
    static constexpr QChar MinusSign = QChar(0x2212);

    QStringView s = text.trimmed();
    bool euro = false;
    if (s.endsWith(Euro)) {
        s = s.chopped(1).trimmed();
        euro = true;
    } else if (s.startsWith(Euro)) {
        s = s.sliced(1).trimmed();
        euro = true;
    }

    bool negative = false;
    const QString negativeSign = locale.negativeSign();
    const QString positiveSign = locale.positiveSign();
    if (s.startsWith(u'-') || s.startsWith(MinusSign)) {
        negative = true;
        s = s.sliced(1);
    } else if (!negativeSign.isEmpty() && s.startsWith(negativeSign)) {
        negative = true;
        s = s.sliced(negativeSign.size());
    } else if (s.startsWith(u'+')) {
        s = s.sliced(1);
    } else if (!positiveSign.isEmpty() && s.startsWith(positiveSign)) {
        s = s.sliced(positiveSign.size());
    }
    // Allows "-€5" besides "€-5"; a second euro sign stays in place and makes the text fail below.
    if (!euro && s.startsWith(Euro))
        s = s.sliced(1).trimmed();

    const QString group = locale.groupSeparator();
    const QString point = locale.decimalPoint();
    // This string must live as long as `s`, which may be a view into it from here on.
    const std::optional<QString> withDecimalPoint = fullStopAsDecimalPoint(s, point);
    if (withDecimalPoint)
        s = *withDecimalPoint;
    // Locales grouping with a (narrow) no-break space are typed with a plain one.
    const bool groupIsSpace = group.size() == 1 && group.at(0).isSpace();

    qsizetype i = 0;
    quint64 whole = 0;
    int wholeDigits = 0;
    int sinceSeparator = 0;
    bool grouped = false;
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (isAsciiDigit(c)) {
            if (__builtin_mul_overflow(whole, quint64(10), &whole)
                || __builtin_add_overflow(whole, quint64(c.unicode() - u'0'), &whole))
                return std::nullopt;
            ++wholeDigits;
            if (++sinceSeparator > 3 && grouped)
                return std::nullopt;
            ++i;
            continue;
        }
        qsizetype separatorSize = 0;
        if (!group.isEmpty() && s.sliced(i).startsWith(group))
            separatorSize = group.size();
        else if (groupIsSpace && c.isSpace())
            separatorSize = 1;
        if (separatorSize == 0)
            break;
        // One to three digits may stand before the first separator, and exactly three between two:
        // where the full stop groups, "1.234.567" passes and "1234.567" does not.
        if (wholeDigits == 0 || sinceSeparator > 3 || (grouped && sinceSeparator != 3))
            return std::nullopt;
        grouped = true;
        sinceSeparator = 0;
        i += separatorSize;
    }
    if (grouped && sinceSeparator != 3)
        return std::nullopt;

    quint64 fraction = 0;
    int fractionDigits = 0;
    if (!point.isEmpty() && s.sliced(i).startsWith(point)) {
        i += point.size();
        for (; i < s.size() && isAsciiDigit(s.at(i)); ++i) {
            if (++fractionDigits > Decimals)
                return std::nullopt;
            fraction = fraction * 10 + quint64(s.at(i).unicode() - u'0');
        }
        if (fractionDigits == 0)
            return std::nullopt;
    }
    // Refuses trailing characters and text with no digit at all, such as a lone sign. The whole
    // part may be missing, so ",5" passes where the comma is the decimal point.
    if (i != s.size() || wholeDigits + fractionDigits == 0)
        return std::nullopt;

    quint64 units = 0;
    // With four decimals "12,5" gives 120000 + 5 * 1000 = 125000 units.
    if (__builtin_mul_overflow(whole, quint64(Scale), &units)
        || __builtin_add_overflow(units, fraction * PowersOfTen[Decimals - fractionDigits], &units)
        || !fitsMagnitude(units, negative))
        return std::nullopt;
    return fromUnits(signedUnits(units, negative));
}
