// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTreeView>

class DataGridModel;

// The tree inside a data grid: group rows drawn with their own expander and
// a caption across the row up to the sum cell (so that rows under a group
// keep their columns' full width, with no tree indentation), double clicks
// reported wherever they land on data, the keys the program's grids have
// always had for inserting, deleting, saving and giving up a record, Tab
// and Shift+Tab going along the row's cells, and a cell editor closed cleanly
// when its row moves away (a commit that re-sorts or regroups it).
class GridTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit GridTreeView(DataGridModel *model, QWidget *parent = nullptr);

    // Lays the header and viewport out again after the header's height changed.
    void relayout() { updateGeometries(); }

Q_SIGNALS:
    void dataAreaDoubleClicked();
    void insertRequested();
    void deleteRequested();
    void cancelRequested();
    void postRequested();

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;

private:
    QRect expanderRect(const QModelIndex &groupRow) const;
    void closeOpenEditor();

    DataGridModel *m_model;
};
