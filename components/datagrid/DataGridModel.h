// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/datagrid/GridCellEditing.h"
#include "components/datagrid/GridCellReader.h"
#include "components/datagrid/GridCellStyles.h"
#include "components/datagrid/GridColumn.h"
#include "components/datagrid/GridConditions.h"
#include "components/datagrid/GridRowFilter.h"
#include "components/datagrid/GridRowOrder.h"
#include "components/datagrid/GridRowTree.h"
#include "components/datagrid/GridStyle.h"
#include "components/recordstore/DataSet.h"

#include <QAbstractItemModel>

#include <functional>

#include <exception>

// The rows of one data set as a grid shows them: only those matching the
// conditions, in the chosen order, optionally under one level of group rows
// that count their rows and sum a column. Rows are data set row numbers; the
// values stay in the data set and are read when shown. A change of one row
// moves, adds or removes that row alone; only a reset, a new order, grouping
// or condition list rebuilds the whole. The model follows the data set and
// tells the views; its parts filter, order, group, style and edit.
class DataGridModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Role {
        RawValueRole = Qt::UserRole + 1, // the stored value; a lookup column's key
        DataSetRowRole,                  // the data set row, -1 on group rows
        GroupRowRole,                    // true on group rows
        GroupCountRole,                  // rows in the group
        GroupValueRole,                  // the group's raw value
        GroupKeyRole,                    // text naming the group across rebuilds
        GroupSumRole,                    // the group's sum as Currency or qint64
    };

    explicit DataGridModel(QObject *parent = nullptr);
    ~DataGridModel() override;

    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const { return m_cells.dataSet(); }

    int addColumn(const GridColumn &column);
    const QList<GridColumn> &columns() const { return m_cells.columns(); }
    const GridColumn &column(int index) const { return m_cells.column(index); }
    // By object name, else by field name; -1 when none.
    int columnIndex(const QString &name) const { return m_cells.columnIndex(name); }
    void setColumnVisible(int column, bool visible);
    // The data set field a column reads (a lookup column's key), -1 if none.
    int fieldOf(int column) const { return m_cells.fieldOf(column); }
    FieldType fieldType(int column) const { return m_cells.fieldType(column); }
    // Whether a cell of this column can be changed in the grid now.
    bool isColumnEditable(int column) const { return m_editing.isColumnEditable(column); }

    GridConditions &conditions() { return *m_conditions; }
    // Takes the condition list as it stands and shows only the rows it
    // matches; throws Error for an item that cannot be compiled.
    void applyConditions();

    void setSortColumn(int column, Qt::SortOrder order = Qt::AscendingOrder); // -1: data set order
    int sortColumn() const { return m_order.column(); }
    Qt::SortOrder sortOrder() const { return m_order.order(); }
    void sort(int column, Qt::SortOrder order) override;

    void setGroupColumn(int column); // -1: no grouping
    int groupColumn() const { return m_tree.groupColumn(); }
    bool isGrouped() const { return m_tree.isGrouped(); }
    // The column summed in each group row; a Currency or Integer column.
    void setGroupSumColumn(int column);
    int groupSumColumn() const { return m_tree.groupSumColumn(); }
    // The column summed over every shown row.
    void setTotalColumn(int column);
    int totalColumn() const { return m_tree.totalColumn(); }
    QString totalText() const { return m_tree.totalText(); }
    QVariant total() const { return m_tree.total(); }
    // The cell in which group rows show their caption.
    void setCaptionColumn(int column);
    int captionColumn() const { return m_captionColumn; }

    void setContentStyle(const GridStyle &style);
    const GridStyle &contentStyle() const { return m_styles.content(); }
    void setViewStyleCallback(GridStyleCallback callback);
    void setColumnStyleCallback(int column, GridStyleCallback callback);
    // The column rule's attributes, then the view rule's, then the content style.
    GridStyle cellStyle(int dataSetRow, int column) const { return m_styles.cellStyle(dataSetRow, column); }

    void setEditable(bool on);
    bool isEditable() const { return m_editing.isEditable(); }
    // Moves the cursor to the row, starts editing and sets the column's
    // field; throws whatever the cursor throws (a refused save, a value
    // that does not fit).
    void setCellValue(int dataSetRow, int column, const QVariant &value)
    {
        m_editing.setValue(dataSetRow, column, value);
    }
    // What refused the last setData() that returned false, once; null when
    // nothing did. Rethrown inside the caller's guard, it is shown as any
    // other error (a SilentAbort not at all).
    std::exception_ptr takeEditRefusal() { return m_editing.takeRefusal(); }

    int dataSetRow(const QModelIndex &index) const;
    QModelIndex indexOfDataSetRow(int row, int column = 0) const;
    bool isGroupRow(const QModelIndex &index) const
    {
        return index.isValid() && isGrouped() && index.internalId() == 0;
    }
    bool isShown(int dataSetRow) const { return m_tree.isShown(dataSetRow); }
    int shownRecordCount() const { return m_tree.shownCount(); }
    // Data set rows in display order.
    int firstShownRow() const { return m_tree.firstShownRow(); }
    int lastShownRow() const { return m_tree.lastShownRow(); }
    int shownRowAfter(int dataSetRow, int step) const { return m_tree.shownRowAfter(dataSetRow, step); }
    QList<int> shownRows() const { return m_tree.shownRows(); }

    // The values the column shows in the rows that match every condition
    // but those on this column, in the column's order.
    QList<GridDistinctValue> distinctValues(int column, int limit = 1000) const;
    // A cell's text as shown or read aloud (booleans as Sì/No).
    QString displayText(int dataSetRow, int column) const { return m_cells.displayText(dataSetRow, column); }
    QVariant rawValue(int dataSetRow, int column) const { return m_cells.rawValue(dataSetRow, column); }

    // True between the begin and end of a change, when rows are in motion.
    bool isUpdating() const { return m_updating; }

    // Runs several changes of order, grouping or conditions and lays the
    // rows out once at the end: at 100,000 rows each layout costs tens of
    // milliseconds.
    void changeTogether(const std::function<void()> &changes);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // False when the cell cannot change or its value was refused; the
    // refusal waits in takeEditRefusal() for the caller to show.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // After any change of the shown rows, their groups or sums.
    void contentUpdated();

private:
    // Whether a column choice (grouping, sums) changes; `column` made -1
    // when there is no such column.
    bool changesColumnSetting(int current, int &column) const;
    void connectDataSet();
    void rebuild();
    // rowCount() without the virtual call.
    int rowsUnder(const QModelIndex &parent) const;
    // `shownInOrder`: the tree holds one group, in the order wanted.
    void rearrange(bool regroup, bool shownInOrder);

    void onRowChanged(int row);
    void onRowInserted(int row);
    void onRowRemoved(int row);
    void onStateChanged();
    void onLookupsChanged();
    void finishChange();
    void insertShown(int row);
    void removeShown(int row, bool dataSetRowGone);
    bool dependsOnLookups() const;

    QVariant groupData(const GridRowTree::Group &group, int column, int role) const;
    QModelIndex groupIndex(int group) const;
    QModelIndex parentOfChange(int parentGroup) const;
    void emitGroupChanged(int group);
    // Every shown data row may read differently (styles, looked-up text).
    void emitRowsChanged();

    GridCellReader m_cells;
    GridConditions *m_conditions;
    GridRowFilter m_filter{m_cells};
    GridRowOrder m_order{m_cells};
    GridRowTree m_tree{m_cells, m_order};
    GridCellStyles m_styles;
    GridCellEditing m_editing{m_cells};
    int m_captionColumn = 0;

    bool m_updating = false;
    bool m_changed = false;
    int m_heldRebuilds = 0;
    // What the changes held back call for, the larger including the smaller.
    enum class Pending { Nothing, Order, Groups, Everything };
    Pending m_pending = Pending::Nothing;
    QList<QMetaObject::Connection> m_connections;
};
