// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/datagrid/GridRowTree.h"

#include "components/datagrid/GridCellReader.h"
#include "components/datagrid/GridRowOrder.h"
#include "components/datagrid/GridValues.h"
#include "components/recordstore/DataSet.h"

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// Keeps the displayed rows split into ordered groups, together with a reverse index that tells
// where each data set row sits. A full layout finds the groups, distributes the already ordered
// rows among them, sorts the groups and then fills the reverse index; single-row changes search
// that layout by comparison and refresh only the entries that moved. Both paths must order groups
// by the same rules, since an insertion does a binary search over what the layout sorted. Sums are
// cached behind flags that a row change clears, and are worked out again when asked for. A row has
// to be known to the index before it can be inserted, and the callbacks run while the old layout
// still stands.
int threeWay(qint64 a, qint64 b)
{
    return (a > b) - (a < b);
}

} // namespace

GridRowTree::GridRowTree(const GridCellReader &cells, const GridRowOrder &order) : m_cells(cells), m_order(order)
{
    // One empty group exists from the start, so code that takes the ungrouped group at index 0 has
    // something to index before the first build.
    m_groups.emplace_back();
}

// ---- Groups

bool GridRowTree::groupsByText() const
{
    return m_cells.fieldType(m_groupColumn) == FieldType::Text;
}

// The value that decides which group a row belongs to. Just one half is filled: the text for a
// text column, with the number left at 0, or the numeric key for other columns, with the text left
// empty. Without a data set, rows of a non-text column all share the number 0.
GridRowTree::Identity GridRowTree::identityOf(int row) const
{
    const FieldType type = m_cells.fieldType(m_groupColumn);
    if (type == FieldType::Text)
        return {0, m_cells.rawValue(row, m_groupColumn).toString()};
    if (const DataSet *dataSet = m_cells.dataSet())
        return {GridValues::keyAt(*dataSet, row, m_cells.fieldOf(m_groupColumn), type), {}};
    return {0, {}};
}

// Looks in the one hash that reindexGroups() fills for this kind of column, so it is right only
// while that index matches m_groups. Returns -1 when no group has the identity yet.
int GridRowTree::findGroup(const Identity &identity) const
{
    if (groupsByText())
        return m_groupByText.value(identity.text, -1);
    return m_groupByNumber.value(identity.number, -1);
}

// Builds a group's texts and sort key from one row standing for them all; the caller adds the rows
// and the id.
GridRowTree::Group GridRowTree::makeGroup(const Identity &identity, int row) const
{
    const GridColumn &c = m_cells.column(m_groupColumn);
    Group group;
    group.identity = identity;
    group.raw = m_cells.rawValue(row, m_groupColumn);
    if (c.kind == GridColumn::Kind::Lookup)
        group.sortText = m_cells.lookupText(c, group.raw);
    else if (groupsByText())
        group.sortText = identity.text;
    // A column's own group text wins, then the looked-up text, and last the text the row's cell
    // displays.
    if (c.groupText)
        group.valueText = c.groupText(group.raw);
    else if (c.kind == GridColumn::Kind::Lookup)
        group.valueText = group.sortText;
    else
        group.valueText = m_cells.displayText(row, m_groupColumn);
    if (c.groupSortKey)
        group.order = c.groupSortKey(group.raw);
    return group;
}

// Has to agree with the sort in buildGroups(), because insert() finds a new group's place by
// binary search with it. The order goes by the column's sort key if it has one, then by collated
// text, then by identity.
int GridRowTree::compareGroups(const Group &a, const Group &b) const
{
    const GridColumn &c = m_cells.column(m_groupColumn);
    if (c.groupSortKey) {
        // Keys that are equal or cannot be ordered against each other fall through to the next
        // criterion.
        const QPartialOrdering order = QVariant::compare(a.order, b.order);
        if (order == QPartialOrdering::Less)
            return -1;
        if (order == QPartialOrdering::Greater)
            return 1;
    }
    if (c.kind == GridColumn::Kind::Lookup || groupsByText()) {
        const int order = m_order.compareTexts(a.sortText, b.sortText);
        if (order != 0)
            return order;
        // Texts the collator holds equal, such as two spellings differing in case, are still
        // separate groups, so a plain string comparison gives them a fixed order.
        if (groupsByText())
            return threeWay(a.identity.text.compare(b.identity.text), 0);
    }
    return threeWay(a.identity.number, b.identity.number);
}

QString GridRowTree::caption(const Group &group) const
{
    return u"%1: %2 (%3)"_s.arg(m_cells.column(m_groupColumn).caption, group.valueText).arg(group.rows.size());
}

QString GridRowTree::keyText(const Group &group) const
{
    return groupsByText() ? group.identity.text : QString::number(group.identity.number);
}

QString GridRowTree::sumText(const Group &group) const
{
    sumGroup(group);
    return m_cells.sumText(m_groupSumColumn, group.sum, group.overflow);
}

QVariant GridRowTree::sumValue(const Group &group) const
{
    if (m_groupSumColumn < 0)
        return {};
    sumGroup(group);
    // After an overflow the stored sum has wrapped around, so no value is given rather than a
    // wrong one.
    if (group.overflow)
        return {};
    return m_cells.sumValue(m_groupSumColumn, group.sum);
}

QString GridRowTree::totalText() const
{
    if (m_totalColumn < 0)
        return {};
    sumTotal();
    return m_cells.sumText(m_totalColumn, m_total, m_totalOverflow);
}

QVariant GridRowTree::total() const
{
    if (m_totalColumn < 0)
        return {};
    sumTotal();
    if (m_totalOverflow)
        return {};
    return m_cells.sumValue(m_totalColumn, m_total);
}

namespace {

int dataSetRows(const GridCellReader &cells)
{
    return cells.dataSet() ? cells.dataSet()->recordCount() : 0;
}

} // namespace

// Fills the cached sum through mutable fields, which is why it can work on a const group. It
// returns at once while the cache holds or when no sum column is set.
void GridRowTree::sumGroup(const Group &group) const
{
    if (group.summed || m_groupSumColumn < 0)
        return;
    group.sum = 0;
    group.overflow = false;
    // Rows the data set no longer has (asked while a removal is under way)
    // count nothing.
    const int count = dataSetRows(m_cells);
    // The addition stores the wrapped result and carries on, and the flag stays set even if later
    // amounts bring the sum back into range.
    for (int row : group.rows)
        if (row < count && __builtin_add_overflow(group.sum, m_cells.amountOf(row, m_groupSumColumn), &group.sum))
            group.overflow = true;
    group.summed = true;
}

// Read in the data set's order, where the values lie one after another: in
// the list's order each read would miss the cache at a million rows.
void GridRowTree::sumTotal() const
{
    if (m_totalSummed || m_totalColumn < 0)
        return;
    m_total = 0;
    m_totalOverflow = false;
    // The data set and the position index can differ in length while a row is being added or
    // removed, so only rows present in both are read.
    const int count = std::min(dataSetRows(m_cells), knownRows());
    for (int row = 0; row < count; ++row)
        if (m_position[row] >= 0 && __builtin_add_overflow(m_total, m_cells.amountOf(row, m_totalColumn), &m_total))
            m_totalOverflow = true;
    m_totalSummed = true;
}

// Clears flags only; the adding up waits until a sum is asked for. The range check lets callers
// pass the -1 of a row that is not shown, and then the total alone is cleared.
void GridRowTree::forgetSums(int group)
{
    if (group >= 0 && group < int(m_groups.size()))
        m_groups[group].summed = false;
    m_totalSummed = false;
}

// Groups are found by hashing each row's identity once, then ordered once,
// rather than by searching for each row's group.
std::vector<int> GridRowTree::groupByText(const std::vector<int> &ordered, std::vector<Group> &groups) const
{
    // Holds, for each place in `ordered`, an index into `groups` as first met. These indexes are
    // not the final display order, which buildGroups() works out later.
    std::vector<int> groupOfRow(ordered.size());
    QHash<QString, int> byText;
    for (size_t i = 0; i < ordered.size(); ++i) {
        const Identity identity = identityOf(ordered[i]);
        auto it = byText.constFind(identity.text);
        if (it == byText.cend()) {
            it = byText.insert(identity.text, int(groups.size()));
            groups.push_back(makeGroup(identity, ordered[i]));
        }
        groupOfRow[i] = *it;
    }
    return groupOfRow;
}

std::vector<int> GridRowTree::groupByNumber(const std::vector<int> &ordered, std::vector<Group> &groups) const
{
    std::vector<qint64> numbers;
    if (const DataSet *dataSet = m_cells.dataSet())
        GridValues::keysAt(*dataSet, ordered, m_cells.fieldOf(m_groupColumn), m_cells.fieldType(m_groupColumn), numbers);
    else
        numbers.assign(ordered.size(), 0);
    // With no rows both iterators are the end and must not be read; the emptiness test in `dense`
    // comes first for that reason.
    const auto [low, high] = std::minmax_element(numbers.cbegin(), numbers.cend());
    // Keys of a narrow range (counterparties, years, kinds) find their group
    // in a table by position, quicker than hashing each of a million rows.
    constexpr quint64 WidestTable = 1 << 22;
    // Subtracting as unsigned keeps the width right even when the keys lie so far apart that a
    // signed difference would overflow.
    const bool dense = !numbers.empty() && quint64(*high) - quint64(*low) < WidestTable;
    std::vector<int> byPosition(dense ? size_t(*high - *low) + 1 : 0, -1);
    QHash<qint64, int> byNumber;
    std::vector<int> groupOfRow(ordered.size());
    for (size_t i = 0; i < ordered.size(); ++i) {
        // The table is offset by the lowest key: for keys from 2019 to 2024 it has six slots, and
        // 2021 uses slot 2. A slot of -1 means that no row with the key has been met.
        int *slot = dense ? &byPosition[size_t(numbers[i] - *low)] : nullptr;
        if (!dense) {
            auto it = byNumber.find(numbers[i]);
            if (it == byNumber.end())
                it = byNumber.insert(numbers[i], -1);
            // The pointer into the hash is used up within this iteration, before another insertion
            // could move the entries.
            slot = &*it;
        }
        if (*slot < 0) {
            *slot = int(groups.size());
            groups.push_back(makeGroup(Identity{numbers[i], {}}, ordered[i]));
        }
        groupOfRow[i] = *slot;
    }
    return groupOfRow;
}

// Regroups in four steps: find the groups, count their rows, hand the rows out, sort the groups.
// It consumes `ordered` when there is nothing to group by, and leaves the position index to
// build().
void GridRowTree::buildGroups(std::vector<int> &ordered)
{
    m_groups.clear();
    if (!isGrouped() || m_cells.fieldOf(m_groupColumn) < 0) {
        m_groups.emplace_back();
        m_groups.front().rows = std::move(ordered);
        return;
    }
    const bool textual = groupsByText();
    std::vector<Group> groups;
    const std::vector<int> groupOfRow = textual ? groupByText(ordered, groups) : groupByNumber(ordered, groups);
    // Each group's rows are counted first: growing two thousand lists a row
    // at a time would copy them again and again.
    std::vector<int> sizes(groups.size(), 0);
    for (int index : groupOfRow)
        ++sizes[index];
    for (size_t index = 0; index < groups.size(); ++index)
        groups[index].rows.reserve(sizes[index]);
    // Rows are handed out in their given order, so each group inherits the sorting without a sort
    // of its own. Rows 4, 1, 3, 0 with group indexes 0, 1, 0, 1 give the lists 4, 3 and 1, 0.
    for (size_t i = 0; i < ordered.size(); ++i)
        groups[groupOfRow[i]].rows.push_back(ordered[i]);

    const GridColumn &c = m_cells.column(m_groupColumn);
    std::vector<int> ranks;
    if (c.kind == GridColumn::Kind::Lookup || textual) {
        QStringList texts;
        texts.reserve(groups.size());
        for (const Group &group : groups)
            texts << group.sortText;
        // Collating once per group yields plain integers to compare, and equal ranks mean what a
        // zero from compareTexts() means in compareGroups().
        ranks = m_order.textRanks(texts);
    }
    std::vector<int> order(groups.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indexes rather than the groups, so that `ranks` stays aligned with `groups` and each
    // group is moved once, afterwards. The criteria and their order mirror compareGroups().
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        if (c.groupSortKey) {
            const QPartialOrdering o = QVariant::compare(groups[a].order, groups[b].order);
            if (o == QPartialOrdering::Less)
                return true;
            if (o == QPartialOrdering::Greater)
                return false;
        }
        if (!ranks.empty() && ranks[a] != ranks[b])
            return ranks[a] < ranks[b];
        if (textual)
            return groups[a].identity.text.compare(groups[b].identity.text) < 0;
        return groups[a].identity.number < groups[b].identity.number;
    });
    m_groups.reserve(groups.size());
    for (int index : order) {
        m_groups.push_back(std::move(groups[index]));
        // The counter runs on across rebuilds, so an id held from an earlier layout does not match
        // a different group later.
        m_groups.back().id = m_nextGroupId++;
    }
}

// Must run after any change to the number or order of groups, because the three hashes store
// indexes into m_groups.
void GridRowTree::reindexGroups()
{
    m_groupById.clear();
    m_groupByNumber.clear();
    m_groupByText.clear();
    if (!isGrouped())
        return;
    const bool textual = groupsByText();
    for (int i = 0; i < int(m_groups.size()); ++i) {
        m_groupById.insert(m_groups[i].id, i);
        if (textual)
            m_groupByText.insert(m_groups[i].identity.text, i);
        else
            m_groupByNumber.insert(m_groups[i].identity.number, i);
    }
}

// Rewrites the reverse index for one group from a position on. Entries before it are still right
// after an insertion or removal there; when group indexes have shifted, callers pass 0 for each
// group affected.
void GridRowTree::refreshWhere(int group, int fromPosition)
{
    const std::vector<int> &rows = m_groups[group].rows;
    for (int position = fromPosition; position < int(rows.size()); ++position)
        m_position[rows[position]] = position;
    if (m_keepsRowGroups)
        for (int position = fromPosition; position < int(rows.size()); ++position)
            m_groupOfRow[rows[position]] = group;
}

void GridRowTree::build(std::vector<int> ordered, int count)
{
    // Taken first, since buildGroups() may move the rows out of `ordered`.
    m_shownCount = int(ordered.size());
    m_totalSummed = false;
    buildGroups(ordered);
    reindexGroups();
    m_position.assign(count, -1);
    m_keepsRowGroups = isGrouped();
    if (m_keepsRowGroups)
        m_groupOfRow.assign(count, -1);
    else
        std::vector<int>().swap(m_groupOfRow);
    for (int g = 0; g < int(m_groups.size()); ++g)
        refreshWhere(g, 0);
}

std::vector<int> GridRowTree::shownInDataSetOrder() const
{
    std::vector<int> rows;
    rows.reserve(m_shownCount);
    // Walking the index by row number gives ascending rows without sorting.
    for (int row = 0; row < int(m_position.size()); ++row)
        if (m_position[row] >= 0)
            rows.push_back(row);
    return rows;
}

// `ordered` must hold exactly the rows now shown. A hidden row has group -1 and would index
// outside m_groups.
void GridRowTree::reorder(std::vector<int> ordered)
{
    if (!isGrouped()) {
        m_groups.front().rows = std::move(ordered);
    } else {
        for (Group &group : m_groups)
            group.rows.clear(); // keeps its room: the group holds as many rows again
        // groupOf() still answers from the old layout here, so the index may be refreshed only
        // after every row has been handed out.
        for (int row : ordered)
            m_groups[groupOf(row)].rows.push_back(row);
    }
    for (int g = 0; g < int(m_groups.size()); ++g)
        refreshWhere(g, 0);
}

// ---- Rows in display order

QList<int> GridRowTree::shownRows() const
{
    QList<int> rows;
    rows.reserve(m_shownCount);
    for (const Group &group : m_groups)
        rows.append(QList<int>(group.rows.begin(), group.rows.end()));
    return rows;
}

int GridRowTree::firstShownRow() const
{
    for (const Group &group : m_groups)
        if (!group.rows.empty())
            return group.rows.front();
    return -1;
}

int GridRowTree::lastShownRow() const
{
    for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it)
        if (!it->rows.empty())
            return it->rows.back();
    return -1;
}

// Moves from a shown row by `step` in display order, crossing group borders. From a row not shown
// it gives the first row for a positive step and the last one otherwise; past either end it gives
// `row` back.
int GridRowTree::shownRowAfter(int row, int step) const
{
    if (!isShown(row))
        return step > 0 ? firstShownRow() : lastShownRow();
    int group = groupOf(row);
    int position = m_position[row] + step;
    while (group >= 0 && group < int(m_groups.size())) {
        const std::vector<int> &rows = m_groups[group].rows;
        if (position >= 0 && position < int(rows.size()))
            return rows[position];
        group += step > 0 ? 1 : -1;
        if (group < 0 || group >= int(m_groups.size()))
            break;
        // Enters the neighbouring group at its nearest end, whatever was left of the step: from
        // position 2 of a three-row group, steps of 1 and of 5 both reach the next group's first
        // row. An empty group fails the range test, and the loop goes on.
        position = step > 0 ? 0 : int(m_groups[group].rows.size()) - 1;
    }
    return row;
}

// ---- One row at a time

bool GridRowTree::isInPlace(int row) const
{
    const Where where = this->where(row);
    const Group &group = m_groups[where.group];
    // A changed group value means another group, however well the row fits between its neighbours.
    if (isGrouped() && !(identityOf(row) == group.identity))
        return false;
    // Without a sort column rows go by their number, which a change of values leaves alone.
    if (m_order.column() < 0)
        return true;
    // Checking the two neighbours is enough, as the other rows are still in order among
    // themselves.
    if (where.position > 0 && m_order.compare(group.rows[where.position - 1], row) > 0)
        return false;
    if (where.position + 1 < int(group.rows.size()) && m_order.compare(row, group.rows[where.position + 1]) > 0)
        return false;
    return true;
}

void GridRowTree::recount(int row)
{
    forgetSums(groupOf(row));
}

// The row must already be in the index, through build() or addDataSetRow(), and not be shown. An
// unknown identity creates a group; otherwise the row goes into the existing list by binary
// search, which relies on that list being sorted by m_order.
GridRowTree::Change GridRowTree::insert(int row, const Notify &beforeInsert)
{
    int group = isGrouped() ? findGroup(identityOf(row)) : 0;
    if (isGrouped() && group < 0) {
        Group created = makeGroup(identityOf(row), row);
        created.id = m_nextGroupId++;
        created.rows = {row};
        group = int(std::upper_bound(m_groups.begin(), m_groups.end(), created,
                                     [this](const Group &a, const Group &b) { return compareGroups(a, b) < 0; })
                    - m_groups.begin());
        // Called once the place is known but before m_groups changes, so the listener still sees
        // the old layout.
        beforeInsert(-1, group);
        m_groups.insert(m_groups.begin() + group, std::move(created));
        reindexGroups();
        // Groups from the new one on have shifted by one, so their rows need a new group index.
        for (int g = group; g < int(m_groups.size()); ++g)
            refreshWhere(g, 0);
        ++m_shownCount;
        forgetSums(group);
        return {group, true};
    }
    std::vector<int> &rows = m_groups[group].rows;
    const int position = int(std::upper_bound(rows.begin(), rows.end(), row,
                                              [this](int a, int b) { return m_order.compare(a, b) < 0; })
                             - rows.begin());
    beforeInsert(isGrouped() ? group : -1, position);
    rows.insert(rows.begin() + position, row);
    refreshWhere(group, position);
    ++m_shownCount;
    forgetSums(group);
    return {group, false};
}

GridRowTree::Change GridRowTree::remove(int row, bool dataSetRowGone, const Notify &beforeRemove)
{
    const Where where = this->where(row);
    // A group leaves with its last row, whereas the single ungrouped list stays even when empty.
    const bool dropGroup = isGrouped() && m_groups[where.group].rows.size() == 1;
    if (dropGroup) {
        beforeRemove(-1, where.group);
        m_groups.erase(m_groups.begin() + where.group);
    } else {
        beforeRemove(isGrouped() ? where.group : -1, where.position);
        std::vector<int> &rows = m_groups[where.group].rows;
        rows.erase(rows.begin() + where.position);
    }
    // Marked hidden before any renumbering, while `row` still names the right entry.
    m_position[row] = -1;
    // Renumbering comes before the refresh below, which indexes m_position by the row numbers in
    // the lists and needs the new ones.
    if (dataSetRowGone)
        forgetDataSetRow(row);
    if (dropGroup) {
        reindexGroups();
        for (int g = where.group; g < int(m_groups.size()); ++g)
            refreshWhere(g, 0);
    } else {
        refreshWhere(where.group, where.position);
        forgetSums(where.group);
    }
    m_totalSummed = false;
    --m_shownCount;
    return {where.group, dropGroup};
}

// Inserting into the index shifts the later entries along with their rows, so positions need no
// refresh; just the numbers in the lists change. Adding row 3 turns a list 5, 2, 3 into 6, 2, 4.
void GridRowTree::addDataSetRow(int row)
{
    m_position.insert(m_position.begin() + row, -1);
    if (m_keepsRowGroups)
        m_groupOfRow.insert(m_groupOfRow.begin() + row, -1);
    for (Group &group : m_groups)
        for (int &r : group.rows)
            if (r >= row)
                ++r;
}

// Reverses addDataSetRow(): dropping row 3 turns 6, 2, 4 into 5, 2, 3. The row itself must already
// be out of the lists, as it would otherwise stay there and name its successor.
void GridRowTree::forgetDataSetRow(int row)
{
    m_position.erase(m_position.begin() + row);
    if (m_keepsRowGroups)
        m_groupOfRow.erase(m_groupOfRow.begin() + row);
    for (Group &group : m_groups)
        for (int &r : group.rows)
            if (r > row)
                --r;
}
