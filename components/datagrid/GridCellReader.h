// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/datagrid/GridColumn.h"
#include "components/recordstore/DataSet.h"

#include <QList>
#include <QPointer>

// A grid's columns bound to a data set: the field each column reads and its
// cells read as shown, as stored and as amounts to sum.
class GridCellReader
{
public:
    DataSet *dataSet() const { return m_dataSet; }
    void setDataSet(DataSet *dataSet) { m_dataSet = dataSet; }

    const QList<GridColumn> &columns() const { return m_columns; }
    const GridColumn &column(int index) const { return m_columns.at(index); }
    int columnCount() const { return int(m_columns.size()); }
    bool hasColumn(int column) const { return column >= 0 && column < m_columns.size(); }
    void addColumn(const GridColumn &column);
    // False when the column was already so, or there is none.
    bool setColumnVisible(int column, bool visible);
    // By object name, else by field name; -1 when none.
    int columnIndex(const QString &name) const;
    // Looks the columns' fields up again, for a new data set or a reopened one.
    void resolveFields();

    int fieldOf(int column) const { return column >= 0 && column < m_fields.size() ? m_fields[column] : -1; }
    FieldType fieldType(int column) const;
    // Whether the column shows text looked up in another data set.
    bool showsLookupText(int column) const;

    QVariant rawValue(int row, int column) const;
    QString displayText(int row, int column) const;
    // What text ordering compares: the looked-up text, else the stored text.
    QString sortText(int row, int column) const;
    QString lookupText(const GridColumn &column, const QVariant &key) const;
    // The cell as an amount in units, 0 unless the column is a Currency or Integer one.
    qint64 amountOf(int row, int column) const;
    QString sumText(int column, qint64 sum, bool overflow) const;
    QVariant sumValue(int column, qint64 sum) const;

private:
    QPointer<DataSet> m_dataSet;
    QList<GridColumn> m_columns;
    QList<int> m_fields;
};
