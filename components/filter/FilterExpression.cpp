#include "components/filter/FilterExpression.h"

#include "components/Errors.h"
#include "components/values/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QStringView>
#include <QTime>

#include <cmath>
#include <limits>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Julian day of 1899-12-30, the date a NULL date stands for.
constexpr qint64 ZeroDateJulianDay = 2415019;
constexpr qint64 MsecsPerDay = 86400000;
constexpr quint64 MostNegativeMagnitude = quint64(std::numeric_limits<qint64>::max()) + 1;

const char16_t *const Keywords[] = {u"AND", u"OR", u"NOT", u"IS", u"NULL", u"LIKE", u"TRUE",
                                    u"FALSE"};

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == u'_';
}

bool isKeyword(QStringView word)
{
    for (const char16_t *keyword : Keywords) {
        if (word.compare(QStringView(keyword), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

[[noreturn]] void fail(const QString &detail)
{
    throw Error(u"Filtro non valido: "_s + detail + u'.');
}

QString quoted(QStringView text)
{
    constexpr qsizetype Longest = 40;
    if (text.size() > Longest)
        return u"«"_s + text.first(Longest) + u"…»"_s;
    return u"«"_s + text + u"»"_s;
}

// ---- Decimal numbers, as the criteria syntax writes them: [+-]digits[.digits]

struct Decimal
{
    bool negative = false;
    QStringView whole;
    QStringView fraction;
};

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
    if (d.whole.isEmpty())
        return std::nullopt;
    if (i < s.size() && s[i] == u'.') {
        const qsizetype fractionStart = ++i;
        while (i < s.size() && isAsciiDigit(s[i]))
            ++i;
        d.fraction = s.sliced(fractionStart, i - fractionStart);
        if (d.fraction.isEmpty())
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    return d;
}

bool allZeros(QStringView digits)
{
    for (QChar c : digits) {
        if (c != u'0')
            return false;
    }
    return true;
}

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
    const auto push = [&magnitude](QChar digit) {
        return !__builtin_mul_overflow(magnitude, quint64(10), &magnitude)
            && !__builtin_add_overflow(magnitude, quint64(digit.unicode() - u'0'), &magnitude);
    };
    for (QChar c : d.whole) {
        if (!push(c))
            return std::nullopt;
    }
    for (qsizetype i = 0; i < decimals; ++i) {
        if (!push(i < d.fraction.size() ? d.fraction[i] : QChar(u'0')))
            return std::nullopt;
    }
    if (magnitude > (d.negative ? MostNegativeMagnitude : MostNegativeMagnitude - 1))
        return std::nullopt;
    return d.negative ? qint64(0 - magnitude) : qint64(magnitude);
}

// ---- Dates: yyyy-M-d or d/M/yyyy, optionally followed by a time

struct DateText
{
    enum Status { NotADate, Invalid, Valid } status = NotADate;
    QDate date;
    QTime time;
    bool hasTime = false;
};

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

bool readChar(QStringView s, qsizetype &i, char16_t c)
{
    if (i < s.size() && s[i] == c) {
        ++i;
        return true;
    }
    return false;
}

DateText readDateText(QStringView s)
{
    DateText result;
    qsizetype i = 0;
    int year = 0;
    int month = 0;
    int day = 0;
    bool iso = false;
    qsizetype probe = 0;
    if (readDigits(s, probe, 4, 4, year) && readChar(s, probe, u'-')) {
        iso = true;
        i = probe;
        if (!readDigits(s, i, 1, 2, month) || !readChar(s, i, u'-') || !readDigits(s, i, 1, 2, day))
            return result;
    } else if (!readDigits(s, i, 1, 2, day) || !readChar(s, i, u'/')
               || !readDigits(s, i, 1, 2, month) || !readChar(s, i, u'/')
               || !readDigits(s, i, 4, 4, year)) {
        return result;
    }

    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
    if (i < s.size()) {
        if (iso && s[i] == u'T') {
            ++i;
        } else {
            const qsizetype blanks = i;
            while (i < s.size() && s[i] == u' ')
                ++i;
            if (i == blanks)
                return result;
        }
        if (!readDigits(s, i, 1, 2, hour) || !readChar(s, i, u':')
            || !readDigits(s, i, 2, 2, minute))
            return result;
        if (readChar(s, i, u':')) {
            if (!readDigits(s, i, 2, 2, second))
                return result;
            if (readChar(s, i, u'.')) {
                const qsizetype start = i;
                if (!readDigits(s, i, 1, 3, msec))
                    return result;
                for (qsizetype n = i - start; n < 3; ++n)
                    msec *= 10;
            }
        }
        if (i != s.size())
            return result;
        result.hasTime = true;
    }

    result.date = QDate(year, month, day);
    result.time = QTime(hour, minute, second, msec);
    result.status = result.date.isValid() && result.time.isValid() ? DateText::Valid
                                                                     : DateText::Invalid;
    return result;
}

qint64 wallClockKey(qint64 julianDay, int msecsSinceMidnight)
{
    qint64 key = 0;
    if (__builtin_mul_overflow(julianDay, MsecsPerDay, &key))
        return julianDay < 0 ? std::numeric_limits<qint64>::min()
                             : std::numeric_limits<qint64>::max();
    return key + msecsSinceMidnight;
}

// ---- LIKE patterns

char32_t readCodePoint(QStringView s, qsizetype &i)
{
    const QChar c = s[i++];
    if (c.isHighSurrogate() && i < s.size() && s[i].isLowSurrogate())
        return QChar::surrogateToUcs4(c, s[i++]);
    return c.unicode();
}

} // namespace

namespace {

struct LikeItem
{
    enum class Kind : quint8 { Char, AnyOne, AnyRun, Set };
    Kind kind = Kind::Char;
    char32_t folded = 0;
    int set = -1;
};

struct LikeSet
{
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;

    bool contains(char32_t c) const
    {
        const char32_t folded = QChar::toCaseFolded(c);
        bool found = false;
        for (const auto &[low, high] : ranges) {
            if ((c >= low && c <= high) || (folded >= QChar::toCaseFolded(low)
                                            && folded <= QChar::toCaseFolded(high))) {
                found = true;
                break;
            }
        }
        return found != negated;
    }
};

// A compiled LIKE pattern, matched case-insensitively on code points.
struct LikePattern
{
    std::vector<LikeItem> items;
    std::vector<LikeSet> sets;

    static LikePattern compile(QStringView pattern, const QString &where)
    {
        LikePattern compiled;
        qsizetype i = 0;
        while (i < pattern.size()) {
            const qsizetype start = i;
            const char32_t c = readCodePoint(pattern, i);
            LikeItem item;
            if (c == U'*' || c == U'%') {
                if (!compiled.items.empty() && compiled.items.back().kind == LikeItem::Kind::AnyRun)
                    continue;
                item.kind = LikeItem::Kind::AnyRun;
            } else if (c == U'?' || c == U'_') {
                item.kind = LikeItem::Kind::AnyOne;
            } else if (c == U'[') {
                LikeSet set;
                if (i + 1 < pattern.size() && (pattern[i] == u'!' || pattern[i] == u'^')) {
                    set.negated = true;
                    ++i;
                }
                bool closed = false;
                bool first = true;
                while (i < pattern.size()) {
                    qsizetype next = i;
                    const char32_t member = readCodePoint(pattern, next);
                    if (member == U']' && !first) {
                        i = next;
                        closed = true;
                        break;
                    }
                    i = next;
                    first = false;
                    char32_t high = member;
                    if (i + 1 < pattern.size() && pattern[i] == u'-' && pattern[i + 1] != u']') {
                        ++i;
                        high = readCodePoint(pattern, i);
                        if (high < member)
                            fail(u"intervallo rovesciato nel modello LIKE "_s
                                 + quoted(pattern.sliced(start, i - start)) + where);
                    }
                    set.ranges.emplace_back(member, high);
                }
                if (!closed)
                    fail(u"manca la «]» che chiude l'insieme nel modello LIKE "_s
                         + quoted(pattern) + where);
                item.kind = LikeItem::Kind::Set;
                item.set = int(compiled.sets.size());
                compiled.sets.push_back(std::move(set));
            } else {
                item.folded = QChar::toCaseFolded(c);
            }
            compiled.items.push_back(item);
        }
        return compiled;
    }

    bool itemMatches(const LikeItem &item, char32_t c) const
    {
        switch (item.kind) {
        case LikeItem::Kind::Char: return QChar::toCaseFolded(c) == item.folded;
        case LikeItem::Kind::AnyOne: return true;
        case LikeItem::Kind::Set: return sets[size_t(item.set)].contains(c);
        case LikeItem::Kind::AnyRun: break;
        }
        return false;
    }

    // Greedy matching that backtracks only to the last '*': linear for the
    // usual "*word*" and never worse than text length times pattern length.
    bool matches(QStringView text) const
    {
        constexpr size_t None = size_t(-1);
        const size_t count = items.size();
        size_t p = 0;
        qsizetype t = 0;
        size_t starItem = None;
        qsizetype starText = 0;
        while (t < text.size()) {
            if (p < count && items[p].kind == LikeItem::Kind::AnyRun) {
                starItem = p++;
                starText = t;
                continue;
            }
            if (p < count) {
                qsizetype next = t;
                if (itemMatches(items[p], readCodePoint(text, next))) {
                    ++p;
                    t = next;
                    continue;
                }
            }
            if (starItem == None)
                return false;
            p = starItem + 1;
            readCodePoint(text, starText);
            t = starText;
        }
        while (p < count && items[p].kind == LikeItem::Kind::AnyRun)
            ++p;
        return p == count;
    }
};

enum class Comparison : quint8 { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual };

} // namespace

struct FilterExpression::Node
{
    enum class Kind : quint8 { All, Any, Not, Compare, Like, IsNull, IsNotNull };

    Kind kind = Kind::Compare;
    Comparison comparison = Comparison::Equal;
    FieldType type = FieldType::Text;
    int field = -1;
    // Integer value, currency units, 0/1, Julian day, or wall-clock
    // milliseconds (Julian day * ms per day + ms since midnight).
    qint64 number = 0;
    QString text;
    LikePattern pattern;
    std::vector<Node> children;
};

namespace {

using Node = FilterExpression::Node;

// ---- Reading a record's values as their field's type; NULL reads as the
// type's default value.

const QVariant &valueAt(const RecordValues &record, int field)
{
    static const QVariant null;
    return field >= 0 && field < record.size() ? record.at(field) : null;
}

QVariant valueAt(const RecordView &record, int field)
{
    return record.value(field);
}

qint64 integerOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType: return 0;
    case QMetaType::LongLong: return *static_cast<const qint64 *>(v.constData());
    case QMetaType::Int: return *static_cast<const int *>(v.constData());
    default: return v.toLongLong();
    }
}

qint64 currencyUnitsOf(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<Currency>())
        return static_cast<const Currency *>(v.constData())->units();
    if (!v.isValid())
        return 0;
    const double value = v.toDouble() * double(Currency::Scale);
    if (!(value > -9.2e18))
        return std::numeric_limits<qint64>::min();
    if (!(value < 9.2e18))
        return std::numeric_limits<qint64>::max();
    return qint64(std::llround(value));
}

bool booleanOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return *static_cast<const bool *>(v.constData());
    return v.isValid() && v.toBool();
}

qint64 julianDayOf(const QDate &date)
{
    return date.isValid() ? date.toJulianDay() : ZeroDateJulianDay;
}

qint64 julianDayOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType: return ZeroDateJulianDay;
    case QMetaType::QDate: return julianDayOf(*static_cast<const QDate *>(v.constData()));
    case QMetaType::QDateTime:
        return julianDayOf(static_cast<const QDateTime *>(v.constData())->date());
    default: return julianDayOf(v.toDate());
    }
}

qint64 wallClockKeyOf(const QDateTime &moment)
{
    if (!moment.isValid())
        return wallClockKey(ZeroDateJulianDay, 0);
    return wallClockKey(moment.date().toJulianDay(), moment.time().msecsSinceStartOfDay());
}

qint64 wallClockKeyOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType: return wallClockKey(ZeroDateJulianDay, 0);
    case QMetaType::QDateTime:
        return wallClockKeyOf(*static_cast<const QDateTime *>(v.constData()));
    case QMetaType::QDate:
        return wallClockKey(julianDayOf(*static_cast<const QDate *>(v.constData())), 0);
    default: return wallClockKeyOf(v.toDateTime());
    }
}

template<typename Use>
bool withText(const QVariant &v, Use use)
{
    if (v.typeId() == QMetaType::QString)
        return use(QStringView(*static_cast<const QString *>(v.constData())));
    if (!v.isValid())
        return use(QStringView());
    const QString converted = v.toString();
    return use(QStringView(converted));
}

int threeWay(qint64 a, qint64 b)
{
    return (a > b) - (a < b);
}

bool holds(Comparison comparison, int order)
{
    switch (comparison) {
    case Comparison::Equal: return order == 0;
    case Comparison::NotEqual: return order != 0;
    case Comparison::Less: return order < 0;
    case Comparison::Greater: return order > 0;
    case Comparison::LessEqual: return order <= 0;
    case Comparison::GreaterEqual: return order >= 0;
    }
    return false;
}

template<typename Record>
bool evaluate(const Node &node, const Record &record)
{
    switch (node.kind) {
    case Node::Kind::All:
        for (const Node &child : node.children) {
            if (!evaluate(child, record))
                return false;
        }
        return true;
    case Node::Kind::Any:
        for (const Node &child : node.children) {
            if (evaluate(child, record))
                return true;
        }
        return false;
    case Node::Kind::Not:
        return !evaluate(node.children.front(), record);
    case Node::Kind::IsNull:
        return !valueAt(record, node.field).isValid();
    case Node::Kind::IsNotNull:
        return valueAt(record, node.field).isValid();
    case Node::Kind::Like:
        return withText(valueAt(record, node.field),
                        [&node](QStringView text) { return node.pattern.matches(text); });
    case Node::Kind::Compare:
        break;
    }

    const auto &value = valueAt(record, node.field);
    switch (node.type) {
    case FieldType::Integer:
        return holds(node.comparison, threeWay(integerOf(value), node.number));
    case FieldType::Currency:
        return holds(node.comparison, threeWay(currencyUnitsOf(value), node.number));
    case FieldType::Boolean:
        return holds(node.comparison, threeWay(booleanOf(value) ? 1 : 0, node.number));
    case FieldType::Date:
        return holds(node.comparison, threeWay(julianDayOf(value), node.number));
    case FieldType::DateTime:
        return holds(node.comparison, threeWay(wallClockKeyOf(value), node.number));
    case FieldType::Text:
        return withText(value, [&node](QStringView text) {
            return holds(node.comparison, text.compare(node.text, Qt::CaseInsensitive));
        });
    }
    return false;
}

// ---- Converting a literal to its field's type

enum class LiteralKind { Number, Text, Date, True, False };

// What a field of each type accepts, for error messages.
QString expectedFor(FieldType type)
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

struct Converted
{
    enum Status { Ok, WrongKind, InvalidDate, OutOfRange } status = WrongKind;
    qint64 number = 0;
    QString text;
};

Converted convertLiteral(LiteralKind kind, const QString &value, FieldType type)
{
    Converted result;
    const auto number = [&result](std::optional<qint64> n) {
        if (n) {
            result.status = Converted::Ok;
            result.number = *n;
        }
        return result;
    };
    const auto decimal = [&](int decimals) -> std::optional<qint64> {
        if (kind != LiteralKind::Number && kind != LiteralKind::Text)
            return std::nullopt;
        const std::optional<Decimal> d = splitDecimal(QStringView(value).trimmed());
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
        if (kind == LiteralKind::True || kind == LiteralKind::False)
            return number(kind == LiteralKind::True ? 1 : 0);
        if (kind == LiteralKind::Text) {
            const QStringView word = QStringView(value).trimmed();
            static const std::pair<const char16_t *, int> Words[] = {
                {u"true", 1}, {u"vero", 1}, {u"false", 0}, {u"falso", 0}};
            for (const auto &[name, truth] : Words) {
                if (word.compare(QStringView(name), Qt::CaseInsensitive) == 0)
                    return number(truth);
            }
        }
        if (kind == LiteralKind::Number || kind == LiteralKind::Text) {
            const std::optional<Decimal> d = splitDecimal(QStringView(value).trimmed());
            if (d)
                return number(allZeros(d->whole) && allZeros(d->fraction) ? 0 : 1);
        }
        return result;
    case FieldType::Date:
    case FieldType::DateTime: {
        if (kind != LiteralKind::Text && kind != LiteralKind::Date)
            return result;
        const DateText date = readDateText(QStringView(value).trimmed());
        if (date.status == DateText::NotADate)
            return result;
        if (date.status == DateText::Invalid) {
            result.status = Converted::InvalidDate;
            return result;
        }
        if (type == FieldType::Date)
            return number(date.date.toJulianDay());
        return number(wallClockKey(date.date.toJulianDay(), date.time.msecsSinceStartOfDay()));
    }
    case FieldType::Text:
        if (kind != LiteralKind::Text && kind != LiteralKind::Number)
            return result;
        result.status = Converted::Ok;
        result.text = value;
        return result;
    }
    return result;
}

// ---- Tokens

enum class TokenKind { End, Name, BracketedName, Number, Text, Date, Open, Close, Operator };

struct Token
{
    TokenKind kind = TokenKind::End;
    QString value;        // unescaped content, or the operator itself
    QStringView source;   // as written, for messages
    qsizetype position = 0;

    bool isKeyword(QStringView keyword) const
    {
        return kind == TokenKind::Name && value.compare(keyword, Qt::CaseInsensitive) == 0;
    }
    bool isValue() const
    {
        return kind == TokenKind::Number || kind == TokenKind::Text || kind == TokenKind::Date
            || isKeyword(u"True") || isKeyword(u"False");
    }
};

QString where(const Token &token)
{
    if (token.kind == TokenKind::End)
        return u" alla fine del testo"_s;
    return u" alla posizione %1"_s.arg(token.position + 1);
}

QString found(const Token &token)
{
    if (token.kind == TokenKind::End)
        return where(token);
    return where(token) + u", trovato "_s + quoted(token.source);
}

class Lexer
{
public:
    explicit Lexer(QStringView text) : m_text(text) {}

    std::vector<Token> tokens()
    {
        std::vector<Token> result;
        for (;;) {
            while (m_at < m_text.size() && m_text[m_at].isSpace())
                ++m_at;
            Token token = next();
            const bool end = token.kind == TokenKind::End;
            result.push_back(std::move(token));
            if (end)
                return result;
        }
    }

private:
    QChar peek(qsizetype ahead = 0) const
    {
        return m_at + ahead < m_text.size() ? m_text[m_at + ahead] : QChar();
    }

    QString position(qsizetype at) const { return u" alla posizione %1"_s.arg(at + 1); }

    Token make(TokenKind kind, qsizetype start, QString value)
    {
        return {kind, std::move(value), m_text.sliced(start, m_at - start), start};
    }

    Token next()
    {
        const qsizetype start = m_at;
        if (m_at >= m_text.size())
            return {TokenKind::End, {}, {}, start};
        const QChar c = peek();
        if (c == u'(' || c == u')') {
            ++m_at;
            return make(c == u'(' ? TokenKind::Open : TokenKind::Close, start, QString(c));
        }
        if (c == u'=' || c == u'<' || c == u'>' || c == u'!') {
            ++m_at;
            if ((c == u'<' && (peek() == u'>' || peek() == u'=')) || (c != u'=' && peek() == u'='))
                ++m_at;
            else if (c == u'!')
                fail(u"carattere non valido «!»"_s + position(start)
                     + u" (per «diverso da» usare «<>»)"_s);
            return make(TokenKind::Operator, start, m_text.sliced(start, m_at - start).toString());
        }
        if (c == u'\'' || c == u'"')
            return quotedText(start, c);
        if (c == u'#')
            return delimited(start, u'#', TokenKind::Date, u"la data tra «#» non è chiusa"_s);
        if (c == u'[')
            return delimited(start, u']', TokenKind::BracketedName,
                             u"il nome di campo tra «[ ]» non è chiuso"_s);
        if (isAsciiDigit(c) || ((c == u'-' || c == u'+') && isAsciiDigit(peek(1))))
            return number(start);
        if (isNameStart(c)) {
            while (m_at < m_text.size() && isNamePart(peek()))
                ++m_at;
            return make(TokenKind::Name, start, m_text.sliced(start, m_at - start).toString());
        }
        fail(u"carattere non valido "_s + quoted(m_text.sliced(start, 1)) + position(start));
    }

    Token quotedText(qsizetype start, QChar quote)
    {
        QString value;
        ++m_at;
        for (;;) {
            if (m_at >= m_text.size())
                fail(u"il testo tra apici aperto"_s + position(start) + u" non è chiuso"_s);
            const QChar c = m_text[m_at++];
            if (c == quote) {
                if (peek() != quote)
                    break;
                ++m_at;
            }
            value += c;
        }
        return make(TokenKind::Text, start, value);
    }

    Token delimited(qsizetype start, QChar close, TokenKind kind, const QString &unclosed)
    {
        QString value;
        ++m_at;
        for (;;) {
            if (m_at >= m_text.size())
                fail(unclosed + position(start));
            const QChar c = m_text[m_at++];
            if (c == close) {
                // "]]" inside brackets is one "]", so any name can be written.
                if (kind != TokenKind::BracketedName || peek() != close)
                    break;
                ++m_at;
            }
            value += c;
        }
        if (kind == TokenKind::BracketedName && value.trimmed().isEmpty())
            fail(u"nome di campo vuoto"_s + position(start));
        return make(kind, start, value);
    }

    Token number(qsizetype start)
    {
        ++m_at;
        while (isAsciiDigit(peek()))
            ++m_at;
        if (peek() == u'.' && isAsciiDigit(peek(1))) {
            m_at += 2;
            while (isAsciiDigit(peek()))
                ++m_at;
        }
        if (isNamePart(peek()) || peek() == u'.' || (peek() == u',' && isAsciiDigit(peek(1)))) {
            while (m_at < m_text.size() && (isNamePart(peek()) || peek() == u'.' || peek() == u','))
                ++m_at;
            fail(u"numero non valido "_s + quoted(m_text.sliced(start, m_at - start))
                 + position(start) + u" (i decimali si scrivono con il punto)"_s);
        }
        return make(TokenKind::Number, start, m_text.sliced(start, m_at - start).toString());
    }

    QStringView m_text;
    qsizetype m_at = 0;
};

// Recursive descent over the token list; depth counts open parentheses and
// NOTs so that hostile nesting is refused before the stack is at risk.
class Parser
{
public:
    Parser(const QString &text, const FieldResolver &resolver)
        : m_tokens(Lexer(text).tokens()), m_resolver(resolver)
    {
    }

    Node parse()
    {
        Node root = parseOr(0);
        const Token &rest = current();
        if (rest.kind == TokenKind::Close)
            fail(u"parentesi «)» senza la sua «(»"_s + where(rest));
        if (rest.kind != TokenKind::End)
            fail(u"testo inatteso "_s + quoted(rest.source) + where(rest)
                 + u" (mancano AND oppure OR?)"_s);
        return root;
    }

private:
    const Token &current() const { return m_tokens[m_at]; }
    const Token &advance() { return m_tokens[m_at++]; }

    static Node group(Node::Kind kind, std::vector<Node> children)
    {
        if (children.size() == 1)
            return std::move(children.front());
        Node node;
        node.kind = kind;
        node.children = std::move(children);
        return node;
    }

    Node parseOr(int depth)
    {
        std::vector<Node> terms;
        terms.push_back(parseAnd(depth));
        while (current().isKeyword(u"OR")) {
            advance();
            terms.push_back(parseAnd(depth));
        }
        return group(Node::Kind::Any, std::move(terms));
    }

    Node parseAnd(int depth)
    {
        std::vector<Node> terms;
        terms.push_back(parseUnary(depth));
        while (current().isKeyword(u"AND")) {
            advance();
            terms.push_back(parseUnary(depth));
        }
        return group(Node::Kind::All, std::move(terms));
    }

    Node parseUnary(int depth)
    {
        const Token &token = current();
        const bool negation = token.isKeyword(u"NOT");
        if (!negation && token.kind != TokenKind::Open)
            return parseComparison();
        if (depth >= FilterExpression::MaxDepth)
            fail(u"troppi livelli annidati (al massimo %1)"_s.arg(FilterExpression::MaxDepth)
                 + where(token));
        advance();
        if (negation) {
            Node node;
            node.kind = Node::Kind::Not;
            node.children.push_back(parseUnary(depth + 1));
            return node;
        }
        Node inner = parseOr(depth + 1);
        if (current().kind != TokenKind::Close)
            fail(u"manca la «)» che chiude la «(» alla posizione %1"_s.arg(token.position + 1)
                 + found(current()));
        advance();
        return inner;
    }

    Node parseComparison()
    {
        const Token &name = current();
        if ((name.kind != TokenKind::Name && name.kind != TokenKind::BracketedName)
            || (name.kind == TokenKind::Name && isKeyword(name.value)))
            fail(u"atteso un nome di campo"_s + found(name));
        const std::optional<FilterField> field = m_resolver ? m_resolver(name.value) : std::nullopt;
        if (!field)
            fail(u"campo sconosciuto "_s + quoted(name.value) + where(name));
        advance();

        Node node;
        node.field = field->index;
        node.type = field->type;

        const Token &op = current();
        if (op.isKeyword(u"IS")) {
            advance();
            const bool negated = current().isKeyword(u"NOT");
            if (negated)
                advance();
            if (!current().isKeyword(u"NULL"))
                fail(u"atteso NULL dopo "_s + quoted(negated ? u"IS NOT" : u"IS")
                     + found(current()));
            advance();
            node.kind = negated ? Node::Kind::IsNotNull : Node::Kind::IsNull;
            return node;
        }

        bool notLike = false;
        if (op.isKeyword(u"NOT") && m_tokens[m_at + 1].isKeyword(u"LIKE")) {
            notLike = true;
            advance();
        }
        const Token &opToken = current();
        const bool like = opToken.isKeyword(u"LIKE");
        if (!like && opToken.kind != TokenKind::Operator)
            fail(u"atteso un operatore di confronto (=, <>, <, >, <=, >=, LIKE, IS) dopo "_s
                 + quoted(name.source) + found(opToken));
        if (like && field->type != FieldType::Text)
            fail(u"LIKE si usa solo con i campi di testo e "_s + quoted(name.value)
                 + u" non lo è"_s + where(opToken));
        advance();

        const Token &value = current();
        if (value.isKeyword(u"NULL"))
            fail(u"per confrontare con NULL si usa «IS NULL» o «IS NOT NULL»"_s + where(value));
        if (!value.isValue())
            fail(u"atteso un valore dopo "_s + quoted(opToken.source) + found(value));
        advance();

        const LiteralKind kind = value.kind == TokenKind::Number ? LiteralKind::Number
                               : value.kind == TokenKind::Text   ? LiteralKind::Text
                               : value.kind == TokenKind::Date   ? LiteralKind::Date
                               : value.isKeyword(u"True")        ? LiteralKind::True
                                                                 : LiteralKind::False;
        const Converted converted = convertLiteral(kind, value.value, field->type);
        if (converted.status == Converted::InvalidDate)
            fail(u"data non valida "_s + quoted(value.value) + where(value));
        if (converted.status == Converted::OutOfRange)
            fail(u"il valore "_s + quoted(value.source) + u" è fuori dall'intervallo consentito"_s
                 + where(value));
        if (converted.status != Converted::Ok)
            fail(u"il campo "_s + quoted(name.value) + u" va confrontato con "_s
                 + expectedFor(field->type) + found(value));

        if (like) {
            node.kind = Node::Kind::Like;
            node.pattern = LikePattern::compile(converted.text, where(value));
            if (!notLike)
                return node;
            Node negation;
            negation.kind = Node::Kind::Not;
            negation.children.push_back(std::move(node));
            return negation;
        }
        node.kind = Node::Kind::Compare;
        node.number = converted.number;
        node.text = converted.text;
        const QStringView symbol = opToken.value;
        node.comparison = symbol == u"=" ? Comparison::Equal
                        : symbol == u"<>" || symbol == u"!=" ? Comparison::NotEqual
                        : symbol == u"<"  ? Comparison::Less
                        : symbol == u">"  ? Comparison::Greater
                        : symbol == u"<=" ? Comparison::LessEqual
                                          : Comparison::GreaterEqual;
        return node;
    }

    std::vector<Token> m_tokens;
    size_t m_at = 0;
    const FieldResolver &m_resolver;
};

QString quotedLiteral(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\'', u"''"_s);
    return u'\'' + escaped + u'\'';
}

QString twoDigits(int n)
{
    return u"%1"_s.arg(n, 2, 10, QLatin1Char('0'));
}

QString dateLiteralText(const QDate &date)
{
    if (!date.isValid())
        return u"1899-12-30"_s;
    if (date.year() < 1 || date.year() > 9999)
        fail(u"la data "_s + quoted(date.toString(Qt::ISODate))
             + u" non si può scrivere in un filtro"_s);
    return u"%1-%2-%3"_s.arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(twoDigits(date.month()), twoDigits(date.day()));
}

QString dateTimeLiteralText(const QDate &date, const QTime &time)
{
    QString text = dateLiteralText(date) + u'T' + twoDigits(time.hour()) + u':'
        + twoDigits(time.minute()) + u':' + twoDigits(time.second());
    if (time.msec() != 0)
        text += u".%1"_s.arg(time.msec(), 3, 10, QLatin1Char('0'));
    return text;
}

QString currencyLiteralText(Currency amount)
{
    QString text = amount.toString(QLocale::c(), Currency::Decimals, false);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

[[noreturn]] void unsuitable(const QVariant &value, FieldType type)
{
    fail(u"il valore "_s + quoted(value.toString()) + u" non è adatto a un campo che richiede "_s
         + expectedFor(type));
}

} // namespace

FilterExpression FilterExpression::parse(const QString &text, const FieldResolver &resolver)
{
    FilterExpression expression;
    if (!text.trimmed().isEmpty())
        expression.m_root = std::make_shared<const Node>(Parser(text, resolver).parse());
    return expression;
}

bool FilterExpression::isEmpty() const
{
    return !m_root;
}

bool FilterExpression::matches(const RecordValues &record) const
{
    return !m_root || evaluate(*m_root, record);
}

bool FilterExpression::matches(const RecordView &record) const
{
    return !m_root || evaluate(*m_root, record);
}

QString FilterExpression::literal(const QVariant &value, FieldType type)
{
    if (!value.isValid())
        return u"NULL"_s;
    const int typeId = value.typeId();
    const bool isCurrency = value.metaType() == QMetaType::fromType<Currency>();

    if (typeId == QMetaType::QString && type != FieldType::Text) {
        const Converted converted = convertLiteral(LiteralKind::Text, value.toString(), type);
        if (converted.status != Converted::Ok)
            unsuitable(value, type);
        switch (type) {
        case FieldType::Integer: return QString::number(converted.number);
        case FieldType::Currency: return currencyLiteralText(Currency::fromUnits(converted.number));
        case FieldType::Boolean: return converted.number ? u"True"_s : u"False"_s;
        case FieldType::Date:
            return quotedLiteral(dateLiteralText(QDate::fromJulianDay(converted.number)));
        case FieldType::DateTime:
            return quotedLiteral(dateTimeLiteralText(
                QDate::fromJulianDay(converted.number / MsecsPerDay),
                QTime::fromMSecsSinceStartOfDay(int(converted.number % MsecsPerDay))));
        case FieldType::Text:
            break;
        }
    }

    switch (type) {
    case FieldType::Integer: {
        if (isCurrency) {
            const Currency amount = value.value<Currency>();
            if (amount.units() % Currency::Scale != 0)
                unsuitable(value, type);
            return QString::number(amount.units() / Currency::Scale);
        }
        if (typeId == QMetaType::Double || typeId == QMetaType::Float) {
            const double d = value.toDouble();
            if (!(std::trunc(d) == d && std::fabs(d) < 9.2e18))
                unsuitable(value, type);
        }
        if (typeId == QMetaType::ULongLong
            && value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            unsuitable(value, type);
        bool ok = false;
        const qint64 n = value.toLongLong(&ok);
        if (!ok || typeId == QMetaType::Bool)
            unsuitable(value, type);
        return QString::number(n);
    }
    case FieldType::Currency: {
        if (isCurrency)
            return currencyLiteralText(value.value<Currency>());
        if (typeId == QMetaType::Double || typeId == QMetaType::Float)
            return currencyLiteralText(Currency::fromDouble(value.toDouble()));
        bool ok = false;
        const qint64 n = value.toLongLong(&ok);
        if (!ok || typeId == QMetaType::Bool)
            unsuitable(value, type);
        return currencyLiteralText(Currency::fromInteger(n));
    }
    case FieldType::Boolean:
        if (isCurrency)
            return value.value<Currency>().isZero() ? u"False"_s : u"True"_s;
        if (!value.canConvert<bool>())
            unsuitable(value, type);
        return value.toBool() ? u"True"_s : u"False"_s;
    case FieldType::Date:
        if (typeId == QMetaType::QDate)
            return quotedLiteral(dateLiteralText(value.toDate()));
        if (typeId == QMetaType::QDateTime)
            return quotedLiteral(dateLiteralText(value.toDateTime().date()));
        unsuitable(value, type);
    case FieldType::DateTime: {
        QDate date;
        QTime time(0, 0);
        if (typeId == QMetaType::QDate) {
            date = value.toDate();
        } else if (typeId == QMetaType::QDateTime) {
            const QDateTime moment = value.toDateTime();
            if (moment.isValid()) {
                date = moment.date();
                time = moment.time();
            }
        } else {
            unsuitable(value, type);
        }
        return quotedLiteral(dateTimeLiteralText(date, time));
    }
    case FieldType::Text:
        if (isCurrency)
            return quotedLiteral(currencyLiteralText(value.value<Currency>()));
        if (!value.canConvert<QString>())
            unsuitable(value, type);
        return quotedLiteral(value.toString());
    }
    unsuitable(value, type);
}

QString FilterExpression::fieldName(const QString &name)
{
    bool plain = !name.isEmpty() && isNameStart(name.front()) && !isKeyword(name);
    for (qsizetype i = 1; plain && i < name.size(); ++i)
        plain = isNamePart(name[i]);
    if (plain)
        return name;
    QString escaped = name;
    escaped.replace(u']', u"]]"_s);
    return u'[' + escaped + u']';
}

QString FilterExpression::likeEscape(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (QChar c : text) {
        if (c == u'*' || c == u'%' || c == u'?' || c == u'_' || c == u'[')
            escaped += u'[' + QString(c) + u']';
        else
            escaped += c;
    }
    return escaped;
}
