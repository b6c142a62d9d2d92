// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/Errors.h"
#include "store/DBArchivi.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using Records = QList<ArchivioRecord>;

namespace QTest {
// Checks the tab-separated list of archives that DBArchivi writes and reads: a strict output form,
// a tolerant reader, and a table that keeps its records when a read yields nothing. Most cases
// work in memory: written() turns records into bytes, while readFrom() and outcomeOf() feed bytes
// to a fresh table and return its records or its outcome. The rest use a temporary folder, to see
// which files exist afterwards and what they hold. A function ending in _data supplies rows to the
// function of the same name, which runs once per row.
template<>
char *toString(const ArchivioRecord &r)
{
    // Both values go into one arg() call, so a "%2" inside Database is not taken for a
    // placeholder. QTest frees the returned text with delete[], hence the copy by qstrdup.
    return qstrdup(qPrintable(u"{\"%1\", \"%2\"}"_s.arg(r.Database, r.Path)));
}
}

// QTest runs the private slots as tests; the helpers stay outside that section so that they are
// not taken for tests.
class tst_ConfigFile : public QObject
{
    Q_OBJECT

private:
    // Stands for what the table held before a read, to show whether it was kept.
    const Records m_before{{u"/prima/Archivio.mdb"_s, u"/prima"_s}};

    static QByteArray written(const Records &records)
    {
        DBArchivi table;
        table.records = records;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        table.write(buffer);
        return buffer.data();
    }
    // The bytes come by value because QBuffer works on a QByteArray it can modify, and that array
    // has to outlive the buffer. The table starts with m_before, so the result tells a read that
    // replaced the records from one that left them alone.
    Records readFrom(QByteArray bytes) const
    {
        DBArchivi table;
        table.records = m_before;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        table.read(buffer);
        return table.records;
    }
    // Starts from an empty table, unlike readFrom(), so a test that wants both the records and the
    // outcome parses the same bytes twice.
    static DBArchivi::ReadOutcome outcomeOf(QByteArray bytes)
    {
        DBArchivi table;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return table.read(buffer);
    }
    static QByteArray encoded(QStringConverter::Encoding encoding, const QString &text)
    {
        // WriteBom puts the byte-order mark in front, which the reader needs to recognise the
        // UTF-16 and UTF-32 rows.
        QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
        return encoder(text);
    }
    static QByteArray contentOf(const QString &path)
    {
        QFile f(path);
        // A file that cannot be opened gives a marker instead of an empty array, so it cannot pass
        // for an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private Q_SLOTS:
    void writesExactBytes_data()
    {
        QTest::addColumn<Records>("records");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("first start")
            << Records{ArchivioRecord::forDatabase(u"/x/Archivio.mdb"_s)}
            << QByteArray("Database\tPath\r\n/x/Archivio.mdb\t/x\r\n");
        QTest::newRow("no records") << Records{} << QByteArray("Database\tPath\r\n");
        // Records{} is a list without records, while Records{{}} holds one record with two empty
        // values. That record still gets its line, a lone TAB.
        QTest::newRow("empty values") << Records{{}} << QByteArray("Database\tPath\r\n\t\r\n");
        QTest::newRow("several records, in order")
            << Records{{u"/a/A.mdb"_s, u"/a"_s}, {u"/b/B.mdb"_s, u"/b"_s}}
            << QByteArray("Database\tPath\r\n/a/A.mdb\t/a\r\n/b/B.mdb\t/b\r\n");
        // The bytes are spelled out so that the encoding itself is compared: "à" is U+00E0, which
        // UTF-8 stores as C3 A0.
        QTest::newRow("accented, UTF-8 without BOM")
            << Records{{u"/Società/Attività.mdb"_s, u"/Società"_s}}
            << QByteArray("Database\tPath\r\n/Societ\xc3\xa0/Attivit\xc3\xa0.mdb\t/Societ\xc3\xa0\r\n");
        // The longest values that are still written: 1 + 254 = 255 characters for Database and 1 +
        // 199 = 200 for Path. The refusal rows further down go one character past each.
        QTest::newRow("values at full width")
            << Records{{u"/"_s + QString(254, u'd'), u"/"_s + QString(199, u'p')}}
            << "Database\tPath\r\n/" + QByteArray(254, 'd') + "\t/" + QByteArray(199, 'p') + "\r\n";
    }
    void writesExactBytes()
    {
        QFETCH(Records, records);
        QFETCH(QByteArray, bytes);
        QCOMPARE(written(records), bytes);
    }

    void forDatabaseTakesFolderWithoutSeparator_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("path");
        QTest::newRow("nested") << u"/home/anna/Dati/Archivio.mdb"_s << u"/home/anna/Dati"_s;
        // Cutting the separator off here would leave an empty folder, so the root stays "/".
        QTest::newRow("root keeps its slash") << u"/Archivio.mdb"_s << u"/"_s;
    }
    void forDatabaseTakesFolderWithoutSeparator()
    {
        QFETCH(QString, database);
        QFETCH(QString, path);
        // The inner parentheses keep the preprocessor from splitting the macro argument at the
        // comma between the braces.
        QCOMPARE(ArchivioRecord::forDatabase(database), (ArchivioRecord{database, path}));
    }

    void reads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Records>("expected");
        const Records one{{u"/x/Archivio.mdb"_s, u"/x"_s}};
        QTest::newRow("as written") << QByteArray("Database\tPath\r\n/x/Archivio.mdb\t/x\r\n") << one;
        QTest::newRow("LF only") << QByteArray("Database\tPath\n/x/Archivio.mdb\t/x\n") << one;
        QTest::newRow("no final line end") << QByteArray("Database\tPath\r\n/x/Archivio.mdb\t/x") << one;
        // Pieces are assigned by the header's names and not by position: "/x" comes first here and
        // still has to end up in Path.
        QTest::newRow("Path before Database") << QByteArray("Path\tDatabase\r\n/x\t/x/Archivio.mdb\r\n") << one;
        QTest::newRow("header case ignored") << QByteArray("DATABASE\tpath\r\n/x/Archivio.mdb\t/x\r\n") << one;
        // The header puts Database at piece 1 and Path at piece 3, counting from 0; pieces 0 and 2
        // belong to no field and are dropped.
        QTest::newRow("unknown column skipped")
            << QByteArray("Nome\tDatabase\tAltro\tPath\r\nPrincipale\t/x/Archivio.mdb\t?\t/x\r\n") << one;
        QTest::newRow("extra pieces ignored")
            << QByteArray("Database\tPath\r\n/x/Archivio.mdb\t/x\tavanzo\r\n") << one;
        QTest::newRow("missing piece left empty")
            << QByteArray("Database\tPath\r\n/x/Archivio.mdb\r\n") << Records{{u"/x/Archivio.mdb"_s, {}}};
        // A line that opens with a TAB is not blank. Its first piece is empty, and "/x" must not
        // slide into Database.
        QTest::newRow("empty piece left empty")
            << QByteArray("Database\tPath\r\n\t/x\r\n") << Records{{{}, u"/x"_s}};
        QTest::newRow("blank lines skipped")
            << QByteArray("Database\tPath\r\n\r\n/x/Archivio.mdb\t/x\r\n\r\n\n") << one;
        // A header alone is a valid, empty list, so the earlier records go. Input with no lines at
        // all keeps them instead, see noLinesLeavesTable().
        QTest::newRow("header only empties the table") << QByteArray("Database\tPath\r\n") << Records{};
        QTest::newRow("several records")
            << QByteArray("Database\tPath\r\n/a/A.mdb\t/a\r\n/b/B.mdb\t/b\r\n")
            << Records{{u"/a/A.mdb"_s, u"/a"_s}, {u"/b/B.mdb"_s, u"/b"_s}};
        // Values are not trimmed: the space before and after each path comes back with it.
        QTest::newRow("spaces are part of values")
            << QByteArray("Database\tPath\r\n /x/Archivio.mdb \t/x \r\n")
            << Records{{u" /x/Archivio.mdb "_s, u"/x "_s}};

        const QString accented = u"Database\tPath\r\nC:\\Società\\Attività.mdb\tC:\\Società\r\n"_s;
        const Records accentedRecords{{u"C:\\Società\\Attività.mdb"_s, u"C:\\Società"_s}};
        QTest::newRow("UTF-8 without BOM") << accented.toUtf8() << accentedRecords;
        QTest::newRow("UTF-8 BOM") << encoded(QStringConverter::Utf8, accented) << accentedRecords;
        QTest::newRow("UTF-16LE BOM") << encoded(QStringConverter::Utf16LE, accented) << accentedRecords;
        QTest::newRow("UTF-16BE BOM") << encoded(QStringConverter::Utf16BE, accented) << accentedRecords;
        QTest::newRow("UTF-32LE BOM") << encoded(QStringConverter::Utf32LE, accented) << accentedRecords;
        // Here "à" is the single byte E0, followed by a backslash or a dot. That is not valid
        // UTF-8, so the reader has to fall back to the one-byte encoding.
        QTest::newRow("Windows-1252 without BOM") << accented.toLatin1() << accentedRecords;
        // Windows-1252 has the euro sign at 80 and curly quotes at 93 and 94, where Latin-1 has
        // control characters. The literal is broken after \x93 because the "ca" of "casa" would be
        // read as more hex digits.
        QTest::newRow("Windows-1252 beyond Latin-1")
            << QByteArray("Database\tPath\r\nC:\\Spese \x80 \x93" "casa\x94.mdb\tC:\\\r\n")
            << Records{{u"C:\\Spese € “casa”.mdb"_s, u"C:\\"_s}};

        // Kept whole, so that opening it fails with the real path rather than
        // quietly opening a shortened one.
        const QString longPath = u"/"_s + QString(299, u'l');
        // Database has 306 characters and Path 300, past the 255 and 200 that write() accepts; the
        // reader applies neither limit.
        QTest::newRow("too long kept whole")
            << (u"Database\tPath\r\n"_s + longPath + u"/A.mdb\t"_s + longPath + u"\r\n"_s).toUtf8()
            << Records{{longPath + u"/A.mdb"_s, longPath}};
    }
    void reads()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Records, expected);
        // The table held m_before, so equality also shows that a read replaces the records and
        // does not append to them.
        QCOMPARE(readFrom(bytes), expected);
        QCOMPARE(outcomeOf(bytes), DBArchivi::ReadOutcome::Read);
    }

    // Such a file would read as empty records, and the program would then
    // overwrite it with its defaults.
    void aHeaderNamingNoFieldOfOursIsNotRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The length is given because the bytes contain zeros, at which the constructor without a
        // length would stop.
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0", 20);
        QTest::newRow("one huge line") << QByteArray(1 << 20, 'x');
        QTest::newRow("records without a header") << QByteArray("/x/Archivio.mdb\t/x\r\n");
        // The first line decides. "Database" appears only on the second, and not as a column name.
        QTest::newRow("another program's settings") << QByteArray("[Generale]\r\nDatabase=/x/Archivio.mdb\r\n");
        // FF FE 00 00 is the UTF-32LE mark, and the single byte after it cannot form a character.
        // This counts as a foreign file and not as one without lines.
        QTest::newRow("a byte-order mark and a broken character") << QByteArray("\xff\xfe\0\0\x01", 5);
    }
    void aHeaderNamingNoFieldOfOursIsNotRead()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(outcomeOf(bytes), DBArchivi::ReadOutcome::NotOurs);
        QCOMPARE(readFrom(bytes), m_before);
    }

    void aFileNotOursIsCopiedUnderTheFirstFreeName()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(DBArchivi::fileName());
        QByteArray bytes(70000, Qt::Uninitialized);
        // 7 and 256 share no factor, so any 256 consecutive steps produce each byte value once. A
        // copy that translated line ends would differ from the original.
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7 % 256); // every byte value, CR and LF among them
        {
            // The inner block closes the file, so its bytes are on disk before keepCopyOf() reads
            // it.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        const QStringList expected{file + u".illeggibile"_s, file + u".illeggibile-2"_s, file + u".illeggibile-3"_s};
        // Each call finds the names of the earlier rounds taken and moves on to the next number;
        // the first copy has no number and the second gets -2.
        for (const QString &copy : expected) {
            QCOMPARE(DBArchivi::keepCopyOf(file), copy);
            QCOMPARE(contentOf(copy), bytes);
        }
        QCOMPARE(contentOf(file), bytes);
        // Four files are the original and three copies. Hidden files are counted too, so a
        // leftover temporary would show.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
    }

    void noLinesLeavesTable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("only a UTF-8 BOM") << QByteArray("\xef\xbb\xbf");
        // A line holding just a space counts as blank and is not taken for a header.
        QTest::newRow("blank lines") << QByteArray("\r\n \r\n\n");
        QTest::newRow("a UTF-16 BOM and a line end") << QByteArray("\xff\xfe\r\0\n\0", 6);
    }
    // NoLines is an outcome apart from NotOurs, though both leave the records as they were.
    void noLinesLeavesTable()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(readFrom(bytes), m_before);
        QCOMPARE(outcomeOf(bytes), DBArchivi::ReadOutcome::NoLines);
    }

    // The column order and line ends of the input are not remembered: Path first, LF and no final
    // line end come back as Database first with CRLF throughout.
    void rewritesInTableOrder()
    {
        DBArchivi table;
        QByteArray bytes("Path\tDatabase\n/x\t/x/Archivio.mdb");
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        table.read(in);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        table.write(out);
        QCOMPARE(out.data(), QByteArray("Database\tPath\r\n/x/Archivio.mdb\t/x\r\n"));
    }

    void fileRoundTrip()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(DBArchivi::fileName());
        DBArchivi saved;
        // The folder is not created, as the test needs the path just as text with accents and
        // spaces.
        saved.records = {ArchivioRecord::forDatabase(dir.filePath(u"Attività è più/Archivio.mdb"_s))};
        saved.saveToFile(file);
        QVERIFY(!contentOf(file).startsWith("\xef\xbb\xbf"));

        DBArchivi loaded;
        loaded.loadFromFile(file);
        QCOMPARE(loaded.records, saved.records);
    }

    // A file that does not exist is no error: loadFromFile() returns without throwing and the
    // records stay. A path that exists but cannot be read throws instead, as the next test shows.
    void missingFileLeavesTable()
    {
        QTemporaryDir dir;
        DBArchivi table;
        table.records = m_before;
        table.loadFromFile(dir.filePath(DBArchivi::fileName()));
        QCOMPARE(table.records, m_before);
    }

    void unreadableFileThrows()
    {
        QTemporaryDir dir;
        DBArchivi table;
        table.records = m_before;
        try {
            table.loadFromFile(dir.path()); // a folder where the file should be
            QFAIL("no Error thrown");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(dir.path()), qPrintable(e.message()));
        }
        QCOMPARE(table.records, m_before);
    }

    void refusesWhatCannotBeWritten_data()
    {
        QTest::addColumn<ArchivioRecord>("record");
        QTest::addColumn<QString>("messageStart");
        const QString ok = u"/x/Archivio.mdb"_s;
        // 1 + 255 = 256 characters, one too many. The expected start runs on into the path, so the
        // message has to quote it after the limit.
        QTest::newRow("Database one over")
            << ArchivioRecord{u"/"_s + QString(255, u'd'), u"/x"_s}
            << u"Il percorso dell'archivio è troppo lungo (massimo 255 caratteri): /ddd"_s;
        QTest::newRow("Path one over")
            << ArchivioRecord{ok, u"/"_s + QString(200, u'p')}
            << u"Il percorso della cartella dell'archivio è troppo lungo (massimo 200 caratteri): /ppp"_s;
        // TAB separates the pieces of a line, so a value containing one would be read back as two
        // and push Path out of place.
        QTest::newRow("TAB in Database")
            << ArchivioRecord{u"/x/Archi\tvio.mdb"_s, u"/x"_s}
            << u"Il percorso dell'archivio contiene caratteri non ammessi"_s;
        // A line feed would end the record halfway through its value.
        QTest::newRow("LF in Path")
            << ArchivioRecord{ok, u"/x\n"_s} << u"Il percorso della cartella dell'archivio contiene caratteri non ammessi"_s;
        QTest::newRow("CR in Database")
            << ArchivioRecord{u"/x/A\r.mdb"_s, u"/x"_s} << u"Il percorso dell'archivio contiene caratteri non ammessi"_s;
    }
    void refusesWhatCannotBeWritten()
    {
        QFETCH(ArchivioRecord, record);
        QFETCH(QString, messageStart);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(DBArchivi::fileName());
        const QByteArray old("Database\tPath\r\n/prima/Archivio.mdb\t/prima\r\n");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }

        DBArchivi table;
        // A good record ahead of the bad one must not reach the file either.
        table.records = {{u"/buono/Archivio.mdb"_s, u"/buono"_s}, record};
        // An empty buffer afterwards means that the records were checked before the first byte
        // went out, since not even the header is there.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        try {
            table.write(buffer);
            QFAIL("write() accepted the record");
        } catch (const Error &e) {
            QVERIFY2(e.message().startsWith(messageStart), qPrintable(e.message()));
        }
        QVERIFY(buffer.data().isEmpty());

        // Saving over an existing list must be all or nothing: the old bytes stay, and no
        // temporary file is left next to them.
        QVERIFY_THROWS_EXCEPTION(Error, table.saveToFile(file));
        QCOMPARE(contentOf(file), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{DBArchivi::fileName()});
    }

    void garbledBytesDoNotCrash()
    {
        // The fixed seed gives the same sequence on each run, so a failing round can be repeated.
        QRandomGenerator random(20240917);
        for (int round = 0; round < 200; ++round) {
            // Lengths run from 0 to 1999, so empty input can occur as well.
            QByteArray bytes(random.bounded(0, 2000), Qt::Uninitialized);
            for (char &c : bytes)
                c = char(random.bounded(256));
            // Rounds 0, 4, 8 and 12 take marks 0 to 3, and round 16 starts over with the first.
            // The last mark needs its length because it ends in zero bytes.
            if (round % 4 == 0) // also behind each byte-order mark
                bytes.prepend(QByteArrayList{"\xef\xbb\xbf", "\xff\xfe", "\xfe\xff", QByteArray("\xff\xfe\0\0", 4)}
                                  .at(round / 4 % 4));
            // Bytes that are not accepted give back m_before, which has no line feed either, so
            // the check below holds for both results.
            const Records records = readFrom(bytes);
            for (const ArchivioRecord &r : records)
                QVERIFY(!r.Database.contains(u'\n') && !r.Path.contains(u'\n'));
        }
    }
};

// The tests need an event loop object but no display. The moc file is included below because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_ConfigFile)
#include "tst_configfile.moc"
