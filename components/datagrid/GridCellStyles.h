// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/datagrid/GridStyle.h"

#include <QList>

// The looks of a grid's data cells: a content style under every cell, a
// rule for whole rows over it and a rule per column over both.
class GridCellStyles
{
public:
    const GridStyle &content() const { return m_content; }
    void setContent(const GridStyle &style) { m_content = style; }
    void setRowRule(GridStyleCallback rule) { m_rowRule = std::move(rule); }
    void addColumn() { m_columnRules.append(GridStyleCallback()); }
    // False when there is no such column.
    bool setColumnRule(int column, GridStyleCallback rule);

    GridStyle cellStyle(int dataSetRow, int column) const;

private:
    GridStyle m_content;
    GridStyleCallback m_rowRule;
    QList<GridStyleCallback> m_columnRules;
};
