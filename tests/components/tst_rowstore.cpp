// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/recordstore/Connection.h"
#include "components/recordstore/RowStore.h"
#include "components/recordstore/SqliteEngine.h"
#include "components/recordstore/TableCursor.h"
#include "components/values/Currency.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <numeric>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Column types of the six-column stores, in the order of the values in edgeRows: 0 is the integer,
// 1 the amount, 2 the boolean, 3 the date, 4 the text and 5 the date-time. The tests address
// columns by these numbers, so a type put in the middle shifts the indexes used below.
const QList<FieldType> Types{FieldType::Integer, FieldType::Currency, FieldType::Boolean,
                             FieldType::Date,    FieldType::Text,     FieldType::DateTime};

// Wraps raw units in a Currency, so that the variant carries that type and not a plain integer;
// compareRow checks the type as well as the value.
QVariant amount(qint64 units)
{
    return QVariant::fromValue(Currency::fromUnits(units));
}

// Null, zero and empty apart, and the values at the ends of each type.
QList<RecordValues> edgeRows()
{
    constexpr qint64 Min = std::numeric_limits<qint64>::min();
    constexpr qint64 Max = std::numeric_limits<qint64>::max();
    // Positions matter: row 0 is all null, 1 holds zeros and empties, 2 the minus ones, 3 the
    // largest numbers and 4 the smallest. The rows expected by locateTellsNullFromZero and the
    // counts expected by filterTellsNullFromZeroAndEmpty follow from this order. Row 1 must keep a
    // value in every column, because rowsOfTwoStoresCompareByValue nulls them one at a time.
    return {
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {QVariant(qint64(0)), amount(0), QVariant(false), QVariant(QDate(1899, 12, 30)), QVariant(u""_s),
         QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)))},
        {QVariant(qint64(-1)), amount(-1), QVariant(true), QVariant(QDate(1, 1, 1)), QVariant(u"àèìòù €"_s),
         QVariant()},
        {QVariant(Max), amount(Max), QVariant(true), QVariant(QDate(9999, 12, 31)), QVariant(QString(70000, u'x')),
         QVariant()},
        {QVariant(Min), amount(Min), QVariant(false), QVariant(QDate(2026, 12, 16)), QVariant(u"0"_s), QVariant()},
    };
}

// A failed check returns from this helper only: the failure is recorded and the calling test goes
// on to its next row. The length of the expected row decides how many columns are compared.
void compareRow(const RowStore &store, int row, const RecordValues &expected)
{
    for (int column = 0; column < expected.size(); ++column) {
        const QVariant value = store.value(row, column);
        QVERIFY2(value == expected[column] && value.isNull() == expected[column].isNull(),
                 qPrintable(u"row %1 column %2: %3 instead of %4"_s.arg(row).arg(column).arg(
                     value.toString(), expected[column].toString())));
        // Variants of different number types can compare equal, an int 5 and a qint64 5 for
        // instance, so the type needs a check of its own.
        QCOMPARE(value.metaType(), expected[column].metaType());
        QCOMPARE(store.isNull(row, column), expected[column].isNull());
    }
}

// The key comes first, so column i of an edge row is field i + 1 here. Numero is given the two
// ends of qint64 as its limits, since the edge rows store both. Anno has no edge value; only the
// editing test fills it.
TableDef valuesTable()
{
    return {u"Valori"_s,
            u"Id"_s,
            {FieldDef::key(u"Id"_s),
             FieldDef{u"Numero"_s, FieldType::Integer, 0, std::numeric_limits<qint64>::min(),
                      std::numeric_limits<qint64>::max()},
             FieldDef::currency(u"Importo"_s),
             FieldDef::boolean(u"Fatto"_s), FieldDef::date(u"Giorno"_s), FieldDef::memo(u"Testo"_s),
             FieldDef::text(u"Anno"_s, 4)}};
}

// SQLite read through Qt SQL's results only.
class QtResultsEngine : public SqliteEngine
{
public:
    // Answers at once without touching the store or the error, which leaves the caller to read the
    // rows by its other way.
    DirectRead readRows(QSqlDatabase &, const QString &, const QList<FieldType> &, RowStore &, const RowVersions *,
                        QSqlError &) const override
    {
        return DirectRead::Unavailable;
    }
};

} // namespace

// Rows held column by column must give back exactly what went in.
class TestRowStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valuesComeBackAsTheyWentIn()
    {
        RowStore store;
        store.reset(Types);
        const QList<RecordValues> rows = edgeRows();
        for (const RecordValues &row : rows)
            store.appendRow(row);
        QCOMPARE(store.rowCount(), int(rows.size()));
        for (int row = 0; row < rows.size(); ++row)
            compareRow(store, row, rows[row]);
        // A value that needs 64 bits arrived after narrow ones: those stay.
        QCOMPARE(store.number(2, 0), qint64(-1));
        QCOMPARE(store.number(0, 0), qint64(0));
        // A date's number is its Julian day, so row 1 can be checked against QDate directly.
        QCOMPARE(store.number(1, 3), QDate(1899, 12, 30).toJulianDay());
    }

    // Room made before reading, fewer or more rows than come: columns that
    // stay alike, that stop being alike, and that need 64 bits all the same.
    void roomMadeBeforeReadingChangesNoValue_data()
    {
        // The figures are measured against the five rows of edgeRows: 2 is too few, 5 is exact and
        // 1000 too many. A row added there must be matched in the "exactly" case.
        QTest::addColumn<int>("reserved");
        QTest::newRow("none") << 0;
        QTest::newRow("fewer than come") << 2;
        QTest::newRow("exactly") << 5;
        QTest::newRow("more than come") << 1000;
    }

    void roomMadeBeforeReadingChangesNoValue()
    {
        QFETCH(int, reserved);
        RowStore store;
        store.reset(Types);
        store.reserve(reserved);
        const QList<RecordValues> rows = edgeRows();
        for (const RecordValues &row : rows)
            store.appendRow(row);
        for (int row = 0; row < rows.size(); ++row)
            compareRow(store, row, rows[row]);
        // Squeezing comes before the removal, so the trimmed store must still take a change. With
        // the all-null row 0 gone, edge row n is expected at n - 1.
        store.squeeze();
        store.removeRow(0);
        for (int row = 1; row < rows.size(); ++row)
            compareRow(store, row - 1, rows[row]);
    }

    // Numbers are held as their distance from the column's first value, in
    // as few bytes as that needs: every width, each way across its ends,
    // nulls before the first value, and a change that widens the column.
    void numbersKeepTheirValuesAtEveryWidth_data()
    {
        // The distances are chosen around the limits of signed widths. From a first value of 100,
        // -28 and 227 lie -128 and 127 away and fit one byte, while 228 lies 128 away and needs
        // two. From -5, 32763 lies 32768 away, one more than two bytes hold. From 1, 2147483649
        // lies 2147483648 away, one more than four bytes hold. Between the two ends of 64 bits the
        // distance itself is beyond a qint64.
        constexpr qint64 Min = std::numeric_limits<qint64>::min();
        constexpr qint64 Max = std::numeric_limits<qint64>::max();
        const std::optional<qint64> null;
        QTest::addColumn<QList<std::optional<qint64>>>("values");
        QTest::newRow("flags") << QList<std::optional<qint64>>{0, 1, null, 1, 0};
        QTest::newRow("days, nulls first") << QList<std::optional<qint64>>{null, null, 2461000, 2461000 - 128, 2461000 + 127, null, 2461000 + 32767};
        QTest::newRow("one byte's ends, then two") << QList<std::optional<qint64>>{100, 100 - 128, 100 + 127, 100 + 128};
        QTest::newRow("two bytes, then four") << QList<std::optional<qint64>>{-5, -5 - 32768, -5 + 32768};
        QTest::newRow("four, then eight") << QList<std::optional<qint64>>{1, qint64(1) + std::numeric_limits<qint32>::max() + 1, -2};
        QTest::newRow("the ends of 64 bits") << QList<std::optional<qint64>>{Max, Min, 0, null, Max - 1};
        QTest::newRow("from the low end") << QList<std::optional<qint64>>{Min, Min + 1, Max};
        QList<std::optional<qint64>> keys;
        // The step is 3 after a multiple of 97, so 97 is followed by 100, and 98 and 99 are left
        // out. Keys divisible by 50 become nulls, among them 100, which lands right after a gap,
        // and 400, the last row.
        for (qint64 key = 1; key <= 400; key += key % 97 == 0 ? 3 : 1)
            keys << (key % 50 == 0 ? null : std::optional<qint64>(key));
        QTest::newRow("keys numbered as added, with gaps and nulls") << keys;
        QList<std::optional<qint64>> nearTop;
        // Runs from Max - 299 to Max, both included. The subtraction is done first, so no step of
        // the sum passes the top.
        for (int i = 0; i < 300; ++i)
            nearTop << Max - 299 + i;
        QTest::newRow("keys up to the top of 64 bits") << nearTop;
    }

    void numbersKeepTheirValuesAtEveryWidth()
    {
        QFETCH(QList<std::optional<qint64>>, values);
        // Reads the column in two ways, row by row with numberOr and in one call with numbersOr,
        // and wants both to agree with the list. Nulls must come out as the fallback -7, a number
        // that none of the lists holds.
        const auto check = [](const RowStore &store, const QList<std::optional<qint64>> &expected) {
            std::vector<int> rows(expected.size());
            std::iota(rows.begin(), rows.end(), 0);
            std::vector<qint64> gathered(rows.size());
            // The row numbers name the rows to fetch from column 0, in order, and the output must
            // have room for one number per row asked for.
            store.numbersOr(rows.data(), rows.size(), 0, -7, gathered.data());
            for (int row = 0; row < expected.size(); ++row) {
                QCOMPARE(store.isNull(row, 0), !expected[row].has_value());
                QCOMPARE(store.numberOr(row, 0, -7), expected[row].value_or(-7));
                QCOMPARE(gathered[row], expected[row].value_or(-7));
            }
        };
        RowStore store;
        store.reset({FieldType::Integer});
        // Room for three rows is exact for the shortest lists and too little for the others, so
        // those grow past it while being filled.
        store.reserve(3);
        for (const std::optional<qint64> &value : values) {
            if (value)
                store.appendNumber(0, *value);
            else
                store.appendNull(0);
            // A row counts once its column has been given a number or a null and endRow has closed
            // it.
            store.endRow();
        }
        check(store, values);
        QList<std::optional<qint64>> changed = values;
        // Store and list must lose the same index. A case needs at least three values: one goes
        // here, one goes further down, and the change of row 0 in between needs another row left
        // to keep intact.
        store.removeRow(int(values.size()) / 2); // those after it move one place up
        changed.removeAt(values.size() / 2);
        check(store, changed);
        // The first row changed to what the others are furthest from.
        changed[0] = changed.back() && *changed.back() >= 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        store.setValue(0, 0, QVariant(*changed[0]));
        check(store, changed);
        // A removal after the column has been widened: the rows that move up must be read at the
        // new width.
        store.removeRow(1);
        changed.removeAt(1);
        check(store, changed);
    }

    void changesAndRemovalsKeepTheOtherRows()
    {
        RowStore store;
        store.reset(Types);
        const QList<RecordValues> rows = edgeRows();
        for (const RecordValues &row : rows)
            store.appendRow(row);
        // Rows 0 and 3 trade contents, so the 70000-character text lands where a null was, and
        // nulls replace the largest values.
        store.setRow(0, rows[3]);
        store.setRow(3, rows[0]);
        store.setValue(1, 4, QVariant());
        store.setValue(2, 0, QVariant(qint64(5)));
        // Row 4 is the last one, so the other four keep their numbers and can be compared in
        // place.
        store.removeRow(4);
        QCOMPARE(store.rowCount(), 4);
        compareRow(store, 0, rows[3]);
        compareRow(store, 3, rows[0]);
        QVERIFY(store.isNull(1, 4));
        QCOMPARE(store.value(2, 0), QVariant(qint64(5)));
        compareRow(store, 2, {QVariant(qint64(5)), rows[2][1], rows[2][2], rows[2][3], rows[2][4], rows[2][5]});
    }

    void rowsOfTwoStoresCompareByValue()
    {
        // The same rows stored in another order, so that texts sit elsewhere
        // in each block and columns are uniform in one store only.
        const QList<RecordValues> rows = edgeRows();
        RowStore mine, theirs;
        mine.reset(Types);
        theirs.reset(Types);
        for (const RecordValues &row : rows)
            mine.appendRow(row);
        // Edge row n ends up at last - n: row 1 of five sits at 3. The comparison below undoes
        // this, so two rows must match just when they came from the same edge row.
        for (qsizetype row = rows.size() - 1; row >= 0; --row)
            theirs.appendRow(rows[row]);
        const int last = int(rows.size()) - 1;
        for (int row = 0; row <= last; ++row)
            for (int other = 0; other <= last; ++other)
                QCOMPARE(mine.sameRow(row, theirs, last - other), row == other);
        // One value apart in each column, null against zero or empty included.
        for (int column = 0; column < Types.size(); ++column) {
            // Row 1 is the one with a value in all six columns, and those values are zero, false,
            // empty or a real date, so each null put in has something to differ from.
            RecordValues changed = rows[1];
            changed[column] = QVariant();
            RowStore one;
            one.reset(Types);
            one.appendRow(changed);
            QVERIFY2(!mine.sameRow(1, one, 0), qPrintable(QString::number(column)));
        }
    }

    void repeatedTextsAreHeldOnce()
    {
        RowStore store;
        store.reset({FieldType::Text, FieldType::Text});
        for (int i = 0; i < 1000; ++i) {
            store.appendText(0, "2026");
            // The view points into a temporary array that lives until the end of this statement,
            // so the text has to be taken over during the call.
            store.appendText(1, QUtf8StringView(QByteArray::number(i)));
            store.endRow();
        }
        RowStore unique;
        unique.reset({FieldType::Text, FieldType::Text});
        for (int i = 0; i < 1000; ++i) {
            // The numbers 5000 to 5999 are four characters long, like "2026", and column 1 is the
            // same in both stores. What separates the sizes compared below is therefore the
            // repetition in column 0.
            unique.appendText(0, QUtf8StringView(QByteArray::number(i + 5000)));
            unique.appendText(1, QUtf8StringView(QByteArray::number(i)));
            unique.endRow();
        }
        QCOMPARE(store.value(999, 0), QVariant(u"2026"_s));
        QCOMPARE(store.value(999, 1), QVariant(u"999"_s));
        QVERIFY(store.bytesUsed() < unique.bytesUsed());
    }
};

// The same through a table of the archive, read either way, edited and
// filtered.
class TestCompactCursor : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The file lives in a temporary directory that goes away with the test object. The tests share
    // it, so one that edits must work on a copy.
    QString path() const { return m_dir.filePath(u"valori.db"_s); }

    // The edge rows written with a cursor, less their date-time column.
    void writeEdgeRows()
    {
        // The connection is declared before the query and the cursor that use it, so it is
        // destroyed after them. The table must exist before the cursor opens.
        Connection connection;
        connection.setDataSource(path());
        connection.open(Engine::OpenMode::CreateIfMissing);
        QSqlQuery q(connection.database());
        QVERIFY(q.exec(connection.engine().createTableSql(valuesTable())));
        TableCursor cursor(&connection, valuesTable());
        cursor.open();
        for (const RecordValues &row : edgeRows()) {
            cursor.append();
            const QStringList names{u"Numero"_s, u"Importo"_s, u"Fatto"_s, u"Giorno"_s, u"Testo"_s};
            // The five names follow edge columns 0 to 4, so the same index serves both and column
            // 5, the date-time, is left out.
            for (int i = 0; i < names.size(); ++i)
                cursor.setValue(names[i], row[i]);
            cursor.post();
        }
    }

    static QList<RecordValues> expectedRows()
    {
        QList<RecordValues> rows;
        for (RecordValues row : edgeRows()) {
            row.removeLast();
            // A boolean the record left unset is saved, and read, as false.
            if (row[2].isNull())
                row[2] = QVariant(false);
            rows << row;
        }
        return rows;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once, before the other tests, which then find the five rows in the file.
        writeEdgeRows();
    }

    void bothWaysOfReadingKeepNullsApartFromZeroAndEmpty_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::newRow("SQLite's own interface") << true;
        QTest::newRow("Qt SQL's results") << false;
    }

    void bothWaysOfReadingKeepNullsApartFromZeroAndEmpty()
    {
        QFETCH(bool, direct);
        std::unique_ptr<Engine> engine = std::make_unique<QtResultsEngine>();
        if (direct)
            engine = std::make_unique<SqliteEngine>();
        Connection connection(nullptr, std::move(engine));
        connection.setDataSource(path());
        connection.open();
        TableCursor cursor(&connection, valuesTable());
        cursor.open();
        const QList<RecordValues> rows = expectedRows();
        QCOMPARE(cursor.recordCount(), int(rows.size()));
        for (int row = 0; row < rows.size(); ++row)
            for (int field = 0; field < rows[row].size(); ++field) {
                // Field 0 is the key, which the edge rows do not have, hence the shift by one.
                const QVariant value = cursor.valueAt(row, field + 1);
                QCOMPARE(value, rows[row][field]);
                QCOMPARE(value.isNull(), rows[row][field].isNull());
            }
    }

    // Looking a whole number up by value: a null is not 0, nor any other.
    void locateTellsNullFromZero_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("row");
        // Row 0 holds a null, so zero must pass it by and stop at row 1. The expected numbers are
        // positions in edgeRows, and -1 stands for no match.
        QTest::newRow("zero") << QVariant(0) << 1;
        QTest::newRow("minus one, as text") << QVariant(u"-1"_s) << 2;
        QTest::newRow("the largest") << QVariant(std::numeric_limits<qint64>::max()) << 3;
        QTest::newRow("the smallest") << QVariant(std::numeric_limits<qint64>::min()) << 4;
        QTest::newRow("none such") << QVariant(7) << -1;
    }

    void locateTellsNullFromZero()
    {
        QFETCH(QVariant, value);
        QFETCH(int, row);
        Connection connection;
        connection.setDataSource(path());
        connection.open();
        TableCursor cursor(&connection, valuesTable());
        cursor.open();
        // Starting from the last row shows that a failed search leaves the cursor where it was,
        // since the expected row is then still the last.
        cursor.last();
        QCOMPARE(cursor.locate(u"Numero"_s, value), row >= 0);
        QCOMPARE(cursor.currentRow(), row >= 0 ? row : cursor.recordCount() - 1);
    }

    void editsInsertsAndDeletesSurviveARefresh()
    {
        const QString copy = m_dir.filePath(u"modificato.db"_s);
        // The other tests count on the shared file staying as written, so the edits go to a copy.
        QVERIFY(QFile::copy(path(), copy));
        Connection connection;
        connection.setDataSource(copy);
        connection.open();
        TableCursor cursor(&connection, valuesTable());
        cursor.open();
        cursor.moveTo(1);
        cursor.edit();
        cursor.setValue(u"Testo"_s, QVariant());
        cursor.setValue(u"Importo"_s, amount(std::numeric_limits<qint64>::max()));
        cursor.setValue(u"Giorno"_s, QVariant());
        cursor.post();
        cursor.moveTo(2);
        cursor.edit();
        cursor.setValue(u"Numero"_s, 7);
        cursor.cancel();
        // The cancelled 7 must be gone from the record, which shows its stored -1 again.
        QCOMPARE(cursor.asInteger(u"Numero"_s), qint64(-1));
        cursor.moveTo(0);
        // Takes away the all-null record, so that the record appended next is the one left with a
        // null Numero.
        cursor.deleteRecord();
        cursor.append();
        cursor.setValue(u"Testo"_s, u""_s);
        cursor.setValue(u"Anno"_s, u"2026"_s);
        cursor.post();
        const qint64 newKey = cursor.asInteger(u"Id"_s);

        QList<RecordValues> before;
        for (int row = 0; row < cursor.recordCount(); ++row) {
            RecordValues values;
            // Starts at field 0, so keys are compared after the refresh as well, the one given to
            // the appended record included.
            for (int field = 0; field < valuesTable().fields.size(); ++field)
                values << cursor.valueAt(row, field);
            before << values;
        }
        // Until here the values were those the cursor held after its edits; from here they are
        // read again from the database, and both must agree in value and in nullness.
        cursor.refresh();
        QCOMPARE(cursor.recordCount(), int(before.size()));
        for (int row = 0; row < before.size(); ++row)
            for (int field = 0; field < before[row].size(); ++field) {
                QCOMPARE(cursor.valueAt(row, field), before[row][field]);
                QCOMPARE(cursor.valueAt(row, field).isNull(), before[row][field].isNull());
            }
        // Goes back to the appended record, whose fields are checked next: an empty text that was
        // set stays apart from null, fields left unset are null, and an unset boolean reads as
        // false.
        QVERIFY(cursor.locate(u"Id"_s, newKey));
        QVERIFY(!cursor.isNull(u"Testo"_s));
        QVERIFY(cursor.isNull(u"Numero"_s));
        QVERIFY(cursor.isNull(u"Giorno"_s));
        QCOMPARE(cursor.asBoolean(u"Fatto"_s), false);
    }

    void filterTellsNullFromZeroAndEmpty_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("rows");
        // The counts come from the five edge rows. Equality with zero, with the empty text or with
        // 1899-12-30 matches row 1 and also the null of row 0, hence 2, while IS NULL matches row
        // 0 alone. Negative amounts are rows 2 and 4, and true is found in rows 2 and 3.
        QTest::newRow("null number") << u"Numero IS NULL"_s << 1;
        QTest::newRow("zero counts a null as 0") << u"Numero = 0"_s << 2;
        QTest::newRow("null text") << u"Testo IS NULL"_s << 1;
        QTest::newRow("empty text counts a null as empty") << u"Testo = ''"_s << 2;
        QTest::newRow("the zero date and no date") << u"Giorno = #1899-12-30#"_s << 2;
        QTest::newRow("negative amounts") << u"Importo < 0"_s << 2;
        QTest::newRow("true") << u"Fatto = True"_s << 2;
        QTest::newRow("long text") << u"Testo LIKE 'xxx*'"_s << 1;
    }

    void filterTellsNullFromZeroAndEmpty()
    {
        QFETCH(QString, filter);
        QFETCH(int, rows);
        Connection connection;
        connection.setDataSource(path());
        connection.open();
        TableCursor cursor(&connection, valuesTable());
        // The filter is set and switched on before opening, so the count is that of the rows let
        // in from the start.
        cursor.setFilterText(filter);
        cursor.setFiltered(true);
        cursor.open();
        QCOMPARE(cursor.recordCount(), rows);
    }

    void lookupFindsRowsByTheirStoredKey()
    {
        Connection connection;
        connection.setDataSource(path());
        connection.open();
        TableCursor cursor(&connection, valuesTable());
        cursor.open();
        const qint64 key = cursor.valueAt(2, 0).toLongLong();
        QCOMPARE(cursor.lookup(u"Id"_s, key, u"Testo"_s), QVariant(u"àèìòù €"_s));
        // The null Numero of row 0 comes first but is not 0, so the key returned must be that of
        // row 1.
        QCOMPARE(cursor.lookup(u"Numero"_s, qint64(0), u"Id"_s), cursor.valueAt(1, 0));
        // A key that no record has gives an invalid variant, which a caller can tell from an empty
        // text.
        QVERIFY(!cursor.lookup(u"Id"_s, qint64(-12), u"Testo"_s).isValid());
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The results are joined with OR, so a failure of the first class still shows in the exit
    // status when the second passes. The blocks destroy a test object, and with it its temporary
    // directory, before going on.
    int status = 0;
    {
        TestRowStore test;
        status |= QTest::qExec(&test, argc, argv);
    }
    {
        TestCompactCursor test;
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_rowstore.moc"
