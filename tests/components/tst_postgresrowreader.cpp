// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/Errors.h"
#include "components/recordstore/Connection.h"
#include "components/recordstore/PostgresEngine.h"
#include "components/recordstore/PostgresRowReader.h"
#include "components/recordstore/RowStore.h"
#include "components/recordstore/TableCursor.h"

#include "ServerDatabase.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// The server as seen through Qt SQL's own results only: what the direct
// reading must give back.
class QtResultsEngine : public PostgresEngine
{
public:
    // Declines before touching the store or the error, so a cursor opened on this engine has to
    // take its rows from Qt SQL. All the rest is inherited from PostgresEngine, which leaves the
    // way of reading as the one difference between two compared cursors.
    DirectRead readRows(QSqlDatabase &, const QString &, const QList<FieldType> &, RowStore &, const RowVersions *,
                        QSqlError &) const override
    {
        return DirectRead::Unavailable;
    }
};

// The tests address fields by position, from 0 for Id to 8 for Testo, so reordering the list
// breaks them. Versione is no field: it is named apart and has no place in the row store. Another
// name points the same fields at a view.
TableDef valuesTable(const QString &name = u"Valori"_s)
{
    return {name,
            u"Id"_s,
            {FieldDef::key(u"Id"_s),
             FieldDef{u"Numero"_s, FieldType::Integer, 0, std::numeric_limits<qint64>::min(),
                      std::numeric_limits<qint64>::max()},
             FieldDef::smallInt(u"Piccolo"_s), FieldDef::currency(u"Importo"_s), FieldDef::boolean(u"Fatto"_s),
             FieldDef::date(u"Giorno"_s), FieldDef::dateTime(u"Momento"_s), FieldDef::text(u"Nome"_s, 40),
             FieldDef::memo(u"Testo"_s)},
            u"Versione"_s};
}

// Rows of every kind first, then enough plain ones for the rows to come in
// several batches.
constexpr int FirstPlainRow = 100;
constexpr int PlainRows = 2 * PostgresRowReader::RowsPerFetch + 7;
// The 7 is the number of tuples in RowsOfEveryKind and must change with them. Ordered by Id, those
// seven come first, so Id 100 is at index 7 and RowOfSecondBatch at index RowsPerFetch + 57, which
// is past the first batch.
constexpr int RowCount = 7 + PlainRows;
// A row the server only sends in the second batch.
constexpr int RowOfSecondBatch = FirstPlainRow + PostgresRowReader::RowsPerFetch + 50;

const char *const Columns = "Id, Numero, Piccolo, Importo, Fatto, Giorno, Momento, Nome, Testo, Versione";

// Row 1 is null wherever it can be, row 3 has empty texts that must not turn into nulls and a 7
// that must read as true, and row 5 starts just above the 32-bit range. The 02:30 of row 4 does
// not exist in New York on that day.
const char *const RowsOfEveryKind = R"(
    (1, NULL, NULL, NULL, 0, NULL, NULL, NULL, NULL, 1),
    (2, 9223372036854775807, 32767, -9223372036854775807, 1, '1999-12-31', '1999-12-31 23:59:59',
        'Perché così', 'Città: €, ß, 日本語, 🙂', 7),
    (3, -9223372036854775808, -32768, 9223372036854775807, 7, '0001-01-01', '1970-01-01 00:00:00', '', '', 42),
    (4, 0, 0, 0, 0, '9999-12-31', '2026-03-08 02:30:00', 'a''b', E'riga\nnuova\tcon tab', 9223372036854775807),
    (5, 2147483648, 1, -1, 0, '1899-12-30', '1899-12-30 12:00:00', 'x', NULL, 3),
    (6, -2147483649, 2, 123456789012, 1, '2000-01-01', '2000-01-01 00:00:00', ' spazi ', 'y', 2),
    (7, 1, -1, -50000, 0, '1582-10-15', '9999-12-31 23:59:59', 'z', 'w', 5)
)";

// The space after each modulo sign matters: QString::arg would take "%2" as a place to fill, but
// leaves "% 2" alone. Id 100, for example, gives Numero 10000, Importo -1000000, Testo 'nota 100'
// and version 1.
const char *const PlainRowsSql = R"(
    SELECT i, i * i, i % 100, -i * 10000, i % 2, date '1990-01-01' + i,
           timestamp '1995-06-15 08:00' + i * interval '1 hour 1 minute 1 second',
           'Riga ' || i, CASE WHEN i % 3 = 0 THEN NULL ELSE 'nota ' || i END, i % 5 + 1
    FROM generate_series(%1, %2) AS i
)";

using ServerDatabase::exec;

// Types in field order, without the version: the statement from selectAll therefore returns one
// column more than the store has.
QList<FieldType> typesOf(const TableDef &table)
{
    QList<FieldType> types;
    for (const FieldDef &f : table.fields)
        types << f.type;
    return types;
}

QList<RecordValues> valuesOf(const RowStore &rows)
{
    QList<RecordValues> values;
    for (int row = 0; row < rows.rowCount(); ++row)
        values << rows.row(row);
    return values;
}

// Gives the same shape as the overload for a RowStore, records in row order and values in field
// order, so that compareValues can match the two by position.
QList<RecordValues> valuesOf(TableCursor &cursor)
{
    QList<RecordValues> values;
    for (int row = 0; row < cursor.recordCount(); ++row) {
        RecordValues record;
        for (int field = 0; field < cursor.table().fields.size(); ++field)
            record << cursor.valueAt(row, field);
        values << record;
    }
    return values;
}

// The fields come first, so column and field positions agree, and the version comes last. Ordering
// by the key makes two separate readings comparable row by row.
QString selectAll(const TableDef &table)
{
    QStringList columns;
    for (const FieldDef &f : table.fields)
        columns << f.name;
    return u"SELECT %1, %2 FROM %3 ORDER BY %4"_s.arg(columns.join(u", "), table.versionField, table.name,
                                                     table.keyField);
}

} // namespace

// Reading a table straight through libpq must give what Qt SQL's results
// give, fail as they fail, and leave the connection as it found it.
class TestPostgresRowReader : public QObject
{
    Q_OBJECT

    QString m_address;
    std::unique_ptr<Connection> m_admin; // another PC: sees our session from outside

    // Each call opens a session of its own. Without an engine the Connection is left to find its
    // own. Inside this class the name hides QObject::connect.
    std::unique_ptr<Connection> connect(std::unique_ptr<Engine> engine = {})
    {
        auto c = std::make_unique<Connection>(nullptr, std::move(engine));
        c->setDataSource(m_address);
        c->open();
        return c;
    }

    // What the server says our session is doing: "idle", "idle in transaction".
    QString stateOf(Connection &c)
    {
        // The process id has to come from the session under test, but its state from the other
        // one: a session that looks itself up finds itself active, running that very query. On
        // failure the error text is returned, so the caller's comparison fails and shows the
        // reason.
        QSqlQuery pid(c.database());
        if (!pid.exec(u"SELECT pg_backend_pid()"_s) || !pid.next())
            return pid.lastError().text();
        QSqlQuery q(m_admin->database());
        if (!q.exec(u"SELECT state FROM pg_stat_activity WHERE pid = %1"_s.arg(pid.value(0).toInt())) || !q.next())
            return q.lastError().text();
        return q.value(0).toString();
    }

    // Reads `table` straight through libpq, with the versions: it must not
    // leave the reading to Qt SQL.
    void readDirectly(const TableDef &table, RowStore &rows, QHash<qint64, qint64> &versions)
    {
        // Calls the engine itself, because a cursor would fall back to Qt SQL without a word and
        // hide a refusal. A failed check here only leaves this helper; the calling test goes on.
        auto direct = connect();
        rows.reset(typesOf(table));
        // Pairs the position of the key column with the hash that receives each row's version
        // under that key.
        const Engine::RowVersions byKey{table.indexOf(table.keyField), versions};
        QSqlError error;
        QCOMPARE(direct->engine().readRows(direct->database(), selectAll(table), rows.types(), rows, &byKey, error),
                 Engine::DirectRead::Done);
    }

    QList<RecordValues> readThroughQt(const TableDef &table)
    {
        // The values are copied out of the cursor before it and its connection go away on return.
        auto throughQt = connect(std::make_unique<QtResultsEngine>());
        TableCursor cursor(throughQt.get(), table);
        cursor.open();
        return valuesOf(cursor);
    }

    // Every value alike, a null as a null, a date-time in the same zone.
    void compareValues(const QList<RecordValues> &read, const QList<RecordValues> &expected)
    {
        // Comes first because QCOMPARE returns on a mismatch, and the loops below index both lists
        // by the size of the first.
        QCOMPARE(read.size(), expected.size());
        for (int row = 0; row < read.size(); ++row)
            for (int field = 0; field < read[row].size(); ++field) {
                const QVariant value = read[row][field], wanted = expected[row][field];
                // Equality alone is too lenient: a null string equals an empty one, and two
                // date-times in different zones are equal when they are the same instant. The null
                // check catches the former, the text the latter.
                if (value != wanted || value.isNull() != wanted.isNull() || value.toString() != wanted.toString())
                    QFAIL(qPrintable(u"row %1, field %2: «%3» instead of «%4»"_s.arg(row).arg(field).arg(
                        value.toString(), wanted.toString())));
            }
    }

    // The cursor may read directly or fall back midway; either way the outcome must match a
    // reading through Qt SQL alone.
    void compareWithQtSql(const TableDef &table)
    {
        auto direct = connect();
        TableCursor cursor(direct.get(), table);
        cursor.open();
        compareValues(valuesOf(cursor), readThroughQt(table));
    }

private Q_SLOTS:
    // Runs before each test and each data row, so a test may alter the table or its column types
    // without affecting the next one.
    void init()
    {
        QString whyNot;
        m_address = ServerDatabase::freshAddress(&whyNot);
        if (m_address.isEmpty())
            QSKIP(qPrintable(whyNot));
        m_admin = std::make_unique<Connection>();
        m_admin->setDataSource(m_address);
        m_admin->open();
        QSqlDatabase &db = m_admin->database();
        QVERIFY(exec(db, m_admin->engine().createTableSql(valuesTable())));
        // The literals hold UTF-8 text, which a Latin-1 conversion would garble; the column names
        // are plain ASCII.
        QVERIFY(exec(db, u"INSERT INTO Valori (%1) VALUES %2"_s.arg(QLatin1StringView(Columns),
                                                                    QString::fromUtf8(RowsOfEveryKind))));
        // generate_series includes both ends, hence the -1: PlainRows rows from FirstPlainRow on.
        QVERIFY(exec(db, u"INSERT INTO Valori (%1) %2"_s.arg(QLatin1StringView(Columns),
                                                             QString::fromUtf8(PlainRowsSql)
                                                                 .arg(FirstPlainRow)
                                                                 .arg(FirstPlainRow + PlainRows - 1))));
    }

    void cleanup()
    {
        m_admin.reset();
    }

    void everyKindOfValueComesAsQtSqlReadsIt()
    {
        // Far from UTC and with a skipped hour, so that any conversion of a
        // time on the way shows.
        const QByteArray formerZone = qgetenv("TZ");
        qputenv("TZ", "America/New_York");
        tzset();
        // A guard, because a failing QCOMPARE returns from the test at once and the later tests
        // would run in the New York zone.
        const auto restore = qScopeGuard([&] {
            qputenv("TZ", formerZone);
            tzset();
        });
        RowStore rows;
        QHash<qint64, qint64> versions;
        readDirectly(valuesTable(), rows, versions);
        compareValues(valuesOf(rows), readThroughQt(valuesTable()));
        // From here on the values are checked against literals, since two readings could agree and
        // both be wrong. Row indexes count from 0: (1, 8) is Testo of Id 2.
        QCOMPARE(rows.rowCount(), RowCount);
        QCOMPARE(rows.value(1, 8), u"Città: €, ß, 日本語, 🙂"_s);
        QCOMPARE(rows.value(1, 3).value<Currency>(), Currency::fromUnits(-std::numeric_limits<qint64>::max()));
        QCOMPARE(rows.value(1, 6), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)));
        QCOMPARE(rows.value(2, 1), std::numeric_limits<qint64>::min());
        QCOMPARE(rows.value(2, 5), QDate(1, 1, 1));
        QCOMPARE(rows.value(2, 4), true);
        QVERIFY(!rows.isNull(2, 7));
        QCOMPARE(rows.value(2, 7), QString());
        // Row 0 is Id 1, null everywhere but in the key, which the loop skips, and in Fatto, field
        // 4, stored as 0.
        for (int field = 1; field < valuesTable().fields.size(); ++field)
            QVERIFY(rows.isNull(0, field) || field == 4);
    }

    void theVersionsComeWithTheRows()
    {
        const TableDef table = valuesTable();
        RowStore rows;
        QHash<qint64, qint64> versions;
        readDirectly(table, rows, versions);
        QSqlQuery stored(m_admin->database());
        QVERIFY(stored.exec(u"SELECT Id, Versione FROM Valori"_s));
        QHash<qint64, qint64> expected;
        while (stored.next())
            expected.insert(stored.value(0).toLongLong(), stored.value(1).toLongLong());
        QCOMPARE(versions, expected);
        // Id 4 holds the largest 64-bit version, which a detour through a narrower type or a
        // double would spoil.
        QCOMPARE(versions.value(4), std::numeric_limits<qint64>::max());

        // A save checks the version read: a wrong one would be refused as
        // changed by another PC.
        auto direct = connect();
        TableCursor cursor(direct.get(), table);
        cursor.open();
        QVERIFY(cursor.locate(u"Id"_s, 3));
        cursor.edit();
        cursor.setValue(u"Nome"_s, u"salvata"_s);
        cursor.post();
        QVERIFY(stored.exec(u"SELECT Versione FROM Valori WHERE Id = 3"_s) && stored.next());
        // Id 3 was stored with version 42, and a save raises it by one.
        QCOMPARE(stored.value(0).toLongLong(), 43);
    }

    void valuesQtReadsItsOwnWayAreLeftToIt_data()
    {
        QTest::addColumn<QString>("change");
        // All in the second batch, after the first was taken in.
        const QString row = QString::number(RowOfSecondBatch);
        QTest::newRow("a date before year 1") << u"UPDATE Valori SET Giorno = '0044-03-15 BC' WHERE Id = "_s + row;
        QTest::newRow("a date after 9999") << u"UPDATE Valori SET Giorno = '10000-01-01' WHERE Id = "_s + row;
        QTest::newRow("a date without end") << u"UPDATE Valori SET Giorno = 'infinity' WHERE Id = "_s + row;
        // The column is first given three decimals, so that the half second is stored rather than
        // rounded away.
        QTest::newRow("a fraction of a second")
            << u"ALTER TABLE Valori ALTER COLUMN Momento TYPE TIMESTAMP(3); "
               "UPDATE Valori SET Momento = '2026-01-01 10:00:00.5' WHERE Id = "_s
                + row;
        // Here and in the next case the type of the whole column changes, so the mismatch does not
        // depend on a single row.
        QTest::newRow("amounts of another type")
            << u"ALTER TABLE Valori ALTER COLUMN Importo TYPE NUMERIC(20, 0)"_s;
        QTest::newRow("a text read as a number") << u"ALTER TABLE Valori ALTER COLUMN Numero TYPE TEXT"_s;
    }

    void valuesQtReadsItsOwnWayAreLeftToIt()
    {
        QFETCH(QString, change);
        QVERIFY(exec(m_admin->database(), change));
        auto direct = connect();
        RowStore rows;
        rows.reset(typesOf(valuesTable()));
        QHash<qint64, qint64> versions;
        const Engine::RowVersions byKey{0, versions};
        QSqlError error;
        // A value the direct reading does not handle is no error: the engine must answer
        // Unavailable, which sends the caller to Qt SQL, even with a batch already in the store.
        QCOMPARE(direct->engine().readRows(direct->database(), selectAll(valuesTable()), rows.types(), rows, &byKey,
                                           error),
                 Engine::DirectRead::Unavailable);
        // Idle means that no transaction opened for the reading was left behind.
        QCOMPARE(stateOf(*direct), u"idle"_s);
        // Whatever part was read first is read again, not twice.
        compareWithQtSql(valuesTable());
    }

    void aReadKeepsTheTransactionItFinds_data()
    {
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("none open") << false;
        QTest::newRow("one open") << true;
    }

    void aReadKeepsTheTransactionItFinds()
    {
        QFETCH(bool, inTransaction);
        auto c = connect();
        if (inTransaction) {
            c->beginTransaction();
            // Not committed, so the extra row can only be counted if the read runs in this same
            // session and transaction.
            QVERIFY(exec(c->database(), u"INSERT INTO Valori (Id, Nome) VALUES (999999, 'non ancora salvata')"_s));
        }
        TableCursor cursor(c.get(), valuesTable());
        cursor.open();
        QCOMPARE(cursor.recordCount(), RowCount + (inTransaction ? 1 : 0));
        QCOMPARE(stateOf(*c), inTransaction ? u"idle in transaction"_s : u"idle"_s);
        if (!inTransaction)
            return;
        // What the transaction wrote is still its own to keep or undo.
        c->rollback();
        cursor.refresh();
        QCOMPARE(cursor.recordCount(), RowCount);
    }

    void aStatementUnderWayIsLeftToQtSql()
    {
        // Qt's driver walks a forward-only result as the rows arrive: the
        // connection is busy until the last one.
        auto c = connect();
        QSqlQuery walking(c->database());
        walking.setForwardOnly(true);
        // Taking one row leaves the result under way when readRows is called; that row is why the
        // count below starts at 1.
        QVERIFY(walking.exec(u"SELECT Id FROM Valori ORDER BY Id"_s) && walking.next());
        RowStore rows;
        rows.reset(typesOf(valuesTable()));
        QSqlError error;
        QCOMPARE(c->engine().readRows(c->database(), selectAll(valuesTable()), rows.types(), rows, nullptr, error),
                 Engine::DirectRead::Unavailable);
        int walked = 1;
        while (walking.next())
            ++walked;
        // The refused read must not have swallowed or cut short the rows still arriving for the
        // other statement.
        QCOMPARE(walked, RowCount);
    }

    void aReadThatFailsThrowsAndLeavesTheConnectionUsable_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("view"); // the table as the failing read sees it
        QTest::addColumn<bool>("inTransaction");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("linkLost");
        const QString row = QString::number(RowOfSecondBatch);
        QString columns = u"Piccolo, Importo, Fatto, Giorno, Momento, Nome, Testo, Versione FROM Valori"_s;
        // For other rows the quotient times 0 adds nothing and Numero comes through unchanged; at
        // the chosen Id the divisor is 0 and the server fails, after the first batch has gone out.
        const QString divisionByZero = u"SELECT Id, Id / (Id - %1) * 0 + Numero AS Numero, "_s.arg(row) + columns;
        QString oddDateFirst = divisionByZero;
        // Id 1 is in the first batch, so the direct reading gives up there and the division by
        // zero is met while Qt SQL reads.
        oddDateFirst.replace(u"Giorno,"_s, u"CASE WHEN Id = 1 THEN date '0044-03-15 BC' ELSE Giorno END AS Giorno,"_s);
        // The session ends itself on reaching the chosen row; up to there 0 is added and Numero
        // stays as it is.
        const QString endOfSession =
            u"SELECT Id, Numero + CASE WHEN Id = %1 AND pg_terminate_backend(pg_backend_pid()) THEN 0 ELSE 0 END "
            "AS Numero, "_s.arg(row)
            + columns;
        // QString::replace changes columns itself, so this has to stay after the other statements
        // built from it.
        const QString withoutAColumn = u"SELECT Id, Numero, "_s + columns.replace(u"Testo, "_s, QString());
        QTest::newRow("a column that is not there")
            << u"Monca"_s << withoutAColumn << false << u"does not exist"_s << false;
        QTest::newRow("a column that is not there, in a transaction")
            << u"Monca"_s << withoutAColumn << true << u"does not exist"_s << false;
        QTest::newRow("a value the server cannot work out, midway")
            << u"Guasta"_s << divisionByZero << false << u"division by zero"_s << false;
        QTest::newRow("a value the server cannot work out, midway, in a transaction")
            << u"Guasta"_s << divisionByZero << true << u"division by zero"_s << false;
        QTest::newRow("a value left to Qt SQL first, then one the server cannot work out")
            << u"Guasta"_s << oddDateFirst << false << u"division by zero"_s << false;
        QTest::newRow("the session ends midway") << u"Guasta"_s << endOfSession << false << u"si è interrotto"_s << true;
        QTest::newRow("the session ends midway, in a transaction")
            << u"Guasta"_s << endOfSession << true << u"si è interrotto"_s << true;
    }

    void aReadThatFailsThrowsAndLeavesTheConnectionUsable()
    {
        QFETCH(QString, table);
        QFETCH(QString, view);
        QFETCH(bool, inTransaction);
        QFETCH(QString, expected);
        QFETCH(bool, linkLost);
        // The view keeps the column names of Valori, so valuesTable can describe it under the
        // view's name.
        QVERIFY(exec(m_admin->database(), u"CREATE VIEW %1 AS %2"_s.arg(table, view)));
        auto c = connect();
        if (inTransaction) {
            c->beginTransaction();
            QVERIFY(exec(c->database(), u"INSERT INTO Valori (Id, Nome) VALUES (999999, 'prima')"_s));
        }
        TableCursor failing(c.get(), valuesTable(table));
        try {
            failing.open();
            QFAIL("read");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
        }
        QVERIFY(!failing.isOpen());
        QCOMPARE(c->isLinkLost(), linkLost);
        // A lost session takes its transaction with it, so the depth must drop to 0; otherwise it
        // stays at 1 if one was begun and 0 if not.
        QCOMPARE(c->transactionDepth(), linkLost ? 0 : int(inTransaction));
        if (inTransaction && !linkLost) {
            // The transaction goes on as if the read had not been tried.
            QCOMPARE(stateOf(*c), u"idle in transaction"_s);
            // PostgreSQL refuses further statements in a transaction after an error until it is
            // rolled back, at least to a savepoint. This insert passes only if the failed read was
            // undone on its own.
            QVERIFY(exec(c->database(), u"INSERT INTO Valori (Id, Nome) VALUES (1000000, 'dopo')"_s));
            c->commit();
        }
        TableCursor values(c.get(), valuesTable());
        values.open();
        // The two extra rows are 'prima' and 'dopo'. When the link was lost, 'prima' went with the
        // session and 'dopo' was not tried. Nothing here reopens the connection, so in that case
        // opening the cursor must bring it back.
        QCOMPARE(values.recordCount(), RowCount + (inTransaction && !linkLost ? 2 : 0));
        QCOMPARE(stateOf(*c), u"idle"_s);
    }
};

// Needs no display, only an application object for Qt SQL. The moc file is included below because
// the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestPostgresRowReader)
#include "tst_postgresrowreader.moc"
