// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/datagrid/DataGridView.h"

#include "components/Errors.h"
#include "components/dialogs/Guard.h"
#include "components/dialogs/MessageBox.h"
#include "components/datagrid/GridFilterRow.h"
#include "components/datagrid/GridHeader.h"
#include "components/datagrid/GridItemDelegate.h"
#include "components/datagrid/GridTreeView.h"
#include "components/recordstore/DataSet.h"
#include "components/recordstore/TableCursor.h"

#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Passed to distinctValues() as its limit when a header menu is built, in place of the default of
// 1000, so that a column with many different values still opens a menu of bounded length.
constexpr int MostMenuValues = 500;
}

// The tree, header and delegate take members initialised before them, so the class must declare
// the model first, then the tree, then the other two. The filter row starts as null and is built
// in the body, once the header sits in the tree.
DataGridView::DataGridView(QWidget *parent)
    : QWidget(parent),
      m_model(new DataGridModel(this)),
      m_tree(new GridTreeView(m_model, this)),
      m_header(new GridHeader(m_tree)),
      m_delegate(new GridItemDelegate(m_model, m_tree)),
      m_filterRow(nullptr),
      m_navigator(new GridNavigator(this)),
      m_noData(new QLabel(m_tree->viewport())),
      m_footerBar(new QWidget(this)),
      m_footer(new QLabel(m_footerBar)),
      m_deleteConfirmation(u"Cancellare il record?"_s)
{
    m_tree->setHeader(m_header);
    m_tree->setModel(m_model);
    m_tree->setItemDelegate(m_delegate);
    // Lets the view measure one row and use that height for the rest, which keeps the layout of a
    // long list affordable.
    m_tree->setUniformRowHeights(true);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setAllColumnsShowFocus(true);
    // Cells stay closed to the user until setEditing(true) installs the real triggers.
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setAccessibleName(u"Elenco"_s);
    // The tree would open a closed group to show a focused row inside it;
    // the grid scrolls itself, opening groups only when the record moves.
    m_tree->setAutoScroll(false);
    // The tree sets these from its own sorting switch; the grid sorts itself.
    m_header->setSectionsClickable(true);
    m_header->setSectionsMovable(true);
    // A tree view pins its first column even when sections are movable; this frees it, and
    // updateColumns() then finds a new caption column when the order changes.
    m_header->setFirstSectionMovable(true);
    m_header->setSortIndicatorShown(true);
    // Column -1 shows no arrow. It is set before sortIndicatorChanged is connected below, so no
    // sort runs during construction.
    m_header->setSortIndicator(-1, Qt::AscendingOrder);

    m_filterRow = new GridFilterRow(m_model, m_header, m_header);
    m_header->setBand(m_filterRow);

    m_noData->setAlignment(Qt::AlignCenter);
    m_noData->setWordWrap(true);
    // The label covers the viewport, so clicks have to pass through it to the tree beneath.
    m_noData->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_noData->hide();
    // Two objects are watched for two reasons: the viewport for resizes, which move the overlay
    // and footer, and the tree for its first showing, which carries out a postponed scroll. See
    // eventFilter().
    m_tree->viewport()->installEventFilter(this);
    m_tree->installEventFilter(this);

    m_footer->setAccessibleName(u"Totale"_s);
    m_footer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The 4 extra pixels are the margin updateFooter() uses: with a label 16 high the bar is 20,
    // and the label sits at y = 2 with height 20 - 4 = 16.
    m_footerBar->setFixedHeight(m_footer->sizeHint().height() + 4);
    m_footerBar->hide();
    m_navigator->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_footerBar);
    layout->addWidget(m_navigator);

    connect(m_header, &GridHeader::sectionsLaidOut, m_filterRow, &GridFilterRow::layoutEditors);
    // The filter band and the footer label lie outside the scrolled viewport, so neither follows a
    // horizontal scroll unless it is placed again.
    connect(m_tree->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        m_header->layoutBand();
        updateFooter();
    });
    // Reached when the user clicks a header section. DataGridView::setSortColumn() blocks the
    // header's signals, so a sort asked for by the program does not pass through here.
    connect(m_header, &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
        Guard::run(this, [&] { m_model->setSortColumn(column, order); });
    });
    connect(m_header, &GridHeader::filterButtonClicked, this, [this](int column) {
        const QRect button = m_header->filterButtonRect(column);
        showHeaderFilterMenu(column, m_header->mapToGlobal(QPoint(button.left(), button.bottom())));
    });
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_header, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const int column = m_header->logicalIndexAt(pos);
        // A click beyond the last section gives -1, for which there is no column to filter.
        if (column >= 0)
            showHeaderFilterMenu(column, m_header->mapToGlobal(pos));
    });
    connect(m_header, &QHeaderView::sectionResized, this, &DataGridView::updateFooter);
    // Moving a section can change which visible column comes first, and with it the column that
    // holds the group captions.
    connect(m_header, &QHeaderView::sectionMoved, this, &DataGridView::updateColumns);

    connect(m_model, &DataGridModel::contentUpdated, this, &DataGridView::onContentUpdated);
    // A reset makes the tree forget which groups were open. The flag asks onContentUpdated() to
    // open them again, and until then keeps the expanded and collapsed handlers below from
    // recording the tree's own changes as the user's.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_restoreExpansion = true;
        m_allGroupsOpen = false;
    });
    // A change of one row can create a group without a reset. Records arrive under a valid parent
    // and are skipped; what remains are new top-level group rows, opened or left closed by the
    // same rule as in restoreExpansion().
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent, int first, int last) {
        if (parent.isValid() || !m_model->isGrouped())
            return;
        for (int row = first; row <= last; ++row) {
            const QModelIndex group = m_model->index(row, 0);
            // The exceptions are the groups that differ from m_expandAll. With m_expandAll true, a
            // listed key gives true != true, so the group stays closed; with it false, a listed
            // key gives false != true, so it opens.
            const bool open = m_expandAll != m_expansionExceptions.contains(group.data(DataGridModel::GroupKeyRole).toString());
            if (open)
                m_tree->expand(group);
            else
                m_allGroupsOpen = false;
        }
    });
    // Must follow setModel(), which gives the tree a new selection model; a connection to the
    // earlier one would report nothing.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { onCurrentIndexChanged(current); });
    connect(m_tree, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (m_restoreExpansion)
            return;
        const QString key = index.data(DataGridModel::GroupKeyRole).toString();
        // Opening a group agrees with an expand-all rule, so its key leaves the exceptions; under
        // a collapse-all rule it is the departure, so its key is added. The collapsed handler is
        // the mirror image.
        if (m_expandAll)
            m_expansionExceptions.remove(key);
        else
            m_expansionExceptions.insert(key);
    });
    connect(m_tree, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        // Cleared even during a restore: this flag describes the tree as it stands, while the
        // exceptions record what the user chose.
        m_allGroupsOpen = false;
        if (m_restoreExpansion)
            return;
        const QString key = index.data(DataGridModel::GroupKeyRole).toString();
        if (m_expandAll)
            m_expansionExceptions.insert(key);
        else
            m_expansionExceptions.remove(key);
    });
    // Opening or closing a group shows or hides the record Delete acts on.
    connect(m_tree, &QTreeView::expanded, this, &DataGridView::updateNavigator);
    connect(m_tree, &QTreeView::collapsed, this, &DataGridView::updateNavigator);
    connect(m_tree, &GridTreeView::dataAreaDoubleClicked, this, &DataGridView::doubleClicked);
    connect(m_tree, &GridTreeView::insertRequested, this, Guard::slot(this, [this] { insertRecord(); }));
    connect(m_tree, &GridTreeView::deleteRequested, this, Guard::slot(this, [this] { deleteRecord(); }));
    // The tree and the cell delegate both ask for a post or a cancel, perhaps with no edit under
    // way; the test turns such a request into nothing. The pair of lambdas is shared so that both
    // sources behave alike.
    const auto postIfEditing = [this] {
        if (dataSet() && dataSet()->isEditing())
            Guard::run(this, [this] { postRecord(); });
    };
    const auto cancelIfEditing = [this] {
        if (dataSet() && dataSet()->isEditing())
            Guard::run(this, [this] { cancelRecord(); });
    };
    connect(m_tree, &GridTreeView::cancelRequested, this, cancelIfEditing);
    connect(m_tree, &GridTreeView::postRequested, this, postIfEditing);
    connect(m_delegate, &GridItemDelegate::rowPostRequested, this, postIfEditing);
    connect(m_delegate, &GridItemDelegate::rowCancelRequested, this, cancelIfEditing);
    connect(m_navigator, &GridNavigator::clicked, this, &DataGridView::onNavigatorClicked);
    connect(m_filterRow, &GridFilterRow::conditionsEdited, this, &DataGridView::applyFromFilterRow);
    updateNavigator();
}

DataGridView::~DataGridView()
{
    // Children go one by one; none may call back into a half-destroyed grid.
    for (const QMetaObject::Connection &c : std::as_const(m_dataSetConnections))
        disconnect(c);
    // QWidget deletes its children after this body has run and the members are gone. A late signal
    // from the model, tree or header would otherwise run a lambda that reads m_expansionExceptions
    // or m_filterRow.
    disconnect(m_model, nullptr, this, nullptr);
    disconnect(m_tree, nullptr, this, nullptr);
    disconnect(m_tree->selectionModel(), nullptr, this, nullptr);
    disconnect(m_header, nullptr, this, nullptr);
    disconnect(m_tree->horizontalScrollBar(), nullptr, this, nullptr);
}

DataSet *DataGridView::dataSet() const
{
    return m_model->dataSet();
}

QTreeView *DataGridView::treeView() const
{
    return m_tree;
}

// Null is accepted and leaves the grid without a data set. The old connections go first, otherwise
// the previous data set would still move the focus here.
void DataGridView::setDataSet(DataSet *dataSet)
{
    for (const QMetaObject::Connection &c : std::as_const(m_dataSetConnections))
        disconnect(c);
    m_dataSetConnections.clear();
    m_model->setDataSet(dataSet);
    if (dataSet) {
        m_dataSetConnections << connect(dataSet, &DataSet::currentChanged, this, &DataGridView::onDataSetCurrentChanged)
                             << connect(dataSet, &DataSet::stateChanged, this, &DataGridView::updateNavigator)
                             << connect(dataSet, &DataSet::reset, this, [this] { m_filterRow->refreshEditors(); });
    }
    m_filterRow->refreshEditors();
    // False: taking on a data set does not open a closed group just to show its current record.
    syncFocusFromDataSet(false);
    updateNavigator();
}

// ---- Columns

int DataGridView::addColumn(const GridColumn &column)
{
    // The model adds the column first, because the header has no section to resize until then. The
    // index returned is the logical one and stays the same when the user drags the column
    // elsewhere.
    const int index = m_model->addColumn(column);
    m_header->resizeSection(index, column.width);
    m_filterRow->refreshEditors();
    updateColumns();
    return index;
}

int DataGridView::columnIndex(const QString &name) const
{
    return m_model->columnIndex(name);
}

int DataGridView::columnWidth(const QString &name) const
{
    return m_tree->columnWidth(requireColumn(name));
}

void DataGridView::setColumnWidth(const QString &name, int width)
{
    m_tree->setColumnWidth(requireColumn(name), width);
}

// Turns an unknown name into an Error instead of passing -1 on, because -1 has a meaning of its
// own in the model: setGroupColumn(-1), for instance, would remove the grouping.
int DataGridView::requireColumn(const QString &name) const
{
    const int index = m_model->columnIndex(name);
    if (index < 0)
        throw Error(u"La griglia non ha la colonna «%1»."_s.arg(name));
    return index;
}

const GridColumn &DataGridView::column(const QString &name) const
{
    return m_model->column(requireColumn(name));
}

// The name under which conditions refer to a column, with the object name taking precedence as in
// columnIndex(). Header filters are stored and looked up by it, so both sides have to go through
// here.
QString DataGridView::targetOf(int column) const
{
    const GridColumn &c = m_model->column(column);
    return c.objectName.isEmpty() ? c.fieldName : c.objectName;
}

void DataGridView::setColumnVisible(const QString &name, bool visible)
{
    m_model->setColumnVisible(requireColumn(name), visible);
    updateColumns();
}

// Brings the tree in line with the model's column settings: hides columns, picks the caption
// column, then places the filter editors and the footer. Needed after a change of visibility,
// grouping, group sum or column order.
void DataGridView::updateColumns()
{
    const int count = m_model->columnCount();
    for (int column = 0; column < count; ++column)
        m_tree->setColumnHidden(column, !m_model->column(column).visible || column == m_model->groupColumn());
    int firstVisible = -1;
    int caption = -1;
    // Walks the columns as they stand on screen, not by index. The caption avoids the group sum's
    // column so that the two do not share a cell: with A hidden, B summed and C plain,
    // firstVisible is B and caption is C. If B is the sole visible column, it takes the caption
    // too; with none visible the result is -1.
    for (int visual = 0; visual < count; ++visual) {
        const int logical = m_header->logicalIndex(visual);
        if (logical < 0 || m_tree->isColumnHidden(logical))
            continue;
        if (firstVisible < 0)
            firstVisible = logical;
        if (caption < 0 && logical != m_model->groupSumColumn())
            caption = logical;
    }
    m_model->setCaptionColumn(caption >= 0 ? caption : firstVisible);
    m_filterRow->layoutEditors();
    updateFooter();
}

// ---- Grouping, sums, order, conditions

void DataGridView::setGroupIndex(const QString &name, int groupIndex)
{
    const int column = requireColumn(name);
    // There is one level of grouping, so 0 and higher values mean the same: group by this column.
    // A negative value ungroups if this column is the one grouped, and otherwise leaves the
    // grouping alone.
    if (groupIndex >= 0) {
        // The keys name groups of the former column and say nothing about the new ones.
        // m_expandAll stays, so the new groups follow the last general choice.
        m_expansionExceptions.clear();
        m_model->setGroupColumn(column);
    } else if (m_model->groupColumn() == column) {
        m_model->setGroupColumn(-1);
    }
    updateColumns();
}

void DataGridView::setGroupSum(const QString &name)
{
    m_model->setGroupSumColumn(name.isEmpty() ? -1 : requireColumn(name));
    // The caption may have to leave the column that now holds the sum, or may return to one that
    // no longer does.
    updateColumns();
}

void DataGridView::setFooterSum(const QString &name)
{
    m_model->setTotalColumn(name.isEmpty() ? -1 : requireColumn(name));
    updateFooter();
}

GridConditions &DataGridView::conditions()
{
    return m_model->conditions();
}

// Throws Error for a condition that cannot be compiled; the header marks are then left as they
// were, since they are updated after the model has accepted the list.
void DataGridView::applyConditions()
{
    m_model->applyConditions();
    updateFilterMarks();
}

void DataGridView::applyFromFilterRow()
{
    Guard::run(this, [this] { applyConditions(); });
}

void DataGridView::setSortColumn(const QString &name, Qt::SortOrder order)
{
    const int column = name.isEmpty() ? -1 : requireColumn(name);
    {
        // Without the blocker the indicator would call the guarded handler and sort there.
        // Blocked, the sort runs once, in the direct call below, and an error reaches the caller.
        const QSignalBlocker blocker(m_header);
        m_header->setSortIndicator(column, order);
    }
    m_header->viewport()->update();
    m_model->setSortColumn(column, order);
}

// Sets a rule as well as opening what is there: it is remembered even when the grid is not
// grouped, and applies to groups that appear later.
void DataGridView::expandAll()
{
    m_expandAll = true;
    m_expansionExceptions.clear();
    // Without groups there is nothing to open, and the view would lay out
    // every row to find that out.
    if (m_model->isGrouped())
        openAllGroups();
}

// Opening every group lays out every row again, a tenth of a second at a
// million: not done twice over when nothing has closed since.
void DataGridView::openAllGroups()
{
    // The flag falls on a reset, on a collapse and when a new group is left closed, so while it is
    // true there is nothing to open.
    if (m_allGroupsOpen)
        return;
    m_tree->expandAll();
    m_allGroupsOpen = true;
}

void DataGridView::collapseAll()
{
    // From here on the exceptions list the open groups instead of the closed ones, so the old set
    // has to be emptied along with the switch.
    m_expandAll = false;
    m_expansionExceptions.clear();
    m_allGroupsOpen = false;
    m_tree->collapseAll();
}

// Opens groups after a reset and closes none, as the tree then starts with all of them closed.
// Call it while m_restoreExpansion is still set, so that the expanded handler does not record
// these openings.
void DataGridView::restoreExpansion()
{
    if (!m_model->isGrouped())
        return;
    if (m_expandAll && m_expansionExceptions.isEmpty()) {
        openAllGroups();
        return;
    }
    // In a grouped model the top-level rows are the groups, so this counts groups and not records.
    const int groups = m_model->rowCount();
    for (int row = 0; row < groups; ++row) {
        const QModelIndex group = m_model->index(row, 0);
        if (m_expandAll != m_expansionExceptions.contains(group.data(DataGridModel::GroupKeyRole).toString()))
            m_tree->expand(group);
    }
}

// ---- Styles

void DataGridView::setViewStyleCallback(GridStyleCallback callback)
{
    m_model->setViewStyleCallback(std::move(callback));
}

void DataGridView::setColumnStyleCallback(const QString &name, GridStyleCallback callback)
{
    m_model->setColumnStyleCallback(requireColumn(name), std::move(callback));
}

void DataGridView::setContentStyle(const GridStyle &style)
{
    m_model->setContentStyle(style);
}

// ---- Switches

void DataGridView::setEditing(bool allowed)
{
    // Three places have to agree: the flag governs the Edit button and the editor opened after an
    // insert, the model decides whether its cells are editable, and the tree's triggers decide
    // what opens an editor.
    m_editing = allowed;
    m_model->setEditable(allowed);
    m_tree->setEditTriggers(allowed ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                          | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                                    : QAbstractItemView::NoEditTriggers);
    updateNavigator();
}

void DataGridView::setInserting(bool allowed)
{
    // insertRecord() reads this flag too, so the tree's own insert request is refused along with
    // the navigator button.
    m_inserting = allowed;
    updateNavigator();
}

void DataGridView::setDeleting(bool allowed)
{
    m_deleting = allowed;
    updateNavigator();
}

void DataGridView::setDeleteConfirmation(const QString &text)
{
    m_deleteConfirmation = text;
}

// Asked before the confirmation question; when it returns false the delete ends without a message
// from the grid. An empty function means no check.
void DataGridView::setDeleteCheck(std::function<bool()> check)
{
    m_deleteCheck = std::move(check);
}

void DataGridView::setNavigatorVisible(bool visible)
{
    m_navigator->setVisible(visible);
}

void DataGridView::setNavigatorButtons(GridNavigator::Buttons buttons)
{
    m_navigator->setVisibleButtons(buttons);
}

// An empty text switches the overlay off, even over an empty list.
void DataGridView::setNoDataText(const QString &text)
{
    m_noDataText = text;
    m_noData->setText(text);
    m_noData->setAccessibleName(text);
    updateOverlay();
}

void DataGridView::setFilterRowVisible(bool visible)
{
    m_header->setBandVisible(visible);
    m_tree->relayout();
    // The editors are placed last, against the header as it stands with or without its band.
    m_filterRow->layoutEditors();
}

void DataGridView::setFilterRowInfoText(const QString &text)
{
    m_filterRow->setInfoText(text);
}

void DataGridView::setHeaderFiltersEnabled(bool enabled)
{
    m_header->setFilterButtonsVisible(enabled);
    // The header emits customContextMenuRequested under the custom policy alone, so the
    // right-click menu comes and goes with the filter buttons.
    m_header->setContextMenuPolicy(enabled ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
}

// ---- Focus

int DataGridView::focusedDataSetRow() const
{
    return m_model->dataSetRow(m_tree->currentIndex());
}

// True when the record that Delete and Edit would act on is the one the user sees focused: the
// data set is open, the row matches the conditions, the tree's cursor is on it and its group is
// open. A cursor on a group row gives false, although the data set still has a current record.
bool DataGridView::isCurrentRecordShown() const
{
    DataSet *dataSet = m_model->dataSet();
    if (!dataSet || !dataSet->isOpen())
        return false;
    const int row = dataSet->currentRow();
    if (row < 0 || !m_model->isShown(row) || focusedDataSetRow() != row)
        return false;
    const QModelIndex group = m_model->indexOfDataSetRow(row).parent();
    return !group.isValid() || m_tree->isExpanded(group);
}

// The focus is synchronised from many places, often without moving; comparing with the last row
// reported keeps focusedRecordChanged() from repeating itself.
void DataGridView::emitFocusIfChanged()
{
    const int row = focusedDataSetRow();
    if (row == m_lastFocused)
        return;
    m_lastFocused = row;
    Q_EMIT focusedRecordChanged();
}

// Puts the tree's cursor on the data set's current row. With `reveal` a closed group around it is
// opened; without, the group stays closed and the cursor moves unseen.
void DataGridView::syncFocusFromDataSet(bool reveal)
{
    {
        // Tells onCurrentIndexChanged() that the move comes from the data set, so it does not send
        // it back. The inner block ends before focusedRecordChanged() is emitted, so a slot that
        // moves the cursor is treated as a user's move.
        QScopedValueRollback syncing(m_syncing, true);
        DataSet *dataSet = m_model->dataSet();
        // Keeps the cursor in its column. With no cursor yet it starts in the caption column, or
        // in column 0 when the caption column is -1.
        const int column = m_tree->currentIndex().isValid() ? m_tree->currentIndex().column()
                                                              : std::max(m_model->captionColumn(), 0);
        const QModelIndex target = dataSet ? m_model->indexOfDataSetRow(dataSet->currentRow(), column) : QModelIndex();
        QItemSelectionModel *selection = m_tree->selectionModel();
        if (target.isValid()) {
            // Scrolling to a row inside a closed group would open that group, so without `reveal`
            // it is done for ungrouped rows and open groups.
            if (reveal || !target.parent().isValid() || m_tree->isExpanded(target.parent()))
                revealRow(target);
            // The selection is tested as well as the cursor, because the row can be current and
            // yet have lost its highlight.
            if (target != m_tree->currentIndex() || !selection->isSelected(target))
                selection->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        } else if (m_model->dataSetRow(m_tree->currentIndex()) >= 0 || !m_tree->currentIndex().isValid()) {
            // Reached when the data set has no shown current row. A cursor resting on a group row
            // is kept, since it does not claim to stand on a record.
            selection->clearSelection();
            selection->clearCurrentIndex();
        }
    }
    emitFocusIfChanged();
    updateNavigator();
}

void DataGridView::revealRow(const QModelIndex &index)
{
    // Finding a row's place lays out every row before it: a list not shown
    // yet would be laid out now and once more when shown.
    if (!m_tree->isVisible()) {
        // The scroll is made up for in eventFilter() when the tree is shown.
        m_revealWhenShown = true;
        return;
    }
    m_tree->scrollTo(index);
}

void DataGridView::onDataSetCurrentChanged()
{
    // m_revealOnMove is false while onContentUpdated() moves the data set itself, so that such a
    // move does not open a closed group.
    syncFocusFromDataSet(m_revealOnMove);
    updateNavigator();
}

void DataGridView::onCurrentIndexChanged(const QModelIndex &current)
{
    DataSet *dataSet = m_model->dataSet();
    // While the focus is being synchronised or the model's rows are in motion, the change is a
    // consequence and not a choice. Moving the data set then would act on a passing position, so
    // the new focus is merely reported.
    if (m_syncing || m_model->isUpdating() || !dataSet) {
        emitFocusIfChanged();
        updateNavigator();
        return;
    }
    if (current.isValid())
        m_tree->scrollTo(current);
    const int row = m_model->dataSetRow(current);
    // A group row gives -1 and leaves the data set on its record. The second test avoids a
    // needless move when just the column changed.
    if (row >= 0 && row != dataSet->currentRow()) {
        // Leaving a record can fail, for example when its save is refused. The data set then stays
        // where it was, and the tree is brought back to it.
        const bool moved = Guard::run(this, [&] { dataSet->moveTo(row); });
        if (!moved) {
            syncFocusFromDataSet(true);
            // A mouse press goes on to select the row it hit once we return.
            QTimer::singleShot(0, this, [this] { syncFocusFromDataSet(true); });
            return;
        }
    }
    emitFocusIfChanged();
    updateNavigator();
}

void DataGridView::onContentUpdated()
{
    if (m_restoreExpansion) {
        // Groups are opened before the focus is synchronised, because the scrolling there depends
        // on whether the record's group is open.
        restoreExpansion();
        m_restoreExpansion = false;
    }
    DataSet *dataSet = m_model->dataSet();
    const int current = dataSet ? dataSet->currentRow() : -1;
    // A record being edited is not abandoned just because it no longer matches the conditions, and
    // with no rows shown there is nowhere to go.
    if (dataSet && current >= 0 && !m_model->isShown(current) && !dataSet->isEditing()
        && m_model->shownRecordCount() > 0) {
        // The current record has left the list: the focus goes to the row
        // that took its place (or the first), and the data set with it.
        int target = m_model->dataSetRow(m_tree->currentIndex());
        // The cursor may have landed on a group row or nowhere at all; the first shown record is
        // taken then.
        if (target < 0)
            target = m_model->firstShownRow();
        QScopedValueRollback reveal(m_revealOnMove, false);
        // On success the data set's currentChanged signal brings the tree along. On failure the
        // data set is still on the old record, so the tree is matched to it here.
        if (!Guard::run(this, [&] { dataSet->moveTo(target); }))
            syncFocusFromDataSet(false);
    } else {
        syncFocusFromDataSet(false);
    }
    updateOverlay();
    updateFooter();
    updateNavigator();
}

// ---- Navigator and keys

void DataGridView::commitEditor()
{
    // The view answers commitData by writing the editor's value to the model, so it has to come
    // before closeEditor. Called ahead of moving, inserting, posting and refreshing, so that a
    // half-finished entry is not left behind.
    if (QWidget *editor = m_delegate->openEditor()) {
        Q_EMIT m_delegate->commitData(editor);
        Q_EMIT m_delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

bool DataGridView::isCellEditorOpen() const
{
    return m_delegate->openEditor() != nullptr;
}

void DataGridView::keepingTopRow(const std::function<void()> &change)
{
    // Follows its row through the model's inserts and removals.
    const QPersistentModelIndex top = m_tree->indexAt(QPoint(0, 0));
    // Usually 0, and negative when the row is partly scrolled off. If the row is gone after the
    // change, the persistent index is invalid and the list is left where it is.
    const int offset = top.isValid() ? m_tree->visualRect(top).top() : 0;
    change();
    if (top.isValid() && m_tree->visualRect(top).top() != offset)
        m_tree->scrollTo(top, QAbstractItemView::PositionAtTop);
}

// Closes the editor without commitData, so the typed text does not reach the model.
void DataGridView::dropEditor()
{
    if (QWidget *editor = m_delegate->openEditor())
        Q_EMIT m_delegate->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void DataGridView::onNavigatorClicked(GridNavigator::Button button)
{
    // One guard covers the whole switch, so the commands can throw freely. The buttons are
    // refreshed afterwards whether or not the command succeeded.
    Guard::run(this, [&] {
        switch (button) {
        case GridNavigator::First:
        case GridNavigator::Prior:
        case GridNavigator::Next:
        case GridNavigator::Last: moveFocus(button); break;
        case GridNavigator::Insert: insertRecord(); break;
        case GridNavigator::Delete: deleteRecord(); break;
        case GridNavigator::Edit: editRecord(); break;
        case GridNavigator::Post: postRecord(); break;
        case GridNavigator::Cancel: cancelRecord(); break;
        case GridNavigator::Refresh: refreshData(); break;
        default: break;
        }
    });
    updateNavigator();
}

// Moves the data set, and the tree follows through its currentChanged signal. Steps go in display
// order: with rows 4, 9, 2 shown and 9 current, Prior gives 4 and Next gives 2.
void DataGridView::moveFocus(GridNavigator::Button button)
{
    DataSet *dataSet = m_model->dataSet();
    if (!dataSet || m_model->shownRecordCount() == 0)
        return;
    // Committed before the target is looked up, because a new value can move the row to another
    // place or out of the list.
    commitEditor();
    const int current = dataSet->currentRow();
    int target = -1;
    switch (button) {
    case GridNavigator::First: target = m_model->firstShownRow(); break;
    case GridNavigator::Last: target = m_model->lastShownRow(); break;
    case GridNavigator::Prior: target = m_model->shownRowAfter(current, -1); break;
    case GridNavigator::Next: target = m_model->shownRowAfter(current, +1); break;
    default: return;
    }
    if (target >= 0)
        dataSet->moveTo(target);
}

void DataGridView::insertRecord()
{
    // Inserting, deleting, editing, posting and cancelling need a TableCursor; with any other data
    // set the cast gives null and the command does nothing.
    auto *cursor = qobject_cast<TableCursor *>(m_model->dataSet());
    if (!m_inserting || !cursor || !cursor->isOpen())
        return;
    commitEditor();
    cursor->append();
    if (!m_editing)
        return;
    const QModelIndex row = m_model->indexOfDataSetRow(cursor->currentRow(), 0);
    // Opens an editor in the leftmost column that is both visible and editable. If the conditions
    // hide the new record, its index is invalid and the loop does not start.
    for (int visual = 0; row.isValid() && visual < m_model->columnCount(); ++visual) {
        const int column = m_header->logicalIndex(visual);
        if (!m_tree->isColumnHidden(column) && (m_model->flags(row.siblingAtColumn(column)) & Qt::ItemIsEditable)) {
            m_tree->setCurrentIndex(row.siblingAtColumn(column));
            m_tree->edit(row.siblingAtColumn(column));
            break;
        }
    }
}

void DataGridView::deleteRecord()
{
    auto *cursor = qobject_cast<TableCursor *>(m_model->dataSet());
    if (!m_deleting || !cursor || !isCurrentRecordShown())
        return;
    if (m_deleteCheck && !m_deleteCheck())
        return;
    // The check above comes first, so a delete it refuses leaves an open editor alone. From here
    // on the typed text is given up, whatever the answer to the question.
    dropEditor();
    if (MessageBox::question(this, m_deleteConfirmation) != MessageBox::Answer::Yes)
        return;
    cursor->deleteRecord();
}

void DataGridView::editRecord()
{
    auto *cursor = qobject_cast<TableCursor *>(m_model->dataSet());
    if (!m_editing || !cursor || !isCurrentRecordShown())
        return;
    cursor->edit();
}

void DataGridView::postRecord()
{
    auto *cursor = qobject_cast<TableCursor *>(m_model->dataSet());
    if (!cursor)
        return;
    // Puts the value still in the open editor into the record before it is saved.
    commitEditor();
    cursor->post();
}

void DataGridView::cancelRecord()
{
    auto *cursor = qobject_cast<TableCursor *>(m_model->dataSet());
    if (!cursor)
        return;
    // Dropped first, so that the typed value is not written to the record being restored.
    dropEditor();
    cursor->cancel();
}

void DataGridView::refreshData()
{
    DataSet *dataSet = m_model->dataSet();
    if (!dataSet)
        return;
    commitEditor();
    dataSet->refresh();
}

// Derives the buttons from the present state alone, so it can be called at any time and as often
// as needed. It should follow a change of anything read here: the data set's state, the focus, the
// shown rows, an open group or a permission.
void DataGridView::updateNavigator()
{
    DataSet *dataSet = m_model->dataSet();
    auto *cursor = qobject_cast<TableCursor *>(dataSet);
    const bool open = dataSet && dataSet->isOpen();
    const bool rows = open && m_model->shownRecordCount() > 0;
    const bool record = isCurrentRecordShown();
    const bool editing = open && dataSet->isEditing();
    GridNavigator::Buttons enabled;
    if (rows)
        enabled |= GridNavigator::First | GridNavigator::Prior | GridNavigator::Next | GridNavigator::Last;
    if (cursor && open && m_inserting)
        enabled |= GridNavigator::Insert;
    if (cursor && record && m_deleting)
        enabled |= GridNavigator::Delete;
    if (cursor && record && m_editing && !editing)
        enabled |= GridNavigator::Edit;
    // Does not ask for the record to be shown: an edit can still be saved or cancelled after its
    // record has been filtered out or its group closed.
    if (cursor && editing)
        enabled |= GridNavigator::Post | GridNavigator::Cancel;
    if (open)
        enabled |= GridNavigator::Refresh;
    m_navigator->setEnabledButtons(enabled);
}

// ---- Overlay, footer, header drop-downs

void DataGridView::updateOverlay()
{
    m_noData->setGeometry(m_tree->viewport()->rect());
    // The top-level rows are groups when grouped and records otherwise; either way, none means
    // that the list is empty.
    m_noData->setVisible(!m_noDataText.isEmpty() && m_model->rowCount() == 0);
}

void DataGridView::updateFooter()
{
    const int column = m_model->totalColumn();
    m_footerBar->setVisible(column >= 0);
    if (column < 0)
        return;
    m_footer->setText(m_model->totalText());
    m_footer->setAccessibleName(u"Totale %1"_s.arg(m_model->column(column).caption));
    m_footer->setAlignment(m_model->column(column).alignment);
    // The section's position is relative to the viewport, which may itself be inset in the tree:
    // an inset of 1 and a section at 120 give 121, and after scrolling 50 to the right, 71. The
    // tree and the footer bar share a left edge because the layout has no margins.
    const int left = m_tree->viewport()->geometry().left() + m_header->sectionViewportPosition(column);
    m_footer->setGeometry(left, 2, m_header->sectionSize(column), m_footerBar->height() - 4);
    // A hidden total column, such as the one grouped by, leaves the bar in place but empty.
    m_footer->setVisible(!m_tree->isColumnHidden(column));
}

void DataGridView::updateFilterMarks()
{
    QSet<int> active;
    for (const GridCondition &item : m_model->conditions().items()) {
        // Conditions set by the program get no mark in the header; those from the filter row and
        // the header menus do. Several on one column give one mark.
        if (item.origin == GridCondition::Origin::Program)
            continue;
        const int column = m_model->conditions().columnOf(item.target);
        if (column >= 0)
            active.insert(column);
    }
    m_header->setActiveFilters(active);
}

QMenu *DataGridView::createHeaderFilterMenu(int column, QWidget *parent)
{
    auto *menu = new QMenu(parent ? parent : this);
    const GridColumn &c = m_model->column(column);
    menu->setTitle(u"Filtro %1"_s.arg(c.caption));
    menu->setAccessibleName(menu->title());
    // Looks for the header menu's own condition alone, so a column filtered through the filter row
    // still shows "(Tutti)" as checked. The pointer is used just while the menu is built; the
    // actions copy the column and value, since choosing one changes the list.
    const GridCondition *current =
        m_model->conditions().itemFor(targetOf(column), {GridCondition::Origin::HeaderFilter});
    QAction *all = menu->addAction(u"(Tutti)"_s);
    all->setCheckable(true);
    all->setChecked(!current);
    connect(all, &QAction::triggered, this,
            Guard::slot(this, [this, column] { setHeaderFilter(column, std::nullopt); }));
    // The column's own conditions are left out of this list, so the menu still offers the other
    // values and the user can switch directly from one to another.
    const QList<GridDistinctValue> values = m_model->distinctValues(column, MostMenuValues);
    for (const GridDistinctValue &value : values) {
        QAction *action = menu->addAction(value.text.isEmpty() ? u"(Vuoto)"_s : value.text);
        action->setCheckable(true);
        // Compared with the text that setHeaderFilter() stored beside the value, which is the text
        // the user chose from the menu.
        action->setChecked(current && current->displayText == value.text);
        connect(action, &QAction::triggered, this,
                Guard::slot(this, [this, column, value] { setHeaderFilter(column, value); }));
    }
    return menu;
}

void DataGridView::showHeaderFilterMenu(int column, const QPoint &globalPos)
{
    QMenu *menu = createHeaderFilterMenu(column, this);
    // popup() returns while the menu is still open, so the menu has to delete itself on closing;
    // otherwise each opening would leave one more child on the grid.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

void DataGridView::setHeaderFilter(int column, const std::optional<GridDistinctValue> &value)
{
    GridConditions &conditions = m_model->conditions();
    // A choice in the menu replaces what the user had set for this column, in the menu or the
    // filter row, instead of narrowing it further. The program's conditions stay. With no value,
    // the removal is the whole change.
    conditions.removeFor(targetOf(column), {GridCondition::Origin::FilterRow, GridCondition::Origin::HeaderFilter});
    if (value)
        conditions.add({targetOf(column), GridCondition::Operator::Equal, value->value, value->text,
                        GridCondition::Origin::HeaderFilter});
    applyConditions();
}

bool DataGridView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tree->viewport() && event->type() == QEvent::Resize) {
        updateOverlay();
        updateFooter();
    }
    if (watched == m_tree && event->type() == QEvent::Show && m_revealWhenShown) {
        m_revealWhenShown = false;
        // Uses the cursor as it is now and not the row once asked for, because the focus may have
        // moved while the tree was hidden.
        if (m_tree->currentIndex().isValid())
            m_tree->scrollTo(m_tree->currentIndex());
    }
    return QWidget::eventFilter(watched, event);
}
