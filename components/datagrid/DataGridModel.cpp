// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/datagrid/DataGridModel.h"

#include "components/datagrid/GridValues.h"
#include "components/recordstore/DataSet.h"

#include <QBrush>
#include <QScopedValueRollback>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

// Shows the records of a DataSet as a Qt item model, either as a flat list or as one level of
// group rows with records beneath them. On a rebuild m_cells resolves the fields, m_filter picks
// the wanted records, m_order sorts them and m_tree arranges them. After that, the data set's
// signals move or repaint single rows, and anything the tree cannot follow falls back to a
// rebuild. Top-level indexes carry internal id 0 and records under a group carry that group's id;
// index(), parent() and dataSetRow() all rest on this.
DataGridModel::DataGridModel(QObject *parent) : QAbstractItemModel(parent), m_conditions(new GridConditions(this))
{
}

DataGridModel::~DataGridModel() = default;

// The old set's signals are cut before the new one is put in, so a late signal cannot be applied
// to rows of the other set. With a null set connectDataSet() connects nothing and rebuild() counts
// no records.
void DataGridModel::setDataSet(DataSet *dataSet)
{
    if (dataSet == m_cells.dataSet())
        return;
    // These handles cover the data set alone. The connections addColumn() makes to lookup sources
    // are not in the list and outlive a change of data set.
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_cells.setDataSet(dataSet);
    connectDataSet();
    m_conditions->bind(dataSet, m_cells.columns());
    rebuild();
}

void DataGridModel::connectDataSet()
{
    DataSet *dataSet = m_cells.dataSet();
    if (!dataSet)
        return;
    // The handles are kept so that setDataSet() can undo just these connections.
    m_connections << connect(dataSet, &DataSet::reset, this, &DataGridModel::rebuild)
                  << connect(dataSet, &DataSet::rowChanged, this, &DataGridModel::onRowChanged)
                  << connect(dataSet, &DataSet::rowInserted, this, &DataGridModel::onRowInserted)
                  << connect(dataSet, &DataSet::rowRemoved, this, &DataGridModel::onRowRemoved)
                  << connect(dataSet, &DataSet::stateChanged, this, &DataGridModel::onStateChanged)
                  << connect(dataSet, &DataSet::lookupsChanged, this, &DataGridModel::onLookupsChanged)
                  << connect(dataSet, &QObject::destroyed, this, [this] {
                         // Qt drops the connections of a destroyed sender by itself; only the dead
                         // handles are left to clear.
                         m_connections.clear();
                         rebuild();
                     });
}

// Appends a column and returns its index: with three columns present the new one is announced,
// added and returned as 3. The rows stay as they are, since a new column alone moves none of them.
int DataGridModel::addColumn(const GridColumn &column)
{
    const int index = m_cells.columnCount();
    beginInsertColumns({}, index, index);
    m_cells.addColumn(column);
    m_styles.addColumn();
    endInsertColumns();
    if (column.kind == GridColumn::Kind::Lookup && column.lookupSource) {
        DataSet *source = column.lookupSource;
        // Two lookup columns may share one source; Qt::UniqueConnection keeps a single change
        // there from running onLookupsChanged() twice.
        connect(source, &DataSet::reset, this, &DataGridModel::onLookupsChanged, Qt::UniqueConnection);
        connect(source, &DataSet::rowChanged, this, &DataGridModel::onLookupsChanged, Qt::UniqueConnection);
        connect(source, &DataSet::rowInserted, this, &DataGridModel::onLookupsChanged, Qt::UniqueConnection);
        connect(source, &DataSet::rowRemoved, this, &DataGridModel::onLookupsChanged, Qt::UniqueConnection);
    }
    m_conditions->bind(m_cells.dataSet(), m_cells.columns());
    return index;
}

// The conditions are bound to the columns again, but the rows are neither filtered nor sorted
// anew.
void DataGridModel::setColumnVisible(int column, bool visible)
{
    if (!m_cells.setColumnVisible(column, visible))
        return;
    m_conditions->bind(m_cells.dataSet(), m_cells.columns());
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

// The filter takes the conditions over at once, while the rebuild may wait for the end of
// changeTogether().
void DataGridModel::applyConditions()
{
    m_filter.apply(*m_conditions);
    rebuild();
}

// A column past the last becomes -1, no column: of five columns, 7 is stored as -1. Sorting
// changes neither which records are shown nor their groups, so the tree is reordered, not built
// again.
void DataGridModel::setSortColumn(int column, Qt::SortOrder order)
{
    if (column >= m_cells.columnCount())
        column = -1;
    if (column == m_order.column() && order == m_order.order())
        return;
    m_order.set(column, order);
    rearrange(false, false);
}

void DataGridModel::sort(int column, Qt::SortOrder order)
{
    setSortColumn(column, order);
}

// `column` is corrected in place as well as compared, so callers must go on with the corrected
// value. With four columns and a current setting of -1, asking for 9 turns into -1 and returns
// false: nothing to do.
bool DataGridModel::changesColumnSetting(int current, int &column) const
{
    if (column >= m_cells.columnCount())
        column = -1;
    return column != current;
}

void DataGridModel::setGroupColumn(int column)
{
    if (!changesColumnSetting(m_tree.groupColumn(), column))
        return;
    // Rows not grouped are shown in the order they keep under groups.
    const bool inOrder = !m_tree.isGrouped();
    // inOrder describes the arrangement being left, so it has to be read before the tree learns
    // its new column.
    m_tree.setGroupColumn(column);
    rearrange(true, inOrder);
}

void DataGridModel::setGroupSumColumn(int column)
{
    if (!changesColumnSetting(m_tree.groupSumColumn(), column))
        return;
    m_tree.setGroupSumColumn(column);
    rebuild();
}

void DataGridModel::setTotalColumn(int column)
{
    if (!changesColumnSetting(m_tree.totalColumn(), column))
        return;
    m_tree.setTotalColumn(column);
    rebuild();
}

// Only group rows show the caption, so they alone are announced and nothing is rebuilt. The column
// is not corrected here: one that does not exist simply matches no cell in groupData().
void DataGridModel::setCaptionColumn(int column)
{
    if (column == m_captionColumn)
        return;
    m_captionColumn = column;
    if (isGrouped() && m_tree.groupCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_tree.groupCount() - 1, m_cells.columnCount() - 1));
}

void DataGridModel::setContentStyle(const GridStyle &style)
{
    m_styles.setContent(style);
    emitRowsChanged();
}

void DataGridModel::setViewStyleCallback(GridStyleCallback callback)
{
    m_styles.setRowRule(std::move(callback));
    emitRowsChanged();
}

void DataGridModel::setColumnStyleCallback(int column, GridStyleCallback callback)
{
    if (m_styles.setColumnRule(column, std::move(callback)))
        emitRowsChanged();
}

// flags() depends on this setting; announcing the rows makes views ask for them again.
void DataGridModel::setEditable(bool on)
{
    if (on == m_editing.isEditable())
        return;
    m_editing.setEditable(on);
    emitRowsChanged();
}

QList<GridDistinctValue> DataGridModel::distinctValues(int column, int limit) const
{
    return m_filter.distinctValues(*m_conditions, m_order, column, limit);
}

// ---- Rebuilding and following the data set

bool DataGridModel::dependsOnLookups() const
{
    // Lookup text can decide which rows are shown, their order or their group. If it does none of
    // these, new lookup texts need only a repaint.
    return m_filter.dependsOnLookups() || m_cells.showsLookupText(m_order.column())
        || m_cells.showsLookupText(m_tree.groupColumn());
}

// Holds back rebuilds while `changes` runs, then does the one largest step asked for. A new sort
// column and a new group column set inside it end in a single rearrange(true, false). Signals
// about single records are not held.
void DataGridModel::changeTogether(const std::function<void()> &changes)
{
    ++m_heldRebuilds;
    const auto lay = [this] {
        // Calls may be nested: only the outermost, which brings the counter back to 0, lays the
        // rows out.
        if (--m_heldRebuilds > 0)
            return;
        // The pending step is taken out before it runs, so it is not done a second time by a later
        // call.
        switch (std::exchange(m_pending, Pending::Nothing)) {
        case Pending::Nothing: break;
        case Pending::Order: rearrange(false, false); break;
        case Pending::Groups: rearrange(true, false); break;
        case Pending::Everything: rebuild(); break;
        }
    };
    // The counter must come down on an exception too, or every later rebuild would stay held.
    // Changes made before the exception are laid out, then it goes on to the caller.
    try {
        changes();
    } catch (...) {
        lay();
        throw;
    }
    lay();
}

// Reads everything anew from the data set. The steps depend on each other: fields are resolved
// before the conditions are bound and compiled, records are filtered before they are sorted, and
// the tree receives them already in order.
void DataGridModel::rebuild()
{
    if (m_heldRebuilds > 0) {
        m_pending = Pending::Everything;
        return;
    }
    // The rollback puts the flag back even if a step below throws.
    QScopedValueRollback updating(m_updating, true);
    beginResetModel();
    m_order.resetCollator();
    m_cells.resolveFields();
    const DataSet *dataSet = m_cells.dataSet();
    m_conditions->bind(dataSet, m_cells.columns());
    // A missing or closed data set counts as empty.
    const int count = dataSet && dataSet->isOpen() ? dataSet->recordCount() : 0;
    m_filter.recompile(*m_conditions, count > 0);
    std::vector<int> rows = m_filter.wantedRows(count);
    m_order.sort(rows);
    // The tree is given the full count besides the shown rows: with 4 of 10 records wanted it gets
    // 4 rows and the count 10. Later row signals are checked against that count through
    // knownRows().
    m_tree.build(std::move(rows), count);
    endResetModel();
    // Cleared before the signal, so that slots of contentUpdated() find the update finished.
    m_updating = false;
    Q_EMIT contentUpdated();
}

// A new order or grouping shows the rows already shown: they are taken from
// the tree rather than through the conditions again, and no sum is counted
// until asked for (a new order keeps them all).
void DataGridModel::rearrange(bool regroup, bool shownInOrder)
{
    const DataSet *dataSet = m_cells.dataSet();
    const int count = dataSet && dataSet->isOpen() ? dataSet->recordCount() : 0;
    if (m_heldRebuilds > 0) {
        // std::max keeps the larger step, so the values of Pending must grow from Order through
        // Groups to Everything. shownInOrder is not remembered: the sort may change before the
        // hold ends, so the held step sorts again.
        m_pending = std::max(m_pending, regroup ? Pending::Groups : Pending::Order);
        return;
    }
    // The tree's rows can be reused only while it knows as many records as the data set has;
    // otherwise everything is read again.
    if (count == 0 || m_tree.knownRows() != count) {
        rebuild();
        return;
    }
    QScopedValueRollback updating(m_updating, true);
    beginResetModel();
    m_order.resetCollator();
    std::vector<int> rows;
    if (shownInOrder) {
        // Without groups, group 0 holds all shown rows in display order, which spares a sort.
        rows = m_tree.group(0).rows;
    } else {
        // Sorting starts from data set order, so the result does not depend on the order shown
        // before.
        rows = m_tree.shownInDataSetOrder();
        m_order.sort(rows);
    }
    if (regroup)
        m_tree.build(std::move(rows), count);
    else
        m_tree.reorder(std::move(rows));
    endResetModel();
    m_updating = false;
    Q_EMIT contentUpdated();
}

void DataGridModel::onLookupsChanged()
{
    if (dependsOnLookups())
        rebuild();
    else
        emitRowsChanged();
}

void DataGridModel::emitRowsChanged()
{
    const int lastColumn = m_cells.columnCount() - 1;
    // With no column or no shown row there is no valid corner for the range of dataChanged().
    if (lastColumn < 0 || m_tree.shownCount() == 0)
        return;
    if (!isGrouped()) {
        Q_EMIT dataChanged(index(0, 0), index(int(m_tree.group(0).rows.size()) - 1, lastColumn));
        return;
    }
    // A dataChanged() range must lie under one parent, so each group needs a signal of its own:
    // three groups, three signals.
    for (int g = 0; g < m_tree.groupCount(); ++g) {
        const QModelIndex parent = groupIndex(g);
        Q_EMIT dataChanged(index(0, 0, parent), index(int(m_tree.group(g).rows.size()) - 1, lastColumn, parent));
    }
}

// A change of state is handled as a change of the current record, which may then be repainted,
// moved, shown or hidden.
void DataGridModel::onStateChanged()
{
    const DataSet *dataSet = m_cells.dataSet();
    if (dataSet && dataSet->currentRow() >= 0)
        onRowChanged(dataSet->currentRow());
}

// Sends one contentUpdated() for a whole change: a record that moves is removed and inserted, yet
// listeners hear of it once. A record that was hidden and stays hidden sends nothing.
void DataGridModel::finishChange()
{
    if (!m_changed)
        return;
    m_changed = false;
    Q_EMIT contentUpdated();
}

void DataGridModel::onRowChanged(int row)
{
    if (!m_cells.dataSet() || row < 0)
        return;
    // A record the tree has not been told of cannot be placed by it.
    if (row >= m_tree.knownRows()) {
        rebuild();
        return;
    }
    // Shown, wanted and in place: repaint. Shown and wanted but out of place: remove, then insert
    // where it now belongs. Only shown: remove. Only wanted: insert. Neither: nothing.
    const bool shown = m_tree.isShown(row);
    const bool wanted = m_filter.wanted(row);
    if (shown && wanted && m_tree.isInPlace(row)) {
        // The values behind the sums may have changed, so they are brought up to date before the
        // group row is announced.
        m_tree.recount(row);
        const QModelIndex first = indexOfDataSetRow(row, 0);
        Q_EMIT dataChanged(first, first.siblingAtColumn(m_cells.columnCount() - 1));
        if (isGrouped())
            emitGroupChanged(m_tree.where(row).group);
        m_changed = true;
    } else {
        if (shown)
            removeShown(row, false);
        if (wanted)
            insertShown(row);
    }
    finishChange();
}

// A row equal to knownRows() is an append: with 5 known records, 5 is accepted and 6 leads to a
// rebuild.
void DataGridModel::onRowInserted(int row)
{
    if (!m_cells.dataSet() || row < 0 || row > m_tree.knownRows()) {
        rebuild();
        return;
    }
    // The tree must know the new record first; onRowChanged() then finds it not shown and inserts
    // it if the filter wants it.
    m_tree.addDataSetRow(row);
    onRowChanged(row);
}

void DataGridModel::onRowRemoved(int row)
{
    if (!m_cells.dataSet() || row < 0 || row >= m_tree.knownRows()) {
        rebuild();
        return;
    }
    // A hidden record must leave the tree as well, or the numbers of the records after it would no
    // longer match the data set.
    if (m_tree.isShown(row))
        removeShown(row, true);
    else
        m_tree.forgetDataSetRow(row);
    finishChange();
}

QModelIndex DataGridModel::parentOfChange(int parentGroup) const
{
    return parentGroup < 0 ? QModelIndex() : groupIndex(parentGroup);
}

// Qt requires beginInsertRows() before the rows change, but only the tree knows the place. It
// therefore calls back with group and position before changing itself; a negative group means the
// top level.
void DataGridModel::insertShown(int row)
{
    QScopedValueRollback updating(m_updating, true);
    const GridRowTree::Change change = m_tree.insert(row, [this](int parentGroup, int position) {
        beginInsertRows(parentOfChange(parentGroup), position, position);
    });
    endInsertRows();
    if (!change.whole && isGrouped())
        emitGroupChanged(change.group);
    m_changed = true;
}

// dataSetRowGone is true when the record has left the data set, false when it only leaves the
// display, as when it is filtered out or about to be inserted elsewhere.
void DataGridModel::removeShown(int row, bool dataSetRowGone)
{
    QScopedValueRollback updating(m_updating, true);
    const GridRowTree::Change change = m_tree.remove(row, dataSetRowGone, [this](int parentGroup, int position) {
        beginRemoveRows(parentOfChange(parentGroup), position, position);
    });
    endRemoveRows();
    if (!change.whole && isGrouped())
        emitGroupChanged(change.group);
    m_changed = true;
}

void DataGridModel::emitGroupChanged(int group)
{
    const QModelIndex first = groupIndex(group);
    Q_EMIT dataChanged(first, first.siblingAtColumn(m_cells.columnCount() - 1));
}

// ---- Rows in display order

QModelIndex DataGridModel::groupIndex(int group) const
{
    // Id 0 marks the top level, so no group may have 0 as its id.
    return createIndex(group, 0, quintptr(0));
}

// Returns -1 for group rows, for indexes of another model and for those pointing past the present
// rows.
int DataGridModel::dataSetRow(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    if (!isGrouped()) {
        const std::vector<int> &rows = m_tree.group(0).rows;
        return index.row() < int(rows.size()) ? rows[index.row()] : -1;
    }
    if (index.internalId() == 0)
        return -1;
    // Looked up by id rather than position: a group's position shifts when another group comes or
    // goes before it.
    const int group = m_tree.groupOfId(index.internalId());
    if (group < 0 || index.row() >= int(m_tree.group(group).rows.size()))
        return -1;
    return m_tree.group(group).rows[index.row()];
}

// The reverse of dataSetRow(). A record third in a group with id 12 gets row 2 and internal id 12;
// one not shown gets an invalid index.
QModelIndex DataGridModel::indexOfDataSetRow(int row, int column) const
{
    if (!isShown(row) || !m_cells.hasColumn(column))
        return {};
    const GridRowTree::Where where = m_tree.where(row);
    return createIndex(where.position, column, isGrouped() ? m_tree.group(where.group).id : quintptr(0));
}

// ---- QAbstractItemModel

// Asked for every row when the view lays the rows out: checked here rather
// than through hasIndex() and its two virtual calls.
QModelIndex DataGridModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= m_cells.columnCount() || row >= rowsUnder(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, quintptr(0));
    // rowsUnder() has already returned 0 for any parent that is not a present group row, so
    // parent.row() is a valid group here.
    return createIndex(row, column, m_tree.group(parent.row()).id);
}

QModelIndex DataGridModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0 || !isGrouped())
        return {};
    const int group = m_tree.groupOfId(child.internalId());
    return group < 0 ? QModelIndex() : groupIndex(group);
}

int DataGridModel::rowCount(const QModelIndex &parent) const
{
    return rowsUnder(parent);
}

int DataGridModel::rowsUnder(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return isGrouped() ? m_tree.groupCount() : int(m_tree.group(0).rows.size());
    // By Qt's convention only column 0 has children. A non-zero id is a record, which has none.
    if (!isGrouped() || parent.column() != 0 || parent.internalId() != 0 || parent.row() >= m_tree.groupCount())
        return 0;
    return int(m_tree.group(parent.row()).rows.size());
}

int DataGridModel::columnCount(const QModelIndex &) const
{
    return m_cells.columnCount();
}

QVariant DataGridModel::groupData(const GridRowTree::Group &group, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        const bool caption = column == m_captionColumn;
        const bool sum = column == m_tree.groupSumColumn();
        // One column may hold both; the texts are then joined with two spaces between.
        if (caption && sum)
            return QString(m_tree.caption(group) + u"  "_s + m_tree.sumText(group));
        if (caption)
            return m_tree.caption(group);
        if (sum)
            return m_tree.sumText(group);
        return {};
    }
    case Qt::TextAlignmentRole:
        // The sum lines up with the values of its column, unless it shares the cell with the
        // caption.
        return column == m_tree.groupSumColumn() && column != m_captionColumn
                 ? QVariant(int(m_cells.column(column).alignment))
                 : QVariant();
    case Qt::FontRole: {
        // In the data rows' face, so every row of the view is as tall as
        // a data row (the view keeps one height for all rows).
        if (!m_styles.content().font)
            return {};
        QFont font = *m_styles.content().font;
        font.setBold(true);
        return font;
    }
    case DataSetRowRole: return -1;
    case GroupRowRole: return true;
    case GroupCountRole: return int(group.rows.size());
    case GroupValueRole: return group.raw;
    case GroupKeyRole: return m_tree.keyText(group);
    case GroupSumRole: return m_tree.sumValue(group);
    default: return {};
    }
}

QVariant DataGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_cells.dataSet() || index.column() >= m_cells.columnCount())
        return {};
    const int column = index.column();

    // Group rows are answered first, because dataSetRow() gives -1 for them and the cell code
    // below needs a record.
    if (isGroupRow(index)) {
        if (index.row() >= m_tree.groupCount())
            return {};
        return groupData(m_tree.group(index.row()), column, role);
    }

    const int row = dataSetRow(index);
    if (row < 0)
        return {};
    const GridColumn &c = m_cells.column(column);
    const FieldType type = m_cells.fieldType(column);
    // A plain boolean is drawn as a check box, so it has no display text; its text remains
    // available to accessibility tools.
    const bool boolean = c.kind == GridColumn::Kind::Plain && type == FieldType::Boolean;
    switch (role) {
    case Qt::DisplayRole:
        if (boolean || c.kind == GridColumn::Kind::ImageList)
            return {};
        return displayText(row, column);
    case Qt::EditRole:
    case RawValueRole:
        return rawValue(row, column);
    case Qt::AccessibleTextRole:
        return displayText(row, column);
    case Qt::ToolTipRole:
        // An image shows no text in its cell, so the tooltip supplies it.
        if (c.kind == GridColumn::Kind::ImageList)
            return displayText(row, column);
        return {};
    case Qt::DecorationRole:
        if (c.kind == GridColumn::Kind::ImageList)
            if (const GridImage *image = c.imageFor(GridValues::integerOf(rawValue(row, column))))
                if (!image->icon.isNull())
                    return image->icon;
        return {};
    case Qt::CheckStateRole:
        if (boolean)
            return int(GridValues::booleanOf(rawValue(row, column)) ? Qt::Checked : Qt::Unchecked);
        return {};
    case Qt::TextAlignmentRole:
        return int(c.alignment);
    case Qt::ForegroundRole:
        if (const auto color = cellStyle(row, column).textColor)
            return QBrush(*color);
        return {};
    case Qt::BackgroundRole:
        if (const auto color = cellStyle(row, column).background)
            return QBrush(*color);
        return {};
    case Qt::FontRole:
        if (const auto font = cellStyle(row, column).font)
            return *font;
        return {};
    case DataSetRowRole: return row;
    case GroupRowRole: return false;
    default: return {};
    }
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || !m_cells.hasColumn(section))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_cells.column(section).caption;
    case Qt::InitialSortOrderRole:
        return int(Qt::AscendingOrder);
    default:
        return {};
    }
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (isGroupRow(index))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Asked for every row as the view lays them out: a grid that is not
    // editable answers without looking at the column.
    if (m_editing.isEditable() && isColumnEditable(index.column())) {
        // A boolean is toggled in place, other fields open an editor. setData() receives the first
        // through CheckStateRole and the second through EditRole.
        if (m_cells.column(index.column()).kind == GridColumn::Kind::Plain
            && fieldType(index.column()) == FieldType::Boolean)
            flags |= Qt::ItemIsUserCheckable;
        else
            flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool DataGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Group rows and invalid indexes give -1 and are refused here.
    const int row = dataSetRow(index);
    if (row < 0 || !isColumnEditable(index.column()))
        return false;
    // Only Qt::Checked becomes true; a partial check is stored as false. No dataChanged() is sent
    // from here: views hear of a new value when the data set reports it to onRowChanged().
    if (role == Qt::CheckStateRole)
        return m_editing.trySetValue(row, index.column(), QVariant(value.toInt() == Qt::Checked));
    if (role == Qt::EditRole)
        return m_editing.trySetValue(row, index.column(), value);
    return false;
}
