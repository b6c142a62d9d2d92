// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class DataGridModel;

// Editors for the grid's cells, fitted to their field: text no longer than
// the field holds, amounts and dates read as people type them, lookups
// chosen from their source. Enter in a cell asks for the row to be saved,
// Escape for it to be given up. It also leaves group captions to the view,
// which draws them across the row.
class GridItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit GridItemDelegate(DataGridModel *model, QObject *parent = nullptr);

    // The editor open now, if any, so that the grid can commit or drop it
    // before a navigator action.
    QWidget *openEditor() const { return m_openEditor; }
    // The cell that editor edits; invalid once its row is gone.
    QModelIndex openEditorIndex() const { return m_openEditor ? QModelIndex(m_openIndex) : QModelIndex(); }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Every row as tall as one showing an image: the view keeps a single row
    // height, taken from whichever row comes first.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

Q_SIGNALS:
    // After Enter has committed the open cell.
    void rowPostRequested();
    // After Escape has closed the open cell without committing it.
    void rowCancelRequested();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    // Shows, once, why the model refused the value it was just given.
    void showRefusal(QWidget *parent) const;

    DataGridModel *m_model;
    mutable QPointer<QWidget> m_openEditor;
    mutable QPersistentModelIndex m_openIndex;
};
