// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/datagrid/GridTreeView.h"

#include "components/datagrid/DataGridModel.h"
#include "components/datagrid/GridItemDelegate.h"
#include "components/recordstore/DataSet.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int ExpanderWidth = 16;
}

GridTreeView::GridTreeView(DataGridModel *model, QWidget *parent) : QTreeView(parent), m_model(model)
{
    setRootIsDecorated(false);
    setIndentation(0);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &GridTreeView::closeOpenEditor);
}

QRect GridTreeView::expanderRect(const QModelIndex &groupRow) const
{
    const int captionColumn = m_model->captionColumn();
    if (captionColumn < 0 || captionColumn >= m_model->columnCount() || isColumnHidden(captionColumn))
        return {};
    const QRect cell = visualRect(groupRow.siblingAtColumn(captionColumn));
    return QRect(cell.left(), cell.top(), ExpanderWidth, cell.height());
}

void GridTreeView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QTreeView::drawRow(painter, option, index);
    if (!m_model->isGroupRow(index))
        return;
    const int captionColumn = m_model->captionColumn();
    if (captionColumn < 0 || captionColumn >= m_model->columnCount() || isColumnHidden(captionColumn))
        return;
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    const QColor ink = palette().color(selected ? QPalette::HighlightedText : QPalette::Text);
    QRect area = visualRect(index.siblingAtColumn(captionColumn));
    area.setTop(option.rect.top());
    area.setHeight(option.rect.height());

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(ink);
    const QPointF c = QRectF(expanderRect(index)).center();
    if (isExpanded(index))
        painter->drawPolygon(QPolygonF{{c.x() - 4, c.y() - 2}, {c.x() + 4, c.y() - 2}, {c.x(), c.y() + 3}});
    else
        painter->drawPolygon(QPolygonF{{c.x() - 2, c.y() - 4}, {c.x() + 3, c.y()}, {c.x() - 2, c.y() + 4}});
    painter->restore();
    area.setLeft(area.left() + ExpanderWidth);
    int right = viewport()->width();
    const int sumColumn = m_model->groupSumColumn();
    if (sumColumn >= 0 && sumColumn != captionColumn && !isColumnHidden(sumColumn)) {
        const int sumLeft = columnViewportPosition(sumColumn);
        if (sumLeft > area.left())
            right = sumLeft;
    }
    area.setRight(right - 1);
    area.adjust(1, 0, -3, 0);
    if (area.width() <= 0)
        return;
    const QVariant styled = index.siblingAtColumn(captionColumn).data(Qt::FontRole);
    QFont font = styled.isValid() ? styled.value<QFont>() : this->font();
    font.setBold(true);
    painter->save();
    painter->setFont(font);
    painter->setPen(ink);
    const QString caption = index.siblingAtColumn(captionColumn).data().toString();
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(caption, Qt::ElideRight, area.width()));
    painter->restore();
}

void GridTreeView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && m_model->isGroupRow(index)
        && expanderRect(index).contains(event->position().toPoint())) {
        setExpanded(index.siblingAtColumn(0), !isExpanded(index.siblingAtColumn(0)));
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void GridTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    QTreeView::mouseDoubleClickEvent(event);
    // A double click on a group row opens or closes it, nothing more.
    if (!m_model->isGroupRow(index))
        Q_EMIT dataAreaDoubleClicked();
}

void GridTreeView::keyPressEvent(QKeyEvent *event)
{
    if (state() != EditingState) {
        if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
            Q_EMIT insertRequested();
            return;
        }
        if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
            Q_EMIT deleteRequested();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            Q_EMIT cancelRequested();
            return;
        }
        // Only a record being edited takes Enter; otherwise it goes on to the
        // window (a dialog's default button).
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_model->dataSet()
            && m_model->dataSet()->isEditing()) {
            Q_EMIT postRequested();
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

// Tab and Shift+Tab (the only users of MoveNext and MovePrevious here) go
// along the row's editable cells in the order the columns are shown, as
// when filling in a form; past either end of the row they stop, since
// moving to another row would save the record, which is Enter's job.
QModelIndex GridTreeView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    if (cursorAction != MoveNext && cursorAction != MovePrevious)
        return QTreeView::moveCursor(cursorAction, modifiers);
    const QModelIndex current = currentIndex();
    if (!current.isValid() || m_model->isGroupRow(current))
        return {};
    const int step = cursorAction == MoveNext ? 1 : -1;
    const int count = m_model->columnCount();
    for (int visual = header()->visualIndex(current.column()) + step; visual >= 0 && visual < count; visual += step) {
        const int column = header()->logicalIndex(visual);
        if (column < 0 || isColumnHidden(column))
            continue;
        const QModelIndex cell = current.siblingAtColumn(column);
        if (m_model->flags(cell) & Qt::ItemIsEditable)
            return cell;
    }
    return {};
}

// A commit that re-sorts or regroups its row removes the row under the open
// editor. Qt would then let go of the editor by just hiding it (under a
// removed group row, not even that until the next layout): the keyboard
// focus jumps to the window's next control, and the closeEditor() the
// delegate sends after the commit finds an editor the view no longer knows,
// warns, and drops its hint (Tab goes nowhere). Closing the editor first, as
// a finished edit is closed, keeps the focus in the grid.
void GridTreeView::closeOpenEditor()
{
    if (const auto *delegate = qobject_cast<GridItemDelegate *>(itemDelegate()))
        if (QWidget *editor = delegate->openEditor())
            QTreeView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void GridTreeView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    if (const auto *delegate = qobject_cast<GridItemDelegate *>(itemDelegate()))
        for (QModelIndex edited = delegate->openEditorIndex(); edited.isValid(); edited = edited.parent())
            if (edited.parent() == parent && edited.row() >= start && edited.row() <= end) {
                closeOpenEditor();
                break;
            }
    QTreeView::rowsAboutToBeRemoved(parent, start, end);
}

void GridTreeView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // After a commit that moved the row, the editor is already closed (see
    // closeOpenEditor()) and only the hint is left to follow.
    const auto *delegate = qobject_cast<GridItemDelegate *>(itemDelegate());
    if (editor && delegate && delegate->openEditor() != editor)
        editor = nullptr;
    QTreeView::closeEditor(editor, hint);
}
