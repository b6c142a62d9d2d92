#include "components/recordstore/Connection.h"
#include "components/recordstore/SqliteEngine.h"

#include "components/Errors.h"
#include "components/recordstore/DataSet.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
QString nextConnectionName()
{
    static int counter = 0;
    return QStringLiteral("recordstore-%1").arg(++counter);
}
}

Connection::Connection(QObject *parent, std::unique_ptr<Engine> engine)
    : QObject(parent)
    , m_engine(engine ? std::move(engine) : std::make_unique<SqliteEngine>())
    , m_connectionName(nextConnectionName())
{
}

Connection::~Connection()
{
    close();
    for (DataSet *ds : std::as_const(m_dataSets))
        ds->connectionGone();
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

void Connection::setDataSource(const QString &path)
{
    if (isOpen())
        throw Error(QStringLiteral("Impossibile cambiare archivio mentre è aperto."));
    m_dataSource = path;
}

void Connection::open(Engine::OpenMode mode)
{
    if (isOpen())
        return;
    if (m_dataSource.isEmpty())
        throw Error(QStringLiteral("Nessun archivio indicato."));
    if (!QSqlDatabase::contains(m_connectionName))
        m_db = QSqlDatabase::addDatabase(m_engine->driverName(), m_connectionName);
    m_engine->configure(m_db, m_dataSource, mode);
    if (!m_db.open()) {
        const QString text = m_db.lastError().text();
        throw Error(m_engine->describeOpenFailure(m_dataSource, text));
    }
    try {
        m_engine->verifyOpened(m_db, m_dataSource);
    } catch (...) {
        m_db.close();
        throw;
    }
    Q_EMIT opened();
}

void Connection::close()
{
    m_transactionDepth = 0;
    for (DataSet *ds : std::as_const(m_dataSets))
        ds->close();
    if (m_db.isOpen()) {
        m_db.close();
        Q_EMIT closed();
    }
}

bool Connection::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

QSqlDatabase &Connection::openDatabase()
{
    if (!isOpen())
        throw Error(QStringLiteral("L'archivio non è aperto."));
    return m_db;
}

namespace {
QString savepointName(int depth)
{
    return QStringLiteral("recordstore_%1").arg(depth);
}
}

void Connection::beginTransaction()
{
    QSqlDatabase &db = openDatabase();
    if (m_transactionDepth == 0) {
        if (!db.transaction())
            throw Error(m_engine->describeWriteFailure(m_dataSource, db.lastError()));
    } else {
        execute(QStringLiteral("SAVEPOINT ") + savepointName(m_transactionDepth));
    }
    ++m_transactionDepth;
}

void Connection::commit()
{
    QSqlDatabase &db = openDatabase();
    if (m_transactionDepth <= 0)
        throw Error(QStringLiteral("Errore dell'archivio: nessuna transazione in corso."));
    if (m_transactionDepth == 1) {
        if (!db.commit())
            throw Error(m_engine->describeWriteFailure(m_dataSource, db.lastError()));
    } else {
        execute(QStringLiteral("RELEASE SAVEPOINT ") + savepointName(m_transactionDepth - 1));
    }
    --m_transactionDepth;
}

void Connection::rollback()
{
    if (m_transactionDepth <= 0)
        return;
    --m_transactionDepth;
    if (!isOpen())
        return;
    if (m_transactionDepth == 0) {
        m_db.rollback();
        return;
    }
    // Undo the inner batch only; the savepoint itself goes too, so the
    // outer transaction carries on as if the inner one never began.
    const QString name = savepointName(m_transactionDepth);
    QSqlQuery query(m_db);
    query.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
    query.exec(QStringLiteral("RELEASE SAVEPOINT ") + name);
}

void Connection::execute(const QString &statement)
{
    QSqlQuery query(openDatabase());
    if (!query.exec(statement))
        throw Error(m_engine->describeWriteFailure(m_dataSource, query.lastError()));
}

void Connection::attach(DataSet *dataSet)
{
    if (!m_dataSets.contains(dataSet))
        m_dataSets.append(dataSet);
}

void Connection::detach(DataSet *dataSet)
{
    m_dataSets.removeAll(dataSet);
}

Transaction::Transaction(Connection &connection) : m_connection(connection)
{
    m_connection.beginTransaction();
}

Transaction::~Transaction()
{
    if (!m_done)
        m_connection.rollback();
}

void Transaction::commit()
{
    m_connection.commit();
    m_done = true;
}
