// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveFixture.h"

#include "components/Errors.h"
#include "components/dialogs/MessageBox.h"
#include "store/Comandi.h"
#include "store/ModuloDati.h"
#include "store/Schema.h"

#include <QCryptographicHash>
#include <QFile>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// A missing file reads as an empty array, so before and after can be compared even for a file that
// was never there. Where the difference matters, the tests check QFile::exists() as well.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed QVERIFY in a helper returns from the helper alone: the test is marked as failed, but
// its own body goes on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A SQLite database made by hand, to stand for files that are not ours.
void makeDatabase(const QString &path, const QStringList &statements)
{
    Connection c;
    c.setDataSource(path);
    c.open(Engine::OpenMode::CreateIfMissing);
    QSqlQuery q(c.database());
    for (const QString &s : statements)
        QVERIFY2(q.exec(s), qPrintable(s));
}

// Builds the schema in a new empty database, then runs `statements` on it. They come last so that
// they can add rows, or spoil a finished archive by renaming a column or raising its version.
void makeArchive(const QString &path, const QStringList &statements = {})
{
    makeDatabase(path, {});
    Connection c;
    c.setDataSource(path);
    c.open();
    Schema::createArchive(c);
    QSqlQuery q(c.database());
    for (const QString &s : statements)
        QVERIFY2(q.exec(s), qPrintable(s));
}

// Files the program must refuse as archives, each named by a kind.
void makeRefusedFile(const QString &kind, const QString &path)
{
    // A kind without a branch here, such as "missing", makes no file at all, and the tests rely on
    // that. The "jet" header holds zero bytes, so its length is given: 20 bytes plus 4076 zeros
    // make 4096. "newer" is one above Schema::Version, so it stays newer when the version is
    // raised.
    if (kind == u"random")
        writeAll(path, QByteArray(8192, '\x17'));
    else if (kind == u"jet")
        writeAll(path, QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(4076, '\0'));
    else if (kind == u"foreign")
        makeDatabase(path, {u"CREATE TABLE Notes (Id INTEGER)"_s, u"PRAGMA application_id = 1234"_s});
    else if (kind == u"empty")
        makeDatabase(path, {u"CREATE TABLE Notes (Id INTEGER)"_s});
    else if (kind == u"column")
        makeArchive(path, {u"ALTER TABLE Movimenti RENAME COLUMN Importo TO Somma"_s});
    else if (kind == u"newer")
        makeArchive(path, {QStringLiteral("PRAGMA user_version = %1").arg(Schema::Version + 1)});
}

// The effective user decides here, as it is the one the system checks when a file is written.
bool runningAsRoot()
{
#ifdef Q_OS_UNIX
    return ::geteuid() == 0;
#else
    return false;
#endif
}

} // namespace

// Which file the program opens, when it creates one, and what it refuses.
class TestArchive : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString programFile(const QString &name) const { return m_dir.filePath(name); }
    QString configPath() const { return programFile(u"Configura.txt"_s); }

    // Lets a test check that the cursors are all open or all closed together; a table added to the
    // data module has to be added here too.
    QList<TableCursor *> tables(ModuloDati &data)
    {
        return {data.appuntamenti(), data.nominativi(), data.movimenti(),
                data.destinatari(), data.cadenze(), data.acconti()};
    }

private Q_SLOTS:
    // Runs before each test and each data row. The folder's path stays the same for the whole
    // class, so it is emptied and made again; otherwise the configuration of one test would decide
    // which archive the next one opens.
    void init()
    {
        MessageBox::setTestMode(true);
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void firstStartWritesTheConfigurationAndCreatesTheDefaultArchive()
    {
        // Declared before `data`, which is given a pointer to it: locals are destroyed in reverse
        // order, so the query outlives the module.
        Query overdue(nullptr);
        overdue.setSql(Comandi::controllaScade());
        ModuloDati data(m_dir.path());
        wireMessages(data);
        data.setOverdueQuery(&overdue);
        data.apriAllAvvio();

        const QString archive = programFile(u"Archivio.mdb"_s);
        // One header line and one record, tab between fields and CRLF after each line. For a
        // folder /tmp/x the record is "/tmp/x/Archivio.mdb", a tab, then "/tmp/x".
        QCOMPARE(readAll(configPath()), (u"Database\tPath\r\n"_s + archive + u'\t' + m_dir.path() + u"\r\n"_s).toUtf8());
        QVERIFY(QFile::exists(archive));
        for (TableCursor *t : tables(data))
            QVERIFY2(t->isOpen(), qPrintable(t->table().name));
        QVERIFY(overdue.isOpen());
        QCOMPARE(data.archivioInUso(), archive);

        QStringList cadences;
        // A new archive is not quite empty: it comes with these seven cadences, whose keys are
        // checked together with their names.
        for (data.cadenze()->first(); !data.cadenze()->eof(); data.cadenze()->next())
            cadences << QString::number(data.cadenze()->asInteger(u"IDCadenza"_s)) + u' '
                    + data.cadenze()->asText(u"Descrizione"_s);
        QCOMPARE(cadences, (QStringList{u"1 Giornaliera"_s, u"2 Settimanale"_s, u"3 Mensile"_s, u"4 Bimestrale"_s,
                                        u"5 Trimestrale"_s, u"6 Semestrale"_s, u"7 Annuale"_s}));
        QSqlDatabase &db = data.connessione()->database();
        // These two marks are stored in the database itself; "foreign" and "newer" in
        // makeRefusedFile() each change one of them.
        QCOMPARE(data.connessione()->engine().applicationId(db), Schema::ApplicationId);
        QCOMPARE(data.connessione()->engine().schemaVersion(db), Schema::Version);
        QVERIFY(MessageBox::takeShown().isEmpty());
        // The two files are Configura.txt and Archivio.mdb.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files).size(), 2); // no stray temporary file
    }

    void aSecondStartOpensTheSameArchive()
    {
        {
            // The scope ends the first module before the second starts, so the row found later was
            // read back from the file.
            ModuloDati data(m_dir.path());
            wireMessages(data);
            data.apriAllAvvio();
            data.destinatari()->append();
            data.destinatari()->setValue(u"Nome"_s, u"Rossi"_s);
            data.destinatari()->post();
        }
        // Taken after the first start; a complete configuration must come through the second one
        // byte for byte.
        const QByteArray config = readAll(configPath());
        ModuloDati data(m_dir.path());
        wireMessages(data);
        data.apriAllAvvio();
        QCOMPARE(data.destinatari()->recordCount(), 1);
        QCOMPARE(readAll(configPath()), config);
    }

    void aConfigurationWithoutPathIsCompleted_data()
    {
        QTest::addColumn<QByteArray>("config");      // @ stands for the test folder
        QTest::addColumn<QString>("archive");        // the archive then in use
        QTest::addColumn<QByteArray>("written");     // Configura.txt afterwards
        QTest::addColumn<QString>("error");          // empty when it opens
        // Only the path is missing here: it is filled in from the archive's own folder, and the
        // name is kept.
        QTest::newRow("an archive elsewhere keeps its name")
            << QByteArray("Database\tPath\r\n@/Dati/Altro.mdb\t\r\n") << u"@/Dati/Altro.mdb"_s
            << QByteArray("Database\tPath\r\n@/Dati/Altro.mdb\t@/Dati\r\n") << QString();
        // The record has no second field at all. The path is completed even though opening then
        // fails, and no default archive takes the place of the missing one.
        QTest::newRow("a missing archive is reported, not replaced")
            << QByteArray("Database\tPath\r\n@/Sparito/Altro.mdb\r\n") << u"@/Sparito/Altro.mdb"_s
            << QByteArray("Database\tPath\r\n@/Sparito/Altro.mdb\t@/Sparito\r\n") << u"non esiste"_s;
        // Both fields are there but empty, which counts as naming no archive: the default one in
        // the program's folder is created and written down.
        QTest::newRow("no archive named at all")
            << QByteArray("Database\tPath\r\n\t\r\n") << u"@/Archivio.mdb"_s
            << QByteArray("Database\tPath\r\n@/Archivio.mdb\t@\r\n") << QString();
        QTest::newRow("a header alone")
            << QByteArray("Database\tPath\r\n") << u"@/Archivio.mdb"_s
            << QByteArray("Database\tPath\r\n@/Archivio.mdb\t@\r\n") << QString();
        QTest::newRow("an empty file")
            << QByteArray() << u"@/Archivio.mdb"_s
            << QByteArray("Database\tPath\r\n@/Archivio.mdb\t@\r\n") << QString();
    }

    void aConfigurationWithoutPathIsCompleted()
    {
        QFETCH(QByteArray, config);
        QFETCH(QString, archive);
        QFETCH(QByteArray, written);
        QFETCH(QString, error);
        const QByteArray folder = m_dir.path().toUtf8();
        archive.replace(u'@', m_dir.path());
        QDir(m_dir.path()).mkdir(u"Dati"_s);
        // Made for every row, though only the first one names it. The other rows thereby also show
        // that an archive lying nearby is not picked up by itself.
        makeArchive(programFile(u"Dati/Altro.mdb"_s), {u"INSERT INTO Destinatari (Nome) VALUES ('Bianchi')"_s});
        writeAll(configPath(), config.replace('@', folder));

        ModuloDati data(m_dir.path());

        wireMessages(data);
        // Both outcomes are checked in one place: opening must succeed exactly when the row has no
        // error text, and a refusal must contain that text. The checks after it hold in either
        // case.
        try {
            data.apriAllAvvio();
            QVERIFY2(error.isEmpty(), "the archive was opened");
        } catch (const Error &e) {
            QVERIFY2(!error.isEmpty() && e.message().contains(error), qPrintable(e.message()));
        }
        QCOMPARE(data.archivioInUso(), archive);
        QCOMPARE(data.movimenti()->isOpen(), error.isEmpty());
        QCOMPARE(readAll(configPath()), written.replace('@', folder));
        // The default archive may exist only when it is the one in use; for the other rows,
        // finding it would mean that one was created needlessly.
        QCOMPARE(QFile::exists(programFile(u"Archivio.mdb"_s)), archive == programFile(u"Archivio.mdb"_s));
        QVERIFY(MessageBox::takeShown().isEmpty());
        // An incomplete configuration is repaired in place; the copy kept aside is for content
        // that cannot be read as one.
        QVERIFY(!QFile::exists(configPath() + u".illeggibile"_s));
    }

    void aConfigurationThatIsNotOursIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<bool>("copyExists"); // from an earlier start
        // The length is passed because the bytes contain zeros, at which a plain literal would be
        // cut.
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\x01\x02\x03\x04", 20) << false;
        QTest::newRow("one huge line") << QByteArray(300000, 'a') << false;
        // The record itself is well formed, but without the header line nothing tells which field
        // is which, so the file is not accepted.
        QTest::newRow("records without a header") << QByteArray("/a/B.mdb\t/a\r\n") << false;
        QTest::newRow("a copy already kept") << QByteArray("\xff\xfe\0\0\x01", 5) << true;
    }

    void aConfigurationThatIsNotOursIsKeptAside()
    {
        QFETCH(QByteArray, config);
        QFETCH(bool, copyExists);
        writeAll(configPath(), config);
        const QString firstCopy = configPath() + u".illeggibile"_s;
        if (copyExists)
            writeAll(firstCopy, "prima copia");
        // An earlier copy must not be overwritten: with ".illeggibile" taken, the new one becomes
        // ".illeggibile-2".
        const QString copy = copyExists ? configPath() + u".illeggibile-2"_s : firstCopy;

        ModuloDati data(m_dir.path());

        wireMessages(data);
        data.apriAllAvvio();

        QCOMPARE(readAll(copy), config);
        if (copyExists)
            QCOMPARE(readAll(firstCopy), QByteArray("prima copia"));
        // One notice for the whole start, naming both the file that could not be read and the
        // copy, so the user can find the old content.
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().kind, MessageBox::Kind::Information);
        QVERIFY2(shown.first().text.contains(u"«"_s + configPath() + u"»"_s), qPrintable(shown.first().text));
        QVERIFY2(shown.first().text.contains(u"«"_s + copy + u"»"_s), qPrintable(shown.first().text));
        // Then as on a first start.
        const QString archive = programFile(u"Archivio.mdb"_s);
        QCOMPARE(data.archivioInUso(), archive);
        QVERIFY(data.movimenti()->isOpen());
        QCOMPARE(readAll(configPath()), (u"Database\tPath\r\n"_s + archive + u'\t' + m_dir.path() + u"\r\n"_s).toUtf8());
    }

    // Fields are found by the names in the header, not by position. Read by position, the folder
    // would be taken for the archive.
    void aHeaderInAnotherOrderStillReadsTheRightFields()
    {
        const QString archive = programFile(u"Altro.mdb"_s);
        makeDatabase(archive, {});
        {
            // The scope ends this hand-made connection before the program opens the same file.
            Connection c;
            c.setDataSource(archive);
            c.open();
            Schema::createArchive(c);
        }
        const QByteArray config = ("Path\tDatabase\r\n" + m_dir.path() + "\t" + archive + "\r\n").toUtf8();
        writeAll(configPath(), config);
        ModuloDati data(m_dir.path());
        wireMessages(data);
        data.apriAllAvvio();
        QCOMPARE(data.archivioInUso(), archive);
        QCOMPARE(data.connessione()->dataSource(), archive);
        QCOMPARE(readAll(configPath()), config); // only rewritten when it must be
    }

    void archivesThatCannotBeOpenedAreLeftUntouched_data()
    {
        // `kind` is passed to makeRefusedFile(); `expected` is a piece of the message that tells
        // this refusal from the others, so a file refused for the wrong reason fails the test.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing file") << u"missing"_s << u"non esiste"_s;
        QTest::newRow("not a database") << u"random"_s << u"non è un archivio valido"_s;
        QTest::newRow("an old office database") << u"jet"_s << u"non è un archivio valido"_s;
        QTest::newRow("a database of another program") << u"foreign"_s << u"di un altro programma"_s;
        QTest::newRow("a database without our tables") << u"empty"_s << u"manca la tabella «Movimenti»"_s;
        QTest::newRow("a table without one of our columns") << u"column"_s << u"manca la colonna «Importo»"_s;
        QTest::newRow("an archive of a newer version") << u"newer"_s << u"versione più recente"_s;
    }

    void archivesThatCannotBeOpenedAreLeftUntouched()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        const QString archive = programFile(u"Scadenze.mdb"_s);
        makeRefusedFile(kind, archive);
        // Empty for the "missing" kind, as it is again afterwards; this is why the file's
        // existence is compared separately below.
        const QByteArray before = readAll(archive);
        const QByteArray config = ("Database\tPath\r\n" + archive + "\t" + m_dir.path() + "\r\n").toUtf8();
        writeAll(configPath(), config);

        ModuloDati data(m_dir.path());

        wireMessages(data);
        try {
            data.apriAllAvvio();
            // QFAIL returns from the test and throws nothing, so the handler below sees only
            // errors from the program.
            QFAIL("the archive was accepted");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
            QVERIFY2(e.message().contains(archive), qPrintable(e.message()));
        }
        QCOMPARE(QFile::exists(archive), kind != u"missing");
        QCOMPARE(readAll(archive), before);
        // The configuration goes on naming the refused archive, and no default one is created: a
        // start that fails must not quietly lead the user to an empty archive.
        QCOMPARE(readAll(configPath()), config);
        QVERIFY(!QFile::exists(programFile(u"Archivio.mdb"_s)));
        // After a refused start nothing is half open: neither the connection nor a single cursor.
        QVERIFY(!data.connessione()->isOpen());
        for (TableCursor *t : tables(data))
            QVERIFY(!t->isOpen());
    }

    void switchingArchivesRemembersTheNewOne()
    {
        ModuloDati data(m_dir.path());
        wireMessages(data);
        data.apriAllAvvio();
        const QString other = programFile(u"Secondo.mdb"_s);
        makeDatabase(other, {});
        {
            Connection c;
            c.setDataSource(other);
            c.open();
            Schema::createArchive(c);
            QSqlQuery q(c.database());
            QVERIFY(q.exec(u"INSERT INTO Destinatari (Nome) VALUES ('Bianchi')"_s));
        }
        // Here the switch happens while the default archive is open. That one is new and has no
        // recipients, so a count of 1 can only come from the other file.
        data.apriArchivio(other);
        QCOMPARE(data.destinatari()->recordCount(), 1);
        QCOMPARE(data.archivioInUso(), other);
        // Without this the next start would go back to the former archive.
        QVERIFY(readAll(configPath()).contains(other.toUtf8()));
    }

    void aRefusedFileLeavesTheArchiveInUseOpen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing file") << u"missing"_s;
        QTest::newRow("not a database") << u"random"_s;
        QTest::newRow("a database of another program") << u"foreign"_s;
        QTest::newRow("a table without one of our columns") << u"column"_s;
        QTest::newRow("an archive of a newer version") << u"newer"_s;
    }

    // The counterpart of a refused start: with an archive already open, choosing a bad file must
    // change nothing. The configuration, the connection, the cursors and the overdue query all
    // stay as they were.
    void aRefusedFileLeavesTheArchiveInUseOpen()
    {
        QFETCH(QString, kind);
        Query overdue(nullptr);
        overdue.setSql(Comandi::controllaScade());
        ModuloDati data(m_dir.path());
        wireMessages(data);
        data.setOverdueQuery(&overdue);
        data.apriAllAvvio();
        // This row marks the archive in use; finding it again after the refusal shows that the
        // cursor still reads from there.
        data.destinatari()->append();
        data.destinatari()->setValue(u"Nome"_s, u"Rossi"_s);
        data.destinatari()->post();
        const QByteArray config = readAll(configPath());
        const QString chosen = programFile(u"Scelto.mdb"_s);
        makeRefusedFile(kind, chosen);
        const QByteArray before = readAll(chosen);

        // Here only the refusal counts; the wording for each kind is checked in
        // archivesThatCannotBeOpenedAreLeftUntouched().
        QVERIFY_THROWS_EXCEPTION(Error, data.apriArchivio(chosen));

        QCOMPARE(readAll(configPath()), config);
        QCOMPARE(data.archivioInUso(), programFile(u"Archivio.mdb"_s));
        QCOMPARE(data.connessione()->dataSource(), programFile(u"Archivio.mdb"_s));
        for (TableCursor *t : tables(data))
            QVERIFY2(t->isOpen(), qPrintable(t->table().name));
        QVERIFY(overdue.isOpen());
        QCOMPARE(data.destinatari()->asText(u"Nome"_s), u"Rossi"_s);
        // An open cursor might still hang on a connection that is gone; a saved change shows that
        // it works.
        data.destinatari()->edit(); // and it still takes changes
        data.destinatari()->setValue(u"Nome"_s, u"Verdi"_s);
        data.destinatari()->post();
        QCOMPARE(readAll(chosen), before);
        QCOMPARE(QFile::exists(chosen), kind != u"missing");
    }

    void theDefaultArchiveGetsTheModeOfANewFile_data()
    {
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("mode");
        // A new file gets 0666 without the bits of the umask: 0666 less 022 is 0644, less 002 is
        // 0664, and less 077 is 0600. The literals are octal.
        QTest::newRow("022") << 022 << 0644;
        QTest::newRow("002") << 002 << 0664;
        QTest::newRow("077") << 077 << 0600;
    }

    void theDefaultArchiveGetsTheModeOfANewFile()
    {
#ifdef Q_OS_UNIX
        QFETCH(int, umask);
        QFETCH(int, mode);
        // The umask belongs to the whole process, so the guard puts it back even when a comparison
        // below returns early; otherwise later tests would create their files with this one.
        const mode_t former = ::umask(mode_t(umask));
        auto restore = qScopeGuard([former] { ::umask(former); });
        ModuloDati data(m_dir.path());
        wireMessages(data);
        data.apriAllAvvio();
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(programFile(u"Archivio.mdb"_s)).constData(), &info), 0);
        // st_mode also holds the file type; the mask leaves the nine permission bits.
        QCOMPARE(int(info.st_mode & 0777), mode);
#else
        QSKIP("File modes are a Unix matter");
#endif
    }

    void aReadOnlyArchiveOpensAndSaysSo_data()
    {
        // Protecting the folder alone is enough to stop changes, because SQLite has to create its
        // journal file beside the database.
        QTest::addColumn<bool>("folder"); // the folder protected, the file not
        QTest::newRow("file") << false;
        QTest::newRow("folder") << true;
    }

    void aReadOnlyArchiveOpensAndSaysSo()
    {
        QFETCH(bool, folder);
        // Root writes in spite of the permissions, so the archive would not be read-only at all.
        if (runningAsRoot())
            QSKIP("Permissions do not stop the superuser from writing");
        const QString place = programFile(u"Sola lettura"_s);
        QDir(m_dir.path()).mkdir(u"Sola lettura"_s);
        const QString archive = place + u"/Scadenze.mdb"_s;
        makeArchive(archive, {u"INSERT INTO Destinatari (Nome) VALUES ('Rossi')"_s});
        writeAll(configPath(), ("Database\tPath\r\n" + archive + "\t" + place + "\r\n").toUtf8());
        const QString locked = folder ? place : archive;
        const auto fullAccess = QFile::permissions(locked);
        // Reading stays allowed and writing is taken away. The execute bit is needed for the
        // folder, which could not be entered without it.
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadUser | QFile::ExeOwner | QFile::ExeUser));
        // Needed on every way out of the test: a folder left without write permission could not be
        // emptied by the next init().
        auto restore = qScopeGuard([&] { QFile::setPermissions(locked, fullAccess); });
        const QByteArray before = readAll(archive);

        ModuloDati data(m_dir.path());

        wireMessages(data);
        data.apriAllAvvio();
        // Taking the messages also clears them, so the later checks count only what came after
        // this point.
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().kind, MessageBox::Kind::Information);
        QVERIFY2(shown.first().text.contains(u"si può solo leggere"_s), qPrintable(shown.first().text));
        QVERIFY(shown.first().text.contains(archive));
        // Read-only is no refusal: the existing row can still be read.
        QCOMPARE(data.destinatari()->recordCount(), 1);

        data.destinatari()->append();
        data.destinatari()->setValue(u"Nome"_s, u"Verdi"_s);
        // The append itself is accepted; it is post() that fails, with a message that gives the
        // reason.
        try {
            data.destinatari()->post();
            QFAIL("a change was saved");
        } catch (const Error &e) {
            QVERIFY2(e.message().startsWith(u"Impossibile salvare le modifiche: l'archivio"_s), qPrintable(e.message()));
            QVERIFY2(e.message().contains(u"si può solo leggere"_s), qPrintable(e.message()));
        }
        // Gives up the record that could not be saved, so that it is not still pending when the
        // archive is opened again below.
        data.destinatari()->cancel();
        QCOMPARE(readAll(archive), before);
        QVERIFY(MessageBox::takeShown().isEmpty());

        // Chosen through "Apri Archivio...", it is told the same way, once.
        data.apriArchivio(archive);
        QCOMPARE(MessageBox::takeShown().size(), 1);
    }

    void aLockedArchiveIsReportedAsSuch()
    {
        {
            // A first start makes the archive, and the scope ends that module before the lock is
            // taken.
            ModuloDati data(m_dir.path());
            wireMessages(data);
            data.apriAllAvvio();
        }
        Connection holder;
        holder.setDataSource(programFile(u"Archivio.mdb"_s));
        holder.open();
        QSqlQuery lock(holder.database());
        // EXCLUSIVE takes the lock at once, where a plain BEGIN would wait for the first statement
        // that needs one. It lasts until the ROLLBACK below, so it covers the whole start.
        QVERIFY(lock.exec(u"BEGIN EXCLUSIVE"_s));
        ModuloDati data(m_dir.path());
        wireMessages(data);
        try {
            data.apriAllAvvio();
            QFAIL("a locked archive was opened");
        } catch (const Error &e) {
            // A lock is a passing state, so the message must say so and not call the archive
            // invalid.
            QVERIFY2(e.message().contains(u"bloccato"_s), qPrintable(e.message()));
        }
        lock.exec(u"ROLLBACK"_s);
    }
};

QTEST_GUILESS_MAIN(TestArchive)
#include "tst_archive.moc"
