// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/Errors.h"
#include "components/recordstore/DataSet.h"
#include "components/recordstore/TableDef.h"

#include <QHash>
#include <QSqlQuery>

#include <functional>
#include <optional>

// A table of the archive opened for reading and writing, one record at a
// time: Append or Edit start a pending record, Post writes it, Cancel drops
// it. Moving away from a pending record saves it when a field changed and
// drops it otherwise. Rules attached to the cursor may refuse a save or a
// delete by throwing (SilentAbort once they have told the user why).
class TableCursor : public DataSet
{
    Q_OBJECT

public:
    using Rule = std::function<void(TableCursor &)>;

    TableCursor(Connection *connection, TableDef table, QObject *parent = nullptr);

    const TableDef &table() const { return m_table; }

    void setNewRecordRule(Rule rule) { m_newRecordRule = std::move(rule); }
    void setBeforePostRule(Rule rule) { m_beforePostRule = std::move(rule); }
    void setBeforeDeleteRule(Rule rule) { m_beforeDeleteRule = std::move(rule); }

    void append();
    void edit();
    void post();
    void cancel();
    void deleteRecord();

    // Only while editing or inserting. The value is checked against the
    // field's type, width and range; a value that does not fit is refused
    // with an Error, never cut.
    void setValue(const QString &field, const QVariant &value);
    bool isModified() const { return m_modified; }

    // The value as the field holds it, or an Error saying why it cannot.
    static QVariant coerce(const FieldDef &field, const QVariant &value);

    // Whether another program (another PC, another copy on the same file)
    // changed the table since the cursor read it: one cheap question to the
    // engine (Engine::changedSince). False while closed.
    bool changedInArchive();
    // Reads the table again as refresh() does, but row by row: rows that did
    // not change stay untouched, the others are signalled one by one (see
    // DataSet::mergeRows), so a grid keeps its current row, selection and
    // scroll position. Never while a record is pending or a transaction is
    // open, which a re-read would disturb: false then, with nothing read.
    bool reread();
    // Reads again when changedInArchive(); false when nothing was read.
    // Where the engine keeps row versions, only the rows whose version moved
    // are read: a statement that changes rows without raising their version
    // shows only at the next reread().
    bool rereadIfChanged();

    void sessionLost() override;
    void transactionEnded(int depth, bool committed) override;

Q_SIGNALS:
    // A delete failed after its rule ran: whatever the rule changed in other
    // tables was rolled back with it, so cursors on those tables must read
    // their rows again.
    void deleteUndone();

protected:
    void loadRows() override;
    void checkBrowseMode() override;
    void closing() override;
    int keyFieldIndex() const override { return m_keyIndex; }

private:
    enum class WriteKind { Inserted, Updated, Deleted };
    void requireOpen() const;
    void insertPending();
    QSqlQuery &preparedInsert();
    void updatePending();
    bool keepsVersions() const;
    // Asks the engine (see Engine::changedSince); an invalid `stamp` is taken.
    bool changedSince(QVariant &stamp);
    // The table's rows matching `condition` (all without one), by key, into
    // `rows`; their versions into `versions` where the engine keeps them.
    void readRows(RowStore &rows, QHash<qint64, qint64> &versions, const QString &condition = {},
                  const QVariantList &values = {});
    // The table's rows as the archive counts them now; 0 when it cannot.
    int countRows();
    bool rereadRows(bool byVersion);
    // The rows whose version moved since they were read, merged in; false
    // when they could not be merged row by row.
    bool mergeChangedRows();
    bool mergeWholeTable();
    // Takes in the row another program changed since it was read and says
    // what changed; the user's own changes stay pending.
    Error changedElsewhere(qint64 key);
    // A delete that matched no row: the row as it is now when another
    // program changed it (and the refusal to tell), nothing when it is gone.
    std::optional<Error> deleteRefusedElsewhere(qint64 key);
    struct RowNow
    {
        RecordValues values;
        qint64 version = 0;
    };
    // The row with its version as the archive holds it now; none when deleted.
    std::optional<RowNow> readRowNow(qint64 key);
    QStringList fieldsChanged(const RecordValues &from, const RecordValues &to) const;
    void noteWritten(WriteKind kind, qint64 key, const RecordValues &before);
    void undoWritten(int depth);
    int storedRowOfKey(qint64 key) const;

    TableDef m_table;
    int m_keyIndex;
    Rule m_newRecordRule;
    Rule m_beforePostRule;
    Rule m_beforeDeleteRule;
    RecordValues m_backup;
    bool m_modified = false;
    int m_rowBeforeAppend = -1;
    // Key -> version of each row as read, where the engine keeps versions.
    QHash<qint64, qint64> m_versions;
    // The engine's token for the table as it was last read (or found unchanged).
    QVariant m_stamp;
    // Every new record writes the same columns, so the INSERT is prepared
    // once while the cursor is open: preparing it for each row of a long
    // series cost more than writing the row.
    std::optional<QSqlQuery> m_insert;
    // The connection's session the INSERT was prepared on: after a lost link
    // to a server is made again, the old statement belongs to a closed session.
    quint64 m_insertSession = 0;
    // Rows written inside a transaction not committed yet: undone in memory
    // with it, so the rows stay what the archive holds even when they cannot
    // be read again (a server gone away in the middle of a batch).
    struct Written
    {
        WriteKind kind;
        int depth;
        qint64 key;
        RecordValues before; // the row as it was, for an update or a delete
        qint64 versionBefore;
    };
    QList<Written> m_written;
};
