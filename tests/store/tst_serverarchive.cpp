// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveFixture.h"
#include "ArchivioSql.h"
#include "ServerDatabase.h"

#include "components/Errors.h"
#include "components/dialogs/MessageBox.h"
#include "store/Comandi.h"
#include "store/Schema.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Schema::Campo;

namespace {

QStringList tablesOf(Connection &connection)
{
    QStringList tables = connection.engine().userTables(connection.openDatabase());
    tables.sort();
    return tables;
}

// A second PC: its own program folder and connection on the same database.
std::unique_ptr<ArchiveFixture> anotherPc(const QString &address)
{
    return std::make_unique<ArchiveFixture>(PinnedClock::standard(), address);
}

} // namespace

// An archive kept on a PostgreSQL server and shared by several PCs.
class TestServerArchive : public QObject
{
    Q_OBJECT

    QString m_address;

private Q_SLOTS:
    void init()
    {
        QString whyNot;
        m_address = ServerDatabase::freshAddress(&whyNot);
        if (m_address.isEmpty())
            QSKIP(qPrintable(whyNot));
        MessageBox::setTestMode(true);
    }

    void cleanup()
    {
        MessageBox::takeShown();
    }

    void anEmptyDatabaseGetsTheArchiveAndTheConfigurationKeepsTheAddress()
    {
        ArchiveFixture pc(PinnedClock::standard(), m_address);
        Connection &connection = *pc.data->connessione();
        QCOMPARE(tablesOf(connection),
                 (QStringList{u"acconti"_s, u"azienda"_s, u"cadenza"_s, u"destinatari"_s, u"events"_s, u"movimenti"_s,
                              u"nominativi"_s}));
        QCOMPARE(valoreSql(connection, u"SELECT string_agg(IDCadenza || ' ' || Descrizione, ', ' ORDER BY "
                                       "IDCadenza) FROM Cadenza"_s)
                     .toString(),
                 u"1 Giornaliera, 2 Settimanale, 3 Mensile, 4 Bimestrale, 5 Trimestrale, 6 Semestrale, 7 Annuale"_s);
        QCOMPARE(connection.engine().applicationId(connection.database()), Schema::ApplicationId);
        QCOMPARE(connection.engine().schemaVersion(connection.database()), Schema::Version);
        QCOMPARE(pc.data->archivioInUso(), m_address);
        QFile config(pc.data->configFile());
        QVERIFY(config.open(QIODevice::ReadOnly));
        QCOMPARE(config.readAll(), (u"Database\tPath\r\n"_s + m_address + u'\t' + pc.folder() + u"\r\n"_s).toUtf8());
        // Native types on the server, so that its own tools read the archive.
        QCOMPARE(valoreSql(connection, u"SELECT string_agg(column_name || ' ' || data_type, ', ' ORDER BY column_name) "
                                       "FROM information_schema.columns WHERE table_name = 'movimenti' AND "
                                       "column_name IN ('data', 'importo', 'trrowid', 'versione')"_s)
                     .toString(),
                 u"data date, importo bigint, trrowid bigint, versione bigint"_s);
        // Opening it again changes nothing.
        auto second = anotherPc(m_address);
        QCOMPARE(second->data->cadenze()->recordCount(), 7);
    }

    void switchingBetweenAFileAndTheServerIsRemembered()
    {
        ArchiveFixture pc; // starts on the default file archive
        const QString file = pc.data->archivioInUso();
        pc.data->apriArchivio(u"  "_s + m_address);
        QCOMPARE(pc.data->archivioInUso(), m_address);
        QCOMPARE(pc.data->connessione()->engine().driverName(), u"QPSQL"_s);
        QCOMPARE(pc.data->cadenze()->recordCount(), 7);

        // Refused addresses leave the server archive open and the
        // configuration as it was.
        QFile config(pc.data->configFile());
        QVERIFY(config.open(QIODevice::ReadOnly));
        const QByteArray before = config.readAll();
        config.close();
        for (const QString &refused : QStringList{u"postgresql://postgres:segreta@localhost/db"_s, m_address + u"_missing"_s})
            QVERIFY_THROWS_EXCEPTION(Error, pc.data->apriArchivio(refused));
        QVERIFY(config.open(QIODevice::ReadOnly));
        QCOMPARE(config.readAll(), before);
        QVERIFY(pc.data->movimenti()->isOpen());

        pc.data->apriArchivio(file);
        QCOMPARE(pc.data->archivioInUso(), file);
        QCOMPARE(pc.data->connessione()->engine().driverName(), u"QSQLITE"_s);
    }

    void databasesThatAreNotOursAreRefusedUntouched_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("expected");
        QTest::newRow("another program's table")
            << QStringList{u"CREATE TABLE fatture (id INTEGER)"_s} << u"tabelle di un altro programma (fatture)"_s;
        QTest::newRow("our tables without our stamp")
            << QStringList{u"CREATE TABLE Movimenti (TrRowId INTEGER)"_s} << u"tabelle di un altro programma"_s;
        QTest::newRow("a newer archive")
            << QStringList{u"UPDATE recordstore_stamps SET value = value + 1 WHERE name = 'schema_version'"_s}
            << u"versione più recente"_s;
        QTest::newRow("our archive without its row versions")
            << QStringList{u"ALTER TABLE Destinatari DROP COLUMN Versione"_s}
            << u"Il database «%1» non è un archivio delle scadenze: nella tabella «Destinatari» manca la colonna «Versione»"_s;
        QTest::newRow("our archive with a table more")
            << QStringList{u"CREATE TABLE fatture (id INTEGER)"_s} << u"(fatture)"_s;
    }

    void databasesThatAreNotOursAreRefusedUntouched()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, expected);
        expected.replace(u"%1"_s, m_address);
        {
            Connection setup;
            setup.setDataSource(m_address);
            setup.open();
            if (QString(QTest::currentDataTag()).startsWith(u"a newer"_s)
                || QString(QTest::currentDataTag()).startsWith(u"our archive"_s))
                Schema::createArchive(setup);
            for (const QString &statement : statements)
                eseguiSql(setup, statement);
        }
        Connection trial;
        trial.setDataSource(m_address);
        trial.open();
        const QStringList before = tablesOf(trial);
        try {
            Schema::prepareServerArchive(trial);
            QFAIL("the database was taken as an archive");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
            QVERIFY2(e.message().contains(m_address), qPrintable(e.message()));
        }
        QCOMPARE(tablesOf(trial), before);
    }

    void aChangeOnOnePcIsSeenOnTheOtherAfterARefresh()
    {
        auto first = anotherPc(m_address);
        auto second = anotherPc(m_address);
        const qint64 rossi = first->addCounterparty(u"Rossi"_s);
        first->addDeadline(QDate(2026, 5, 1), rossi, 1000000);
        QCOMPARE(second->data->movimenti()->recordCount(), 0);
        second->data->destinatari()->refresh();
        second->data->movimenti()->refresh();
        QCOMPARE(second->data->movimenti()->recordCount(), 1);
        QCOMPARE(second->data->movimenti()->asText(NomeDestinatario), u"Rossi"_s);
        QCOMPARE(second->data->movimenti()->asCurrency(Importo).units(), 1000000);
    }

    void theSameDeadlineSavedOnTwoPcsIsRefusedTheSecondTime()
    {
        auto first = anotherPc(m_address);
        const qint64 rossi = first->addCounterparty(u"Rossi"_s);
        first->addDeadline(QDate(2026, 5, 1), rossi, 1000000);
        auto second = anotherPc(m_address);
        TableCursor *mine = first->data->movimenti();
        TableCursor *theirs = second->data->movimenti();
        mine->edit();
        mine->setValue(Descrizione, u"Affitto maggio"_s);
        theirs->edit();
        theirs->setValue(Importo, QVariant::fromValue(Currency::fromUnits(2000000)));
        theirs->post();
        try {
            mine->post();
            QFAIL("the second save overwrote the first");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(u"un'altra postazione ha modificato"_s), qPrintable(e.message()));
            QVERIFY2(e.message().contains(u"Importo"_s), qPrintable(e.message()));
        }
        // Read again: the other PC's amount is there, the text typed here
        // still waits to be saved, and saving it now keeps both.
        QCOMPARE(mine->state(), DataSet::State::Edit);
        QCOMPARE(mine->asCurrency(Importo).units(), 2000000);
        QCOMPARE(mine->asText(Descrizione), u"Affitto maggio"_s);
        mine->post();
        const QVariantList row = righeSql(*first->data->connessione(), u"SELECT Descrizione, Importo, Versione FROM "
                                                                     "Movimenti"_s)
                                     .value(0);
        QCOMPARE(row, (QVariantList{u"Affitto maggio"_s, 2000000, 3}));
    }

    void aDeadlineChangedOnAnotherPcIsNotDeletedFromAStaleCopy()
    {
        auto first = anotherPc(m_address);
        const qint64 rossi = first->addCounterparty(u"Rossi"_s);
        first->addDeadline(QDate(2026, 5, 1), rossi, 1000000);
        first->addPartialPayment(100000);
        auto second = anotherPc(m_address);
        TableCursor *theirs = second->data->movimenti();
        theirs->edit();
        theirs->setValue(Importo, QVariant::fromValue(Currency::fromUnits(2000000)));
        theirs->post();

        TableCursor *mine = first->data->movimenti();
        try {
            mine->deleteRecord();
            QFAIL("a copy read before the other PC's change was deleted");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(u"Impossibile cancellare: nel frattempo un'altra postazione ha modificato"_s),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(u"Importo"_s), qPrintable(e.message()));
        }
        // The deadline and its payment are still there, and the copy here
        // shows what the other PC saved.
        auto count = [&](const QString &table) {
            return valoreSql(*first->data->connessione(), u"SELECT count(*) FROM "_s + table).toInt();
        };
        QCOMPARE(count(u"Movimenti"_s), 1);
        QCOMPARE(count(u"Acconti"_s), 1);
        QCOMPARE(mine->recordCount(), 1);
        QCOMPARE(mine->asCurrency(Importo).units(), 2000000);
        QCOMPARE(first->data->acconti()->recordCount(), 1);

        // Seen as it is now, it can be deleted.
        mine->deleteRecord();
        QCOMPARE(count(u"Movimenti"_s), 0);
        QCOMPARE(count(u"Acconti"_s), 0);

        // One deleted on the other PC meanwhile is simply gone here too.
        first->addDeadline(QDate(2026, 6, 1), rossi, 1000000);
        theirs->refresh();
        theirs->deleteRecord();
        mine->deleteRecord();
        QCOMPARE(mine->recordCount(), 0);
    }

    void aSeriesAndADeletionOnTwoPcsEachHappenWhole()
    {
        auto first = anotherPc(m_address);
        auto second = anotherPc(m_address);
        const qint64 rossi = first->addCounterparty(u"Rossi"_s);
        for (int month = 1; month <= 3; ++month)
            first->addDeadline(QDate(2026, month, 10), rossi, 100000);
        {
            // A series being generated on one PC...
            Transaction series(*first->data->connessione());
            for (int month = 1; month <= 6; ++month)
                first->addDeadline(QDate(2026, month, 20), rossi, 500000);
            // ...while the other deletes everything due up to June.
            Query deletion(second->data->connessione());
            deletion.setSql(Comandi::cancellaFinoA());
            deletion.setParameter(0, QDate(2026, 6, 30));
            {
                Transaction deleting(*second->data->connessione());
                QCOMPARE(deletion.execute(), 3); // the series is not there yet
                deleting.commit();
            }
            series.commit();
        }
        QCOMPARE(valoreSql(*second->data->connessione(), u"SELECT count(*) FROM Movimenti WHERE Importo = 500000"_s)
                     .toInt(),
                 6);
        QCOMPARE(valoreSql(*second->data->connessione(), u"SELECT count(*) FROM Movimenti"_s).toInt(), 6);
    }
};

QTEST_MAIN(TestServerArchive)
#include "tst_serverarchive.moc"
