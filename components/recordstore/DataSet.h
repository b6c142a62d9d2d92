// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/filter/FilterExpression.h"
#include "components/recordstore/RowStore.h"
#include "components/values/Field.h"
#include "components/values/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>

#include <optional>
#include <vector>

class Connection;
class QSqlQuery;

// Rows read from the archive with a current record, walked in their order and
// optionally narrowed by a filter text. Table cursors and query results are
// both data sets, so grids and bound controls treat them alike. Rows are held
// in memory, column by column in native values (RowStore): grids need every
// row to sort and group anyway, and 100,000 deadlines fit in a few megabytes.
class DataSet : public QObject
{
    Q_OBJECT

public:
    enum class State { Closed, Browse, Edit, Insert };
    Q_ENUM(State)

    explicit DataSet(Connection *connection, QObject *parent = nullptr);
    ~DataSet() override;

    Connection *connection() const { return m_connection; }
    // Only while closed: a data set may be built before its connection exists.
    void setConnection(Connection *connection);

    // Stored fields first, then lookup fields.
    const QList<FieldDef> &fields() const { return m_fields; }
    int fieldIndex(const QString &name) const; // -1 when unknown
    int requireField(const QString &name) const; // clear Error when unknown
    bool isLookupField(int field) const { return field >= m_storedFieldCount; }
    // The stored field a lookup field finds its row by; -1 for a stored field.
    int lookupKeyField(int field) const;
    // A read-only field showing `resultField` of the `source` row whose
    // `sourceKey` equals this row's `keyField` (empty when none matches).
    void addLookupField(const FieldDef &def, const QString &keyField, DataSet *source,
                        const QString &sourceKey, const QString &resultField);

    void open();
    void close();
    bool isOpen() const { return m_state != State::Closed; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }

    // Records visible through the filter.
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    int currentRow() const { return m_current; } // -1 when there is no record
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    void first();
    void next();
    void prior();
    void last();
    void moveTo(int row);
    bool locate(const QString &field, const QVariant &value);

    // The current record; a null value reads as 0, no date, false or "".
    QVariant value(const QString &field) const;
    bool isNull(const QString &field) const;
    qint64 asInteger(const QString &field) const;
    QDate asDate(const QString &field) const; // invalid QDate for no date
    QDateTime asDateTime(const QString &field) const;
    Currency asCurrency(const QString &field) const;
    bool asBoolean(const QString &field) const;
    QString asText(const QString &field) const;

    // Any visible row, without moving the current record.
    QVariant valueAt(int row, int field) const;
    // A stored field held as a whole number (integer, amount in units, 0/1,
    // Julian day), which numberAt reads without building a QVariant; texts,
    // date-times and lookup fields are read through valueAt.
    bool readsAsNumber(int field) const;
    // Such a field of any visible row; `nullValue` for a null or no row.
    qint64 numberAt(int row, int field, qint64 nullValue) const;
    // numberAt() of every row of `rows`, each a visible row, into `numbers`.
    void numbersAt(const std::vector<int> &rows, int field, qint64 nullValue, std::vector<qint64> &numbers) const;
    // A stored text field of any visible row as its UTF-8 bytes (empty for
    // a null): for reading a million texts without a QString each. False
    // for any other field, or no row.
    bool textViewAt(int row, int field, QUtf8StringView &text) const;

    QVariant lookup(const QString &keyField, const QVariant &key, const QString &resultField) const;

    // The filter text is checked when set: a malformed text raises an Error
    // and the former filter stays in force.
    void setFilterText(const QString &text);
    QString filterText() const { return m_filterText; }
    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }

    // Re-reads the rows from the archive, keeping the filter and, when it is
    // still there, the current record.
    void refresh();

    // Heap bytes the rows take, roughly: what a table costs in memory.
    qint64 bytesHeld() const { return m_rows.bytesUsed(); }

    // The zero date of the old archives counts as no date as well.
    static bool isNoDate(const QDate &date);

    void connectionGone();
    // The link to the server broke: the session, and whatever was prepared
    // on it, is gone. Called while the broken link is still in place.
    virtual void sessionLost() {}
    // A transaction ended: committed into the one around it, or undone back
    // to `depth` (0: no transaction is open any more).
    virtual void transactionEnded(int depth, bool committed)
    {
        Q_UNUSED(depth) Q_UNUSED(committed)
    }

Q_SIGNALS:
    void reset();
    void rowInserted(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void currentChanged(int row);
    void stateChanged(DataSet::State state);
    void lookupsChanged();

protected:
    // The column types a row store keeps for these fields.
    static QList<FieldType> storedTypesOf(const QList<FieldDef> &fields);
    // Fills m_fields (stored fields only) and m_rows from the archive; m_rows
    // comes reset to no columns.
    virtual void loadRows() = 0;
    // Saves or drops a pending record before the current record moves.
    virtual void checkBrowseMode() {}
    virtual void closing() {}
    // The field that identifies a row, so a refresh can find the current record again.
    virtual int keyFieldIndex() const { return -1; }

    // The first row whose field holds the value, -1 when none does.
    int findValue(int field, const QVariant &value) const;
    int findNumber(int field, qint64 number) const;
    int storageIndex(int row) const { return m_useVisible ? m_visible[row] : row; }
    // Storage row of the current record; an Error when there is none.
    int currentStorageRow() const;
    void setState(State state);
    void setCurrent(int row);
    void rebuildVisible();
    void refilter();
    void invalidateLookupCache() { m_lookupCache.clear(); }
    int insertRowAtEnd(const RecordValues &record);
    // Brings the rows held in line with `fresh`, rows read again from the
    // archive, matched by the key field: each row that changed, came or went
    // is signalled alone, never with a reset, so that views keep their place
    // and the current record stays current. `fresh` holds every row when
    // `whole`, else only those that changed or came, and `goneKeys` the keys
    // of the rows that went. False, with nothing changed, when it cannot go
    // row by row (no key, a filter in force, or so many changes that one
    // reset costs less): the caller then reads everything again.
    bool mergeRows(const RowStore &fresh, bool whole, const QList<qint64> &goneKeys = {});
    // Adds the query's current row, its values typed by m_fields.
    void appendStoredRow(const QSqlQuery &query);
    void removeRow(int row);
    // A stored row, whether the filter shows it or not.
    void removeStoredRow(int stored);
    // The visible row of a stored row; -1 when the filter hides it.
    int visibleRowOf(int stored) const;

    Connection *m_connection;
    QList<FieldDef> m_fields;
    int m_storedFieldCount = 0;
    RowStore m_rows;

private:
    struct LookupField
    {
        int keyField;
        DataSet *source;
        QString sourceKey;
        QString resultField;
    };

    void resolveLookups();
    const QVariant *fieldValue(const QString &field) const;
    void reload();
    void parseFilter();

    QList<int> m_visible;
    bool m_useVisible = false;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
    State m_state = State::Closed;
    QString m_filterText;
    std::optional<FilterExpression> m_filter;
    bool m_filtered = false;
    QList<FieldDef> m_lookupDefs;
    QList<LookupField> m_lookups;
    QStringList m_lookupKeyNames;
    mutable QHash<QString, QHash<qint64, int>> m_lookupCache;
};
