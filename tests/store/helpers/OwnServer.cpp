// SPDX-License-Identifier: GPL-3.0-or-later
#include "OwnServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "components/recordstore/PostgresAddress.h"

using namespace Qt::StringLiterals;

namespace {

// The script's path comes from the build as a macro; run() and haltWhenASessionSleeps() both hand
// it to sh.
const QString script = QStringLiteral(TEMPOLIBRIO_PGSERVER_SCRIPT);

// `name` goes into the SQL unquoted, so it must be a plain lower-case identifier such as tl_own_1.
bool createDatabase(const QString &base, const QString &name, QString *whyNot)
{
    // CREATE DATABASE has to be sent from a connection to a database that already exists, hence
    // "postgres".
    const PostgresAddress address = PostgresAddress::parse(base + u"postgres"_s);
    const QString connectionName = u"ownserver-admin"_s;
    bool ok = false;
    {
        // `db` and `q` must be gone before removeDatabase(), or Qt warns that the connection is
        // still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, connectionName);
        db.setHostName(address.host);
        db.setUserName(address.user);
        db.setDatabaseName(address.database);
        QSqlQuery q(db);
        ok = db.open() && q.exec(u"CREATE DATABASE "_s + name);
        if (!ok)
            *whyNot = u"PostgreSQL cases skipped: no database on the test's own server: "_s
                + (db.lastError().isValid() ? db.lastError().text() : q.lastError().text());
    }
    QSqlDatabase::removeDatabase(connectionName);
    return ok;
}

} // namespace

// The process id in the folder name keeps test programs running side by side apart.
OwnServer::OwnServer()
    : m_folder(u"/tmp/tl-own-%1"_s.arg(QCoreApplication::applicationPid()))
{
}

OwnServer::~OwnServer()
{
    // The background script is ended first, so that it does not outlive this object.
    if (m_watcher.state() != QProcess::NotRunning) {
        m_watcher.kill();
        m_watcher.waitForFinished();
    }
    if (m_started)
        run(u"stop"_s);
}

bool OwnServer::run(const QString &action, QString *whyNot)
{
    QProcess process;
    process.start(u"sh"_s, {script, action, m_folder});
    // Two minutes at most; a script that never started or crashed counts as a failure too.
    const bool ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    if (!ok && whyNot)
        *whyNot = u"pgserver.sh %1 failed: %2"_s.arg(action, QString::fromLocal8Bit(process.readAllStandardError()));
    return ok;
}

QString OwnServer::freshAddress(QString *whyNot)
{
    // Starting is tried once: after a failure m_whyNot is filled, and later calls give the same
    // reason without running the script again.
    if (!m_started && m_whyNot.isEmpty()) {
        if (run(u"start"_s, &m_whyNot)) {
            QFile address(QDir(m_folder).filePath(u"address"_s));
            if (address.open(QIODevice::ReadOnly)) {
                m_base = QString::fromUtf8(address.readAll()).trimmed();
                m_started = true;
            } else {
                m_whyNot = u"PostgreSQL cases skipped: PostgreSQL's server programs are not installed"_s;
            }
        }
    }
    if (!m_started) {
        *whyNot = m_whyNot;
        return {};
    }
    // The number is used up even when creation fails, so no name comes back.
    const QString name = u"tl_own_%1"_s.arg(++m_databases);
    if (!createDatabase(m_base, name, whyNot))
        return {};
    return m_base + name;
}

void OwnServer::halt()
{
    run(u"halt"_s);
}

void OwnServer::resume()
{
    run(u"resume"_s);
}

void OwnServer::haltWhenASessionSleeps()
{
    // Waits only for the script to start, so the test can go on and open the sleeping session
    // itself.
    m_watcher.start(u"sh"_s, {script, u"halt-in-sleep"_s, m_folder});
    m_watcher.waitForStarted();
}

bool OwnServer::waitForHalt()
{
    return m_watcher.waitForFinished(60000) && m_watcher.exitCode() == 0;
}
