// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/datagrid/GridFilterRow.h"

#include "components/datagrid/DataGridModel.h"
#include "components/datagrid/GridValues.h"
#include "components/editors/KeypadDecimal.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>

using namespace Qt::StringLiterals;

// The height is taken once from a temporary line edit. No editors exist yet; refreshEditors()
// creates them from the model's columns.
GridFilterRow::GridFilterRow(DataGridModel *model, QHeaderView *header, QWidget *parent)
    : QWidget(parent), m_model(model), m_header(header), m_info(new QPushButton(this)),
      m_height(QLineEdit().sizeHint().height())
{
    setAccessibleName(u"Riga dei filtri"_s);
    setAutoFillBackground(true);
    m_info->setFlat(true);
    // The button lies over the editors, so it has to paint its own background to hide them.
    m_info->setAutoFillBackground(true);
    m_info->setFocusPolicy(Qt::TabFocus);
    // A click on the text uncovers the editors and moves the focus to the first one, in logical
    // column order, that is not hidden.
    connect(m_info, &QPushButton::clicked, this, [this] {
        m_info->hide();
        for (QWidget *editor : std::as_const(m_editors))
            if (!editor->isHidden()) {
                editor->setFocus(Qt::MouseFocusReason);
                break;
            }
    });
    connect(&m_model->conditions(), &GridConditions::changed, this, &GridFilterRow::syncFromConditions);
    setInfoText({});
}

// The name under which this row adds, removes and looks up a column's conditions. All three must
// use it, or an old condition would not be found and replaced.
QString GridFilterRow::targetOf(int column) const
{
    const GridColumn &c = m_model->column(column);
    return c.objectName.isEmpty() ? c.fieldName : c.objectName;
}

void GridFilterRow::setInfoText(const QString &text)
{
    m_infoText = text;
    m_info->setText(text);
    // With no text to show, the button still needs a name for screen readers.
    m_info->setAccessibleName(text.isEmpty() ? u"Filtra"_s : text);
    updateInfo();
}

QSize GridFilterRow::sizeHint() const
{
    return QSize(100, m_height);
}

// A lookup column over a Boolean field gets a line edit, not a combo, since its kind is not Plain:
// there the user types part of the looked-up text.
bool GridFilterRow::wantsCombo(int column) const
{
    const GridColumn &c = m_model->column(column);
    return c.kind == GridColumn::Kind::ImageList
        || (c.kind == GridColumn::Kind::Plain && m_model->fieldType(column) == FieldType::Boolean);
}

// Call after the model's columns change. Editors of the right sort are kept with what was entered
// in them; the others are replaced.
void GridFilterRow::refreshEditors()
{
    const int count = m_model->columnCount();
    while (m_editors.size() < count)
        m_editors.append(nullptr);
    for (int column = 0; column < count; ++column) {
        QWidget *editor = m_editors[column];
        // A new slot holds nullptr and so never passes this test, even where a line edit is
        // wanted; deleting the null pointer below does nothing.
        if (editor && (qobject_cast<QComboBox *>(editor) != nullptr) == wantsCombo(column))
            continue;
        delete editor;
        m_editors[column] = createEditor(column);
        // A child created after its parent is on screen stays hidden until shown.
        m_editors[column]->show();
    }
    layoutEditors();
}

QWidget *GridFilterRow::createEditor(int column)
{
    const GridColumn &c = m_model->column(column);
    QWidget *editor;
    if (wantsCombo(column)) {
        auto *combo = new QComboBox(this);
        // The blank entry at index 0 means "no condition"; editorChanged() and anyValue() both
        // rely on it with their test for an index above 0.
        combo->addItem(QString());
        if (c.kind == GridColumn::Kind::ImageList) {
            for (const GridImage &image : c.images)
                combo->addItem(image.icon, image.description, QVariant(image.value));
        } else {
            combo->addItem(u"Sì"_s, QVariant(true));
            combo->addItem(u"No"_s, QVariant(false));
        }
        // Connected after the items are in, because adding the first one moves the index from -1
        // to 0 and would call editorChanged() for a column still being set up.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, column] { editorChanged(column); });
        editor = combo;
    } else {
        auto *line = new QLineEdit(this);
        line->setClearButtonEnabled(true);
        if (c.kind == GridColumn::Kind::Plain && m_model->fieldType(column) == FieldType::Currency)
            KeypadDecimal::install(line);
        connect(line, &QLineEdit::textChanged, this, [this, column] { editorChanged(column); });
        editor = line;
    }
    editor->setAccessibleName(u"Filtro %1"_s.arg(c.caption));
    editor->setToolTip(u"Filtro su «%1»"_s.arg(c.caption));
    // Lets eventFilter() see the editor lose focus.
    editor->installEventFilter(this);
    return editor;
}

void GridFilterRow::layoutEditors()
{
    for (int column = 0; column < m_editors.size(); ++column) {
        QWidget *editor = m_editors[column];
        if (!editor)
            continue;
        const bool hidden = m_header->isSectionHidden(column);
        editor->setHidden(hidden);
        // The position follows the header's scroll offset, so the layout has to be redone after
        // scrolling as well as after a resize or move of sections.
        if (!hidden)
            editor->setGeometry(m_header->sectionViewportPosition(column), 0, m_header->sectionSize(column), height());
    }
    m_info->setGeometry(rect());
    // Editors created since the last layout are stacked above the button, so it is raised again
    // each time.
    m_info->raise();
}

// Rebuilds the column's condition from its editor and swaps it for the old one. An empty editor,
// or text that gives no valid value for the field's type, leaves `item` unset, so the old
// condition just goes.
void GridFilterRow::editorChanged(int column)
{
    if (m_syncing)
        return;
    QWidget *editor = m_editors.value(column);
    const GridColumn &c = m_model->column(column);
    std::optional<GridCondition> item;
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        if (combo->currentIndex() > 0)
            item = GridCondition{targetOf(column), GridCondition::Operator::Equal, combo->currentData(),
                                 combo->currentText(), GridCondition::Origin::FilterRow};
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        const QString text = line->text();
        const FieldType type = m_model->fieldType(column);
        if (!text.isEmpty()) {
            // Lookup is tested before the field type, as its key may be a number while the user
            // types text. Typing "ros" here gives a Like condition; in an Integer column "12"
            // gives Equal with the parsed value.
            if (c.kind == GridColumn::Kind::Lookup || type == FieldType::Text) {
                item = GridCondition{targetOf(column), GridCondition::Operator::Like, QVariant(text), text,
                                     GridCondition::Origin::FilterRow};
            } else if (const auto value = GridValues::parseTyped(type, text); value && value->isValid()) {
                item = GridCondition{targetOf(column), GridCondition::Operator::Equal, *value, text,
                                     GridCondition::Origin::FilterRow};
            }
        }
    }
    {
        // Removing and adding can each emit changed(). Without the guard, syncFromConditions()
        // would run between the two, find no item for this column and clear the text being typed.
        QScopedValueRollback syncing(m_syncing, true);
        GridConditions &conditions = m_model->conditions();
        // A choice made in the header drop-down is replaced too, while conditions put there by the
        // program stay.
        conditions.removeFor(targetOf(column), {GridCondition::Origin::FilterRow, GridCondition::Origin::HeaderFilter});
        if (item)
            conditions.add(*item);
    }
    updateInfo();
    // Emitted once for the whole swap and after the guard has ended, so if a listener changes the
    // list, the editors follow.
    Q_EMIT conditionsEdited();
}

// Works one way only: it empties editors whose FilterRow condition is gone, and does not fill in
// an editor from a condition.
void GridFilterRow::syncFromConditions()
{
    if (m_syncing)
        return;
    // Emptying an editor signals a change. Unguarded, that would reach editorChanged(), which
    // would remove a HeaderFilter condition just set on the same column.
    QScopedValueRollback syncing(m_syncing, true);
    for (int column = 0; column < m_editors.size(); ++column) {
        QWidget *editor = m_editors[column];
        if (!editor || m_model->conditions().itemFor(targetOf(column), {GridCondition::Origin::FilterRow}))
            continue;
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            combo->setCurrentIndex(0);
        else if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->clear();
    }
    updateInfo();
}

// Looks at the editors, not the conditions, so text that gave no condition counts as well.
bool GridFilterRow::anyValue() const
{
    for (QWidget *editor : m_editors) {
        if (auto *combo = qobject_cast<QComboBox *>(editor); combo && combo->currentIndex() > 0)
            return true;
        if (auto *line = qobject_cast<QLineEdit *>(editor); line && !line->text().isEmpty())
            return true;
    }
    return false;
}

void GridFilterRow::updateInfo()
{
    bool editing = false;
    for (QWidget *editor : std::as_const(m_editors))
        if (editor && editor->hasFocus())
            editing = true;
    // The hint shows only over an untouched row: it must have text, no editor may hold a value,
    // and none may have the focus.
    m_info->setVisible(!m_infoText.isEmpty() && !anyValue() && !editing);
}

bool GridFilterRow::eventFilter(QObject *watched, QEvent *event)
{
    // The focus may be on its way to the next editor: look once it has arrived.
    if (event->type() == QEvent::FocusOut)
        QTimer::singleShot(0, this, &GridFilterRow::updateInfo);
    return QWidget::eventFilter(watched, event);
}
