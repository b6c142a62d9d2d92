// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/recordstore/TableDef.h"

#include <QHash>
#include <QList>

#include <optional>

#include <QSqlDatabase>

class QSqlError;
class RowStore;
class QSqlQuery;

// What differs from one database engine to another. Everything else in the
// record store is plain SQL through Qt SQL, so that another engine (a server
// for offices with several PCs) only needs another Engine.
class Engine
{
public:
    enum class OpenMode { ExistingOnly, CreateIfMissing };

    virtual ~Engine() = default;

    virtual QString driverName() const = 0;
    // Prepares `db` for opening `dataSource`; ExistingOnly must never create a file.
    virtual void configure(QSqlDatabase &db, const QString &dataSource, OpenMode mode) const = 0;
    // Runs right after opening: fails with a clear Error when the source is
    // missing, locked or not a database of this engine.
    virtual void verifyOpened(QSqlDatabase &db, const QString &dataSource) const = 0;
    // `engineText` is ownText() of the failure: it closes the message, in
    // brackets, after what went wrong in words.
    virtual QString describeOpenFailure(const QString &dataSource, const QString &engineText) const = 0;
    // What the database itself said, without the driver's generic sentence
    // (translated with Qt's texts, it would follow the engine's in another
    // language); the driver's when the database said nothing.
    static QString ownText(const QSqlError &error);
    // A message for the user when a change could not be written: what went
    // wrong in words, the engine's own text as a detail line.
    virtual QString describeWriteFailure(const QString &dataSource, const QSqlError &error) const = 0;
    // Whether changes to `dataSource` cannot be saved, found before any
    // write is tried.
    virtual bool isReadOnly(const QString &dataSource) const = 0;

    // Key of the row an INSERT just wrote.
    virtual qint64 lastInsertKey(QSqlQuery &insert) const = 0;

    // Identity stamps of a database file made by our program.
    virtual qint64 applicationId(QSqlDatabase &db) const = 0;
    virtual void setApplicationId(QSqlDatabase &db, qint64 id) const = 0;
    virtual int schemaVersion(QSqlDatabase &db) const = 0;
    virtual void setSchemaVersion(QSqlDatabase &db, int version) const = 0;

    // Values as the engine stores them, and back (see FieldType for the
    // in-memory side). By default what every engine can take in: dates as
    // ISO text, currency as integer ten-thousandths, booleans 0/1.
    virtual QVariant toStorage(FieldType type, const QVariant &value) const;
    virtual QVariant fromStorage(FieldType type, const QVariant &stored) const = 0;

    virtual QString createTableSql(const TableDef &table) const = 0;

    // The tables and views of the database that are not the engine's own
    // bookkeeping.
    virtual QStringList userTables(QSqlDatabase &db) const { return db.tables(); }
    // The names of the indexes the database holds, as it spells them.
    virtual QStringList indexNames(QSqlDatabase &db) const = 0;

    // Whether an open failed because the server wants a password it was not
    // given (or a wrong one): the caller may ask the user and try again.
    virtual bool asksForPassword(const QString &engineText) const
    {
        Q_UNUSED(engineText)
        return false;
    }

    // Whether a statement failed because the link to a server broke: the
    // connection is then closed, and opened again at the next use.
    virtual bool isConnectionLost(const QSqlError &error) const
    {
        Q_UNUSED(error)
        return false;
    }

    // Whether tables with a version field keep it: several programs write to
    // a server at once, and a change made on a row someone else changed
    // since it was read must be refused instead of silently overwriting.
    virtual bool keepsRowVersions() const { return false; }

    // Whether another program (another PC, another copy on the same file)
    // may have written to `table` since `stamp` was taken; `stamp` is the
    // engine's own token, opaque to the caller. An invalid `stamp` is taken
    // now, before the caller reads the table, and the answer is false. While
    // the answer is false the engine may bring `stamp` up to date, so that
    // the next question costs as little as it can: it is asked every few
    // seconds, of tables of 100,000 rows. Changes made on the same
    // connection need not count. Nullopt when the question failed, with the
    // reason in the query's lastError().
    virtual std::optional<bool> changedSince(QSqlQuery &query, const TableDef &table, QVariant &stamp) const = 0;

    // How an engine's own reading of a whole statement went (see readRows).
    enum class DirectRead {
        Done,
        // The engine has no faster way than Qt SQL's own results here: the
        // caller reads them instead, starting again, since part of the rows
        // may have been appended already.
        Unavailable,
        // The statement failed: the reason is in the error, as Qt SQL would
        // have given it, so the caller tells it (a broken link included) the
        // same way for both ways of reading.
        Failed
    };
    // Where a row's version goes when the statement reads one after the
    // fields: into `byKey` under the row's value of `keyColumn`.
    struct RowVersions
    {
        int keyColumn;
        QHash<qint64, qint64> &byKey;
    };
    // Appends every row of a statement without parameters to `rows`, whose
    // columns are already of `types`; with `versions`, the statement reads
    // one column more, the version. A failure leaves the connection as it
    // was, an open transaction included.
    virtual DirectRead readRows(QSqlDatabase &db, const QString &sql, const QList<FieldType> &types,
                                RowStore &rows, const RowVersions *versions, QSqlError &error) const
    {
        Q_UNUSED(db) Q_UNUSED(sql) Q_UNUSED(types) Q_UNUSED(rows) Q_UNUSED(versions) Q_UNUSED(error)
        return DirectRead::Unavailable;
    }
};
