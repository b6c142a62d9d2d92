// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/recordstore/Engine.h"

#include <QObject>
#include <QSqlDatabase>

#include <functional>
#include <memory>
#include <optional>

class DataSet;
class Error;
class QSqlError;

// The one connection to an archive. Every cursor and query registers with it,
// so that disconnecting closes them all and they stay closed until opened
// again.
class Connection : public QObject
{
    Q_OBJECT

public:
    // Without an engine of its own choosing, the connection takes the one its
    // data source calls for: a server address or a file.
    explicit Connection(QObject *parent = nullptr, std::unique_ptr<Engine> engine = {});
    ~Connection() override;

    void setDataSource(const QString &path); // only while disconnected
    QString dataSource() const { return m_dataSource; }

    void open(Engine::OpenMode mode = Engine::OpenMode::ExistingOnly);
    void close();
    bool isOpen() const;

    const Engine &engine() const { return *m_engine; }
    QSqlDatabase &database() { return m_db; }
    // The database handle of an open connection; a clear Error otherwise.
    // A connection whose server link broke is opened again here; while that
    // fails, SilentAbort (the break was told when it happened).
    QSqlDatabase &openDatabase();

    // Asked when the server wants a password (the data source and the
    // server's words as arguments); no answer gives up. The password is kept
    // in memory for the session only, for every connection to the same data
    // source, and never written anywhere.
    std::function<std::optional<QString>(const QString &dataSource, const QString &reason)> askPassword;
    // The password given for `dataSource` in this session, if any: another
    // program working on the same database (a dump) needs it too.
    static std::optional<QString> sessionPassword(const QString &dataSource);

    // The Error for a statement that failed: the engine's words for a write,
    // the engine's text for a read. A broken server link is said once and
    // the connection is opened again at the next use.
    Error statementFailed(const QSqlError &error, bool writing);
    // Whether the link broke and has not been made again yet.
    bool isLinkLost() const { return m_linkLost; }
    // Counts the openings of the database, a reconnection included: what was
    // prepared on an earlier session cannot be used on this one.
    quint64 session() const { return m_session; }

    // Transactions nest: an inner one is a savepoint of the outer, so a step
    // that keeps its own batch together can run inside a larger batch and
    // still undo only itself. Nothing reaches the archive before the
    // outermost commit.
    void beginTransaction();
    void commit();
    void rollback();
    int transactionDepth() const { return m_transactionDepth; }

    void attach(DataSet *dataSet);
    void detach(DataSet *dataSet);

Q_SIGNALS:
    void opened();
    void closed();

private:
    // A statement of our own, without parameters.
    void execute(const QString &statement);
    void openWithPassword();
    void reconnect();
    void transactionEnded(bool committed);

    std::unique_ptr<Engine> m_engine;
    bool m_engineFollowsSource = false;
    bool m_linkLost = false;
    quint64 m_session = 0;

    QString m_connectionName;
    QString m_dataSource;
    QSqlDatabase m_db;
    QList<DataSet *> m_dataSets;
    int m_transactionDepth = 0;
};

// Commits on commit(), rolls back when it goes out of scope first (an
// exception on the way), so a half-done batch never stays in the archive.
class Transaction
{
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    void commit();

    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Connection &m_connection;
    bool m_done = false;
};
