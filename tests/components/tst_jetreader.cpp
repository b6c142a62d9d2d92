// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/Errors.h"
#include "components/jet/JetFileCheck.h"
#include "components/jet/JetLongValue.h"
#include "components/jet/JetReader.h"
#include "components/values/Currency.h"
#include "JetSamples.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Checks the Access reader value by value against mdb-export of the same
// files, and on the dates mdb-export itself gets wrong.
class TestJetReader : public QObject
{
    Q_OBJECT

private:
    // Holds the working copies and the files that the tests make, so the samples themselves are
    // not written to. It is removed with its contents when the test object goes.
    QTemporaryDir m_dir;
    QString copyOf(const QString &name);
    static QList<QStringList> exportTable(const QString &file, const QString &table);

private Q_SLOTS:
    void initTestCase();
    void recognisesFilesByHeader();
    void valuesMatchMdbExport_data();
    void valuesMatchMdbExport();
    void datesOutsideMdbExportRange();
    void dayCountsToDates_data();
    void dayCountsToDates();
    void damagedPagesDoNotCrash();
    void missingTableIsAnError();
    void tablesReadSideBySide();
    void longValueChains_data();
    void longValueChains();
    void propertyLists_data();
    void propertyLists();
    void damagedFilesRefused_data();
    void damagedFilesRefused();
};

void TestJetReader::initTestCase()
{
    // Skipping here skips the whole class, as QTest runs no test after a skipped initTestCase.
    if (!QFile::exists(QStringLiteral(JET_TESTDATA "/nwind.mdb")))
        QSKIP("the Access test files are not present (" JET_TESTDATA ")");
    QVERIFY(m_dir.isValid());
}

// Copies a sample on first use and hands out the same copy from then on. Several tests share it,
// so one that damages a file must work on a copy under another name. The permissions are set
// because QFile::copy takes over those of the source, which may be read-only.
QString TestJetReader::copyOf(const QString &name)
{
    const QString target = m_dir.filePath(name);
    if (!QFile::exists(target)) {
        QFile::copy(QStringLiteral(JET_TESTDATA "/") + name, target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
    return target;
}

// mdb-export's CSV: fields separated by commas, text in double quotes with
// quotes doubled, line breaks allowed inside quotes. The header is dropped.
QList<QStringList> TestJetReader::exportTable(const QString &file, const QString &table)
{
    QProcess p;
    // The options make the text comparable: binary contents are left out, and dates come in the
    // two formats in which valuesMatchMdbExport writes its own.
    p.start(u"mdb-export"_s, {u"-b"_s, u"strip"_s, u"-D"_s, u"%Y-%m-%d"_s, u"-T"_s, u"%Y-%m-%dT%H:%M:%S"_s, file, table});
    p.waitForFinished(60000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QList<QStringList> rows;
    QStringList row;
    QString field;
    // The text is read character by character because commas and line breaks inside quotes belong
    // to the field; splitting at them would break up memos. A field stored as "say ""yes""" comes
    // out as say "yes".
    bool quoted = false;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        if (quoted) {
            // Two quotes in a row inside a quoted field stand for one. This has to be tested
            // before the closing quote, and the second is stepped over so that it does not end the
            // field.
            if (c == u'"' && i + 1 < out.size() && out[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row.append(field);
            field.clear();
        } else if (c == u'\n') {
            row.append(field);
            field.clear();
            rows.append(row);
            row.clear();
        } else {
            field += c;
        }
    }
    // removeFirst needs a list that is not empty. If the tool gave no output, the caller gets an
    // empty list and checks for it.
    if (!rows.isEmpty())
        rows.removeFirst();
    return rows;
}

void TestJetReader::recognisesFilesByHeader()
{
    QCOMPARE(JetReader::formatOf(copyOf(u"nwind.mdb"_s)), JetReader::Format::Jet3);
    QCOMPARE(JetReader::formatOf(copyOf(u"DateTestDatabase.mdb"_s)), JetReader::Format::Jet4);

    // The name does not matter, the header does.
    const QString renamed = m_dir.filePath(u"archivio.dat"_s);
    QFile::copy(copyOf(u"DateTestDatabase.mdb"_s), renamed);
    QCOMPARE(JetReader::formatOf(renamed), JetReader::Format::Jet4);

    QFile ace(m_dir.filePath(u"nuovo.accdb"_s));
    QVERIFY(ace.open(QIODevice::WriteOnly));
    // The length is given because the header contains zero octets, at which a C string would end:
    // 4 octets, the 15 of the name and 2 more make 21.
    QByteArray header("\x00\x01\x00\x00Standard ACE DB\x00\x02", 21);
    ace.write(header + QByteArray(100, '\0'));
    ace.close();
    QCOMPARE(JetReader::formatOf(ace.fileName()), JetReader::Format::Ace);

    QFile other(m_dir.filePath(u"finto.mdb"_s));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("SQLite format 3\0 and then some more bytes");
    other.close();
    QCOMPARE(JetReader::formatOf(other.fileName()), JetReader::Format::NotJet);
    // A file that is not there counts as not Jet and is no error here. Opening one with the
    // constructor does throw.
    QCOMPARE(JetReader::formatOf(m_dir.filePath(u"assente.mdb"_s)), JetReader::Format::NotJet);
    QVERIFY_THROWS_EXCEPTION(Error, JetReader(other.fileName()));
}

void TestJetReader::valuesMatchMdbExport_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    // Currency and booleans; currency, date-times and accented text; floats;
    // German text in a table whose own name is accented; Jet 4 dates.
    QTest::newRow("Products") << u"nwind.mdb"_s << u"Products"_s;
    QTest::newRow("Orders") << u"nwind.mdb"_s << u"Orders"_s;
    QTest::newRow("Order Details") << u"nwind.mdb"_s << u"Order Details"_s;
    QTest::newRow("Umsätze") << u"nwind.mdb"_s << u"Umsätze"_s;
    QTest::newRow("Customers") << u"nwind.mdb"_s << u"Customers"_s;
    // Memos, and pictures that are not read.
    QTest::newRow("Employees") << u"nwind.mdb"_s << u"Employees"_s;
    QTest::newRow("DateTest") << u"DateTestDatabase.mdb"_s << u"DateTest"_s;
}

void TestJetReader::valuesMatchMdbExport()
{
    QFETCH(QString, file);
    QFETCH(QString, table);
    // Checked before running the tool, so that a machine without it reports a skip and not a
    // failure.
    if (QStandardPaths::findExecutable(u"mdb-export"_s).isEmpty())
        QSKIP("mdb-export (Debian's mdbtools) is not installed");
    const QString path = copyOf(file);
    const QList<QStringList> expected = exportTable(path, table);
    QVERIFY(!expected.isEmpty());

    JetReader reader(path);
    JetTable rows = reader.table(table);
    // The row count that the table declares is checked first; the count at the end of the test
    // then shows that next() really delivered as many.
    QCOMPARE(rows.declaredRows(), expected.size());
    RecordValues row;
    int n = 0;
    for (; rows.next(row); ++n) {
        // A surplus row must fail here, before it is looked up in the shorter list of expected
        // ones.
        QVERIFY(n < expected.size());
        const QStringList &want = expected[n];
        QCOMPARE(row.size(), want.size());
        for (int c = 0; c < row.size(); ++c) {
            const JetColumn &column = rows.columns()[c];
            const QVariant &v = row[c];
            const QString where = u"row %1, %2"_s.arg(n + 1).arg(column.name);
            // mdb-export cannot print the years it does not know (see the next test).
            if (column.type == JetType::DateTime && want[c].startsWith(u"1900-01-00"_s))
                continue;
            QString got;
            switch (column.type) {
            case JetType::Boolean:
                got = v.toBool() ? u"1"_s : u"0"_s;
                break;
            case JetType::Currency:
                // Currency is held in whole units of a ten-thousandth: 18 is 180000 units and
                // prints as 18.0000. The check below compares the units as integers, so the
                // division into a double made for printing cannot hide a difference.
                got = v.isValid() ? QString::number(v.value<Currency>().units() / 10000.0, 'f', 4) : QString();
                QVERIFY2(!v.isValid() || v.value<Currency>().units() == qRound64(want[c].toDouble() * 10000),
                         qPrintable(where));
                break;
            case JetType::Float:
                // Single-precision columns print with fewer digits than a double holds.
                QVERIFY2(!v.isValid() || qAbs(v.toDouble() - want[c].toDouble()) <= 1e-6 * qMax(1.0, qAbs(want[c].toDouble())),
                         qPrintable(where));
                // The number has been judged above, so the expected text is taken over to pass the
                // text comparison after the switch.
                got = want[c];
                break;
            case JetType::DateTime:
                got = v.isValid() ? v.toDateTime().toString(column.dateOnly ? u"yyyy-MM-dd"_s : u"yyyy-MM-ddTHH:mm:ss"_s)
                                  : QString();
                break;
            case JetType::Binary:
                continue;
            default:
                // A missing value turns into an empty text, which is also how the exported line
                // shows it.
                got = v.toString();
            }
            QVERIFY2(got == want[c], qPrintable(u"%1: %2 instead of %3"_s.arg(where, got, want[c])));
        }
    }
    QCOMPARE(n, expected.size());
}

void TestJetReader::datesOutsideMdbExportRange()
{
    JetReader reader(copyOf(u"DateTestDatabase.mdb"_s));
    JetTable rows = reader.table(u"DateTest"_s);
    const int dateCol = rows.columnIndex(u"DateCol"_s);
    const int textCol = rows.columnIndex(u"LongTextCol"_s);
    QVERIFY(dateCol >= 0 && textCol >= 0);
    QMap<QString, QDate> dates;
    RecordValues row;
    // The rows are found by their description and not by position. A description that is missing
    // gives an invalid date, which the checks below refuse.
    while (rows.next(row))
        dates.insert(row[textCol].toString(), row[dateCol].toDateTime().date());
    QCOMPARE(dates.value(u"Year 9999"_s).year(), 9999);
    const QDate pre1900 = dates.value(u"Pre-1900 years"_s);
    QVERIFY2(pre1900.isValid() && pre1900.year() < 1900 && pre1900.year() >= 1000, qPrintable(pre1900.toString()));
    const QDate pre1000 = dates.value(u"Pre-1000 years"_s);
    QVERIFY2(pre1000.isValid() && pre1000.year() < 1000 && pre1000.year() >= 100, qPrintable(pre1000.toString()));
}

void TestJetReader::dayCountsToDates_data()
{
    QTest::addColumn<double>("days");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero date") << 0.0 << u"1899-12-30T00:00:00"_s;
    QTest::newRow("noon") << 1.5 << u"1899-12-31T12:00:00"_s;
    // Before the zero day the whole part counts back, the fraction forward.
    QTest::newRow("before zero") << -1.25 << u"1899-12-29T06:00:00"_s;
    // 59.6 seconds round to 60 and carry into the minute. In the next case the fraction is less
    // than a thousandth of a second short of midnight, so the carry has to reach the date.
    QTest::newRow("rounded to the second") << 44532.0 + 59.6 / 86400 << u"2021-12-02T00:01:00"_s;
    QTest::newRow("rounds into the next day") << 44532.99999999 << u"2021-12-03T00:00:00"_s;
    QTest::newRow("last day") << 2958465.5 << u"9999-12-31T12:00:00"_s;
    QTest::newRow("first day") << -657434.0 << u"0100-01-01T00:00:00"_s;
    // One day past the end of 9999 there is no date to give. An empty expected text stands for an
    // invalid result, here and for the value that is not a number.
    QTest::newRow("too late") << 2958466.0 << QString();
    QTest::newRow("not a number") << std::nan("") << QString();
}

void TestJetReader::dayCountsToDates()
{
    QFETCH(double, days);
    QFETCH(QString, expected);
    const QDateTime when = JetReader::dateTimeOf(days);
    QCOMPARE(when.isValid() ? when.toString(u"yyyy-MM-ddTHH:mm:ss"_s) : QString(), expected);
}

void TestJetReader::damagedPagesDoNotCrash()
{
    // Garbage over a run of data pages: whatever the reader makes of them,
    // it must come back, with rows or with an Error.
    const QString path = m_dir.filePath(u"danneggiato.mdb"_s);
    QFile::copy(copyOf(u"nwind.mdb"_s), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const int page = 2048;
    // The first forty pages stay whole, and after them one page in seven is hit. The garbage
    // starts 10 octets into the page and covers 1024, so the beginning and the tail of the page
    // survive and the page still passes for a real one at first sight.
    for (qint64 offset = 40 * page; offset < file.size(); offset += 7 * page) {
        file.seek(offset + 10);
        file.write(QByteArray(page / 2, '\xA5'));
    }
    file.close();
    try {
        JetReader reader(path);
        for (const QString &name : reader.tableNames()) {
            // The inner try lets the loop go on to the next table after one that cannot be read.
            // There is no check on the result: the test passes if it gets to its end.
            try {
                JetTable rows = reader.table(name);
                RecordValues row;
                QString problem;
                // The limit on the rows ends the loop even if damaged links keep yielding rows for
                // ever.
                for (int n = 0; n < 100000 && rows.next(row, &problem); ++n)
                    problem.clear();
            } catch (const Error &) {
            }
        }
    } catch (const Error &) {
    }
}

void TestJetReader::missingTableIsAnError()
{
    JetReader reader(copyOf(u"nwind.mdb"_s));
    // The table is called Products in the file, so names are matched without regard to case.
    QVERIFY(reader.hasTable(u"products"_s));
    QVERIFY(!reader.hasTable(u"Movimenti"_s));
    QVERIFY_THROWS_EXCEPTION(Error, reader.table(u"Movimenti"_s));

    const QString missing = m_dir.filePath(u"assente.mdb"_s);
    // Written out with a catch because the wording matters too: a missing file must be reported as
    // missing, not as damaged.
    try {
        JetReader absent(missing);
        QFAIL("a missing file opened");
    } catch (const Error &e) {
        QCOMPARE(e.message(), u"Il file «%1» non esiste."_s.arg(missing));
    }
}

namespace {

// Reads from wherever the table stands to its end, so a table that was already read gives nothing
// more.
QList<RecordValues> allRows(JetTable &table)
{
    QList<RecordValues> rows;
    RecordValues row;
    while (table.next(row))
        rows.append(row);
    return rows;
}

}

void TestJetReader::tablesReadSideBySide()
{
    // Tables opened together and read in turn, another opened and dropped
    // midway: each reads as it does alone.
    const QString path = copyOf(u"nwind.mdb"_s);
    // A reader of its own for each table gives the values to compare with. The rows are returned
    // by value and outlive the reader.
    const auto alone = [&](const QString &name) {
        JetReader reader(path);
        JetTable table = reader.table(name);
        return allRows(table);
    };
    const QList<RecordValues> orders = alone(u"Orders"_s);
    const QList<RecordValues> customers = alone(u"Customers"_s);
    QCOMPARE(orders.size(), 830);

    JetReader reader(path);
    JetTable first = reader.table(u"Orders"_s);
    JetTable second = reader.table(u"Customers"_s);
    QList<RecordValues> firstRows, secondRows;
    RecordValues row;
    QVERIFY(first.next(row));
    firstRows.append(row);
    {
        // The third table is left after one row and destroyed while the other two are in the
        // middle of theirs. If it shared a position or a page buffer with them, their next rows
        // would be wrong.
        JetTable third = reader.table(u"Products"_s);
        QVERIFY(third.next(row));
    }
    // Takes one row from each table in turn. A table that has ended sets its flag to false and is
    // not asked again, while the longer one goes on alone.
    for (bool firstGoes = true, secondGoes = true; firstGoes || secondGoes;) {
        if (firstGoes && (firstGoes = first.next(row)))
            firstRows.append(row);
        if (secondGoes && (secondGoes = second.next(row)))
            secondRows.append(row);
    }
    QCOMPARE(firstRows, orders);
    QCOMPARE(secondRows, customers);
}

void TestJetReader::longValueChains_data()
{
    // Rows by page and row number: the link to the next, then the data.
    using Rows = QMap<quint32, QByteArray>;
    // Builds a row as the chain stores it: four octets naming the next row, lowest first, then the
    // data. 0x0702 becomes 02 07 00 00, and 0 marks the end of the chain.
    const auto link = [](quint32 next, const QByteArray &data) -> QByteArray {
        QByteArray row(4, '\0');
        for (int i = 0; i < 4; ++i)
            row[i] = char(next >> (8 * i));
        return row + data;
    };
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<qsizetype>("wanted");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("refused");
    const Rows chain{{0x0501, link(0x0702, "abc")}, {0x0702, link(0x0300, "def")}, {0x0300, link(0, "gh")}};
    QTest::newRow("whole chain") << chain << qsizetype(100) << QByteArray("abcdefgh") << false;
    // Of the second row's three octets just two are still wanted, so the last piece has to be cut.
    QTest::newRow("stops at the length") << chain << qsizetype(5) << QByteArray("abcde") << false;
    QTest::newRow("ends before the length") << Rows{{0x0501, link(0, "ab")}} << qsizetype(9) << QByteArray("ab") << false;
    // With no data in the row the wanted length is never reached, so the length cannot end the
    // walk. The circle itself must be noticed.
    QTest::newRow("link alone, to itself") << Rows{{0x0501, link(0x0501, {})}} << qsizetype(100) << QByteArray() << true;
    // The circle does not include the first row: 0x0501 leads to 0x0602, which goes to 0x0703 and
    // back. Comparing with the starting row alone would not find it, and the wanted length is too
    // large to stop the walk soon.
    QTest::newRow("round three rows") << Rows{{0x0501, link(0x0602, "a")}, {0x0602, link(0x0703, {})}, {0x0703, link(0x0602, "b")}}
                                      << qsizetype(1 << 30) << QByteArray() << true;
    // A circle of data is cut by the length before it comes round.
    QTest::newRow("circle past the length") << Rows{{0x0501, link(0x0501, "abcdef")}} << qsizetype(4) << QByteArray("abcd") << false;
    QTest::newRow("row missing") << Rows{{0x0501, link(0x0602, "a")}} << qsizetype(100) << QByteArray() << true;
    QTest::newRow("row shorter than its link") << Rows{{0x0501, QByteArray("\x02\x06", 2)}} << qsizetype(100) << QByteArray() << true;
}

void TestJetReader::longValueChains()
{
    using Rows = QMap<quint32, QByteArray>;
    QFETCH(Rows, rows);
    QFETCH(qsizetype, wanted);
    QFETCH(QByteArray, expected);
    QFETCH(bool, refused);
    int reads = 0;
    // Stands in for the file and counts how often it is asked. A row that is not in the map is
    // reported as missing.
    const auto rowAt = [&](quint32 pageRow) -> std::optional<QByteArray> {
        ++reads;
        if (reads > 100) // the walk ran away: give it nothing more to read
            return std::nullopt;
        return rows.contains(pageRow) ? std::optional<QByteArray>(rows.value(pageRow)) : std::nullopt;
    };
    try {
        const QByteArray bytes = JetLongValue::followChain(0x0501, wanted, rowAt);
        QVERIFY2(!refused, bytes.constData());
        QCOMPARE(bytes, expected);
    } catch (const Error &e) {
        QVERIFY2(refused, qPrintable(e.message()));
    }
    // A row may be read once, with one read more for a link that leads nowhere or back. A higher
    // count means that the walk went round before it was stopped.
    QVERIFY(reads <= rows.size() + 1);
}

void TestJetReader::propertyLists_data()
{
    // Numbers are stored lowest octet first, so 300 is 2C 01. int32 is built from two of these,
    // the low half first.
    const auto int16 = [](int v) -> QByteArray { return QByteArray(1, char(v)) + QByteArray(1, char(v >> 8)); };
    const auto int32 = [&](int v) -> QByteArray { return int16(v) + int16(v >> 16); };
    // The stored length includes the record's own header of 6 octets, four for the length and two
    // for the type. The names record below has a body of 11 octets and therefore says 17.
    const auto record = [&](int type, const QByteArray &body) -> QByteArray { return int32(6 + int(body.size())) + int16(type) + body; };
    const QByteArray names = record(0x80, int16(4) + "Name" + int16(3) + "Fmt");
    // The length covers 8 octets of header and the value: abc gives 11. The name is a position in
    // the names record, so 0 is Name and 1 is Fmt.
    const auto property = [&](int name, const QByteArray &value) -> QByteArray { return int16(8 + int(value.size())) + int16(0x0a00) + int16(name) + int16(int(value.size())) + value; };
    const QByteArray block = record(0x00, int32(0) + int16(0) + property(0, "abc") + property(1, "x"));

    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("readable");
    QTest::newRow("names and a block") << QByteArray("KKD\0", 4) + names + block << true;
    QTest::newRow("Jet 4") << QByteArray("MR2\0", 4) + names + block << true;
    // A list with an unknown mark passes because its contents are not gone through, so they cannot
    // lead a reader astray.
    QTest::newRow("another kind, not read") << QByteArray("XYZ\0", 4) + QByteArray(8, '\0') << true;
    // A length of 0 is less than the header it should cover. A reader that steps on by the stored
    // length would stay on this record for ever.
    QTest::newRow("record of no length") << QByteArray("KKD\0", 4) + names + QByteArray(6, '\0') << false;
    QTest::newRow("zeros after the names") << QByteArray("KKD\0", 4) + names + QByteArray(40, '\0') << false;
    // The block says it is 32 octets long and has 29.
    QTest::newRow("record past the end") << QByteArray("KKD\0", 4) + names + block.chopped(3) << false;
    QTest::newRow("cut inside a record header") << QByteArray("KKD\0", 4) + names + QByteArray(3, '\1') << false;
    // The name claims 9 octets where its record holds 4 more, although the record's own length is
    // right.
    QTest::newRow("name past its record") << QByteArray("KKD\0", 4) + record(0x80, int16(9) + "Name") << false;
    QTest::newRow("property of no length") << QByteArray("KKD\0", 4) + names
                                                  + record(0x00, int32(0) + int16(0) + int16(0) + int16(0) + int16(1) + int16(1) + "v")
                                           << false;
    // libmdb stops at a property naming no name it knows: what follows is not read.
    QTest::newRow("unknown name ends the block") << QByteArray("KKD\0", 4) + names
                                                        + record(0x00, int32(0) + int16(0) + property(7, "v") + QByteArray(8, '\0'))
                                                 << true;
}

void TestJetReader::propertyLists()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, readable);
    QCOMPARE(JetFileCheck::propertiesReadable(stored), readable);
}

void TestJetReader::damagedFilesRefused_data()
{
    QTest::addColumn<qint64>("length"); // -1: as it is
    QTest::addColumn<qint64>("zeroAt");
    QTest::addColumn<qint64>("zeros");
    const qint64 page = 2048;
    QTest::newRow("cut to 842 pages") << 842 * page << qint64(0) << qint64(0);
    QTest::newRow("cut inside a page") << 842 * page + 1000 << qint64(0) << qint64(0);
    QTest::newRow("cut before the catalog") << 2 * page << qint64(0) << qint64(0);
    // The records after the names in the property list of one of the
    // sample's tables: an aligned stretch of zeros reads as records of no
    // length.
    const QByteArray original = JetSamples::contents(JetSamples::original(u"nwind.mdb"_s));
    // Reads two octets, lowest first. They are made unsigned before they are joined, because a
    // char above 127 may be negative and would spoil the upper bits.
    const auto int16At = [&](qsizetype at) { return qint64(quint8(original[at]) | quint8(original[at + 1]) << 8); };
    const qsizetype list = 1484874;
    // The position holds for one particular sample, so the mark and the type of the first record,
    // 4 octets of mark and 4 of length further on, are checked before anything is worked out from
    // it.
    QVERIFY(original.mid(list, 4) == QByteArrayView("KKD\0", 4) && int16At(list + 8) == 0x80);
    // Past the mark and the whole names record, whose length includes its header, lies the next
    // record. Overwriting exactly the length that this one states leaves the rest of the file as
    // it was.
    const qsizetype block = list + 4 + int16At(list + 4);
    QTest::newRow("zeroed property records") << qint64(-1) << qint64(block) << int16At(block);
}

void TestJetReader::damagedFilesRefused()
{
    QFETCH(qint64, length);
    QFETCH(qint64, zeroAt);
    QFETCH(qint64, zeros);
    const QString path = JetSamples::copy(u"nwind.mdb"_s, m_dir.path(), u"rovinato.mdb"_s);
    QByteArray bytes = JetSamples::contents(path);
    if (length >= 0)
        bytes.truncate(length);
    // As many octets go in as come out, so the size does not change. In the cases that cut the
    // file the count is 0 and nothing is replaced.
    bytes.replace(zeroAt, zeros, QByteArray(zeros, '\0'));
    QVERIFY(JetSamples::write(path, bytes));
    const QString outcome = JetSamples::inBoundedProcess([&] {
        try {
            JetReader reader(path);
            // The tables are opened but no row is read: damage has to be found by then, before a
            // caller takes in part of the data. If it goes unnoticed, the text read comes back and
            // fails the check below.
            for (const QString &name : reader.tableNames())
                reader.table(name);
            return u"read"_s;
        } catch (const Error &e) {
            return e.message();
        }
    });
    // The fixed beginning of the message is compared, with the path in it. What follows the colon
    // depends on the damage and is left open.
    QVERIFY2(outcome.startsWith(u"Il file Access «%1» è danneggiato e non può essere letto: "_s.arg(path)), qPrintable(outcome));
}

QTEST_GUILESS_MAIN(TestJetReader)
#include "tst_jetreader.moc"
