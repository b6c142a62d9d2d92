// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/datagrid/GridConditions.h"

#include <QList>

#include <vector>

class GridCellReader;
class GridRowOrder;

// A value a column shows, with the stored value a condition compares (for
// a lookup column, the key).
struct GridDistinctValue
{
    QString text;
    QVariant value;

    bool operator==(const GridDistinctValue &) const = default;
};

// Which rows of a data set a grid shows: those matching the conditions last
// applied, compiled afresh on every rebuild so that date windows follow the
// clock, and the record being edited or inserted until it is saved.
class GridRowFilter
{
public:
    explicit GridRowFilter(const GridCellReader &cells);

    // Keeps the list as it stands; throws Error for an item that cannot be
    // compiled against an open data set.
    void apply(const GridConditions &conditions);
    // Compiles the kept items for today; one that no longer compiles lets
    // every row through. Without rows nothing is compiled.
    void recompile(const GridConditions &conditions, bool hasRows);

    bool wanted(int row) const;
    // The wanted rows among the first `count`, in data set order.
    std::vector<int> wantedRows(int count) const;
    // Whether a change of looked-up text can change what is wanted.
    bool dependsOnLookups() const { return m_matcher.dependsOnLookups(); }

    // The values the column shows in the rows that match every kept
    // condition but those on this column, in the column's order.
    QList<GridDistinctValue> distinctValues(const GridConditions &conditions, const GridRowOrder &order, int column,
                                            int limit) const;

private:
    const GridCellReader &m_cells;
    QList<GridCondition> m_applied;
    GridMatcher m_matcher;
};
