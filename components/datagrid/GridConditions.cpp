// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/datagrid/GridConditions.h"

#include "components/Clock.h"
#include "components/Errors.h"
#include "components/datagrid/GridValues.h"
#include "components/filter/FilterExpression.h"
#include "components/recordstore/DataSet.h"
#include "components/values/ValueKeys.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

using Operator = GridCondition::Operator;
using ValueKeys::threeWay;
using ValueKeys::withText;

// Turns the result of a three-way comparison into the operator's answer: an `order` of -1
// satisfies NotEqual and LessEqual but not Equal or GreaterEqual.
bool holds(Operator op, int order)
{
    switch (op) {
    case Operator::Equal: return order == 0;
    case Operator::NotEqual: return order != 0;
    case Operator::LessEqual: return order <= 0;
    case Operator::GreaterEqual: return order >= 0;
    case Operator::Like:
    case Operator::DateWindow: break;
    }
    return false;
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

char asciiLowerOf(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Whether `text` holds `lower`, an ASCII text in lower case, in any case;
// nullopt when `text` is not all ASCII, where folding the case takes
// Unicode's rules.
std::optional<bool> asciiContains(QUtf8StringView text, QByteArrayView lower)
{
    const auto *bytes = reinterpret_cast<const char *>(text.data());
    const qsizetype size = text.size();
    // The whole text is checked before the search starts, so a match near the beginning does not
    // count if a non-ASCII character follows later; the caller then repeats the search by Unicode
    // rules.
    for (qsizetype i = 0; i < size; ++i)
        if (uchar(bytes[i]) >= 0x80)
            return std::nullopt;
    // The last position where a match can start. It is negative when the searched text is the
    // longer one (3 - 5 = -2), and then the loop does not run and the answer is false.
    const qsizetype last = size - lower.size();
    for (qsizetype i = 0; i <= last; ++i) {
        qsizetype j = 0;
        while (j < lower.size() && asciiLowerOf(bytes[i + j]) == lower[j])
            ++j;
        if (j == lower.size())
            return true;
    }
    return false;
}

QString operatorText(Operator op)
{
    switch (op) {
    case Operator::Equal: return u"="_s;
    case Operator::NotEqual: return u"<>"_s;
    case Operator::LessEqual: return u"<="_s;
    case Operator::GreaterEqual: return u">="_s;
    case Operator::Like: return u"LIKE"_s;
    case Operator::DateWindow: break;
    }
    return {};
}

// Stands in for a condition value that converts to null, so that clauseFor() still has a value of
// the field's type to write as a literal.
QVariant typedDefault(FieldType type)
{
    switch (type) {
    case FieldType::Integer: return QVariant(qint64(0));
    case FieldType::Currency: return QVariant::fromValue(Currency());
    case FieldType::Boolean: return QVariant(false);
    case FieldType::Date: return QVariant(QDate());
    case FieldType::DateTime: return QVariant(QDateTime());
    case FieldType::Text: return QVariant(QString());
    }
    return {};
}

QString dateLiteral(const QDate &date)
{
    return u'#' + date.toString(Qt::ISODate) + u'#';
}

// Relies on Today and Next30Days being the first and last kinds of the enum; a kind added outside
// them would be refused.
bool isDateWindowKind(int kind)
{
    return kind >= int(DateWindow::Kind::Today) && kind <= int(DateWindow::Kind::Next30Days);
}

} // namespace

// The terms are joined by AND and the first that fails settles the row. A matcher without terms
// lets every row through.
bool GridMatcher::matches(int row) const
{
    for (const Term &term : m_terms)
        if (!test(term, row))
            return false;
    return true;
}

bool GridMatcher::test(const Term &term, int row) const
{
    // Number modes compare the row's key with the keys compile() prepared. A range leaves out its
    // upper end, as DateWindow::Range does.
    if (term.mode == Mode::Number || term.mode == Mode::NumberRange) {
        const qint64 key = GridValues::keyAt(*m_dataSet, row, term.field, term.type);
        return term.mode == Mode::Number ? holds(term.op, threeWay(key, term.number))
                                         : key >= term.number && key < term.upper;
    }
    // A shortcut that searches the stored UTF-8 directly. It is skipped when the searched text is
    // not ASCII, and when the data set offers no view or the cell is not ASCII, control falls
    // through to the Unicode search below.
    if (term.mode == Mode::TextContains && !term.asciiLower.isEmpty()) {
        QUtf8StringView text;
        if (m_dataSet->textViewAt(row, term.field, text)) {
            if (const std::optional<bool> found = asciiContains(text, term.asciiLower))
                return *found;
        }
    }
    const QVariant value = m_dataSet->valueAt(row, term.field);
    switch (term.mode) {
    // Both number modes have already returned; they are listed so that the switch names every
    // mode.
    case Mode::Number:
    case Mode::NumberRange:
        break;
    case Mode::Text:
        return withText(value, [&term](QStringView text) {
            return holds(term.op, text.compare(term.text, Qt::CaseInsensitive));
        });
    case Mode::TextContains:
        return withText(value, [&term](QStringView text) { return text.contains(term.text, Qt::CaseInsensitive); });
    case Mode::LookupContains: {
        // A row without a key has nothing to look up and does not match.
        if (!value.isValid())
            return false;
        const qint64 key = GridValues::integerOf(value);
        // Each distinct key is looked up once: 1000 rows sharing 20 keys ask the source 20 times.
        // The answers last as long as the matcher, so a change of text in the source needs a newly
        // compiled one.
        auto hit = term.lookupHits->constFind(key);
        if (hit == term.lookupHits->cend()) {
            const QString shown = term.source->lookup(term.sourceKey, QVariant(key), term.sourceResult).toString();
            hit = term.lookupHits->insert(key, shown.contains(term.text, Qt::CaseInsensitive));
        }
        return *hit;
    }
    }
    return false;
}

GridConditions::GridConditions(QObject *parent) : QObject(parent) {}

// Sends no signal and checks no item: targets are resolved each time compile() or toFilterText()
// runs, against the columns given here last.
void GridConditions::bind(const DataSet *dataSet, const QList<GridColumn> &columns)
{
    m_dataSet = dataSet;
    m_columns = columns;
}

void GridConditions::clear()
{
    if (m_items.isEmpty())
        return;
    m_items.clear();
    Q_EMIT changed();
}

// The item is taken as it is; an unknown target or an unsuitable value is reported only when the
// list is compiled or written as filter text.
void GridConditions::add(const GridCondition &item)
{
    m_items.append(item);
    Q_EMIT changed();
}

// Marks the item as the program's own, so removeFor() leaves it alone unless Origin::Program is
// among the origins passed.
void GridConditions::add(const QString &target, GridCondition::Operator op, const QVariant &value,
                         const QString &displayText)
{
    add(GridCondition{target, op, value, displayText, GridCondition::Origin::Program});
}

void GridConditions::removeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_items.removeAt(index);
    Q_EMIT changed();
}

// Targets are compared as written, ignoring case: an item that names a column by its field is not
// found under the column's object name. However many items go, changed() is sent once.
bool GridConditions::removeFor(const QString &target, const QList<GridCondition::Origin> &origins)
{
    const auto removed = m_items.removeIf([&](const GridCondition &item) {
        return origins.contains(item.origin) && item.target.compare(target, Qt::CaseInsensitive) == 0;
    });
    if (removed > 0)
        Q_EMIT changed();
    return removed > 0;
}

// Gives the first match in list order. The pointer leads into the list, so do not keep it across a
// change of the conditions.
const GridCondition *GridConditions::itemFor(const QString &target, const QList<GridCondition::Origin> &origins) const
{
    for (const GridCondition &item : m_items)
        if (origins.contains(item.origin) && item.target.compare(target, Qt::CaseInsensitive) == 0)
            return &item;
    return nullptr;
}

// Follows the same order as GridCellReader::columnIndex(), so that a name means the same column in
// both.
int GridConditions::columnOf(const QString &target) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].objectName.compare(target, Qt::CaseInsensitive) == 0)
            return i;
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].fieldName.compare(target, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Tries the name as a column first and then as a field of the data set, so a condition can use a
// field that no column shows. The `lookup` pointer in the result leads into m_columns and must not
// outlive the next bind().
GridConditions::Target GridConditions::resolve(const QString &name) const
{
    Target target;
    target.column = columnOf(name);
    target.fieldName = target.column >= 0 ? m_columns[target.column].fieldName : name;
    target.field = m_dataSet ? m_dataSet->fieldIndex(target.fieldName) : -1;
    if (target.field < 0) {
        if (target.column >= 0)
            throw Error(u"La colonna «%1» mostra il campo «%2», che non esiste."_s.arg(name, target.fieldName));
        throw Error(u"Condizione non valida: nessuna colonna o campo si chiama «%1»."_s.arg(name));
    }
    const QList<FieldDef> &fields = m_dataSet->fields();
    if (target.field < fields.size()) {
        target.type = fields[target.field].type;
        // From here on the data set's own spelling of the name is used, whatever case the
        // condition was written in.
        target.fieldName = fields[target.field].name;
    }
    if (target.column >= 0 && m_columns[target.column].kind == GridColumn::Kind::Lookup)
        target.lookup = &m_columns[target.column];
    return target;
}

// Prepares the items for row-by-row testing: names become field indexes and values become keys or
// text once, not for each row. An unsuitable item throws, so the caller gets either a matcher for
// the whole list or none.
GridMatcher GridConditions::compile(const QList<GridCondition> &items, const QDate &today,
                                    Qt::DayOfWeek firstDayOfWeek, int excludedColumn) const
{
    GridMatcher matcher;
    matcher.m_dataSet = m_dataSet;
    for (const GridCondition &item : items) {
        const Target target = resolve(item.target);
        // Comes after resolve(), so a condition that names the excluded column by its field is
        // left out too, and an unknown name throws even when a column is excluded.
        if (excludedColumn >= 0 && target.column == excludedColumn)
            continue;
        GridMatcher::Term term;
        term.op = item.op;
        term.field = target.field;
        term.type = target.type;
        if (m_dataSet->isLookupField(target.field))
            matcher.m_dependsOnLookups = true;
        switch (item.op) {
        case Operator::Like: {
            term.text = item.value.toString();
            // Empty text puts no limit on the rows; `continue` moves on to the next item without
            // adding a term.
            if (term.text.isEmpty())
                continue;
            // Such a column stores a key, so the search has to go through the text the source
            // gives for it.
            if (target.lookup && target.lookup->lookupSource) {
                term.mode = GridMatcher::Mode::LookupContains;
                term.source = target.lookup->lookupSource;
                term.sourceKey = target.lookup->lookupKey;
                term.sourceResult = target.lookup->lookupResult;
                term.lookupHits = std::make_shared<QHash<qint64, bool>>();
                matcher.m_dependsOnLookups = true;
            } else if (target.type == FieldType::Text) {
                term.mode = GridMatcher::Mode::TextContains;
                // Left empty for other texts, which is how test() knows to go straight to the
                // Unicode search.
                if (isAscii(term.text))
                    term.asciiLower = term.text.toLatin1().toLower();
            } else {
                throw Error(u"La condizione «contiene» vale solo per i testi, non per «%1»."_s.arg(item.target));
            }
            break;
        }
        case Operator::DateWindow: {
            const int kind = item.value.toInt();
            if ((target.type != FieldType::Date && target.type != FieldType::DateTime) || !isDateWindowKind(kind))
                throw Error(u"Il periodo di date non vale per «%1»."_s.arg(item.target));
            const DateWindow::Range range = DateWindow::range(DateWindow::Kind(kind), today, firstDayOfWeek);
            term.mode = GridMatcher::Mode::NumberRange;
            // Both ends become keys of the field's own type, because test() compares them directly
            // with the row's key.
            term.number = GridValues::keyOf(target.type, QVariant(range.from));
            term.upper = GridValues::keyOf(target.type, QVariant(range.to));
            break;
        }
        case Operator::Equal:
        case Operator::NotEqual:
        case Operator::LessEqual:
        case Operator::GreaterEqual: {
            // On a Lookup column these operators compare the stored value; only Like looks at the
            // text shown.
            const auto value = GridValues::convert(target.type, item.value);
            if (!value)
                throw Error(u"Il valore «%1» non è valido per «%2»."_s.arg(item.value.toString(), item.target));
            if (target.type == FieldType::Text) {
                term.mode = GridMatcher::Mode::Text;
                term.text = value->toString();
            } else {
                term.mode = GridMatcher::Mode::Number;
                term.number = GridValues::keyOf(target.type, *value);
            }
            break;
        }
        }
        matcher.m_terms.push_back(std::move(term));
    }
    return matcher;
}

// Writes the list as one filter expression, empty when no item limits the rows. Today and the
// first weekday are read once, so that all clauses agree even if midnight passes meanwhile.
QString GridConditions::toFilterText() const
{
    const QDate today = Clock::today();
    const Qt::DayOfWeek firstDayOfWeek = QLocale().firstDayOfWeek();
    QStringList clauses;
    for (const GridCondition &item : m_items) {
        const QString clause = clauseFor(item, today, firstDayOfWeek);
        if (!clause.isEmpty())
            clauses << clause;
    }
    // The clauses are joined without brackets of their own, so a clause containing OR must bring
    // them, as keysClause() does.
    return clauses.join(u" AND "_s);
}

// The filter-text counterpart of compile(): the checks and the meaning of each operator have to
// stay in step, or the text would select other rows than the matcher.
QString GridConditions::clauseFor(const GridCondition &item, const QDate &today, Qt::DayOfWeek firstDayOfWeek) const
{
    const Target target = resolve(item.target);
    if (m_dataSet->isLookupField(target.field))
        return lookupFieldClause(item, target, today, firstDayOfWeek);
    const QString name = FilterExpression::fieldName(target.fieldName);
    switch (item.op) {
    case Operator::Like: {
        const QString text = item.value.toString();
        if (text.isEmpty())
            return {};
        if (target.lookup && target.lookup->lookupSource)
            return lookupContainsClause(target, text);
        // The outer asterisks are the wildcards; escaping makes any that the user typed count as
        // plain characters. Searching for ros gives the pattern *ros*.
        return name + u" LIKE "_s
            + FilterExpression::literal(QVariant(u'*' + FilterExpression::likeEscape(text) + u'*'), FieldType::Text);
    }
    case Operator::DateWindow: {
        const int kind = item.value.toInt();
        if ((target.type != FieldType::Date && target.type != FieldType::DateTime) || !isDateWindowKind(kind))
            throw Error(u"Il periodo di date non vale per «%1»."_s.arg(item.target));
        const DateWindow::Range range = DateWindow::range(DateWindow::Kind(kind), today, firstDayOfWeek);
        return name + u" >= "_s + dateLiteral(range.from) + u" AND "_s + name + u" < "_s + dateLiteral(range.to);
    }
    case Operator::Equal:
    case Operator::NotEqual:
    case Operator::LessEqual:
    case Operator::GreaterEqual:
        break;
    }
    auto value = GridValues::convert(target.type, item.value);
    if (!value)
        throw Error(u"Il valore «%1» non è valido per «%2»."_s.arg(item.value.toString(), item.target));
    if (!value->isValid())
        value = typedDefault(target.type);
    return name + u' ' + operatorText(item.op) + u' ' + FilterExpression::literal(*value, target.type);
}

namespace {

QString keysClause(const QString &name, QList<qint64> keys)
{
    // No keys means no rows. The contradiction says so, whereas an empty clause would be dropped
    // by toFilterText() and let all rows through.
    if (keys.isEmpty())
        return u"(%1 IS NULL AND %1 IS NOT NULL)"_s.arg(name);
    // Sorting makes the text independent of row order: keys 7 and 3 of a field K give (K = 3 OR K
    // = 7).
    std::sort(keys.begin(), keys.end());
    QStringList alternatives;
    for (qint64 k : std::as_const(keys))
        alternatives << name + u" = "_s + QString::number(k);
    return keys.size() == 1 ? alternatives.first() : u'(' + alternatives.join(u" OR "_s) + u')';
}

}

// The filter language cannot look up text, so "shown text contains" becomes
// the keys of this data set whose looked-up text contains it.
QString GridConditions::lookupContainsClause(const Target &target, const QString &text) const
{
    const GridColumn &column = *target.lookup;
    QHash<qint64, bool> hits;
    QList<qint64> keys;
    // Only keys present in the data set at this moment can enter the clause, so the text has to be
    // built again after rows or looked-up texts change.
    for (int row = 0; row < m_dataSet->recordCount(); ++row) {
        const QVariant key = m_dataSet->valueAt(row, target.field);
        // Rows without a key are left out, as the matcher does for this kind of search.
        if (!key.isValid())
            continue;
        const qint64 k = GridValues::integerOf(key);
        if (hits.contains(k))
            continue;
        const bool hit = column.lookupSource->lookup(column.lookupKey, QVariant(k), column.lookupResult)
                             .toString()
                             .contains(text, Qt::CaseInsensitive);
        hits.insert(k, hit);
        if (hit)
            keys << k;
    }
    return keysClause(FilterExpression::fieldName(target.fieldName), keys);
}

// The filter language knows only stored fields, so a condition on a lookup
// field of the data set becomes the keys of the rows it lets through.
QString GridConditions::lookupFieldClause(const GridCondition &item, const Target &target, const QDate &today,
                                          Qt::DayOfWeek firstDayOfWeek) const
{
    const int keyField = m_dataSet->lookupKeyField(target.field);
    // Testing rows with a one-item matcher leaves the operators' rules to compile() and test().
    const GridMatcher matcher = compile({item}, today, firstDayOfWeek);
    QSet<qint64> seen;
    QList<qint64> keys;
    bool noKeyMatches = false;
    for (int row = 0; row < m_dataSet->recordCount(); ++row) {
        const QVariant key = m_dataSet->valueAt(row, keyField);
        if (!key.isValid()) {
            // Rows without a key cannot be named by a number, yet a condition such as NotEqual may
            // let them through, so they are remembered apart.
            noKeyMatches = noKeyMatches || matcher.matches(row);
            continue;
        }
        const qint64 k = GridValues::integerOf(key);
        // The first row with a key decides for all the others, since rows sharing a key look up
        // the same value.
        if (seen.contains(k))
            continue;
        seen.insert(k);
        if (matcher.matches(row))
            keys << k;
    }
    const QString name = FilterExpression::fieldName(m_dataSet->fields()[keyField].name);
    const QString clause = keysClause(name, keys);
    // With keys 3 and 7 and a match without key the result is (K IS NULL OR (K = 3 OR K = 7)). If
    // no key matches, the inner clause is the contradiction and only the rows without a key
    // remain.
    return noKeyMatches ? u"(%1 IS NULL OR %2)"_s.arg(name, clause) : clause;
}
