#include "components/Errors.h"
#include "components/dialogs/MessageBox.h"
#include "store/Comandi.h"
#include "store/DataModulo.h"
#include "store/Schema.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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

} // namespace

// Which file the program opens, when it creates one, and what it refuses.
class TestArchive : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString programFile(const QString &name) const { return m_dir.filePath(name); }
    QString configPath() const { return programFile(u"Configura.txt"_s); }

    QList<TableCursor *> tables(TDataModule1 &data)
    {
        return {data.EventsTable, data.NomiTable, data.TabMovimenti,
                data.TabDestinatari, data.TabCadenza, data.TabAcconti};
    }

private Q_SLOTS:
    void init()
    {
        MessageBox::setTestMode(true);
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void firstStartWritesTheConfigurationAndCreatesTheDefaultArchive()
    {
        Query overdue(nullptr);
        overdue.setSql(Comandi::controllaScade());
        TDataModule1 data(m_dir.path());
        data.setOverdueQuery(&overdue);
        data.DataModuleCreate();

        const QString archive = programFile(u"Archivio.mdb"_s);
        QCOMPARE(readAll(configPath()), (u"Database\tPath\r\n"_s + archive + u'\t' + m_dir.path() + u"\r\n"_s).toUtf8());
        QVERIFY(QFile::exists(archive));
        for (TableCursor *t : tables(data))
            QVERIFY2(t->isOpen(), qPrintable(t->table().name));
        QVERIFY(overdue.isOpen());
        QCOMPARE(data.archivioInUso(), archive);

        QStringList cadences;
        for (data.TabCadenza->first(); !data.TabCadenza->eof(); data.TabCadenza->next())
            cadences << QString::number(data.TabCadenza->asInteger(u"IDCadenza"_s)) + u' '
                    + data.TabCadenza->asText(u"Descrizione"_s);
        QCOMPARE(cadences, (QStringList{u"1 Giornaliera"_s, u"2 Settimanale"_s, u"3 Mensile"_s, u"4 Bimestrale"_s,
                                        u"5 Trimestrale"_s, u"6 Semestrale"_s, u"7 Annuale"_s}));
        QSqlDatabase &db = data.ADOConnection1->database();
        QCOMPARE(data.ADOConnection1->engine().applicationId(db), Schema::ApplicationId);
        QCOMPARE(data.ADOConnection1->engine().schemaVersion(db), Schema::Version);
        QVERIFY(MessageBox::takeShown().isEmpty());
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files).size(), 2); // no stray temporary file
    }

    void aSecondStartOpensTheSameArchive()
    {
        {
            TDataModule1 data(m_dir.path());
            data.DataModuleCreate();
            data.TabDestinatari->append();
            data.TabDestinatari->setValue(u"Nome"_s, u"Rossi"_s);
            data.TabDestinatari->post();
        }
        const QByteArray config = readAll(configPath());
        TDataModule1 data(m_dir.path());
        data.DataModuleCreate();
        QCOMPARE(data.TabDestinatari->recordCount(), 1);
        QCOMPARE(readAll(configPath()), config);
    }

    void aRecordWithoutPathIsReplacedByTheDefaults()
    {
        writeAll(configPath(), "Database\tPath\r\n/elsewhere/x.mdb\t\r\n");
        TDataModule1 data(m_dir.path());
        data.DataModuleCreate();
        QCOMPARE(data.archivioInUso(), programFile(u"Archivio.mdb"_s));
        QVERIFY(readAll(configPath()).contains(programFile(u"Archivio.mdb"_s).toUtf8()));
    }

    void aHeaderInAnotherOrderStillReadsTheRightFields()
    {
        const QString archive = programFile(u"Altro.mdb"_s);
        makeDatabase(archive, {});
        {
            Connection c;
            c.setDataSource(archive);
            c.open();
            Schema::createArchive(c);
        }
        const QByteArray config = ("Path\tDatabase\r\n" + m_dir.path() + "\t" + archive + "\r\n").toUtf8();
        writeAll(configPath(), config);
        TDataModule1 data(m_dir.path());
        data.DataModuleCreate();
        QCOMPARE(data.archivioInUso(), archive);
        QCOMPARE(data.ADOConnection1->dataSource(), archive);
        QCOMPARE(readAll(configPath()), config); // only rewritten when it must be
    }

    void archivesThatCannotBeOpenedAreLeftUntouched_data()
    {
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
        if (kind == u"random")
            writeAll(archive, QByteArray(8192, '\x17'));
        else if (kind == u"jet")
            writeAll(archive, QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(4076, '\0'));
        else if (kind == u"foreign")
            makeDatabase(archive, {u"CREATE TABLE Notes (Id INTEGER)"_s, u"PRAGMA application_id = 1234"_s});
        else if (kind == u"empty")
            makeDatabase(archive, {u"CREATE TABLE Notes (Id INTEGER)"_s});
        else if (kind == u"column" || kind == u"newer") {
            makeDatabase(archive, {});
            Connection c;
            c.setDataSource(archive);
            c.open();
            Schema::createArchive(c);
            QSqlQuery q(c.database());
            if (kind == u"column")
                QVERIFY(q.exec(u"ALTER TABLE Movimenti RENAME COLUMN Importo TO Somma"_s));
            else
                c.engine().setSchemaVersion(c.database(), Schema::Version + 1);
        }
        const QByteArray before = readAll(archive);
        const QByteArray config = ("Database\tPath\r\n" + archive + "\t" + m_dir.path() + "\r\n").toUtf8();
        writeAll(configPath(), config);

        TDataModule1 data(m_dir.path());
        try {
            data.DataModuleCreate();
            QFAIL("the archive was accepted");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
            QVERIFY2(e.message().contains(archive), qPrintable(e.message()));
        }
        QCOMPARE(QFile::exists(archive), kind != u"missing");
        QCOMPARE(readAll(archive), before);
        QCOMPARE(readAll(configPath()), config);
        QVERIFY(!QFile::exists(programFile(u"Archivio.mdb"_s)));
        QVERIFY(!data.ADOConnection1->isOpen());
        for (TableCursor *t : tables(data))
            QVERIFY(!t->isOpen());
    }

    void switchingArchivesRemembersTheNewOne()
    {
        TDataModule1 data(m_dir.path());
        data.DataModuleCreate();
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
        data.ApriArchivio(other);
        QCOMPARE(data.TabDestinatari->recordCount(), 1);
        QCOMPARE(data.archivioInUso(), other);
        QVERIFY(readAll(configPath()).contains(other.toUtf8()));
    }

    void switchingToAForeignFileKeepsTheConfiguration()
    {
        TDataModule1 data(m_dir.path());
        data.DataModuleCreate();
        const QByteArray config = readAll(configPath());
        const QString foreign = programFile(u"foto.jpg"_s);
        writeAll(foreign, QByteArray(3000, '\x33'));
        QVERIFY_THROWS_EXCEPTION(Error, data.ApriArchivio(foreign));
        QCOMPARE(readAll(configPath()), config);
        QVERIFY(!data.TabMovimenti->isOpen());
        QCOMPARE(readAll(foreign), QByteArray(3000, '\x33'));
    }

    void aLockedArchiveIsReportedAsSuch()
    {
        {
            TDataModule1 data(m_dir.path());
            data.DataModuleCreate();
        }
        Connection holder;
        holder.setDataSource(programFile(u"Archivio.mdb"_s));
        holder.open();
        QSqlQuery lock(holder.database());
        QVERIFY(lock.exec(u"BEGIN EXCLUSIVE"_s));
        TDataModule1 data(m_dir.path());
        try {
            data.DataModuleCreate();
            QFAIL("a locked archive was opened");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(u"bloccato"_s), qPrintable(e.message()));
        }
        lock.exec(u"ROLLBACK"_s);
    }
};

QTEST_GUILESS_MAIN(TestArchive)
#include "tst_archive.moc"
