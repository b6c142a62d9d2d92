// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/Errors.h"
#include "components/recordstore/Connection.h"
#include "components/recordstore/PostgresAddress.h"
#include "components/recordstore/PostgresEngine.h"
#include "components/recordstore/SqliteEngine.h"
#include "components/recordstore/TableCursor.h"

#include "OwnServer.h"
#include "ServerDatabase.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <ctime>

using namespace Qt::StringLiterals;

using ServerDatabase::exec;

// What is particular to an archive on a PostgreSQL server: its address, how
// a failed connection is told, the password, a link that breaks.
class TestPostgresEngine : public QObject
{
    Q_OBJECT

    OwnServer m_ownServer; // for the cases that stop the server

    QString serverOrSkip()
    {
        QString whyNot;
        const QString address = ServerDatabase::freshAddress(&whyNot);
        if (address.isEmpty())
            qInfo("%s", qPrintable(whyNot));
        return address;
    }

private Q_SLOTS:
    void addressesBecomeConnectionSettings_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("options");
        QTest::newRow("host only") << u"postgresql://server/scadenze"_s << u"server"_s << -1 << QString()
                                   << u"scadenze"_s << QString();
        QTest::newRow("user, port, ssl") << u"postgresql://anna@server.lan:5433/scadenze?sslmode=require"_s
                                         << u"server.lan"_s << 5433 << u"anna"_s << u"scadenze"_s
                                         << u"sslmode='require'"_s;
        QTest::newRow("service file") << u"postgresql:///scadenze?service=ufficio"_s << QString() << -1 << QString()
                                      << u"scadenze"_s << u"service='ufficio'"_s;
        QTest::newRow("socket folder") << u"postgresql://anna@%2Fvar%2Frun%2Fpostgresql/db%20uno"_s
                                       << u"/var/run/postgresql"_s << -1 << u"anna"_s << u"db uno"_s << QString();
        QTest::newRow("IPv6") << u"postgresql://[::1]:6000/scadenze"_s << u"::1"_s << 6000 << QString()
                              << u"scadenze"_s << QString();
        QTest::newRow("every setting we take")
            << u"postgresql://anna@server/db?sslmode=verify-full&connect_timeout=10&application_name=tl.ufficio-2"
               "&sslrootcert=/etc/ssl/ca.pem&sslcert=certs/anna.crt&sslkey=certs/anna.key&target_session_attrs=read-write"_s
            << u"server"_s << -1 << u"anna"_s << u"db"_s
            << u"sslmode='verify-full';connect_timeout='10';application_name='tl.ufficio-2';sslrootcert='/etc/ssl/"
               "ca.pem';sslcert='certs/anna.crt';sslkey='certs/anna.key';target_session_attrs='read-write'"_s;
        QTest::newRow("host as a setting") << u"postgresql:///db?host=%2Ftmp&sslmode=disable"_s << u"/tmp"_s << -1
                                           << QString() << u"db"_s << u"sslmode='disable'"_s;
    }

    void addressesBecomeConnectionSettings()
    {
        QFETCH(QString, address);
        const PostgresAddress parsed = PostgresAddress::parse(address);
        QTEST(parsed.host, "host");
        QTEST(parsed.port, "port");
        QTEST(parsed.user, "user");
        QTEST(parsed.database, "database");
        QTEST(parsed.connectOptions(), "options");
    }

    void addressesThatCannotBeUsedAreRefused_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        QTest::newRow("password in the address") << u"postgresql://anna:segreta@server/db"_s << u"password"_s;
        QTest::newRow("password as a setting") << u"postgresql://server/db?password=segreta"_s << u"password"_s;
        QTest::newRow("no database") << u"postgresql://server"_s << u"manca il nome del database"_s;
        QTest::newRow("port not a number") << u"postgresql://server:porta/db"_s << u"porta"_s;
        QTest::newRow("unknown setting") << u"postgresql://server/db?options=-c%20x"_s << u"«options»"_s;
        QTest::newRow("text smuggled into a setting") << u"postgresql://server/db?sslmode=require%20host=x"_s
                                                      << u"caratteri non ammessi"_s;
        QTest::newRow("one slash") << u"postgresql:/server/db"_s << u"postgresql://"_s;

        // libpq ends a setting at any white space: whatever follows one would
        // be a setting of its own, out of sight in the address shown.
        const QString control = u"carattere di controllo"_s;
        QTest::newRow("password after an encoded tab")
            << u"postgresql://user@%2Ftmp/db?sslmode=disable%09password=segreta"_s << u"password"_s;
        QTest::newRow("password after an encoded line feed")
            << u"postgresql://user@%2Ftmp/db?sslmode=disable%0Apassword=segreta"_s << u"password"_s;
        QTest::newRow("password as an encoded key") << u"postgresql://server/db?%70assword=segreta"_s << u"password"_s;
        QTest::newRow("host after an encoded tab") << u"postgresql://server/db?sslmode=disable%09host=altro"_s << control;
        QTest::newRow("host after an encoded line feed")
            << u"postgresql://server/db?application_name=x%0Ahost=altro"_s << control;
        QTest::newRow("host after a raw tab") << u"postgresql://server/db?sslmode=disable\thost=altro"_s << control;
        QTest::newRow("host after a raw line feed") << u"postgresql://server/db\nhost=altro"_s << control;
        QTest::newRow("host in the database name") << u"postgresql://server/db%09host=altro"_s << control;
        QTest::newRow("host in the user name") << u"postgresql://anna%0Dhost=altro@server/db"_s << control;
        QTest::newRow("control in the host") << u"postgresql://server%0B/db"_s << control;
        QTest::newRow("delete character") << u"postgresql://server/db?service=uff%7Ficio"_s << control;
        QTest::newRow("line separator") << u"postgresql://server/db?service=uff%E2%80%A8icio"_s << control;
        QTest::newRow("next line of Latin-1") << u"postgresql://server/db?sslmode=disable%C2%85host=altro"_s
                                              << control;
        QTest::newRow("quote in a value") << u"postgresql://server/db?application_name=a'%20host=altro"_s
                                          << u"caratteri non ammessi"_s;
        QTest::newRow("backslash in a value") << u"postgresql://server/db?sslcert=a%5C"_s
                                              << u"caratteri non ammessi"_s;
        QTest::newRow("semicolon in a value") << u"postgresql://server/db?sslmode=disable;host=altro"_s
                                              << u"caratteri non ammessi"_s;
        QTest::newRow("timeout not a number") << u"postgresql://server/db?connect_timeout=5s"_s
                                              << u"caratteri non ammessi"_s;
        QTest::newRow("empty value") << u"postgresql://server/db?sslmode="_s << u"caratteri non ammessi"_s;
    }

    void addressesThatCannotBeUsedAreRefused()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        try {
            PostgresAddress::parse(address);
            QFAIL("accepted");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
            QVERIFY2(!e.message().contains(u"segreta"_s), "a password must not be repeated anywhere");
        }
    }

    void onlyAddressesGoToTheServer()
    {
        Connection c;
        c.setDataSource(u"/tmp/postgresql:/x.db"_s);
        QCOMPARE(c.engine().driverName(), u"QSQLITE"_s);
        c.setDataSource(u"postgresql://server/db"_s);
        QCOMPARE(c.engine().driverName(), u"QPSQL"_s);
    }

    void anEngineGivenStaysWhateverTheSource()
    {
        Connection c(nullptr, std::make_unique<SqliteEngine>());
        c.setDataSource(u"postgresql://server/db"_s);
        QCOMPARE(c.engine().driverName(), u"QSQLITE"_s);
    }

    void settingsOfTheAddressReachTheServer()
    {
        const QString address = serverOrSkip();
        if (address.isEmpty())
            QSKIP("no PostgreSQL server for the tests");
        Connection c;
        c.setDataSource(address + u"?application_name=tempolibrio_prova&connect_timeout=5"_s);
        c.open();
        QSqlQuery q(c.database());
        QVERIFY(q.exec(u"SELECT current_setting('application_name')"_s) && q.next());
        QCOMPARE(q.value(0).toString(), u"tempolibrio_prova"_s);
    }

    void connectionsThatFailAreToldInItalian_data()
    {
        QTest::addColumn<QString>("change"); // what to spoil in the working address
        QTest::addColumn<QString>("expected");
        QTest::newRow("no server there") << u"socket"_s << u"il server non risponde"_s;
        QTest::newRow("no such database") << u"database"_s << u"non esiste sul server"_s;
        QTest::newRow("no such user") << u"user"_s << u"non ha accettato l'utente"_s;
    }

    void connectionsThatFailAreToldInItalian()
    {
        QFETCH(QString, change);
        QFETCH(QString, expected);
        const QString address = serverOrSkip();
        if (address.isEmpty())
            QSKIP("no PostgreSQL server for the tests");
        PostgresAddress parts = PostgresAddress::parse(address);
        QString spoilt = address;
        if (change == u"socket"_s)
            spoilt = u"postgresql://%1@%2Fnowhere%2Fat%2Fall/db"_s.arg(parts.user);
        else if (change == u"database"_s)
            spoilt = address + u"_missing"_s;
        else
            spoilt.replace(parts.user + u'@', u"nessuno@"_s);
        Connection c;
        c.setDataSource(spoilt);
        try {
            c.open();
            QFAIL("opened");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
            QVERIFY2(e.message().contains(spoilt), qPrintable(e.message()));
            QVERIFY2(e.message().endsWith(u')'), "the server's own words close the message");
        }
        QVERIFY(!c.isOpen());
    }

    void timesComeBackAsTheyWereWrittenInAnyTimeZone()
    {
        const QString address = serverOrSkip();
        if (address.isEmpty())
            QSKIP("no PostgreSQL server for the tests");
        // Far from UTC, so that a conversion anywhere on the way shows.
        const QByteArray formerZone = qgetenv("TZ");
        qputenv("TZ", "America/New_York");
        tzset();
        const auto restore = qScopeGuard([&] {
            qputenv("TZ", formerZone);
            tzset();
        });
        const TableDef table{u"Agenda"_s, u"Id"_s,
                             {FieldDef::key(u"Id"_s), FieldDef::dateTime(u"Start"_s), FieldDef::date(u"Day"_s)}};
        Connection c;
        c.setDataSource(address);
        c.open();
        QVERIFY(exec(c.database(), c.engine().createTableSql(table)));
        TableCursor agenda(&c, table);
        agenda.open();
        agenda.append();
        agenda.setValue(u"Start"_s, QDateTime(QDate(2026, 7, 1), QTime(9, 30)));
        agenda.setValue(u"Day"_s, QDate(2026, 12, 31));
        agenda.post();
        agenda.refresh();
        QCOMPARE(agenda.asDateTime(u"Start"_s), QDateTime(QDate(2026, 7, 1), QTime(9, 30)));
        QCOMPARE(agenda.asDate(u"Day"_s), QDate(2026, 12, 31));
        QSqlQuery q(c.database());
        QVERIFY(q.exec(u"SELECT to_char(Start, 'YYYY-MM-DD HH24:MI:SS') FROM Agenda"_s) && q.next());
        QCOMPARE(q.value(0).toString(), u"2026-07-01 09:30:00"_s);
    }

    void aPasswordIsAskedAndKeptForTheSession()
    {
        const QString address = serverOrSkip();
        if (address.isEmpty())
            QSKIP("no PostgreSQL server for the tests");
        {
            Connection admin;
            admin.setDataSource(address);
            admin.open();
            exec(admin.database(), u"DROP ROLE IF EXISTS tl_password_user"_s);
            QVERIFY(exec(admin.database(),
                         u"CREATE ROLE tl_password_user LOGIN PASSWORD 'segreta' IN ROLE tl_password_users"_s));
        }
        const QString user = PostgresAddress::parse(address).user;
        QString asUser = address;
        asUser.replace(user + u'@', u"tl_password_user@"_s);

        Connection refused;
        refused.setDataSource(asUser);
        refused.askPassword = [](const QString &, const QString &) { return std::optional<QString>(); };
        QVERIFY_THROWS_EXCEPTION(SilentAbort, refused.open());

        Connection c;
        c.setDataSource(asUser);
        QStringList answers{u"sbagliata"_s, u"segreta"_s};
        int asked = 0;
        c.askPassword = [&](const QString &source, const QString &) -> std::optional<QString> {
            [&] { QCOMPARE(source, asUser); }();
            ++asked;
            return answers.takeFirst();
        };
        c.open();
        QCOMPARE(asked, 2);
        c.close();
        // The session remembers it, for every connection to the archive.
        Connection trial;
        trial.setDataSource(asUser);
        trial.open();
        c.open();
        QCOMPARE(asked, 2);
    }

    void aLostLinkIsToldOnceAndMadeAgainAtTheNextUse()
    {
        const QString address = serverOrSkip();
        if (address.isEmpty())
            QSKIP("no PostgreSQL server for the tests");
        const TableDef table{u"Notes"_s, u"Id"_s, {FieldDef::key(u"Id"_s), FieldDef::text(u"Body"_s, 20)}};
        Connection c;
        c.setDataSource(address);
        c.open();
        QVERIFY(exec(c.database(), c.engine().createTableSql(table)));
        TableCursor notes(&c, table);
        notes.open();
        // A first save prepares the cursor's INSERT on the session about to break.
        notes.append();
        notes.setValue(u"Body"_s, u"prima"_s);
        notes.post();

        Connection admin;
        admin.setDataSource(address);
        admin.open();
        QVERIFY(exec(admin.database(), u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid <> "
                                      "pg_backend_pid() AND datname = current_database()"_s));
        notes.append();
        notes.setValue(u"Body"_s, u"scritta"_s);
        try {
            notes.post();
            QFAIL("saved over a broken link");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(u"si è interrotto"_s), qPrintable(e.message()));
        }
        QVERIFY(c.isLinkLost());
        // While the server stays away, trying again is not told again.
        const QString database = PostgresAddress::parse(address).database;
        Connection server; // a database may not be closed from inside it
        server.setDataSource(address.left(address.lastIndexOf(u'/') + 1) + u"postgres"_s);
        server.open();
        QVERIFY(exec(server.database(), u"ALTER DATABASE %1 ALLOW_CONNECTIONS false"_s.arg(database)));
        QVERIFY_THROWS_EXCEPTION(SilentAbort, notes.post());
        QVERIFY_THROWS_EXCEPTION(SilentAbort, notes.refresh());
        QVERIFY(exec(server.database(), u"ALTER DATABASE %1 ALLOW_CONNECTIONS true"_s.arg(database)));
        // What was typed is still there, and saving again goes through.
        QCOMPARE(notes.asText(u"Body"_s), u"scritta"_s);
        notes.post();
        QVERIFY(!c.isLinkLost());
        notes.refresh();
        QCOMPARE(notes.recordCount(), 2);
    }

    void savesAfterTheServerRestartedGoThroughFromTheSecond()
    {
        QString whyNot;
        const QString address = m_ownServer.freshAddress(&whyNot);
        if (address.isEmpty())
            QSKIP(qPrintable(whyNot));
        const TableDef table{u"Notes"_s, u"Id"_s, {FieldDef::key(u"Id"_s), FieldDef::text(u"Body"_s, 20)}};
        Connection c;
        c.setDataSource(address);
        c.open();
        QVERIFY(exec(c.database(), c.engine().createTableSql(table)));
        TableCursor notes(&c, table);
        notes.open();
        // Each save in a transaction of its own, as the deadline dialog does.
        auto save = [&](const QString &body) {
            Transaction transaction(c);
            notes.append();
            notes.setValue(u"Body"_s, body);
            notes.post();
            transaction.commit();
        };
        save(u"prima"_s); // prepares the cursor's INSERT on the session about to die
        m_ownServer.halt();
        m_ownServer.resume();
        try {
            save(u"persa"_s);
            QFAIL("saved over a broken link");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(u"si è interrotto"_s), qPrintable(e.message()));
        }
        save(u"seconda"_s);
        save(u"terza"_s);
        notes.refresh();
        QStringList bodies;
        for (notes.first(); !notes.eof(); notes.next())
            bodies << notes.asText(u"Body"_s);
        QCOMPARE(bodies, (QStringList{u"prima"_s, u"seconda"_s, u"terza"_s}));
    }
};

QTEST_GUILESS_MAIN(TestPostgresEngine)
#include "tst_postgresengine.moc"
