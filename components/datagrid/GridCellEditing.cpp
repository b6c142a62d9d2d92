// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/datagrid/GridCellEditing.h"

#include "components/Errors.h"
#include "components/datagrid/GridCellReader.h"
#include "components/recordstore/TableCursor.h"

using namespace Qt::StringLiterals;

// Decides which cells may change and carries the change out. setValue() asks isColumnEditable()
// before it touches the cursor, and trySetValue() wraps it, turning an exception into false and
// keeping it until takeRefusal() hands it over. The reader is held by reference, so it must
// outlive this object.
GridCellEditing::GridCellEditing(const GridCellReader &cells) : m_cells(cells)
{
}

bool GridCellEditing::isColumnEditable(int column) const
{
    if (!m_editable || !m_cells.hasColumn(column))
        return false;
    const GridColumn &c = m_cells.column(column);
    const int field = m_cells.fieldOf(column);
    const DataSet *dataSet = m_cells.dataSet();
    if (c.readOnly || c.kind == GridColumn::Kind::ImageList || field < 0 || !qobject_cast<const TableCursor *>(dataSet))
        return false;
    if (dataSet->isLookupField(field) || field >= dataSet->fields().size())
        return false;
    return !dataSet->fields()[field].autoIncrement;
}

void GridCellEditing::setValue(int dataSetRow, int column, const QVariant &value) const
{
    auto *cursor = qobject_cast<TableCursor *>(m_cells.dataSet());
    if (!cursor || !isColumnEditable(column))
        throw Error(u"Questo dato non si può modificare."_s);
    // edit() and setValue() take no row, so the cursor has to stand on the right record before
    // either is called.
    if (cursor->currentRow() != dataSetRow)
        cursor->moveTo(dataSetRow);
    cursor->edit();
    cursor->setValue(cursor->fields()[m_cells.fieldOf(column)].name, value);
}

bool GridCellEditing::trySetValue(int dataSetRow, int column, const QVariant &value)
{
    // Forgets an earlier refusal, so that a success leaves nothing for takeRefusal().
    m_refusal = nullptr;
    try {
        setValue(dataSetRow, column, value);
        return true;
    } catch (const std::exception &) {
        // Error and SilentAbort among them; the caller's guard shows it.
        m_refusal = std::current_exception();
    }
    return false;
}
