// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCollator>
#include <QStringList>

#include <vector>

class GridCellReader;

// The order of a grid's rows: on one column's stored values, texts by the
// locale's collation regardless of case, ties in data set order.
class GridRowOrder
{
public:
    explicit GridRowOrder(const GridCellReader &cells);

    int column() const { return m_column; }
    Qt::SortOrder order() const { return m_order; }
    void set(int column, Qt::SortOrder order);
    // Takes the locale as it is now.
    void resetCollator();

    // Negative, zero or positive as data set row `a` comes before, with or after `b`.
    int compare(int a, int b) const;
    void sort(std::vector<int> &rows) const;
    // -1, 0 or 1 as the collator orders the texts.
    int compareTexts(const QString &a, const QString &b) const;
    // One rank per text, shared by texts the collator holds equal.
    std::vector<int> textRanks(const QStringList &texts) const;

private:
    // Whether the column is ordered on text rather than on a number.
    bool ordersOnText(int column) const;

    const GridCellReader &m_cells;
    QCollator m_collator;
    int m_column = -1;
    Qt::SortOrder m_order = Qt::AscendingOrder;
};
