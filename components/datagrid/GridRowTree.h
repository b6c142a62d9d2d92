// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class GridCellReader;
class GridRowOrder;

// The rows a grid shows in display order, under one level of groups when
// grouped (ungrouped, a single group holds them all), with each group's count
// and sum and a total over all of them. It knows where every data set row
// sits, so that a change of one row moves that row alone.
class GridRowTree
{
public:
    struct Identity
    {
        qint64 number = 0;
        QString text;
        bool operator==(const Identity &) const = default;
    };

    struct Group
    {
        quintptr id = 0; // stays with the group across moves, never 0
        Identity identity;
        QVariant raw;
        QString valueText;
        QString sortText;
        QVariant order;
        std::vector<int> rows;
        // Counted when first asked for after the rows changed: a new order
        // or grouping of a million rows, or a row saved, then costs nothing
        // for the sums of groups nobody looks at.
        mutable qint64 sum = 0;
        mutable bool overflow = false;
        mutable bool summed = false;
    };

    struct Where
    {
        int group = -1;
        int position = -1;
    };

    // What an insertion or removal touched; `group` is gone or new when `whole`.
    struct Change
    {
        int group = -1;
        bool whole = false;
    };

    // Called just before the tree changes, with the group the row goes into
    // or leaves (-1 when the change is a whole group, or the tree is not
    // grouped) and the position it takes or leaves there.
    using Notify = std::function<void(int parentGroup, int position)>;

    GridRowTree(const GridCellReader &cells, const GridRowOrder &order);

    int groupColumn() const { return m_groupColumn; }
    void setGroupColumn(int column) { m_groupColumn = column; }
    bool isGrouped() const { return m_groupColumn >= 0; }
    int groupSumColumn() const { return m_groupSumColumn; }
    void setGroupSumColumn(int column) { m_groupSumColumn = column; }
    int totalColumn() const { return m_totalColumn; }
    void setTotalColumn(int column) { m_totalColumn = column; }

    // Lays out `ordered` afresh, for a data set of `count` rows.
    void build(std::vector<int> ordered, int count);
    // The rows shown, in data set order.
    std::vector<int> shownInDataSetOrder() const;
    // The same rows as shown, in a new order, in the groups they are in:
    // counts and sums stay as they are.
    void reorder(std::vector<int> ordered);

    const std::vector<Group> &groups() const { return m_groups; }
    int groupCount() const { return int(m_groups.size()); }
    const Group &group(int index) const { return m_groups[index]; }
    int groupOfId(quintptr id) const { return m_groupById.value(id, -1); }
    QString caption(const Group &group) const;
    // Text naming the group across rebuilds.
    QString keyText(const Group &group) const;
    QString sumText(const Group &group) const;
    // The group's sum as Currency or qint64; null when it overflowed.
    QVariant sumValue(const Group &group) const;
    QString totalText() const;
    QVariant total() const;

    // Data set rows the tree knows of, shown or not.
    int knownRows() const { return int(m_position.size()); }
    Where where(int row) const { return {groupOf(row), m_position[row]}; }
    bool isShown(int row) const { return row >= 0 && row < int(m_position.size()) && m_position[row] >= 0; }
    int shownCount() const { return m_shownCount; }
    QList<int> shownRows() const;
    int firstShownRow() const;
    int lastShownRow() const;
    int shownRowAfter(int row, int step) const;

    // Whether a shown row that changed still belongs where it is.
    bool isInPlace(int row) const;
    // A shown row that changed in place: its amounts counted again.
    void recount(int row);
    Change insert(int row, const Notify &beforeInsert);
    // `dataSetRowGone`: the data set dropped the row, and the rows after it
    // are renumbered before the views hear of the removal.
    Change remove(int row, bool dataSetRowGone, const Notify &beforeRemove);
    // A row the data set added, not shown yet; the rows from it on renumbered.
    void addDataSetRow(int row);
    // A row the data set dropped that was not shown.
    void forgetDataSetRow(int row);

private:
    Identity identityOf(int row) const;
    int findGroup(const Identity &identity) const;
    Group makeGroup(const Identity &identity, int row) const;
    int compareGroups(const Group &a, const Group &b) const;
    bool groupsByText() const;
    // Ungrouped, the rows become the one group's, without a copy.
    void buildGroups(std::vector<int> &ordered);
    // The groups of the ordered rows in the order they first come, and the
    // group of each row.
    std::vector<int> groupByText(const std::vector<int> &ordered, std::vector<Group> &groups) const;
    std::vector<int> groupByNumber(const std::vector<int> &ordered, std::vector<Group> &groups) const;
    void reindexGroups();
    int groupOf(int row) const
    {
        return m_position[row] < 0 ? -1 : m_keepsRowGroups ? m_groupOfRow[row] : 0;
    }
    void refreshWhere(int group, int fromPosition);
    void sumGroup(const Group &group) const;
    void sumTotal() const;
    void forgetSums(int group);

    const GridCellReader &m_cells;
    const GridRowOrder &m_order;
    int m_groupColumn = -1;
    int m_groupSumColumn = -1;
    int m_totalColumn = -1;

    std::vector<Group> m_groups;
    QHash<quintptr, int> m_groupById;
    QHash<qint64, int> m_groupByNumber;
    QHash<QString, int> m_groupByText;
    quintptr m_nextGroupId = 1;
    // Where each data set row is shown: its position in its group, -1 when
    // it is not shown, and its group only while there are groups. A list of
    // a million rows not grouped keeps no second number a row.
    std::vector<int> m_position;
    std::vector<int> m_groupOfRow;
    bool m_keepsRowGroups = false;
    mutable qint64 m_total = 0;
    mutable bool m_totalOverflow = false;
    mutable bool m_totalSummed = false;
    int m_shownCount = 0;
};
