// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/Errors.h"
#include "components/recordstore/Connection.h"
#include "components/recordstore/PostgresAddress.h"
#include "components/recordstore/PostgresEngine.h"
#include "components/recordstore/SqliteEngine.h"
#include "components/recordstore/Query.h"
#include "components/recordstore/TableCursor.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "ServerDatabase.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The tests lean on these limits: Name takes ten characters and Age a 32-bit integer. GroupId is
// stored here as a plain number; the title that belongs to it is a lookup field which init() adds
// to the cursor and which is not part of this definition.
TableDef peopleTable()
{
    return {u"People"_s,
            u"Id"_s,
            {FieldDef::key(u"Id"_s), FieldDef::text(u"Name"_s, 10), FieldDef::integer(u"Age"_s),
             FieldDef::date(u"Born"_s), FieldDef::currency(u"Balance"_s), FieldDef::boolean(u"Active"_s),
             FieldDef::integer(u"GroupId"_s)}};
}

// Title has the same length as the GroupTitle lookup field that shows it in People.
TableDef groupsTable()
{
    return {u"Groups"_s, u"GroupId"_s, {FieldDef::key(u"GroupId"_s), FieldDef::text(u"Title"_s, 20)}};
}

// An engine as seen through Qt SQL's own results only, as on systems where
// the direct reading is not available.
template<class Direct>
class QtResultsEngine : public Direct
{
public:
    // Leaves the row store and the error untouched and reports that direct reading is unavailable,
    // so the caller has to go through Qt SQL's results.
    Engine::DirectRead readRows(QSqlDatabase &, const QString &, const QList<FieldType> &, RowStore &,
                                const Engine::RowVersions *, QSqlError &) const override
    {
        return Engine::DirectRead::Unavailable;
    }
};

// A file that cannot be opened gives an empty array, while an existing one, even of no bytes,
// gives a 32-byte hash. Comparing two digests therefore also notices a file that has appeared or
// vanished.
QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// Only where the case is about a file of SQLite's own.
#define SQLITE_ONLY(why)                                                                                 \
    if (PostgresAddress::isAddress(m_connection->dataSource()))                                          \
    QSKIP("a matter of SQLite files only: " why)

// Cursor, query and connection behaviour that the windows rely on, on every
// engine.
class TestRecordStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Made anew by init() for each test. The cursors below are given this connection as their
    // parent and go with it, so their pointers are valid only between init() and cleanup().
    std::unique_ptr<Connection> m_connection;
    TableCursor *m_people = nullptr;
    TableCursor *m_groups = nullptr;

    QString path() const { return m_dir.filePath(u"store.db"_s); }

    // Leaves the new record current after the post, which lets a test read its key at once.
    void addPerson(const QString &name, int age)
    {
        m_people->append();
        m_people->setValue(u"Name"_s, name);
        m_people->setValue(u"Age"_s, age);
        m_people->post();
    }

    // Walks the cursor itself, so the current record moves, and a pending change is saved by
    // first() before the walk begins. Under a filter it lists only the rows that pass.
    QStringList names()
    {
        QStringList result;
        for (m_people->first(); !m_people->eof(); m_people->next())
            result << m_people->asText(u"Name"_s);
        return result;
    }

private Q_SLOTS:
    void initTestCase_data()
    {
        // Rows added here are global test data: each test function below runs once for every one
        // of them.
        addBackendRows();
    }

    void init()
    {
        // Starting from an empty archive gives Anna, Bruno and Carla the keys 1, 2 and 3. Several
        // tests name "Id = 1" in their SQL and mean Anna.
        QFile::remove(path());
        DATA_SOURCE_FOR_BACKEND(source, path());
        m_connection = std::make_unique<Connection>();
        m_connection->setDataSource(source);
        m_connection->open(Engine::OpenMode::CreateIfMissing);
        QSqlQuery q(m_connection->database());
        // The engine writes the CREATE statement, since column types differ between databases. The
        // tables must exist before the cursors open them.
        QVERIFY(q.exec(m_connection->engine().createTableSql(peopleTable())));
        QVERIFY(q.exec(m_connection->engine().createTableSql(groupsTable())));
        m_people = new TableCursor(m_connection.get(), peopleTable(), m_connection.get());
        m_groups = new TableCursor(m_connection.get(), groupsTable(), m_connection.get());
        // Shows the Title of the Groups record whose GroupId equals the person's GroupId. It is
        // added while the cursor is still closed.
        m_people->addLookupField(FieldDef::text(u"GroupTitle"_s, 20), u"GroupId"_s, m_groups, u"GroupId"_s, u"Title"_s);
        // Opened before People, so that the lookup's source is ready when the people are read.
        m_groups->open();
        m_people->open();
        // Born, Balance, Active and GroupId are left unset; a test that needs them fills them in.
        for (const auto &[name, age] : {std::pair{u"Anna"_s, 30}, {u"Bruno"_s, 40}, {u"Carla"_s, 50}})
            addPerson(name, age);
        m_people->first();
    }

    void cleanup()
    {
        m_connection.reset();
    }

    // The pending record counts as a row, hence 4 while inserting and 3 again after the cancel.
    // Bruno is in the middle, so returning merely to the first or last record would be noticed.
    void appendThenCancelReturnsToFormerRecord()
    {
        m_people->locate(u"Name"_s, u"Bruno"_s);
        m_people->append();
        QCOMPARE(m_people->state(), DataSet::State::Insert);
        QCOMPARE(m_people->recordCount(), 4);
        m_people->setValue(u"Name"_s, u"Dario"_s);
        m_people->cancel();
        QCOMPARE(m_people->state(), DataSet::State::Browse);
        QCOMPARE(m_people->asText(u"Name"_s), u"Bruno"_s);
        QCOMPARE(m_people->recordCount(), 3);
    }

    // The archive hands out the key, so post() has to bring it back into the row. Keys 1 to 3 are
    // taken, and the row is then looked up by that key with a separate statement.
    void keyIsReadableRightAfterPost()
    {
        m_people->append();
        m_people->setValue(u"Name"_s, u"Dario"_s);
        m_people->post();
        const qint64 key = m_people->asInteger(u"Id"_s);
        QVERIFY(key > 3);
        QSqlQuery q(m_connection->database());
        QVERIFY(q.exec(u"SELECT Name, Active FROM People WHERE Id = %1"_s.arg(key)));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"Dario"_s);
        QCOMPARE(q.value(1).toInt(), 0);
    }

    // Deletes the record with the highest key, the case where a key counted as "highest left plus
    // one" would come out as 3 again.
    void deletedKeysAreNeverReused()
    {
        m_people->last();
        const qint64 lastKey = m_people->asInteger(u"Id"_s);
        m_people->deleteRecord();
        addPerson(u"Elena"_s, 20);
        QVERIFY(m_people->asInteger(u"Id"_s) > lastKey);
    }

    void movingSavesAChangedRecordAndDropsAnUntouchedOne()
    {
        m_people->append();
        m_people->setValue(u"Name"_s, u"Dario"_s);
        m_people->first(); // implicit save
        QCOMPARE(m_people->state(), DataSet::State::Browse);
        QCOMPARE(names(), (QStringList{u"Anna"_s, u"Bruno"_s, u"Carla"_s, u"Dario"_s}));

        m_people->append();
        m_people->first(); // nothing typed: dropped
        QCOMPARE(m_people->recordCount(), 4);

        // The changed age is saved by next() without a post(). The refresh() then reads the table
        // again, so 31 can only come from the archive.
        m_people->edit();
        m_people->setValue(u"Age"_s, 31);
        m_people->next();
        m_people->refresh();
        m_people->first();
        QCOMPARE(m_people->asInteger(u"Age"_s), 31);
    }

    // A rule that throws in an implicit save must leave the record as it was typed: still
    // inserting, same row, same values. Otherwise the user would lose the input that the rule
    // objected to.
    void refusedImplicitSaveStopsTheMove()
    {
        m_people->setBeforePostRule([](TableCursor &c) {
            if (c.asInteger(u"Age"_s) < 0)
                throw SilentAbort();
        });
        m_people->append();
        m_people->setValue(u"Name"_s, u"Dario"_s);
        m_people->setValue(u"Age"_s, -1);
        const int pendingRow = m_people->currentRow();
        QVERIFY_THROWS_EXCEPTION(SilentAbort, m_people->first());
        QCOMPARE(m_people->state(), DataSet::State::Insert);
        QCOMPARE(m_people->currentRow(), pendingRow);
        QCOMPARE(m_people->asText(u"Name"_s), u"Dario"_s);
        // Refreshing, changing the filter and appending would also leave the pending record, so
        // each has to save it first and meets the same refusal.
        QVERIFY_THROWS_EXCEPTION(SilentAbort, m_people->refresh());
        QVERIFY_THROWS_EXCEPTION(SilentAbort, m_people->setFilterText(u"Age > 1"_s));
        QVERIFY_THROWS_EXCEPTION(SilentAbort, m_people->append());
        // With an age the rule accepts, the same move saves the record: three people and Dario
        // make 4.
        m_people->setValue(u"Age"_s, 5);
        m_people->first();
        QCOMPARE(m_people->recordCount(), 4);
    }

    // Values set by the new-record rule do not mark the record as modified. Moving away then drops
    // it as untouched, and the count is back at 3; otherwise each abandoned append would leave a
    // record holding nothing but defaults.
    void newRecordRuleValuesAreDefaultsNotChanges()
    {
        m_people->setNewRecordRule([](TableCursor &c) { c.setValue(u"Age"_s, 18); });
        m_people->append();
        QCOMPARE(m_people->asInteger(u"Age"_s), 18);
        QVERIFY(!m_people->isModified());
        m_people->first();
        QCOMPARE(m_people->recordCount(), 3);
    }

    void filterNarrowsCountAndWalking()
    {
        m_people->setFilterText(u"Age >= 40"_s);
        QCOMPARE(m_people->recordCount(), 3); // not switched on yet
        m_people->setFiltered(true);
        QCOMPARE(m_people->recordCount(), 2);
        QCOMPARE(names(), (QStringList{u"Bruno"_s, u"Carla"_s}));
        // The table has no field Nope. The text must be refused before it replaces the old one, so
        // both the filter and the two filtered rows stay.
        QVERIFY_THROWS_EXCEPTION(Error, m_people->setFilterText(u"Nope = 1"_s));
        QCOMPARE(m_people->filterText(), u"Age >= 40"_s);
        QCOMPARE(m_people->recordCount(), 2);
        m_people->refresh();
        QCOMPARE(m_people->recordCount(), 2);
        m_people->setFiltered(false);
        QCOMPARE(m_people->recordCount(), 3);
    }

    void deleteMakesTheNextRecordCurrent()
    {
        m_people->first();
        m_people->deleteRecord();
        QCOMPARE(m_people->asText(u"Name"_s), u"Bruno"_s);
        // Carla is now the last record and has none after her, so Bruno, the one before, becomes
        // current. Once he is deleted too there is no current row: currentRow() is -1 and eof()
        // holds.
        m_people->last();
        m_people->deleteRecord();
        QCOMPARE(m_people->asText(u"Name"_s), u"Bruno"_s);
        m_people->deleteRecord();
        QCOMPARE(m_people->recordCount(), 0);
        QCOMPARE(m_people->currentRow(), -1);
        QVERIFY(m_people->eof());
    }

    void deleteUnderAFilterKeepsTheFilteredView()
    {
        m_people->setFilterText(u"Age > 35"_s);
        m_people->setFiltered(true);
        // Each deletion makes the next matching record current, so the loop takes Bruno (40) and
        // Carla (50) and ends when the view is empty. Anna, aged 30, was never in view and must
        // survive.
        while (m_people->recordCount() > 0)
            m_people->deleteRecord();
        m_people->setFiltered(false);
        QCOMPARE(names(), QStringList{u"Anna"_s});
    }

    void valuesThatDoNotFitAreRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        // Eleven characters for a field of ten.
        QTest::newRow("text one too long") << u"Name"_s << QVariant(u"Abcdefghijk"_s);
        // 2147483648, one more than a signed 32-bit integer holds. The next row is -2147483649,
        // one less than the smallest.
        QTest::newRow("integer above 32 bits") << u"Age"_s << QVariant(qint64(1) << 31);
        QTest::newRow("integer below 32 bits") << u"Age"_s << QVariant(-(qint64(1) << 31) - 1);
        QTest::newRow("fraction for an integer") << u"Age"_s << QVariant(1.5);
        QTest::newRow("amount beyond the currency range") << u"Balance"_s << QVariant(1e16);
        QTest::newRow("amount text that is not a number") << u"Balance"_s << QVariant(u"12,3,4"_s);
        // Has the form of a date, but February 2026 ends on the 28th.
        QTest::newRow("impossible date") << u"Born"_s << QVariant(u"2026-02-30"_s);
        // Keys are given by the archive and a lookup value comes from the other table, so neither
        // this field nor the next can be set by hand.
        QTest::newRow("key") << u"Id"_s << QVariant(5);
        QTest::newRow("lookup") << u"GroupTitle"_s << QVariant(u"x"_s);
    }

    void valuesThatDoNotFitAreRefused()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        // The record is put in edit state first, so that the refusal is about the value and not
        // about the state.
        m_people->edit();
        const QVariant before = m_people->value(field);
        QVERIFY_THROWS_EXCEPTION(Error, m_people->setValue(field, value));
        // The refusal must come before the row is touched: the old value stays and the record does
        // not count as modified, so moving on would save nothing.
        QCOMPARE(m_people->value(field), before);
        QVERIFY(!m_people->isModified());
    }

    void valuesAreStoredAsTheArchiveExpects()
    {
        m_people->edit();
        // À takes two bytes in UTF-8, so the text is eleven bytes long. It must still fit, because
        // the limit counts characters.
        m_people->setValue(u"Name"_s, u"Àbcdefghij"_s); // exactly ten characters
        m_people->setValue(u"Born"_s, QDate(2013, 1, 9));
        m_people->setValue(u"Balance"_s, QVariant::fromValue(Currency::fromUnits(-12345678)));
        m_people->setValue(u"Active"_s, true);
        m_people->post();
        // Read with a plain statement to see what is stored rather than what the cursor shows: the
        // date in year-month-day form, the amount as its whole number of units and the boolean as
        // 1.
        QSqlQuery q(m_connection->database());
        QVERIFY(q.exec(u"SELECT Name, Born, Balance, Active FROM People WHERE Id = 1"_s));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"Àbcdefghij"_s);
        QCOMPARE(q.value(1).toString(), u"2013-01-09"_s);
        QCOMPARE(q.value(2).toLongLong(), -12345678);
        QCOMPARE(q.value(3).toInt(), 1);
        // Reads the stored forms back through the cursor, which must turn them into the same date
        // and amount.
        m_people->refresh();
        QCOMPARE(m_people->asDate(u"Born"_s), QDate(2013, 1, 9));
        QCOMPARE(m_people->asCurrency(u"Balance"_s).units(), -12345678);
    }

    // post() must write just the fields that were changed. The cursor still holds "Anna" when it
    // saves the age, so writing the whole row would put the old name back over "Annina".
    void anEditKeepsOtherProgramsChangesToOtherFields()
    {
        m_people->first();
        m_people->edit();
        m_people->setValue(u"Age"_s, 33);
        // A statement outside the cursor stands for the other program, as the cursor is not told
        // of the change.
        QSqlQuery other(m_connection->database());
        QVERIFY(other.exec(u"UPDATE People SET Name = 'Annina' WHERE Id = 1"_s));
        m_people->post();
        m_people->refresh();
        QCOMPARE(m_people->asText(u"Name"_s), u"Annina"_s);
        QCOMPARE(m_people->asInteger(u"Age"_s), 33);
    }

    // The update finds no row to change, and that must not pass for success. The cursor stays in
    // edit state, so what was typed is still there.
    void postOnARowDeletedElsewhereIsAnError()
    {
        m_people->first();
        m_people->edit();
        m_people->setValue(u"Age"_s, 33);
        QSqlQuery other(m_connection->database());
        QVERIFY(other.exec(u"DELETE FROM People WHERE Id = 1"_s));
        QVERIFY_THROWS_EXCEPTION(Error, m_people->post());
        QCOMPARE(m_people->state(), DataSet::State::Edit);
    }

    // Removing Anna moves Bruno from the second row to the first. Had refresh() kept the row
    // number instead of the record, Carla would be current.
    void refreshSeesOutsideChangesAndKeepsTheCurrentRecord()
    {
        m_people->locate(u"Name"_s, u"Bruno"_s);
        QSqlQuery other(m_connection->database());
        QVERIFY(other.exec(u"DELETE FROM People WHERE Name = 'Anna'"_s));
        m_people->refresh();
        QCOMPARE(m_people->recordCount(), 2);
        QCOMPARE(m_people->asText(u"Name"_s), u"Bruno"_s);
    }

    void bothWaysOfReadingATableGiveTheSameValues()
    {
        // A trial read of one integer tells whether this engine can read rows directly here. If
        // not, both cursors would take the same way and the comparison would prove nothing.
        RowStore probe;
        probe.reset({FieldType::Integer});
        QSqlError error;
        if (m_connection->engine().readRows(m_connection->database(), u"SELECT 1"_s, {FieldType::Integer}, probe,
                                            nullptr, error)
            != Engine::DirectRead::Done)
            QSKIP("Tables are read through Qt SQL's results only here: there is no second way to compare.");
        m_people->first();
        // Gives one row a date, a negative amount and a true boolean. The other two rows leave
        // these fields unset, so missing values are compared as well.
        m_people->edit();
        m_people->setValue(u"Born"_s, QDate(2013, 1, 9));
        m_people->setValue(u"Balance"_s, QVariant::fromValue(Currency::fromUnits(-12345678)));
        m_people->setValue(u"Active"_s, true);
        m_people->post();
        // Has to wrap the engine that the data source belongs to, so that the way of reading is
        // the sole difference between the two connections.
        std::unique_ptr<Engine> throughQt = std::make_unique<QtResultsEngine<SqliteEngine>>();
        if (PostgresAddress::isAddress(m_connection->dataSource()))
            throughQt = std::make_unique<QtResultsEngine<PostgresEngine>>();
        // The connection takes ownership of the engine. It is declared before the cursor below,
        // which is therefore destroyed first.
        Connection other(nullptr, std::move(throughQt));
        other.setDataSource(m_connection->dataSource());
        other.open();
        TableCursor copy(&other, peopleTable());
        copy.open();
        QCOMPARE(copy.recordCount(), m_people->recordCount());
        for (int row = 0; row < copy.recordCount(); ++row)
            for (int field = 0; field < peopleTable().fields.size(); ++field)
                QCOMPARE(copy.valueAt(row, field), m_people->valueAt(row, field));
    }

    void lookupFieldFollowsItsSource()
    {
        m_groups->append();
        m_groups->setValue(u"Title"_s, u"Soci"_s);
        m_groups->post();
        const qint64 group = m_groups->asInteger(u"GroupId"_s);
        m_people->first();
        m_people->edit();
        m_people->setValue(u"GroupId"_s, group);
        m_people->post();
        QCOMPARE(m_people->asText(u"GroupTitle"_s), u"Soci"_s);
        // The spy is set up before the edit, since it records only signals sent after that.
        QSignalSpy changed(m_people, &DataSet::lookupsChanged);
        m_groups->edit();
        // Not posted: a lookup follows its source while the new title is still being typed, and
        // the signal tells whoever shows People to draw it again.
        m_groups->setValue(u"Title"_s, u"Amici"_s);
        QVERIFY(changed.count() > 0);
        QCOMPARE(m_people->asText(u"GroupTitle"_s), u"Amici"_s);
        // This filter matches no group. The title must still be found, since a filter on Groups
        // narrows what that cursor shows and not what lookups can reach.
        m_groups->setFilterText(u"Title = 'nessuno'"_s);
        m_groups->setFiltered(true);
        QCOMPARE(m_people->asText(u"GroupTitle"_s), u"Amici"_s);
    }

    void disconnectClosesEveryCursorAndQuery()
    {
        Query query(m_connection.get());
        query.setSql({u"SELECT * FROM People"_s});
        query.open();
        // An unsaved record is left pending on purpose: closing the connection must drop it,
        // neither saving it nor failing because of it.
        m_people->append();
        m_people->setValue(u"Name"_s, u"Dario"_s);
        m_connection->close();
        QVERIFY(!m_people->isOpen());
        QVERIFY(!m_groups->isOpen());
        QVERIFY(!query.isOpen());
        QCOMPARE(m_people->recordCount(), 0);
        // A cursor does not open the connection by itself. Opening it while the connection is
        // closed is an error, and after reopening each cursor has to be opened again.
        QVERIFY_THROWS_EXCEPTION(Error, m_people->open());
        m_connection->open();
        m_people->open();
        QCOMPARE(m_people->recordCount(), 3); // the pending record was dropped
    }

    void queryParametersAreBoundByPosition()
    {
        Query query(m_connection.get());
        // The text between quotes looks like a parameter but is part of a string, so it must be
        // neither listed nor counted. Low is then position 0 and High position 1.
        query.setSql({u"SELECT Name FROM People"_s, u"WHERE Age >= :Low AND Name <> ':NotAParameter'"_s,
                      u"AND Age <= :High ORDER BY Age DESC"_s});
        QCOMPARE(query.parameterNames(), (QStringList{u"Low"_s, u"High"_s}));
        query.setParameter(0, 35);
        query.setParameter(1, 60);
        // Ages from 35 to 60 leave Bruno (40) and Carla (50). The descending order puts Carla
        // first.
        query.open();
        QCOMPARE(query.recordCount(), 2);
        query.first();
        QCOMPARE(query.asText(u"Name"_s), u"Carla"_s);
        query.last();
        QCOMPARE(query.asText(u"Name"_s), u"Bruno"_s);
        // Going to the last record sets eof() at once, with no further next().
        QVERIFY(query.eof());
    }

    void hostileTextReachesTheArchiveOnlyAsAValue()
    {
        // The quote would end the string if the name were pasted into the SQL. Bound as a
        // parameter, it is stored character by character; at eight characters it also fits the
        // field.
        const QString hostile = u"x'; DROP"_s;
        Query update(m_connection.get());
        update.setSql({u"UPDATE People SET Name = :Name WHERE Age = :Age"_s});
        update.setParameter(0, hostile);
        update.setParameter(1, 30);
        // execute() returns the number of rows changed. Only Anna is 30.
        QCOMPARE(update.execute(), 1);
        m_people->refresh();
        QCOMPARE(names().first(), hostile);
    }

    void datesAreBoundAsTheArchiveStoresThem()
    {
        m_people->first();
        m_people->edit();
        m_people->setValue(u"Born"_s, QDate(2026, 12, 16));
        m_people->post();
        Query q(m_connection.get());
        q.setSql({u"SELECT Name FROM People WHERE Born <= :Day"_s});
        // Hands the query the table's field definitions, so that the date can be bound in the form
        // the Born column is stored in.
        q.setFieldTypes(peopleTable().fields);
        // Both sides of the boundary: a birth on the 16th is not found up to the 15th and is found
        // up to the 16th. The people without a date of birth match neither.
        for (const auto &[day, count] : {std::pair{QDate(2026, 12, 15), 0}, {QDate(2026, 12, 16), 1}}) {
            // Closed before the new value is set, so that open() runs the statement again with it.
            q.close();
            q.setParameter(0, day);
            q.open();
            QCOMPARE(q.recordCount(), count);
        }
    }

    void failedStatementsAreErrors()
    {
        Query q(m_connection.get());
        q.setSql({u"SELECT * FROM Nowhere"_s});
        QVERIFY_THROWS_EXCEPTION(Error, q.open());
        // A failed open() must leave the query closed, not open with no rows.
        QVERIFY(!q.isOpen());
    }

    void transactionRollsBackWhenNotCommitted()
    {
        try {
            // Without commit(), the destructor rolls back. The exception destroys the transaction
            // before the catch block is entered, so the refresh below already reads the restored
            // table.
            Transaction t(*m_connection);
            addPerson(u"Dario"_s, 1);
            throw Error(u"stop"_s);
        } catch (const Error &) {
        }
        m_people->refresh();
        QCOMPARE(m_people->recordCount(), 3);
    }

    // Transactions nest. An inner one that is not committed takes back only its own writes, and an
    // inner commit is final only once the outermost one commits too.
    void innerTransactionUndoesOnlyItselfAndOuterDecides()
    {
        {
            Transaction outer(*m_connection);
            addPerson(u"Dario"_s, 1);
            try {
                Transaction inner(*m_connection);
                addPerson(u"Elena"_s, 2);
                throw Error(u"stop"_s);
            } catch (const Error &) {
            }
            {
                Transaction inner(*m_connection);
                addPerson(u"Fabio"_s, 3);
                inner.commit();
            }
            // Both inner transactions have ended, one undone and one committed, and the outer one
            // must still be running.
            QCOMPARE(m_connection->transactionDepth(), 1);
            outer.commit();
        }
        m_people->refresh();
        // Three people to start with, plus Dario and Fabio. Elena went with her own transaction.
        QCOMPARE(m_people->recordCount(), 5);
        QVERIFY(!m_people->locate(u"Name"_s, u"Elena"_s));

        // A committed inner batch still goes when the outer one does not commit.
        try {
            Transaction outer(*m_connection);
            {
                Transaction inner(*m_connection);
                addPerson(u"Gina"_s, 4);
                inner.commit();
            }
            throw Error(u"stop"_s);
        } catch (const Error &) {
        }
        QCOMPARE(m_connection->transactionDepth(), 0);
        m_people->refresh();
        QCOMPARE(m_people->recordCount(), 5);
        QVERIFY(!m_people->locate(u"Name"_s, u"Gina"_s));
    }

    // Without reading the table again, which a server gone away would not
    // allow: the cursor's rows go back with the archive's.
    void aBatchUndoneIsUndoneInTheCursorToo()
    {
        // Name and age together, so that an undone edit shows as well as an undone insertion or
        // deletion. Like names(), it moves the cursor.
        auto ages = [this] {
            QStringList result;
            for (m_people->first(); !m_people->eof(); m_people->next())
                result << m_people->asText(u"Name"_s) + u' ' + QString::number(m_people->asInteger(u"Age"_s));
            return result;
        };
        // The list is already in alphabetical order, which is what the sorted list further down is
        // compared with.
        const QStringList before = ages();
        try {
            Transaction outer(*m_connection);
            // One insertion, one edit and one deletion in the same batch, as each is undone in the
            // cursor in its own way.
            addPerson(u"Dario"_s, 1);
            QVERIFY(m_people->locate(u"Name"_s, u"Anna"_s));
            m_people->edit();
            m_people->setValue(u"Age"_s, 31);
            m_people->post();
            QVERIFY(m_people->locate(u"Name"_s, u"Bruno"_s));
            m_people->deleteRecord();
            try {
                Transaction inner(*m_connection);
                addPerson(u"Elena"_s, 2);
                throw Error(u"stop"_s);
            } catch (const Error &) {
            }
            // Undoing Elena must leave the outer batch's changes in view: Anna is 31, Bruno is
            // gone and Dario is there.
            QCOMPARE(ages(), (QStringList{u"Anna 31"_s, u"Carla 50"_s, u"Dario 1"_s}));
            {
                // Committed inside but not outside, so Fabio too must have left the cursor at the
                // end.
                Transaction inner(*m_connection);
                addPerson(u"Fabio"_s, 3);
                inner.commit();
            }
            throw Error(u"stop"_s);
        } catch (const Error &) {
        }
        // No refresh() before this line: it would read the rows from the archive and hide a cursor
        // that had not undone its own.
        QStringList undone = ages();
        undone.sort(); // a row whose deletion was undone comes back at the end
        QCOMPARE(undone, before);
        // Saving the row undone goes over the version the archive still has.
        QVERIFY(m_people->locate(u"Name"_s, u"Anna"_s));
        m_people->edit();
        m_people->setValue(u"Age"_s, 32);
        m_people->post();
        m_people->refresh();
        // After the refresh the rows come from the table again, so Bruno is back between the other
        // two, and Anna's 32 shows that the save found its row.
        QCOMPARE(ages(), (QStringList{u"Anna 32"_s, u"Bruno 40"_s, u"Carla 50"_s}));
    }

    void writeFailuresAreToldInItalian_data()
    {
        QTest::addColumn<QSqlError>("error");
        QTest::addColumn<QString>("expected");
        // Builds an error in the form Qt's SQLite driver gives: the driver's sentence, the
        // engine's text, the kind of error and the engine's code as a string.
        const auto sqlite = [](const char *text, const char *code) {
            return QSqlError(u"Unable to fetch row"_s, QString::fromLatin1(text), QSqlError::StatementError,
                             QString::fromLatin1(code));
        };
        const QString readOnly = u"si può solo leggere"_s;
        QTest::newRow("read-only file") << sqlite("attempt to write a readonly database", "8") << readOnly;
        // An extended SQLite code carries the primary code in its low byte: 1544 is 6 * 256 + 8,
        // so it must be told like the plain 8 above. In the same way 266 further down is 256 + 10,
        // an I/O error.
        QTest::newRow("read-only folder, extended code")
            << sqlite("attempt to write a readonly database", "1544") << readOnly;
        QTest::newRow("busy") << sqlite("database is locked", "5") << u"bloccato da un altro programma"_s;
        QTest::newRow("table locked") << sqlite("database table is locked", "6") << u"bloccato da un altro programma"_s;
        QTest::newRow("disk full") << sqlite("database or disk is full", "13") << u"è pieno"_s;
        QTest::newRow("I/O error, extended code") << sqlite("disk I/O error", "266") << u"errore del disco"_s;
        // Qt's commit keeps the engine's text but not its code.
        QTest::newRow("commit on a locked archive")
            << QSqlError(u"Unable to commit transaction"_s, u"database is locked"_s, QSqlError::TransactionError)
            << u"bloccato da un altro programma"_s;
        // 2067 is 8 * 256 + 19, a broken constraint. It has no wording of its own and gets the
        // general sentence.
        QTest::newRow("anything else")
            << sqlite("UNIQUE constraint failed: People.Id", "2067") << u"Impossibile salvare le modifiche nell'archivio"_s;
    }

    void writeFailuresAreToldInItalian()
    {
        SQLITE_ONLY("SQLite's own error codes");
        QFETCH(QSqlError, error);
        QFETCH(QString, expected);
        // The engine needs no open archive for this. The path is passed in for the message to
        // name.
        const QString message = SqliteEngine().describeWriteFailure(path(), error);
        QVERIFY2(message.contains(expected), qPrintable(message));
        QVERIFY2(message.contains(path()), qPrintable(message));
        // The engine's words only as a last line, for whoever gives support.
        QCOMPARE(message.section(u'\n', -1), u'(' + error.databaseText() + u')');
        // The lines before the last must do without the engine's text, so that the user first
        // reads the explanation in Italian.
        QVERIFY(!message.section(u'\n', 0, -2).contains(error.databaseText()));
    }

    void everyKindOfWriteOnAProtectedArchiveIsToldInItalian()
    {
        SQLITE_ONLY("a write-protected file");
        // The engine refuses these writes exactly as it refuses them on a
        // write-protected file, and works whoever runs the test.
        QSqlQuery protect(m_connection->database());
        QVERIFY(protect.exec(u"PRAGMA query_only = 1"_s));
        // Insertion, edit, deletion and a plain statement are each tried in turn, since a refusal
        // has to be turned into the same message in all four cases.
        const QList<std::pair<const char *, std::function<void()>>> writes{
            {"new record", [&] { addPerson(u"Dario"_s, 1); }},
            {"changed record",
             [&] {
                 m_people->edit();
                 m_people->setValue(u"Age"_s, 31);
                 m_people->post();
             }},
            {"deletion", [&] { m_people->deleteRecord(); }},
            {"statement",
             [&] {
                 Query update(m_connection.get());
                 update.setSql({u"UPDATE People SET Age = Age + 1"_s});
                 update.execute();
             }},
        };
        for (const auto &[what, write] : writes) {
            try {
                write();
                // Reached only if the write went through; the label tells which one.
                QFAIL(what);
            } catch (const Error &e) {
                QVERIFY2(e.message().startsWith(u"Impossibile salvare le modifiche: l'archivio"_s), what);
                QVERIFY2(e.message().contains(u"si può solo leggere"_s), qPrintable(e.message()));
            }
            // A refused post leaves the record pending. It is dropped here, or the next write
            // would begin by trying to save it.
            m_people->cancel();
        }
        // The refresh reads the table itself, which must still hold the three people unchanged, as
        // none of the writes may have got through.
        QVERIFY(protect.exec(u"PRAGMA query_only = 0"_s));
        m_people->refresh();
        QCOMPARE(names(), (QStringList{u"Anna"_s, u"Bruno"_s, u"Carla"_s}));
    }

    void aCommitThatAnotherProgramHoldsOffIsToldInItalian()
    {
        SQLITE_ONLY("a file held by another program");
        Connection reader;
        reader.setDataSource(path());
        reader.open();
        QSqlQuery reading(reader.database());
        QVERIFY(reading.exec(u"BEGIN"_s));
        QVERIFY(reading.exec(u"SELECT Name FROM People"_s));
        // Stops at the first of three rows. The statement stays unfinished inside an open
        // transaction, and so keeps its read lock on the file.
        QVERIFY(reading.next()); // holds the archive until it is done
        try {
            Transaction t(*m_connection);
            addPerson(u"Dario"_s, 1);
            // The reader's lock does not keep a change from being prepared, but the commit needs
            // the file to itself.
            t.commit();
            QFAIL("the commit went through");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(u"bloccato da un altro programma"_s), qPrintable(e.message()));
        }
        // The statement must be finished before its transaction can end and let go of the file.
        reading.finish();
        QVERIFY(reading.exec(u"COMMIT"_s));
        m_people->refresh();
        // The failed commit left the transaction to its destructor, which rolled Dario back.
        QCOMPARE(m_people->recordCount(), 3);
    }

    // The message says what is wrong in words first; SQLite's own words,
    // alone, close it in brackets.
    void openingNeverCreatesOrChangesAFile_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<QString>("message");    // %1: the file
        const QString notAnArchive = u"Il file «%1» non è un archivio valido: non si tratta di un database leggibile "
                                     "oppure è danneggiato.\n(file is not a database)"_s;
        QTest::newRow("missing file") << QByteArray() << u"L'archivio «%1» non esiste."_s;
        QTest::newRow("random bytes") << QByteArray(4096, '\x5a') << notAnArchive;
        // The length is given because the text contains zero bytes, at which a plain C string
        // would end: four bytes, fifteen letters and spaces, and a final zero make 20.
        QTest::newRow("an old office database")
            << QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20).append(2000, '\x01') << notAnArchive;
    }

    void openingNeverCreatesOrChangesAFile()
    {
        SQLITE_ONLY("files that are no archive");
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString file = m_dir.filePath(u"other.mdb"_s);
        QFile::remove(file);
        if (!content.isEmpty()) {
            // In a block of its own, so that the file is closed and its content written out before
            // the digest is taken.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const QByteArray before = digest(file);
        Connection c;
        c.setDataSource(file);
        try {
            // Opened without CreateIfMissing, unlike in init(), so a missing file must be an error
            // and not a new archive.
            c.open();
            QFAIL("the file was opened");
        } catch (const Error &e) {
            QCOMPARE(e.message(), message.arg(file));
        }
        QVERIFY(!c.isOpen());
        // With no content the file must still be missing, and both digests are then empty.
        // Otherwise it must be there with the same bytes, even though opening it failed.
        QCOMPARE(QFile::exists(file), !content.isEmpty());
        QCOMPARE(digest(file), before);
    }
};

QTEST_GUILESS_MAIN(TestRecordStore)
#include "tst_recordstore.moc"
