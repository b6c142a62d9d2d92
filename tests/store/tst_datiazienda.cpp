// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServerDatabase.h"

#include "components/Errors.h"
#include "components/recordstore/Connection.h"
#include "store/DatiAzienda.h"
#include "store/Schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A failing statement ends this loop, because QVERIFY2 returns from the function it stands in. The
// failure is recorded, but the test function that called this helper carries on with its next
// line.
void execAll(Connection &c, const QStringList &statements)
{
    QSqlQuery q(c.database());
    for (const QString &s : statements)
        QVERIFY2(q.exec(s), qPrintable(s + u": "_s + q.lastError().text()));
}

// The comparison ignores case because engines differ in how they report a name: PostgreSQL, for
// one, folds unquoted identifiers to lower case.
bool hasIndex(Connection &c, const QString &name)
{
    return c.engine().indexNames(c.database()).contains(name, Qt::CaseInsensitive);
}

}

// The firm's data in the archive, and archives of older copies brought up to
// what the program uses without a word.
class TestDatiAzienda : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_source;
    Connection m_connection;

    // Can be called again in the middle of a test to get a new connection to the same archive.
    // m_source must be set first, which init() does.
    void openArchive()
    {
        m_connection.close();
        m_connection.setDataSource(m_source);
        m_connection.open(Engine::OpenMode::CreateIfMissing);
    }

private Q_SLOTS:
    void initTestCase_data() { addBackendRows(); }

    // The file is named after the running test function, so tests that share m_dir do not meet
    // each other's tables. The archive has to be open before createArchive can build its tables.
    void init()
    {
        DATA_SOURCE_FOR_BACKEND(source, m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + u".mdb"_s));
        m_source = source;
        openArchive();
        Schema::createArchive(m_connection);
    }

    void cleanup() { m_connection.close(); }

    void aNewArchiveHasEverything()
    {
        QVERIFY(Schema::hasTaxCodes(m_connection));
        QVERIFY(m_connection.database().tables().contains(Schema::Tabella::Azienda, Qt::CaseInsensitive));
        for (const QString &index : {u"MovimentiAperti"_s, u"MovimentiSerie"_s, u"AccontiMovimento"_s})
            QVERIFY2(hasIndex(m_connection, index), qPrintable(index));
        // Reading before anything was saved must give empty codes and a zero balance, not an
        // error.
        const DatiAzienda vuoti = DatiAzienda::leggi(m_connection);
        QVERIFY(!vuoti.haCodice());
        QVERIFY(vuoti.saldoIniziale.isZero());
    }

    void anOlderArchiveIsCompletedAndKeepsItsRows()
    {
        // Takes a complete archive back to an older shape. The row goes in first, so it lives
        // through both the dropped columns and their return.
        execAll(m_connection, {u"INSERT INTO Destinatari (Nome) VALUES ('Rossi')"_s,
                               u"DROP INDEX MovimentiAperti"_s, u"DROP INDEX AccontiMovimento"_s,
                               u"DROP TABLE Azienda"_s, u"ALTER TABLE Destinatari DROP COLUMN PartitaIVA"_s,
                               u"ALTER TABLE Destinatari DROP COLUMN CodiceFiscale"_s});
        openArchive();
        Schema::verifyArchive(m_connection); // still ours without them
        QVERIFY(!Schema::hasTaxCodes(m_connection));
        // The Azienda table does not exist at this point, and leggi must still answer with empty
        // data.
        QVERIFY(DatiAzienda::leggi(m_connection).ragioneSociale.isEmpty());

        Schema::completeArchive(m_connection);

        QVERIFY(Schema::hasTaxCodes(m_connection));
        QVERIFY(hasIndex(m_connection, u"MovimentiAperti"_s));
        QVERIFY(hasIndex(m_connection, u"AccontiMovimento"_s));
        QSqlQuery q(m_connection.database());
        QVERIFY(q.exec(u"SELECT Nome, PartitaIVA FROM Destinatari"_s) && q.next());
        QCOMPARE(q.value(0).toString(), u"Rossi"_s);
        // A row that was there before the column came back holds NULL in it, not an empty text.
        QVERIFY(q.value(1).isNull());
        // A second opening has nothing to add.
        Schema::completeArchive(m_connection);
        // A depth of zero shows that completeArchive left no transaction open on either call.
        QCOMPARE(m_connection.transactionDepth(), 0);
    }

    void theNameAndTheBalanceAreWrittenEachOnItsOwn()
    {
        DatiAzienda primoPc;
        // The spaces around the name are there to be trimmed: the comparison below expects the
        // name without them.
        primoPc.ragioneSociale = u"  Officina Bianchi srl "_s;
        primoPc.partitaIva = u"IT01234567890"_s;
        primoPc.scriviAnagrafica(m_connection);

        DatiAzienda secondoPc; // read before the first PC saved: all empty
        // The digit groups show the scale of 10000 units to one: 12'345'6700 is 12345.67.
        secondoPc.saldoIniziale = Currency::fromUnits(-12'345'6700);
        // Must write the balance alone. The name and codes in secondoPc are empty, so saving the
        // whole record would wipe what primoPc stored.
        secondoPc.scriviSaldoIniziale(m_connection);

        const DatiAzienda letti = DatiAzienda::leggi(m_connection);
        QCOMPARE(letti.ragioneSociale, u"Officina Bianchi srl"_s);
        QCOMPARE(letti.partitaIva, u"IT01234567890"_s);
        QVERIFY(letti.codiceFiscale.isEmpty());
        // One of the two codes is enough: here the tax code is empty and only the VAT number is
        // set.
        QVERIFY(letti.haCodice());
        QCOMPARE(letti.saldoIniziale.units(), -12'345'6700);
        QSqlQuery q(m_connection.database());
        QVERIFY(q.exec(u"SELECT COUNT(*) FROM Azienda"_s) && q.next());
        // The second write must update the row made by the first, not add another one beside it.
        QCOMPARE(q.value(0).toInt(), 1);
        QVERIFY(q.exec(u"SELECT CodiceFiscale FROM Azienda"_s) && q.next());
        QVERIFY(q.value(0).isNull()); // a blank code is none, not ""
    }
};

QTEST_GUILESS_MAIN(TestDatiAzienda)
#include "tst_datiazienda.moc"
