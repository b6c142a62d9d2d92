#pragma once

#include "components/datagrid/GridColumn.h"
#include "components/datagrid/GridConditions.h"
#include "components/datagrid/GridStyle.h"
#include "components/recordstore/DataSet.h"

#include <QAbstractItemModel>
#include <QCollator>
#include <QPointer>

#include <vector>


// A value a column shows, with the stored value a condition compares (for
// a lookup column, the key).
struct GridDistinctValue
{
    QString text;
    QVariant value;

    bool operator==(const GridDistinctValue &) const = default;
};

// The rows of one data set as a grid shows them: only those matching the
// conditions, in the chosen order, optionally under one level of group rows
// that count their rows and sum a column. Rows are data set row numbers; the
// values stay in the data set and are read when shown. A change of one row
// moves, adds or removes that row alone; only a reset, a new order, grouping
// or condition list rebuilds the whole.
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
    DataSet *dataSet() const { return m_dataSet; }

    int addColumn(const GridColumn &column);
    const QList<GridColumn> &columns() const { return m_columns; }
    const GridColumn &column(int index) const { return m_columns.at(index); }
    // By object name, else by field name; -1 when none.
    int columnIndex(const QString &name) const;
    void setColumnVisible(int column, bool visible);
    // The data set field a column reads (a lookup column's key), -1 if none.
    int fieldOf(int column) const;
    FieldType fieldType(int column) const;
    // Whether a cell of this column can be changed in the grid now.
    bool isColumnEditable(int column) const;

    GridConditions &conditions() { return *m_conditions; }
    // Takes the condition list as it stands and shows only the rows it
    // matches; throws Error for an item that cannot be compiled.
    void applyConditions();

    void setSortColumn(int column, Qt::SortOrder order = Qt::AscendingOrder); // -1: data set order
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    void sort(int column, Qt::SortOrder order) override;

    void setGroupColumn(int column); // -1: no grouping
    int groupColumn() const { return m_groupColumn; }
    bool isGrouped() const { return m_groupColumn >= 0; }
    // The column summed in each group row; a Currency or Integer column.
    void setGroupSumColumn(int column);
    int groupSumColumn() const { return m_groupSumColumn; }
    // The column summed over every shown row.
    void setTotalColumn(int column);
    int totalColumn() const { return m_totalColumn; }
    QString totalText() const;
    QVariant total() const;
    // The cell in which group rows show their caption.
    void setCaptionColumn(int column);
    int captionColumn() const { return m_captionColumn; }

    void setContentStyle(const GridStyle &style);
    const GridStyle &contentStyle() const { return m_contentStyle; }
    void setViewStyleCallback(GridStyleCallback callback);
    void setColumnStyleCallback(int column, GridStyleCallback callback);
    // The column rule's attributes, then the view rule's, then the content style.
    GridStyle cellStyle(int dataSetRow, int column) const;

    void setEditable(bool on);
    bool isEditable() const { return m_editable; }
    // Moves the cursor to the row, starts editing and sets the column's
    // field; throws whatever the cursor throws (a refused save, a value
    // that does not fit).
    void setCellValue(int dataSetRow, int column, const QVariant &value);

    int dataSetRow(const QModelIndex &index) const;
    QModelIndex indexOfDataSetRow(int row, int column = 0) const;
    bool isGroupRow(const QModelIndex &index) const;
    bool isShown(int dataSetRow) const;
    int shownRecordCount() const { return m_shownCount; }
    // Data set rows in display order.
    int firstShownRow() const;
    int lastShownRow() const;
    int shownRowAfter(int dataSetRow, int step) const;
    QList<int> shownRows() const;

    // The values the column shows in the rows that match every condition
    // but those on this column, in the column's order.
    QList<GridDistinctValue> distinctValues(int column, int limit = 1000) const;
    // A cell's text as shown or read aloud (booleans as Sì/No).
    QString displayText(int dataSetRow, int column) const;
    QVariant rawValue(int dataSetRow, int column) const;

    // True between the begin and end of a change, when rows are in motion.
    bool isUpdating() const { return m_updating; }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Throws like setCellValue.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // After any change of the shown rows, their groups or sums.
    void contentUpdated();

private:
    // One of the column choices (grouping, sums) set, and the rows rebuilt when it changed.
    void setColumnSetting(int &setting, int column);
    // Drops a row the data set no longer has, renumbering the rows after it.
    void forgetDataSetRow(int row);
    struct Identity
    {
        qint64 number = 0;
        QString text;
        bool operator==(const Identity &) const = default;
    };

    struct Group
    {
        quintptr id = 0;
        Identity identity;
        QVariant raw;
        QString valueText;
        QString sortText;
        QVariant order;
        std::vector<int> rows;
        qint64 sum = 0;
        bool overflow = false;
    };

    struct Where
    {
        int group = -1;
        int position = -1;
    };

    void connectDataSet();
    void resolveFields();
    void rebuild();
    void buildGroups(const std::vector<int> &ordered);
    void sortRows(std::vector<int> &rows) const;
    std::vector<int> textRanks(const QStringList &texts) const;
    void reindexGroups();
    void refreshWhere(int group, int fromPosition);
    void computeAmounts(int row);
    void addToSums(int group, int row, int sign);

    void onReset();
    void onRowChanged(int row);
    void onRowInserted(int row);
    void onRowRemoved(int row);
    void onStateChanged();
    void onLookupsChanged();
    void finishChange();
    void insertShown(int row);
    void removeShown(int row, bool dataSetRowGone);
    bool isInPlace(int row) const;
    bool rowWanted(int row) const;
    bool dependsOnLookups() const;
    bool columnShowsLookupText(int column) const;

    Identity identityOf(int row) const;
    int findGroup(const Identity &identity) const;
    Group makeGroup(const Identity &identity, int row) const;
    int compareGroups(const Group &a, const Group &b) const;
    int compareRows(int a, int b) const;
    QString sortTextOf(int row, int column) const;
    QString lookupText(const GridColumn &column, const QVariant &key) const;
    QString groupCaption(const Group &group) const;
    QString sumText(int column, qint64 sum, bool overflow) const;
    qint64 amountOf(int row, int column) const;
    QModelIndex groupIndex(int group) const;
    int groupOfId(quintptr id) const;
    void emitGroupChanged(int group);
    // Every shown data row may read differently (styles, looked-up text).
    void emitRowsChanged();

    QPointer<DataSet> m_dataSet;
    QList<GridColumn> m_columns;
    QList<int> m_fields;
    QList<GridStyleCallback> m_columnStyles;
    GridConditions *m_conditions;
    QList<GridCondition> m_applied;
    GridMatcher m_matcher;
    QCollator m_collator;

    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_groupColumn = -1;
    int m_groupSumColumn = -1;
    int m_totalColumn = -1;
    int m_captionColumn = 0;
    GridStyle m_contentStyle;
    GridStyleCallback m_viewStyle;
    bool m_editable = false;

    // Ungrouped, one group holds the rows and no group rows are shown.
    std::vector<Group> m_groups;
    QHash<quintptr, int> m_groupById;
    QHash<qint64, int> m_groupByNumber;
    QHash<QString, int> m_groupByText;
    quintptr m_nextGroupId = 1;
    std::vector<Where> m_where;
    std::vector<qint64> m_groupAmounts;
    std::vector<qint64> m_totalAmounts;
    qint64 m_total = 0;
    bool m_totalOverflow = false;
    int m_shownCount = 0;
    bool m_updating = false;
    bool m_changed = false;
    QList<QMetaObject::Connection> m_connections;
};
