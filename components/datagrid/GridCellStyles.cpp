// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/datagrid/GridCellStyles.h"

// Builds a cell's look in layers: cellStyle() starts from the content style and lays the row
// rule's answer, then the column rule's, over it. An unset rule, or one that returns nothing,
// changes nothing.
bool GridCellStyles::setColumnRule(int column, GridStyleCallback rule)
{
    if (column < 0 || column >= m_columnRules.size())
        return false;
    m_columnRules[column] = std::move(rule);
    return true;
}

GridStyle GridCellStyles::cellStyle(int dataSetRow, int column) const
{
    GridStyle style = m_content;
    if (m_rowRule)
        if (const auto rowStyle = m_rowRule(dataSetRow))
            style = rowStyle->over(style);
    if (column >= 0 && column < m_columnRules.size() && m_columnRules[column])
        if (const auto columnStyle = m_columnRules[column](dataSetRow))
            style = columnStyle->over(style);
    return style;
}
