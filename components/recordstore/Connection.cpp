// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/recordstore/Connection.h"
#include "components/recordstore/PostgresAddress.h"
#include "components/recordstore/PostgresEngine.h"
#include "components/recordstore/SqliteEngine.h"

#include "components/Errors.h"
#include "components/recordstore/DataSet.h"

#include <QHash>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace {
// Holds one link to a data source under a Qt SQL connection name of its own, leaving drivers,
// settings and failure texts to an engine object. Opening configures the database, tries passwords
// and verifies the result. Failed statements pass through statementFailed(), which notices a
// broken link; the next call of openDatabase() then tries to restore it. Transactions nest by a
// depth counter, with savepoints below the outermost one, and the attached data sets are told when
// a batch ends or the session is lost.
QString nextConnectionName()
{
    // Backup copies check their files on connections of their own, off the main thread.
    static std::atomic<int> counter = 0;
    // QSqlDatabase names are shared by the whole process, and adding a name already in use
    // replaces that connection; the atomic increment gives each caller a different number.
    return QStringLiteral("recordstore-%1").arg(++counter);
}

// Data source -> the password the user gave for it in this session.
QHash<QString, QString> &sessionPasswords()
{
    // Shared by all connections of the process, so a second one to the same source can open
    // without asking again.
    static QHash<QString, QString> passwords;
    return passwords;
}
}

std::optional<QString> Connection::sessionPassword(const QString &dataSource)
{
    const auto known = sessionPasswords().constFind(dataSource);
    if (known == sessionPasswords().cend())
        return std::nullopt;
    return *known;
}

Connection::Connection(QObject *parent, std::unique_ptr<Engine> engine)
    : QObject(parent)
    , m_engine(std::move(engine))
    , m_engineFollowsSource(!m_engine)
    , m_connectionName(nextConnectionName())
{
    if (!m_engine)
        m_engine = std::make_unique<SqliteEngine>();
}

Connection::~Connection()
{
    close();
    for (DataSet *ds : std::as_const(m_dataSets))
        ds->connectionGone();
    // Our handle has to go before removeDatabase(), which otherwise finds the connection still in
    // use.
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

void Connection::setDataSource(const QString &path)
{
    if (isOpen())
        throw Error(QStringLiteral("Impossibile cambiare archivio mentre è aperto."));
    if (m_engineFollowsSource && path != m_dataSource) {
        // The registered connection is bound to the old engine's driver. Since open() adds one
        // only when the name is missing, it must be removed here for the new driver to be picked
        // up.
        if (QSqlDatabase::contains(m_connectionName)) {
            m_db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
        }
        if (PostgresAddress::isAddress(path))
            m_engine = std::make_unique<PostgresEngine>();
        else
            m_engine = std::make_unique<SqliteEngine>();
    }
    m_dataSource = path;
}

void Connection::open(Engine::OpenMode mode)
{
    if (isOpen())
        return;
    if (m_dataSource.isEmpty())
        throw Error(QStringLiteral("Nessun archivio indicato."));
    // The name stays registered after close(), so reopening the same source reuses it and only
    // configures it again.
    if (!QSqlDatabase::contains(m_connectionName))
        m_db = QSqlDatabase::addDatabase(m_engine->driverName(), m_connectionName);
    m_engine->configure(m_db, m_dataSource, mode);
    openWithPassword();
    m_linkLost = false;
    try {
        m_engine->verifyOpened(m_db, m_dataSource);
    } catch (...) {
        // Closed again so that isOpen() does not report a database that failed its check.
        m_db.close();
        throw;
    }
    Q_EMIT opened();
}

// Starts with the password known for this source, if there is one, then asks until the database
// opens, the user gives up, or the failure is not about a password. An answer is stored before it
// is tried; a wrong one is overwritten by the next.
void Connection::openWithPassword()
{
    if (const auto known = sessionPasswords().find(m_dataSource); known != sessionPasswords().end())
        m_db.setPassword(*known);
    while (!m_db.open()) {
        const QString text = m_db.lastError().text();
        if (!askPassword || !m_engine->asksForPassword(text))
            throw Error(m_engine->describeOpenFailure(m_dataSource, Engine::ownText(m_db.lastError())));
        const std::optional<QString> password = askPassword(m_dataSource, text);
        if (!password)
            throw SilentAbort();
        sessionPasswords().insert(m_dataSource, *password);
        m_db.setPassword(*password);
    }
    // Counts reconnections as well as first openings.
    ++m_session;
}

void Connection::reconnect()
{
    m_db.close();
    openWithPassword();
    try {
        m_engine->verifyOpened(m_db, m_dataSource);
    } catch (...) {
        m_db.close();
        throw;
    }
    // Cleared last: if opening or the check fails, the link still counts as lost and the next
    // openDatabase() tries again.
    m_linkLost = false;
}

// Returns the error for the caller to throw, after bringing the state in line with a lost link.
// The depth is zeroed first, so data sets hear that no outer transaction is left.
Error Connection::statementFailed(const QSqlError &error, bool writing)
{
    if (m_engine->isConnectionLost(error)) {
        // Whatever the batch had done is gone with the server's session.
        const bool inTransaction = m_transactionDepth > 0;
        m_transactionDepth = 0;
        // Statements prepared on the dead session are released now, while
        // it is still theirs: released later they would go to the next
        // session, fail there and spoil its transaction.
        for (DataSet *ds : std::as_const(m_dataSets))
            ds->sessionLost();
        m_db.close();
        if (inTransaction)
            transactionEnded(false);
        if (!m_linkLost) {
            // From here isOpen() still says yes although the database is closed, and
            // openDatabase() knows it has to reconnect.
            m_linkLost = true;
            return Error(QStringLiteral("Il collegamento con il server dell'archivio «%1» si è interrotto: "
                                        "l'ultima operazione non è stata salvata. Il programma si ricollegherà "
                                        "da solo appena il server sarà di nuovo raggiungibile.\n(%2)")
                             .arg(m_dataSource, error.text().trimmed()));
        }
    }
    if (writing)
        return Error(m_engine->describeWriteFailure(m_dataSource, error));
    return Error(QStringLiteral("Errore dell'archivio: %1").arg(error.text()));
}

void Connection::close()
{
    m_transactionDepth = 0;
    m_linkLost = false;
    for (DataSet *ds : std::as_const(m_dataSets))
        ds->close();
    if (m_db.isOpen()) {
        m_db.close();
        Q_EMIT closed();
    }
}

bool Connection::isOpen() const
{
    // A lost link counts as open, so the data source cannot be changed under it and work can
    // resume after a reconnection.
    return m_db.isValid() && (m_db.isOpen() || m_linkLost);
}

QSqlDatabase &Connection::openDatabase()
{
    if (m_linkLost) {
        try {
            reconnect();
        } catch (const Error &) {
            // Said once when the link broke: a refresh every half minute
            // must not repeat it while the server is away.
            throw SilentAbort();
        }
    }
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

// The first level is a real transaction and deeper ones are savepoints: three calls in a row give
// a transaction, recordstore_1 and recordstore_2. The depth grows only after the statement
// succeeds.
void Connection::beginTransaction()
{
    QSqlDatabase &db = openDatabase();
    if (m_transactionDepth == 0) {
        if (!db.transaction())
            throw statementFailed(db.lastError(), true);
    } else {
        execute(QStringLiteral("SAVEPOINT ") + savepointName(m_transactionDepth));
    }
    ++m_transactionDepth;
}

void Connection::commit()
{
    QSqlDatabase &db = openDatabase();
    // A link lost midway has set the depth to 0, so committing a batch that died with its session
    // ends here instead of passing for saved.
    if (m_transactionDepth <= 0)
        throw Error(QStringLiteral("Errore dell'archivio: nessuna transazione in corso."));
    if (m_transactionDepth == 1) {
        if (!db.commit())
            throw statementFailed(db.lastError(), true);
    } else {
        execute(QStringLiteral("RELEASE SAVEPOINT ") + savepointName(m_transactionDepth - 1));
    }
    // Lowered only on success, so a failed commit can still be rolled back, and lowered before the
    // data sets are told: they receive the depth that remains, 0 after the outermost commit.
    --m_transactionDepth;
    transactionEnded(true);
}

void Connection::transactionEnded(bool committed)
{
    for (DataSet *ds : std::as_const(m_dataSets))
        ds->transactionEnded(m_transactionDepth, committed);
}

void Connection::rollback()
{
    // Also reached when a lost link has already ended the batch and told the data sets; there is
    // nothing left to undo.
    if (m_transactionDepth <= 0)
        return;
    // Lowered first so that the savepoint gets the number beginTransaction() used: at depth 2 this
    // gives recordstore_1.
    --m_transactionDepth;
    // Whatever happens to the statements below, the batch is undone.
    const auto tell = qScopeGuard([this] { transactionEnded(false); });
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
    // Going through openDatabase() means that a statement can first bring back a lost link.
    QSqlQuery query(openDatabase());
    if (!query.exec(statement))
        throw statementFailed(query.lastError(), true);
}

void Connection::attach(DataSet *dataSet)
{
    // Attaching twice lists the data set once, so it is not told twice.
    if (!m_dataSets.contains(dataSet))
        m_dataSets.append(dataSet);
}

void Connection::detach(DataSet *dataSet)
{
    m_dataSets.removeAll(dataSet);
}

Transaction::Transaction(Connection &connection) : m_connection(connection)
{
    // If this throws, the object was never built and its destructor does not run, so no outer
    // batch is rolled back by mistake.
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
    // Set only once the commit has gone through; if it throws, the destructor rolls back.
    m_done = true;
}
