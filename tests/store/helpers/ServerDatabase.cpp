// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServerDatabase.h"

#include "components/recordstore/PostgresAddress.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Reads the address from the file the fixture's script leaves in its folder; empty, with the
// reason set, when the variable or the file is missing.
QString serverAddress(QString *whyNot)
{
    const QString folder = qEnvironmentVariable("TEMPOLIBRIO_PGSERVER");
    if (folder.isEmpty()) {
        *whyNot = u"PostgreSQL cases skipped: TEMPOLIBRIO_PGSERVER is not set (run the tests through ctest, "
                  "whose fixture starts a throwaway server)"_s;
        return {};
    }
    QFile address(QDir(folder).filePath(u"address"_s));
    if (!address.open(QIODevice::ReadOnly)) {
        *whyNot = u"PostgreSQL cases skipped: no server running in %1 (PostgreSQL's server programs are "
                  "not installed, or tests/store/pgserver.sh could not start one)"_s.arg(folder);
        return {};
    }
    // The trailing newline must go, because callers append a database name directly.
    return QString::fromUtf8(address.readAll()).trimmed();
}

// One statement on `database` of the server, on a connection of its own.
bool runOn(const QString &base, const QString &database, const QStringList &statements, QString *whyNot)
{
    const PostgresAddress address = PostgresAddress::parse(base + database);
    const QString name = u"serverdatabase-admin"_s;
    bool ok = true;
    {
        // The inner scope destroys `db` and `q` before removeDatabase(), which needs the
        // connection unused.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
        db.setHostName(address.host);
        db.setUserName(address.user);
        db.setDatabaseName(address.database);
        ok = db.open();
        QSqlQuery q(db);
        ok = ok && q.exec(u"SET client_min_messages = warning"_s); // no notice for every table dropped
        // Stops at the first failure, so that lastError() still belongs to the statement that
        // failed.
        for (const QString &statement : statements) {
            if (!ok)
                break;
            ok = q.exec(statement);
        }
        if (!ok)
            *whyNot = u"PostgreSQL test database not ready: "_s + (db.lastError().isValid() ? db.lastError().text()
                                                                                         : q.lastError().text());
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

namespace ServerDatabase {

// The first successful call creates the process's database; each later one only empties it, so an
// address from an earlier call points to the same, now emptied, database.
QString freshAddress(QString *whyNot)
{
    const QString base = serverAddress(whyNot);
    if (base.isEmpty())
        return {};
    const QString database = u"tl_%1"_s.arg(QCoreApplication::applicationPid());
    static bool created = false;
    if (!created) {
        // The drop clears what an earlier process with the same id may have left. Both statements
        // run from "postgres", since a database cannot be dropped from within.
        if (!runOn(base, u"postgres"_s, {u"DROP DATABASE IF EXISTS %1"_s.arg(database), u"CREATE DATABASE %1"_s.arg(database)},
                   whyNot))
            return {};
        created = true;
    }
    // Replacing the schema takes its tables with it, whatever a test named them, and works without
    // recreating the database.
    if (!runOn(base, database, {u"DROP SCHEMA public CASCADE"_s, u"CREATE SCHEMA public"_s}, whyNot))
        return {};
    return base + database;
}

bool exec(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    qWarning("%s", qPrintable(q.lastError().text()));
    return false;
}

} // namespace ServerDatabase

void addBackendRows()
{
    // DATA_SOURCE_FOR_BACKEND fetches this column by name and type, and treats any value but
    // "postgresql" as the file engine.
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << u"sqlite"_s;
    QTest::newRow("postgresql") << u"postgresql"_s;
}
