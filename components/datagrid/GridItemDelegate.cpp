// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/datagrid/GridItemDelegate.h"

#include "components/datagrid/DataGridModel.h"
#include "components/datagrid/GridValues.h"
#include "components/dialogs/Guard.h"
#include "components/dialogs/MessageBox.h"
#include "components/editors/KeypadDecimal.h"
#include "components/recordstore/DataSet.h"

#include <QApplication>
#include <QCollator>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Opens, fills and commits the grid's cell editors and turns Enter and Escape into requests for
// the whole row. createEditor() remembers the open editor and its cell, setEditorData() loads the
// stored value, and setModelData() parses what was typed and writes it only if sameValue() finds a
// change. When the model refuses a value it keeps the exception, which showRefusal() takes and
// shows. For Enter the order is fixed: check the text, commit, close, then ask for the row to be
// saved.
bool sameValue(FieldType type, const QVariant &a, const QVariant &b)
{
    // A null text and an empty one compare equal, so leaving an empty cell untouched is no change.
    if (type == FieldType::Text)
        return a.toString() == b.toString();
    // For other types null differs from any value, including 0; this is settled before the keys
    // are compared, so the key of a null plays no part.
    if (a.isValid() != b.isValid())
        return false;
    return GridValues::keyOf(type, a) == GridValues::keyOf(type, b);
}

}

GridItemDelegate::GridItemDelegate(DataGridModel *model, QObject *parent) : QStyledItemDelegate(parent), m_model(model)
{
}

QWidget *GridItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const int column = index.column();
    const GridColumn &c = m_model->column(column);
    QWidget *editor;
    // A lookup column without a source falls through to the plain line editor.
    if (c.kind == GridColumn::Kind::Lookup && c.lookupSource) {
        auto *combo = new QComboBox(parent);
        const DataSet *source = c.lookupSource;
        const int key = source->fieldIndex(c.lookupKey);
        const int result = source->fieldIndex(c.lookupResult);
        QList<std::pair<QString, QVariant>> choices;
        // Each choice pairs the text shown with the key stored; the key becomes the combo's item
        // data and is what gets written.
        for (int row = 0; row < source->recordCount(); ++row)
            choices.append({source->valueAt(row, result).toString(), source->valueAt(row, key)});
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Stable, so that texts differing only in case keep the order they have in the source.
        std::stable_sort(choices.begin(), choices.end(),
                         [&collator](const auto &a, const auto &b) { return collator.compare(a.first, b.first) < 0; });
        // The blank entry carries no data: choosing it yields an invalid value, which clears the
        // field. It must stay first, as setEditorData() selects index 0 for a null.
        combo->addItem(QString());
        for (const auto &[text, value] : std::as_const(choices))
            combo->addItem(text, value);
        editor = combo;
    } else {
        auto *line = new QLineEdit(parent);
        const DataSet *dataSet = m_model->dataSet();
        const int field = m_model->fieldOf(column);
        // The limit applies only to a text field that the data set really has and that declares a
        // size above 0; otherwise the editor keeps its default length.
        if (dataSet && field >= 0 && field < dataSet->fields().size() && dataSet->fields()[field].type == FieldType::Text
            && dataSet->fields()[field].size > 0)
            line->setMaxLength(dataSet->fields()[field].size);
        if (m_model->fieldType(column) == FieldType::Currency)
            KeypadDecimal::install(line);
        line->setFrame(false);
        editor = line;
    }
    editor->setAccessibleName(c.caption);
    // Recorded for eventFilter(), which is given the editor but no index. The persistent index
    // follows its row when others are inserted or removed, and turns invalid when that row goes.
    m_openEditor = editor;
    m_openIndex = index;
    return editor;
}

void GridItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant raw = index.data(Qt::EditRole);
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // A null field selects the blank first entry; otherwise the entry is found by its integer
        // key, not by its text.
        const int found = raw.isValid() ? combo->findData(QVariant(GridValues::integerOf(raw))) : 0;
        combo->setCurrentIndex(std::max(found, 0));
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(GridValues::editText(m_model->fieldType(index.column()), raw));
        // With everything selected, the first key typed replaces the old value.
        line->selectAll();
    }
}

void GridItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    const int column = index.column();
    const FieldType type = m_model->fieldType(column);
    QWidget *parent = editor->parentWidget();
    QVariant value;
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        value = combo->currentData();
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        const auto parsed = GridValues::parseTyped(type, line->text());
        // Text that can't be parsed is reported and nothing is written, so the model keeps its old
        // value.
        if (!parsed) {
            MessageBox::error(parent, u"«%1» non è un valore valido per «%2»."_s.arg(line->text(),
                                                                                   m_model->column(column).caption));
            return;
        }
        value = *parsed;
    }
    // Closing an editor commits it even when nothing was typed; that must
    // not put an untouched record into editing.
    if (sameValue(type, value, index.data(Qt::EditRole)))
        return;
    if (!m_model->setData(index, value, Qt::EditRole))
        showRefusal(parent);
}

void GridItemDelegate::showRefusal(QWidget *parent) const
{
    // Taking the refusal also removes it from the model, so it is shown once. It is rethrown
    // inside Guard::run() to be handled there like an exception thrown by an action; without a
    // refusal nothing happens.
    if (const std::exception_ptr refusal = m_model->takeEditRefusal())
        Guard::run(parent, [&refusal] { std::rethrow_exception(refusal); });
}

void GridItemDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    // Another editor may already be open when an old one is destroyed, and its record must not be
    // wiped.
    if (m_openEditor == editor) {
        m_openEditor.clear();
        m_openIndex = QPersistentModelIndex();
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

void GridItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (m_model->isGroupRow(index) && index.column() == m_model->captionColumn()) {
        QStyleOptionViewItem item = option;
        // initStyleOption() fills in the text, so it is cleared afterwards. Background and
        // selection are still drawn, and only the caption is left out.
        initStyleOption(&item, index);
        item.text.clear();
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
}

bool GridItemDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(object);
    if (event->type() != QEvent::KeyPress || !editor || editor != m_openEditor)
        return QStyledItemDelegate::eventFilter(object, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        // No commitData() here, so the typed text is dropped. Returning true keeps the base class
        // from handling Escape as well.
        Q_EMIT closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        Q_EMIT rowCancelRequested();
        return true;
    }
    // Enter on the numeric keypad carries KeypadModifier, which is masked out so that it counts as
    // plain Enter; Shift or Ctrl with Enter goes to the base class.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // A value that cannot be read keeps its cell open, so that saving the
        // row never silently leaves it out.
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            // Checked before committing because setModelData() can only report bad text and
            // return; the cell would then close and the row be saved without it. Combo boxes need
            // no check, as their values come from the list.
            const int column = m_openIndex.column();
            if (!GridValues::parseTyped(m_model->fieldType(column), line->text())) {
                MessageBox::error(editor->parentWidget(), u"«%1» non è un valore valido per «%2»."_s.arg(
                                                              line->text(), m_model->column(column).caption));
                return true;
            }
        }
        // The commit has to come before the request to save, or the row would be posted without
        // this cell's value.
        Q_EMIT commitData(editor);
        Q_EMIT closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
        Q_EMIT rowPostRequested();
        return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

bool GridItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    // A check box is set through setData, whose refusal this shows; one left
    // over from an edit nobody showed must not come out here.
    m_model->takeEditRefusal();
    const bool handled = QStyledItemDelegate::editorEvent(event, model, option, index);
    showRefusal(const_cast<QWidget *>(option.widget));
    return handled;
}

QSize GridItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // With 16-pixel decorations a row is at least 18 high; a text row that already needs 20 stays
    // at 20.
    size.setHeight(qMax(size.height(), option.decorationSize.height() + 2));
    return size;
}
