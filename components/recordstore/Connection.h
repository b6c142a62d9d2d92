#pragma once

#include "components/recordstore/Engine.h"

#include <QObject>
#include <QSqlDatabase>

#include <memory>

class DataSet;

// The one connection to an archive. Every cursor and query registers with it,
// so that disconnecting closes them all and they stay closed until opened
// again.
class Connection : public QObject
{
    Q_OBJECT

public:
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
    QSqlDatabase &openDatabase();

    void beginTransaction();
    void commit();
    void rollback();

    void attach(DataSet *dataSet);
    void detach(DataSet *dataSet);

Q_SIGNALS:
    void opened();
    void closed();

private:
    std::unique_ptr<Engine> m_engine;
    QString m_connectionName;
    QString m_dataSource;
    QSqlDatabase m_db;
    QList<DataSet *> m_dataSets;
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
