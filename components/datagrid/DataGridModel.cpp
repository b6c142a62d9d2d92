#include "components/datagrid/DataGridModel.h"

#include "components/Clock.h"
#include "components/Errors.h"
#include "components/datagrid/GridValues.h"
#include "components/recordstore/DataSet.h"
#include "components/recordstore/TableCursor.h"

#include <QBrush>
#include <QCollatorSortKey>
#include <QLocale>
#include <QScopedValueRollback>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

int threeWay(qint64 a, qint64 b)
{
    return (a > b) - (a < b);
}

int sign(int n)
{
    return (n > 0) - (n < 0);
}

bool isSummable(FieldType type)
{
    return type == FieldType::Currency || type == FieldType::Integer;
}

} // namespace

DataGridModel::DataGridModel(QObject *parent) : QAbstractItemModel(parent), m_conditions(new GridConditions(this))
{
    m_groups.emplace_back();
}

DataGridModel::~DataGridModel() = default;

void DataGridModel::setDataSet(DataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    connectDataSet();
    m_conditions->bind(m_dataSet, m_columns);
    rebuild();
}

void DataGridModel::connectDataSet()
{
    if (!m_dataSet)
        return;
    m_connections << connect(m_dataSet, &DataSet::reset, this, &DataGridModel::onReset)
                  << connect(m_dataSet, &DataSet::rowChanged, this, &DataGridModel::onRowChanged)
                  << connect(m_dataSet, &DataSet::rowInserted, this, &DataGridModel::onRowInserted)
                  << connect(m_dataSet, &DataSet::rowRemoved, this, &DataGridModel::onRowRemoved)
                  << connect(m_dataSet, &DataSet::stateChanged, this, &DataGridModel::onStateChanged)
                  << connect(m_dataSet, &DataSet::lookupsChanged, this, &DataGridModel::onLookupsChanged)
                  << connect(m_dataSet, &QObject::destroyed, this, [this] {
                         m_connections.clear();
                         rebuild();
                     });
}

int DataGridModel::addColumn(const GridColumn &column)
{
    const int index = int(m_columns.size());
    beginInsertColumns({}, index, index);
    m_columns.append(column);
    m_columnStyles.append(GridStyleCallback());
    m_fields.append(m_dataSet ? m_dataSet->fieldIndex(column.fieldName) : -1);
    endInsertColumns();
    if (column.kind == GridColumn::Kind::Lookup && column.lookupSource) {
        DataSet *source = column.lookupSource;
        connect(source, &DataSet::reset, this, &DataGridModel::onLookupsChanged, Qt::UniqueConnection);
        connect(source, &DataSet::rowChanged, this, &DataGridModel::onLookupsChanged, Qt::UniqueConnection);
        connect(source, &DataSet::rowInserted, this, &DataGridModel::onLookupsChanged, Qt::UniqueConnection);
        connect(source, &DataSet::rowRemoved, this, &DataGridModel::onLookupsChanged, Qt::UniqueConnection);
    }
    m_conditions->bind(m_dataSet, m_columns);
    return index;
}

int DataGridModel::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].objectName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].fieldName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void DataGridModel::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= m_columns.size() || m_columns[column].visible == visible)
        return;
    m_columns[column].visible = visible;
    m_conditions->bind(m_dataSet, m_columns);
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

int DataGridModel::fieldOf(int column) const
{
    return column >= 0 && column < m_fields.size() ? m_fields[column] : -1;
}

FieldType DataGridModel::fieldType(int column) const
{
    const int field = fieldOf(column);
    if (!m_dataSet || field < 0 || field >= m_dataSet->fields().size())
        return FieldType::Text;
    return m_dataSet->fields()[field].type;
}

bool DataGridModel::isColumnEditable(int column) const
{
    if (!m_editable || column < 0 || column >= m_columns.size())
        return false;
    const GridColumn &c = m_columns[column];
    const int field = fieldOf(column);
    if (c.readOnly || c.kind == GridColumn::Kind::ImageList || field < 0 || !qobject_cast<TableCursor *>(m_dataSet))
        return false;
    if (m_dataSet->isLookupField(field) || field >= m_dataSet->fields().size())
        return false;
    return !m_dataSet->fields()[field].autoIncrement;
}

void DataGridModel::resolveFields()
{
    for (int i = 0; i < m_columns.size(); ++i)
        m_fields[i] = m_dataSet ? m_dataSet->fieldIndex(m_columns[i].fieldName) : -1;
}

void DataGridModel::applyConditions()
{
    const QList<GridCondition> items = m_conditions->items();
    if (m_dataSet && m_dataSet->isOpen())
        m_conditions->compile(items, Clock::today(), QLocale().firstDayOfWeek());
    m_applied = items;
    rebuild();
}

void DataGridModel::setSortColumn(int column, Qt::SortOrder order)
{
    if (column >= m_columns.size())
        column = -1;
    if (column == m_sortColumn && order == m_sortOrder)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    rebuild();
}

void DataGridModel::sort(int column, Qt::SortOrder order)
{
    setSortColumn(column, order);
}

void DataGridModel::setColumnSetting(int &setting, int column)
{
    if (column >= m_columns.size())
        column = -1;
    if (column == setting)
        return;
    setting = column;
    rebuild();
}

void DataGridModel::setGroupColumn(int column)
{
    setColumnSetting(m_groupColumn, column);
}

void DataGridModel::setGroupSumColumn(int column)
{
    setColumnSetting(m_groupSumColumn, column);
}

void DataGridModel::setTotalColumn(int column)
{
    setColumnSetting(m_totalColumn, column);
}

void DataGridModel::setCaptionColumn(int column)
{
    if (column == m_captionColumn)
        return;
    m_captionColumn = column;
    if (isGrouped() && !m_groups.empty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_groups.size()) - 1, int(m_columns.size()) - 1));
}

void DataGridModel::setContentStyle(const GridStyle &style)
{
    m_contentStyle = style;
    emitRowsChanged();
}

void DataGridModel::setViewStyleCallback(GridStyleCallback callback)
{
    m_viewStyle = std::move(callback);
    emitRowsChanged();
}

void DataGridModel::setColumnStyleCallback(int column, GridStyleCallback callback)
{
    if (column < 0 || column >= m_columns.size())
        return;
    m_columnStyles[column] = std::move(callback);
    emitRowsChanged();
}

GridStyle DataGridModel::cellStyle(int dataSetRow, int column) const
{
    GridStyle style = m_contentStyle;
    if (m_viewStyle)
        if (const auto rowStyle = m_viewStyle(dataSetRow))
            style = rowStyle->over(style);
    if (column >= 0 && column < m_columnStyles.size() && m_columnStyles[column])
        if (const auto columnStyle = m_columnStyles[column](dataSetRow))
            style = columnStyle->over(style);
    return style;
}

void DataGridModel::setEditable(bool on)
{
    if (on == m_editable)
        return;
    m_editable = on;
    emitRowsChanged();
}

void DataGridModel::setCellValue(int dataSetRow, int column, const QVariant &value)
{
    auto *cursor = qobject_cast<TableCursor *>(m_dataSet);
    if (!cursor || !isColumnEditable(column))
        throw Error(u"Questo dato non si può modificare."_s);
    if (cursor->currentRow() != dataSetRow)
        cursor->moveTo(dataSetRow);
    cursor->edit();
    cursor->setValue(m_dataSet->fields()[fieldOf(column)].name, value);
}

// ---- Reading values

QString DataGridModel::lookupText(const GridColumn &column, const QVariant &key) const
{
    if (!column.lookupSource || !key.isValid())
        return {};
    return column.lookupSource->lookup(column.lookupKey, key, column.lookupResult).toString();
}

QVariant DataGridModel::rawValue(int dataSetRow, int column) const
{
    if (!m_dataSet)
        return {};
    return m_dataSet->valueAt(dataSetRow, fieldOf(column));
}

QString DataGridModel::displayText(int dataSetRow, int column) const
{
    const int field = fieldOf(column);
    if (!m_dataSet || field < 0)
        return {};
    const GridColumn &c = m_columns[column];
    const QVariant value = m_dataSet->valueAt(dataSetRow, field);
    switch (c.kind) {
    case GridColumn::Kind::Lookup:
        return lookupText(c, value);
    case GridColumn::Kind::ImageList:
        if (const GridImage *image = c.imageFor(GridValues::integerOf(value)))
            return image->description;
        return {};
    case GridColumn::Kind::Plain:
        break;
    }
    return GridValues::displayText(fieldType(column), value);
}

QString DataGridModel::sortTextOf(int row, int column) const
{
    const GridColumn &c = m_columns[column];
    const QVariant value = m_dataSet->valueAt(row, fieldOf(column));
    return c.kind == GridColumn::Kind::Lookup ? lookupText(c, value) : value.toString();
}

qint64 DataGridModel::amountOf(int row, int column) const
{
    const FieldType type = fieldType(column);
    if (!isSummable(type))
        return 0;
    return GridValues::keyOf(type, m_dataSet->valueAt(row, fieldOf(column)));
}

QString DataGridModel::sumText(int column, qint64 sum, bool overflow) const
{
    if (overflow)
        return u"###"_s;
    if (fieldType(column) == FieldType::Currency)
        return Currency::fromUnits(sum).toString(QLocale());
    return QString::number(sum);
}

QString DataGridModel::totalText() const
{
    if (m_totalColumn < 0)
        return {};
    return sumText(m_totalColumn, m_total, m_totalOverflow);
}

QVariant DataGridModel::total() const
{
    if (m_totalColumn < 0 || m_totalOverflow)
        return {};
    if (fieldType(m_totalColumn) == FieldType::Currency)
        return QVariant::fromValue(Currency::fromUnits(m_total));
    return QVariant(m_total);
}

// ---- Ordering

bool DataGridModel::columnShowsLookupText(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return false;
    const int field = fieldOf(column);
    return m_columns[column].kind == GridColumn::Kind::Lookup
        || (m_dataSet && field >= 0 && m_dataSet->isLookupField(field));
}

bool DataGridModel::dependsOnLookups() const
{
    return m_matcher.dependsOnLookups() || columnShowsLookupText(m_sortColumn) || columnShowsLookupText(m_groupColumn);
}

int DataGridModel::compareRows(int a, int b) const
{
    if (m_sortColumn >= 0) {
        int order;
        if (fieldType(m_sortColumn) == FieldType::Text || m_columns[m_sortColumn].kind == GridColumn::Kind::Lookup) {
            order = sign(m_collator.compare(sortTextOf(a, m_sortColumn), sortTextOf(b, m_sortColumn)));
        } else {
            const FieldType type = fieldType(m_sortColumn);
            const int field = fieldOf(m_sortColumn);
            order = threeWay(GridValues::keyOf(type, m_dataSet->valueAt(a, field)),
                             GridValues::keyOf(type, m_dataSet->valueAt(b, field)));
        }
        if (m_sortOrder == Qt::DescendingOrder)
            order = -order;
        if (order != 0)
            return order;
    }
    return threeWay(a, b);
}

// Ranks shared by texts the collator holds equal, so that ties fall back to
// the data set order exactly as compareRows() does.
std::vector<int> DataGridModel::textRanks(const QStringList &texts) const
{
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (const QString &text : texts)
        keys.push_back(m_collator.sortKey(text));
    std::vector<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&keys](int a, int b) { return keys[a].compare(keys[b]) < 0; });
    std::vector<int> ranks(texts.size());
    for (size_t i = 0; i < order.size(); ++i)
        ranks[order[i]] = i > 0 && keys[order[i]].compare(keys[order[i - 1]]) == 0 ? ranks[order[i - 1]] : int(i);
    return ranks;
}

void DataGridModel::sortRows(std::vector<int> &rows) const
{
    if (m_sortColumn < 0 || fieldOf(m_sortColumn) < 0)
        return;
    const GridColumn &c = m_columns[m_sortColumn];
    const int field = fieldOf(m_sortColumn);
    const FieldType type = fieldType(m_sortColumn);
    std::vector<std::pair<qint64, int>> keyed(rows.size());
    if (type == FieldType::Text || c.kind == GridColumn::Kind::Lookup) {
        QStringList texts;
        std::vector<int> textOfRow(rows.size());
        if (c.kind == GridColumn::Kind::Lookup) {
            QHash<qint64, int> byKey;
            int nullText = -1;
            for (size_t i = 0; i < rows.size(); ++i) {
                const QVariant key = m_dataSet->valueAt(rows[i], field);
                int *slot = &nullText;
                if (key.isValid()) {
                    auto it = byKey.find(GridValues::integerOf(key));
                    if (it == byKey.end())
                        it = byKey.insert(GridValues::integerOf(key), -1);
                    slot = &*it;
                }
                if (*slot < 0) {
                    *slot = int(texts.size());
                    texts << lookupText(c, key);
                }
                textOfRow[i] = *slot;
            }
        } else {
            QHash<QString, int> byText;
            for (size_t i = 0; i < rows.size(); ++i) {
                const QString text = m_dataSet->valueAt(rows[i], field).toString();
                auto it = byText.constFind(text);
                if (it == byText.cend()) {
                    it = byText.insert(text, int(texts.size()));
                    texts << text;
                }
                textOfRow[i] = *it;
            }
        }
        const std::vector<int> ranks = textRanks(texts);
        for (size_t i = 0; i < rows.size(); ++i)
            keyed[i] = {ranks[textOfRow[i]], rows[i]};
    } else {
        for (size_t i = 0; i < rows.size(); ++i)
            keyed[i] = {GridValues::keyOf(type, m_dataSet->valueAt(rows[i], field)), rows[i]};
    }
    if (m_sortOrder == Qt::AscendingOrder)
        std::sort(keyed.begin(), keyed.end());
    else
        std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
            return a.first > b.first || (a.first == b.first && a.second < b.second);
        });
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = keyed[i].second;
}

// ---- Groups

DataGridModel::Identity DataGridModel::identityOf(int row) const
{
    const QVariant value = m_dataSet->valueAt(row, fieldOf(m_groupColumn));
    const FieldType type = fieldType(m_groupColumn);
    if (type == FieldType::Text)
        return {0, value.toString()};
    return {GridValues::keyOf(type, value), {}};
}

int DataGridModel::findGroup(const Identity &identity) const
{
    if (fieldType(m_groupColumn) == FieldType::Text)
        return m_groupByText.value(identity.text, -1);
    return m_groupByNumber.value(identity.number, -1);
}

DataGridModel::Group DataGridModel::makeGroup(const Identity &identity, int row) const
{
    const GridColumn &c = m_columns[m_groupColumn];
    Group group;
    group.identity = identity;
    group.raw = m_dataSet->valueAt(row, fieldOf(m_groupColumn));
    if (c.kind == GridColumn::Kind::Lookup)
        group.sortText = lookupText(c, group.raw);
    else if (fieldType(m_groupColumn) == FieldType::Text)
        group.sortText = identity.text;
    if (c.groupText)
        group.valueText = c.groupText(group.raw);
    else if (c.kind == GridColumn::Kind::Lookup)
        group.valueText = group.sortText;
    else
        group.valueText = displayText(row, m_groupColumn);
    if (c.groupSortKey)
        group.order = c.groupSortKey(group.raw);
    return group;
}

int DataGridModel::compareGroups(const Group &a, const Group &b) const
{
    const GridColumn &c = m_columns[m_groupColumn];
    if (c.groupSortKey) {
        const QPartialOrdering order = QVariant::compare(a.order, b.order);
        if (order == QPartialOrdering::Less)
            return -1;
        if (order == QPartialOrdering::Greater)
            return 1;
    }
    if (c.kind == GridColumn::Kind::Lookup || fieldType(m_groupColumn) == FieldType::Text) {
        const int order = sign(m_collator.compare(a.sortText, b.sortText));
        if (order != 0)
            return order;
        if (fieldType(m_groupColumn) == FieldType::Text)
            return sign(a.identity.text.compare(b.identity.text));
    }
    return threeWay(a.identity.number, b.identity.number);
}

QString DataGridModel::groupCaption(const Group &group) const
{
    return u"%1: %2 (%3)"_s.arg(m_columns[m_groupColumn].caption, group.valueText).arg(group.rows.size());
}

void DataGridModel::buildGroups(const std::vector<int> &ordered)
{
    m_groups.clear();
    if (!isGrouped() || fieldOf(m_groupColumn) < 0) {
        m_groups.emplace_back();
        m_groups.front().rows = ordered;
        return;
    }
    const bool textual = fieldType(m_groupColumn) == FieldType::Text;
    std::vector<Group> groups;
    QHash<qint64, int> byNumber;
    QHash<QString, int> byText;
    for (int row : ordered) {
        const Identity identity = identityOf(row);
        int index;
        if (textual) {
            auto it = byText.constFind(identity.text);
            if (it == byText.cend())
                it = byText.insert(identity.text, int(groups.size()));
            index = *it;
        } else {
            auto it = byNumber.constFind(identity.number);
            if (it == byNumber.cend())
                it = byNumber.insert(identity.number, int(groups.size()));
            index = *it;
        }
        if (index == int(groups.size()))
            groups.push_back(makeGroup(identity, row));
        groups[index].rows.push_back(row);
    }

    const GridColumn &c = m_columns[m_groupColumn];
    std::vector<int> ranks;
    if (c.kind == GridColumn::Kind::Lookup || textual) {
        QStringList texts;
        texts.reserve(groups.size());
        for (const Group &group : groups)
            texts << group.sortText;
        ranks = textRanks(texts);
    }
    std::vector<int> order(groups.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        if (c.groupSortKey) {
            const QPartialOrdering o = QVariant::compare(groups[a].order, groups[b].order);
            if (o == QPartialOrdering::Less)
                return true;
            if (o == QPartialOrdering::Greater)
                return false;
        }
        if (!ranks.empty() && ranks[a] != ranks[b])
            return ranks[a] < ranks[b];
        if (textual)
            return groups[a].identity.text.compare(groups[b].identity.text) < 0;
        return groups[a].identity.number < groups[b].identity.number;
    });
    m_groups.reserve(groups.size());
    for (int index : order) {
        m_groups.push_back(std::move(groups[index]));
        m_groups.back().id = m_nextGroupId++;
    }
}

void DataGridModel::reindexGroups()
{
    m_groupById.clear();
    m_groupByNumber.clear();
    m_groupByText.clear();
    if (!isGrouped())
        return;
    const bool textual = fieldType(m_groupColumn) == FieldType::Text;
    for (int i = 0; i < int(m_groups.size()); ++i) {
        m_groupById.insert(m_groups[i].id, i);
        if (textual)
            m_groupByText.insert(m_groups[i].identity.text, i);
        else
            m_groupByNumber.insert(m_groups[i].identity.number, i);
    }
}

void DataGridModel::refreshWhere(int group, int fromPosition)
{
    const std::vector<int> &rows = m_groups[group].rows;
    for (int position = fromPosition; position < int(rows.size()); ++position)
        m_where[rows[position]] = {group, position};
}

void DataGridModel::computeAmounts(int row)
{
    if (m_groupSumColumn >= 0)
        m_groupAmounts[row] = amountOf(row, m_groupSumColumn);
    if (m_totalColumn >= 0)
        m_totalAmounts[row] = amountOf(row, m_totalColumn);
}

void DataGridModel::addToSums(int group, int row, int direction)
{
    const auto add = [direction](qint64 &sum, bool &overflow, qint64 amount) {
        if (direction > 0 ? __builtin_add_overflow(sum, amount, &sum) : __builtin_sub_overflow(sum, amount, &sum))
            overflow = true;
    };
    if (m_groupSumColumn >= 0)
        add(m_groups[group].sum, m_groups[group].overflow, m_groupAmounts[row]);
    if (m_totalColumn >= 0)
        add(m_total, m_totalOverflow, m_totalAmounts[row]);
}

// ---- Rebuilding and following the data set

bool DataGridModel::rowWanted(int row) const
{
    // A record being edited or inserted stays in sight until it is saved.
    return m_matcher.matches(row) || (row == m_dataSet->currentRow() && m_dataSet->isEditing());
}

void DataGridModel::rebuild()
{
    QScopedValueRollback updating(m_updating, true);
    beginResetModel();
    m_collator = QCollator(QLocale());
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_matcher = GridMatcher();
    m_total = 0;
    m_totalOverflow = false;
    m_shownCount = 0;
    resolveFields();
    m_conditions->bind(m_dataSet, m_columns);

    const int count = m_dataSet && m_dataSet->isOpen() ? m_dataSet->recordCount() : 0;
    if (count > 0) {
        try {
            m_matcher = m_conditions->compile(m_applied, Clock::today(), QLocale().firstDayOfWeek());
        } catch (const Error &e) {
            qWarning("DataGridModel: conditions not applied: %s", e.what());
        }
    }
    std::vector<int> rows;
    rows.reserve(count);
    for (int row = 0; row < count; ++row)
        if (rowWanted(row))
            rows.push_back(row);
    sortRows(rows);
    buildGroups(rows);
    reindexGroups();

    m_where.assign(count, Where{});
    m_groupAmounts.assign(m_groupSumColumn >= 0 ? count : 0, 0);
    m_totalAmounts.assign(m_totalColumn >= 0 ? count : 0, 0);
    for (int g = 0; g < int(m_groups.size()); ++g) {
        refreshWhere(g, 0);
        for (int row : m_groups[g].rows) {
            computeAmounts(row);
            addToSums(g, row, +1);
        }
    }
    m_shownCount = int(rows.size());
    endResetModel();
    m_updating = false;
    Q_EMIT contentUpdated();
}

void DataGridModel::onReset()
{
    rebuild();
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
    const int lastColumn = int(m_columns.size()) - 1;
    if (lastColumn < 0 || m_shownCount == 0)
        return;
    if (!isGrouped()) {
        Q_EMIT dataChanged(index(0, 0), index(int(m_groups[0].rows.size()) - 1, lastColumn));
        return;
    }
    for (int g = 0; g < int(m_groups.size()); ++g) {
        const QModelIndex parent = groupIndex(g);
        Q_EMIT dataChanged(index(0, 0, parent), index(int(m_groups[g].rows.size()) - 1, lastColumn, parent));
    }
}

void DataGridModel::onStateChanged()
{
    if (m_dataSet && m_dataSet->currentRow() >= 0)
        onRowChanged(m_dataSet->currentRow());
}

void DataGridModel::finishChange()
{
    if (!m_changed)
        return;
    m_changed = false;
    Q_EMIT contentUpdated();
}

void DataGridModel::onRowChanged(int row)
{
    if (!m_dataSet || row < 0)
        return;
    if (row >= int(m_where.size())) {
        rebuild();
        return;
    }
    const bool shown = m_where[row].group >= 0;
    const bool wanted = rowWanted(row);
    if (shown && wanted && isInPlace(row)) {
        const Where where = m_where[row];
        addToSums(where.group, row, -1);
        computeAmounts(row);
        addToSums(where.group, row, +1);
        const QModelIndex first = indexOfDataSetRow(row, 0);
        Q_EMIT dataChanged(first, first.siblingAtColumn(int(m_columns.size()) - 1));
        if (isGrouped())
            emitGroupChanged(where.group);
        m_changed = true;
    } else {
        if (shown)
            removeShown(row, false);
        if (wanted)
            insertShown(row);
    }
    finishChange();
}

void DataGridModel::onRowInserted(int row)
{
    if (!m_dataSet || row < 0 || row > int(m_where.size())) {
        rebuild();
        return;
    }
    m_where.insert(m_where.begin() + row, Where{});
    if (m_groupSumColumn >= 0)
        m_groupAmounts.insert(m_groupAmounts.begin() + row, 0);
    if (m_totalColumn >= 0)
        m_totalAmounts.insert(m_totalAmounts.begin() + row, 0);
    for (Group &group : m_groups)
        for (int &r : group.rows)
            if (r >= row)
                ++r;
    onRowChanged(row);
}

void DataGridModel::onRowRemoved(int row)
{
    if (!m_dataSet || row < 0 || row >= int(m_where.size())) {
        rebuild();
        return;
    }
    if (m_where[row].group >= 0) {
        removeShown(row, true);
    } else {
        forgetDataSetRow(row);
    }
    finishChange();
}

void DataGridModel::forgetDataSetRow(int row)
{
    m_where.erase(m_where.begin() + row);
    if (m_groupSumColumn >= 0)
        m_groupAmounts.erase(m_groupAmounts.begin() + row);
    if (m_totalColumn >= 0)
        m_totalAmounts.erase(m_totalAmounts.begin() + row);
    for (Group &group : m_groups)
        for (int &r : group.rows)
            if (r > row)
                --r;
}

bool DataGridModel::isInPlace(int row) const
{
    const Where where = m_where[row];
    const Group &group = m_groups[where.group];
    if (isGrouped() && !(identityOf(row) == group.identity))
        return false;
    if (m_sortColumn < 0)
        return true;
    if (where.position > 0 && compareRows(group.rows[where.position - 1], row) > 0)
        return false;
    if (where.position + 1 < int(group.rows.size()) && compareRows(row, group.rows[where.position + 1]) > 0)
        return false;
    return true;
}

void DataGridModel::insertShown(int row)
{
    const auto afterRows = [this, row](const std::vector<int> &rows) {
        return int(std::upper_bound(rows.begin(), rows.end(), row,
                                    [this](int a, int b) { return compareRows(a, b) < 0; })
                   - rows.begin());
    };
    computeAmounts(row);
    QScopedValueRollback updating(m_updating, true);
    int group = isGrouped() ? findGroup(identityOf(row)) : 0;
    if (isGrouped() && group < 0) {
        Group created = makeGroup(identityOf(row), row);
        created.id = m_nextGroupId++;
        created.rows = {row};
        group = int(std::upper_bound(m_groups.begin(), m_groups.end(), created,
                                     [this](const Group &a, const Group &b) { return compareGroups(a, b) < 0; })
                    - m_groups.begin());
        beginInsertRows({}, group, group);
        m_groups.insert(m_groups.begin() + group, std::move(created));
        reindexGroups();
        for (int g = group; g < int(m_groups.size()); ++g)
            refreshWhere(g, 0);
        ++m_shownCount;
        addToSums(group, row, +1);
        endInsertRows();
    } else {
        std::vector<int> &rows = m_groups[group].rows;
        const int position = afterRows(rows);
        beginInsertRows(isGrouped() ? groupIndex(group) : QModelIndex(), position, position);
        rows.insert(rows.begin() + position, row);
        refreshWhere(group, position);
        ++m_shownCount;
        addToSums(group, row, +1);
        endInsertRows();
        if (isGrouped())
            emitGroupChanged(group);
    }
    m_changed = true;
}

void DataGridModel::removeShown(int row, bool dataSetRowGone)
{
    const Where where = m_where[row];
    addToSums(where.group, row, -1);
    QScopedValueRollback updating(m_updating, true);
    const bool dropGroup = isGrouped() && m_groups[where.group].rows.size() == 1;
    if (dropGroup) {
        beginRemoveRows({}, where.group, where.group);
        m_groups.erase(m_groups.begin() + where.group);
    } else {
        beginRemoveRows(isGrouped() ? groupIndex(where.group) : QModelIndex(), where.position, where.position);
        std::vector<int> &rows = m_groups[where.group].rows;
        rows.erase(rows.begin() + where.position);
    }
    m_where[row] = Where{};
    if (dataSetRowGone) {
        // Renumbered before the views hear of the removal, so that whatever
        // they read back belongs to the rows they show.
        forgetDataSetRow(row);
    }
    if (dropGroup) {
        reindexGroups();
        for (int g = where.group; g < int(m_groups.size()); ++g)
            refreshWhere(g, 0);
    } else {
        refreshWhere(where.group, where.position);
    }
    --m_shownCount;
    endRemoveRows();
    if (!dropGroup && isGrouped())
        emitGroupChanged(where.group);
    m_changed = true;
}

void DataGridModel::emitGroupChanged(int group)
{
    const QModelIndex first = groupIndex(group);
    Q_EMIT dataChanged(first, first.siblingAtColumn(int(m_columns.size()) - 1));
}

// ---- Rows in display order

QModelIndex DataGridModel::groupIndex(int group) const
{
    return createIndex(group, 0, quintptr(0));
}

int DataGridModel::groupOfId(quintptr id) const
{
    return m_groupById.value(id, -1);
}

bool DataGridModel::isShown(int dataSetRow) const
{
    return dataSetRow >= 0 && dataSetRow < int(m_where.size()) && m_where[dataSetRow].group >= 0;
}

int DataGridModel::dataSetRow(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    if (!isGrouped())
        return index.row() < int(m_groups[0].rows.size()) ? m_groups[0].rows[index.row()] : -1;
    if (index.internalId() == 0)
        return -1;
    const int group = groupOfId(index.internalId());
    if (group < 0 || index.row() >= int(m_groups[group].rows.size()))
        return -1;
    return m_groups[group].rows[index.row()];
}

QModelIndex DataGridModel::indexOfDataSetRow(int row, int column) const
{
    if (!isShown(row) || column < 0 || column >= m_columns.size())
        return {};
    const Where where = m_where[row];
    return createIndex(where.position, column, isGrouped() ? m_groups[where.group].id : quintptr(0));
}

bool DataGridModel::isGroupRow(const QModelIndex &index) const
{
    return index.isValid() && isGrouped() && index.internalId() == 0;
}

QList<int> DataGridModel::shownRows() const
{
    QList<int> rows;
    rows.reserve(m_shownCount);
    for (const Group &group : m_groups)
        rows.append(QList<int>(group.rows.begin(), group.rows.end()));
    return rows;
}

int DataGridModel::firstShownRow() const
{
    for (const Group &group : m_groups)
        if (!group.rows.empty())
            return group.rows.front();
    return -1;
}

int DataGridModel::lastShownRow() const
{
    for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it)
        if (!it->rows.empty())
            return it->rows.back();
    return -1;
}

int DataGridModel::shownRowAfter(int dataSetRow, int step) const
{
    if (!isShown(dataSetRow))
        return step > 0 ? firstShownRow() : lastShownRow();
    int group = m_where[dataSetRow].group;
    int position = m_where[dataSetRow].position + step;
    while (group >= 0 && group < int(m_groups.size())) {
        const std::vector<int> &rows = m_groups[group].rows;
        if (position >= 0 && position < int(rows.size()))
            return rows[position];
        group += step > 0 ? 1 : -1;
        if (group < 0 || group >= int(m_groups.size()))
            break;
        position = step > 0 ? 0 : int(m_groups[group].rows.size()) - 1;
    }
    return dataSetRow;
}

QList<GridDistinctValue> DataGridModel::distinctValues(int column, int limit) const
{
    QList<GridDistinctValue> values;
    if (!m_dataSet || !m_dataSet->isOpen() || fieldOf(column) < 0)
        return values;
    GridMatcher matcher;
    try {
        matcher = m_conditions->compile(m_applied, Clock::today(), QLocale().firstDayOfWeek(), column);
    } catch (const Error &) {
    }
    const FieldType type = fieldType(column);
    const bool textual = type == FieldType::Text;
    QHash<qint64, int> byNumber;
    QHash<QString, int> byText;
    std::vector<qint64> keys;
    for (int row = 0; row < m_dataSet->recordCount(); ++row) {
        if (!matcher.matches(row))
            continue;
        const QVariant raw = m_dataSet->valueAt(row, fieldOf(column));
        if (textual) {
            const QString text = raw.toString();
            if (byText.contains(text))
                continue;
            byText.insert(text, int(values.size()));
        } else {
            const qint64 key = GridValues::keyOf(type, raw);
            if (byNumber.contains(key))
                continue;
            byNumber.insert(key, int(values.size()));
            keys.push_back(key);
        }
        values.append({displayText(row, column), raw});
    }
    std::vector<int> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    if (textual || m_columns[column].kind == GridColumn::Kind::Lookup) {
        QStringList texts;
        for (const GridDistinctValue &value : std::as_const(values))
            texts << value.text;
        const std::vector<int> ranks = textRanks(texts);
        std::stable_sort(order.begin(), order.end(), [&ranks](int a, int b) { return ranks[a] < ranks[b]; });
    } else {
        std::sort(order.begin(), order.end(), [&keys](int a, int b) { return keys[a] < keys[b]; });
    }
    QList<GridDistinctValue> sorted;
    for (int i = 0; i < int(order.size()) && i < limit; ++i)
        sorted.append(values[order[i]]);
    return sorted;
}

// ---- QAbstractItemModel

QModelIndex DataGridModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, quintptr(0));
    return createIndex(row, column, m_groups[parent.row()].id);
}

QModelIndex DataGridModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0 || !isGrouped())
        return {};
    const int group = groupOfId(child.internalId());
    return group < 0 ? QModelIndex() : groupIndex(group);
}

int DataGridModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return isGrouped() ? int(m_groups.size()) : int(m_groups[0].rows.size());
    if (!isGrouped() || parent.column() != 0 || parent.internalId() != 0 || parent.row() >= int(m_groups.size()))
        return 0;
    return int(m_groups[parent.row()].rows.size());
}

int DataGridModel::columnCount(const QModelIndex &) const
{
    return int(m_columns.size());
}

QVariant DataGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_dataSet || index.column() >= m_columns.size())
        return {};
    const int column = index.column();
    const GridColumn &c = m_columns[column];

    if (isGroupRow(index)) {
        if (index.row() >= int(m_groups.size()))
            return {};
        const Group &group = m_groups[index.row()];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: {
            const bool caption = column == m_captionColumn;
            const bool sum = column == m_groupSumColumn;
            if (caption && sum)
                return QString(groupCaption(group) + u"  "_s + sumText(column, group.sum, group.overflow));
            if (caption)
                return groupCaption(group);
            if (sum)
                return sumText(column, group.sum, group.overflow);
            return {};
        }
        case Qt::TextAlignmentRole:
            return column == m_groupSumColumn && column != m_captionColumn ? QVariant(int(c.alignment)) : QVariant();
        case Qt::FontRole: {
            // In the data rows' face, so every row of the view is as tall as
            // a data row (the view keeps one height for all rows).
            if (!m_contentStyle.font)
                return {};
            QFont font = *m_contentStyle.font;
            font.setBold(true);
            return font;
        }
        case DataSetRowRole: return -1;
        case GroupRowRole: return true;
        case GroupCountRole: return int(group.rows.size());
        case GroupValueRole: return group.raw;
        case GroupKeyRole:
            return fieldType(m_groupColumn) == FieldType::Text ? group.identity.text
                                                                 : QString::number(group.identity.number);
        case GroupSumRole:
            if (m_groupSumColumn < 0 || group.overflow)
                return {};
            if (fieldType(m_groupSumColumn) == FieldType::Currency)
                return QVariant::fromValue(Currency::fromUnits(group.sum));
            return QVariant(group.sum);
        default: return {};
        }
    }

    const int row = dataSetRow(index);
    if (row < 0)
        return {};
    const FieldType type = fieldType(column);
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
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_columns[section].caption;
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
    if (isColumnEditable(index.column())) {
        if (m_columns[index.column()].kind == GridColumn::Kind::Plain && fieldType(index.column()) == FieldType::Boolean)
            flags |= Qt::ItemIsUserCheckable;
        else
            flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool DataGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int row = dataSetRow(index);
    if (row < 0 || !isColumnEditable(index.column()))
        return false;
    if (role == Qt::CheckStateRole)
        setCellValue(row, index.column(), QVariant(value.toInt() == Qt::Checked));
    else if (role == Qt::EditRole)
        setCellValue(row, index.column(), value);
    else
        return false;
    return true;
}
