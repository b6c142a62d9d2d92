// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchServer.h"

#include "components/recordstore/PostgresAddress.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Supplies an empty PostgreSQL database for a benchmark. The server is found or started at the
// first request and its address is kept for the rest of the run. Each request then drops and
// recreates the named database over a short administrative connection, and returns the server's
// address with the database name appended.
QString script()
{
    return QStringLiteral(TEMPOLIBRIO_SOURCE "/tests/store/pgserver.sh");
}

QString ownFolder()
{
    // The process number keeps two simultaneous runs apart, and start and stop arrive at the same
    // path.
    return u"/tmp/tempolibrio-bench-pg-%1"_s.arg(QCoreApplication::applicationPid());
}

void stopOwnServer()
{
    QProcess::execute(u"sh"_s, {script(), u"stop"_s, ownFolder()});
}

// The server's address without a database name.
QString serverAddress(QString *whyNot)
{
    static QString address;
    static bool tried = false;
    if (tried)
        return address;
    tried = true;
    QString folder = qEnvironmentVariable("TEMPOLIBRIO_PGSERVER");
    if (folder.isEmpty()) {
        folder = ownFolder();
        if (QProcess::execute(u"sh"_s, {script(), u"start"_s, folder}) != 0) {
            *whyNot = u"the throwaway PostgreSQL server did not start"_s;
            return {};
        }
        // Registered only for a server started here; one named by the environment is left running.
        std::atexit(stopOwnServer);
    }
    QFile file(QDir(folder).filePath(u"address"_s));
    if (!file.open(QIODevice::ReadOnly))
        *whyNot = u"PostgreSQL's server programs are not installed"_s;
    else
        address = QString::fromUtf8(file.readAll()).trimmed();
    return address;
}

bool recreate(const QString &server, const QString &database, QString *whyNot)
{
    // A database cannot be dropped from a connection to itself, hence the detour through postgres.
    const PostgresAddress admin = PostgresAddress::parse(server + u"postgres"_s);
    const QString name = u"bench-admin"_s;
    bool ok = false;
    {
        // The handle and the query live in this inner block because removeDatabase needs both
        // gone.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
        db.setHostName(admin.host);
        db.setUserName(admin.user);
        db.setDatabaseName(admin.database);
        QSqlQuery q(db);
        // A database name cannot be a bound value, so it goes in unquoted and must be a plain
        // lower-case identifier such as bench_100000.
        ok = db.open() && q.exec(u"DROP DATABASE IF EXISTS %1"_s.arg(database))
            && q.exec(u"CREATE DATABASE %1"_s.arg(database));
        if (!ok)
            *whyNot = db.lastError().isValid() ? db.lastError().text() : q.lastError().text();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

QString benchServerDatabase(const QString &database, QString *whyNot)
{
    const QString server = serverAddress(whyNot);
    if (server.isEmpty() || !recreate(server, database, whyNot))
        return {};
    return server + database;
}
