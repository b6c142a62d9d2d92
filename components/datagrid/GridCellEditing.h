// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QVariant>

#include <exception>
#include <utility>

class GridCellReader;

// How a grid changes its data set's cells: only through a table cursor,
// only in the columns that allow it, moving the cursor to the row first.
class GridCellEditing
{
public:
    explicit GridCellEditing(const GridCellReader &cells);

    bool isEditable() const { return m_editable; }
    void setEditable(bool on) { m_editable = on; }
    bool isColumnEditable(int column) const;

    // Throws Error for a cell that cannot change and whatever the cursor
    // throws (a refused save, a value that does not fit).
    void setValue(int dataSetRow, int column, const QVariant &value) const;
    // As setValue, but false on a refusal, which is kept for takeRefusal().
    bool trySetValue(int dataSetRow, int column, const QVariant &value);
    // The refusal of the last trySetValue(), once; null when there is none.
    std::exception_ptr takeRefusal() { return std::exchange(m_refusal, nullptr); }

private:
    const GridCellReader &m_cells;
    bool m_editable = false;
    std::exception_ptr m_refusal;
};
