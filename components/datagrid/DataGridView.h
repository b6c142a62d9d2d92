// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/datagrid/DataGridModel.h"
#include "components/datagrid/GridColumn.h"
#include "components/datagrid/GridConditions.h"
#include "components/datagrid/GridNavigator.h"
#include "components/datagrid/GridStyle.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class DataSet;
class GridFilterRow;
class GridHeader;
class GridItemDelegate;
class GridTreeView;
class QLabel;
class QMenu;
class QTreeView;

// A grid bound to one data set, as the program's lists use it: declared
// columns, a condition list with a filter row and header drop-downs, sorting
// by a header click, one level of groups with sums, colour rules, editing in
// place and a navigator bar. The focused row is the data set's current
// record both ways; a move the data set refuses puts the focus back.
class DataGridView : public QWidget
{
    Q_OBJECT

public:
    explicit DataGridView(QWidget *parent = nullptr);
    ~DataGridView() override;

    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const;

    int addColumn(const GridColumn &column);
    // By object name, else by field name; an unknown name is an Error.
    const GridColumn &column(const QString &name) const;
    int columnIndex(const QString &name) const; // -1 when unknown
    void setColumnVisible(const QString &name, bool visible);
    // The shown width in pixels; an unknown name is an Error.
    int columnWidth(const QString &name) const;
    void setColumnWidth(const QString &name, int width);

    // groupIndex 0 groups by the column, -1 stops grouping by it; there is
    // one level of grouping.
    void setGroupIndex(const QString &column, int groupIndex);
    // The column summed in each group's row (shown there even while the
    // group is collapsed); empty for none.
    void setGroupSum(const QString &column);
    // The column summed on the footer line under the grid; empty for none.
    void setFooterSum(const QString &column);

    GridConditions &conditions();
    // Shows the rows matching the list as it stands; an item that names no
    // column or holds an unsuitable value is an Error.
    void applyConditions();
    void setSortColumn(const QString &column, Qt::SortOrder order = Qt::AscendingOrder); // empty: data set order
    void expandAll();
    void collapseAll();

    void setViewStyleCallback(GridStyleCallback callback);
    void setColumnStyleCallback(const QString &column, GridStyleCallback callback);
    void setContentStyle(const GridStyle &style);

    void setEditing(bool allowed);
    void setInserting(bool allowed);
    void setDeleting(bool allowed);
    bool editingAllowed() const { return m_editing; }
    bool insertingAllowed() const { return m_inserting; }
    bool deletingAllowed() const { return m_deleting; }
    void setDeleteConfirmation(const QString &text);
    // Runs before the confirmation is asked: returning false stops the
    // deletion without a question (the check gives its own reason). Errors
    // it throws reach the caller. Empty: no check.
    void setDeleteCheck(std::function<bool()> check);

    void setNavigatorVisible(bool visible);
    void setNavigatorButtons(GridNavigator::Buttons buttons);
    void setNoDataText(const QString &text);
    QString noDataText() const { return m_noDataText; }
    void setFilterRowVisible(bool visible);
    void setFilterRowInfoText(const QString &text);
    void setHeaderFiltersEnabled(bool enabled);

    // The data set row of the focused data row; -1 on a group row or none.
    int focusedDataSetRow() const;
    // Whether the data set's current record is the grid's focused row and in
    // sight (it matches the conditions, its group is open): the only record
    // that Delete and Edit may act on.
    bool isCurrentRecordShown() const;

    // Puts what the open cell editor holds into the data set and closes it,
    // as leaving the cell does, so that a dialog can save a half-typed cell
    // before closing. The record stays in editing; a value that cannot be
    // read is reported and left out.
    void commitEditor();
    bool isCellEditorOpen() const;

    // Runs `change`, rows coming and going above the view included, and
    // scrolls back so that the row that was at the top is at the top again:
    // the rows in sight stay where the user left them.
    void keepingTopRow(const std::function<void()> &change);

    // What the navigator's buttons and the grid's keys do; errors from the
    // cursor reach the caller. Deleting and editing do nothing unless
    // isCurrentRecordShown().
    void insertRecord();
    void deleteRecord();
    void editRecord();
    void postRecord();
    void cancelRecord();
    void refreshData();
    void moveFocus(GridNavigator::Button button); // First, Prior, Next or Last, in display order

    // A column's header drop-down: "(Tutti)" and the values the column
    // shows; choosing one puts an equal condition on the column.
    QMenu *createHeaderFilterMenu(int column, QWidget *parent = nullptr);
    // Replaces the column's filter-row and drop-down conditions with "equal
    // to `value`" (none: all rows) and applies the list.
    void setHeaderFilter(int column, const std::optional<GridDistinctValue> &value);

    DataGridModel *model() const { return m_model; }
    QTreeView *treeView() const;
    GridHeader *header() const { return m_header; }
    GridFilterRow *filterRow() const { return m_filterRow; }
    GridNavigator *navigator() const { return m_navigator; }
    QLabel *noDataLabel() const { return m_noData; }
    QLabel *footerLabel() const { return m_footer; }

Q_SIGNALS:
    void focusedRecordChanged();
    void doubleClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int requireColumn(const QString &name) const;
    QString targetOf(int column) const;
    void connectDataSet();
    void onDataSetCurrentChanged();
    void onCurrentIndexChanged(const QModelIndex &current);
    void onContentUpdated();
    void onNavigatorClicked(GridNavigator::Button button);
    void syncFocusFromDataSet(bool reveal);
    // Scrolls the row into sight, or as soon as the list is shown.
    void revealRow(const QModelIndex &index);
    void emitFocusIfChanged();
    void dropEditor();
    void updateColumns();
    void updateOverlay();
    void updateFooter();
    void updateNavigator();
    void updateFilterMarks();
    void restoreExpansion();
    void openAllGroups();
    void showHeaderFilterMenu(int column, const QPoint &globalPos);
    void applyFromFilterRow();

    DataGridModel *m_model;
    GridTreeView *m_tree;
    GridHeader *m_header;
    GridItemDelegate *m_delegate;
    GridFilterRow *m_filterRow;
    GridNavigator *m_navigator;
    QLabel *m_noData;
    QWidget *m_footerBar;
    QLabel *m_footer;
    QList<QMetaObject::Connection> m_dataSetConnections;

    QString m_noDataText;
    QString m_deleteConfirmation;
    std::function<bool()> m_deleteCheck;
    bool m_editing = false;
    bool m_inserting = false;
    bool m_deleting = false;
    bool m_syncing = false;
    bool m_revealOnMove = true;
    bool m_restoreExpansion = false;
    bool m_expandAll = false;
    // Every group of the tree open, as the last openAllGroups() left them.
    bool m_allGroupsOpen = false;
    bool m_revealWhenShown = false;
    // Groups opened (or, after expandAll, closed) one by one, by GroupKeyRole.
    QSet<QString> m_expansionExceptions;
    int m_lastFocused = -1;
};
