// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveFixture.h"

#include "components/Errors.h"
#include "components/backup/SqliteBackup.h"
#include "components/dialogs/MessageBox.h"
#include "components/settings/SettingsStore.h"
#include "copie/CartellaCopie.h"
#include "copie/CopieDiSicurezza.h"
#include "copie/Ripristino.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

qint64 deadlinesIn(ModuloDati &data)
{
    QSqlQuery q(data.connessione()->database());
    q.exec(u"SELECT count(*) FROM Movimenti"_s);
    q.next();
    return q.value(0).toLongLong();
}

void touch(const QString &path, const QByteArray &content = "not ours")
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Files grow no further than `bytes` while it lives, as on a full disk.
class FullDisk
{
public:
    explicit FullDisk(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

}

class TestCopieDiSicurezza : public QObject
{
    Q_OBJECT

    std::unique_ptr<ArchiveFixture> f;
    ImpostazioniCopie impostazioni;
    std::unique_ptr<CopieDiSicurezza> copie;
    QStringList avvisi;

    QString cartella() const { return f->file(u"Copie di sicurezza"_s); }
    QStringList inCartella() const { return QDir(cartella()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // In one statement: a few hundred saves one by one take seconds.
    void aggiungiScadenze(int quante)
    {
        const qint64 who = f->addCounterparty(u"Rossi"_s);
        QSqlQuery q(f->data->connessione()->database());
        q.prepare(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :quante) "
                  u"INSERT INTO Movimenti (Data, IDDestinatari, Importo, Saldata) "
                  u"SELECT date('2026-01-01', '+' || i || ' days'), :chi, 10000 + i, 0 FROM n"_s);
        q.bindValue(u":quante"_s, quante);
        q.bindValue(u":chi"_s, who);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        f->data->movimenti()->refresh();
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ArchiveFixture>();
        impostazioni = {};
        copie = std::make_unique<CopieDiSicurezza>(impostazioni, f->folder());
        copie->archivio = [this] { return f->data->archivioInUso(); };
        avvisi.clear();
        copie->avvisa = [this](const QString &testo) { avvisi << testo; };
    }

    void cleanup()
    {
        copie.reset();
        f.reset();
    }

    // The copy beside the archive, under its name and time, with why it was
    // made and how many deadlines it holds.
    void aCopyIsNamedCheckedAndDescribed()
    {
        aggiungiScadenze(3);
        const CopiaFatta copia = copie->copiaAdesso(u"copia manuale"_s);
        QCOMPARE(copia.percorso, QDir(cartella()).filePath(u"Archivio-20261216-093000.mdb"_s));
        QCOMPARE(inCartella(), (QStringList{u"Archivio-20261216-093000.mdb"_s, u"Archivio-20261216-093000.mdb.txt"_s}));
        const QList<CopiaFatta> elenco = copie->cartellaCopie().copie();
        QCOMPARE(elenco.size(), 1);
        QCOMPARE(elenco[0].motivo, u"copia manuale"_s);
        QCOMPARE(elenco[0].scadenze, 3);
        QCOMPARE(elenco[0].fatta, QDateTime(QDate(2026, 12, 16), QTime(9, 30)));
        QVERIFY(elenco[0].dimensione > 0);
        QVERIFY(!elenco[0].primaDiUnaModifica);
        QCOMPARE(verificaCopia(copia.percorso), 3);
        // A second copy in the same second gets the next one: never a replacement.
        QCOMPARE(QFileInfo(copie->copiaAdesso(u"copia manuale"_s).percorso).fileName(), u"Archivio-20261216-093001.mdb"_s);
    }

    // A file that SQLite reads but that is no archive of ours fails the
    // program's own check: no copy is left, and the failure is in the state.
    void aCopyThatFailsTheArchiveCheckIsDropped()
    {
        const QString estraneo = f->file(u"Estraneo.mdb"_s);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"estraneo"_s);
            db.setDatabaseName(estraneo);
            QVERIFY(db.open());
            QSqlQuery(u"CREATE TABLE Fatture (Id INTEGER)"_s, db);
            db.close();
        }
        QSqlDatabase::removeDatabase(u"estraneo"_s);
        copie->archivio = [estraneo] { return estraneo; };
        QVERIFY_THROWS_EXCEPTION(Error, copie->copiaAdesso(u"copia manuale"_s));
        QCOMPARE(QDir(cartella()).entryList({u"Estraneo-*"_s}, QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(copie->statoDiAvviso(Clock::now()));
        QVERIFY(copie->testoStato(Clock::now()).contains(u"non è riuscita"_s));
    }

    // Only exact copies of this archive take part in the rotation: what else
    // the folder holds stays, however alike its name.
    void rotationTouchesOnlyOurCopies()
    {
        impostazioni.rotazione = BackupPolicy{1, 0, 0, 30};
        QDir().mkpath(cartella());
        const QStringList estranei{u"Archivio-20200101-000000.mdb.bak"_s, u"Archivio-vecchio-20200101-000000.mdb"_s,
                                   u"Altro-20200101-000000.mdb"_s, u"Archivio-20200101-000000 (copia).mdb"_s,
                                   u"note.txt"_s};
        for (const QString &nome : estranei)
            touch(QDir(cartella()).filePath(nome));
        touch(QDir(cartella()).filePath(u"Archivio-20200101-000000.mdb"_s));
        touch(QDir(cartella()).filePath(u"Archivio-20200101-000000.mdb.txt"_s), "Motivo=copia manuale\n");
        copie->copiaAdesso(u"copia manuale"_s);
        QStringList attesi = estranei;
        attesi << u"Archivio-20261216-093000.mdb"_s << u"Archivio-20261216-093000.mdb.txt"_s;
        attesi.sort();
        QCOMPARE(inCartella(), attesi);
    }

    // A copy made before a change of many rows outlives the rotation for 30 days.
    void copiesBeforeABulkChangeAreKeptLonger()
    {
        impostazioni.rotazione = BackupPolicy{1, 0, 0, 30};
        const CopiaFatta prima = copie->copiaAdesso(u"prima della cancellazione di una serie"_s, true);
        f->clock.moveTo(Clock::now().addDays(29));
        copie->copiaAdesso(u"copia manuale"_s);
        QVERIFY(QFileInfo::exists(prima.percorso));
        f->clock.moveTo(Clock::now().addDays(2));
        copie->copiaAdesso(u"copia manuale"_s);
        QVERIFY(!QFileInfo::exists(prima.percorso));
        QVERIFY(!QFileInfo::exists(CartellaCopie::fileDettagli(prima.percorso)));
    }

    // A folder that cannot be written: the daily copy says so once a session
    // and the program goes on.
    void anUnwritableFolderIsToldOnce()
    {
        touch(f->file(u"un file"_s));
        impostazioni.cartella = f->file(u"un file/copie"_s);
        copie->copiaGiornalieraSeServe();
        copie->attendiCopia();
        f->clock.moveTo(Clock::now().addDays(1));
        copie->copiaGiornalieraSeServe();
        copie->attendiCopia();
        QCOMPARE(avvisi.size(), 1);
        QVERIFY2(avvisi[0].contains(u"Impossibile scrivere nella cartella delle copie di sicurezza"_s), qPrintable(avvisi[0]));
        QVERIFY(copie->statoDiAvviso(Clock::now()));
    }

    // A disk that fills up during the copy: a message, no file left under a
    // copy's name, the archive whole and still working.
    void aFullDiskLosesNothing()
    {
        aggiungiScadenze(400);
        QDir().mkpath(cartella());
        QString messaggio;
        {
            const FullDisk pieno(16 * 1024);
            try {
                copie->copiaAdesso(u"copia manuale"_s);
            } catch (const Error &e) {
                messaggio = e.message();
            }
        }
        QVERIFY2(messaggio.contains(u"non è riuscita"_s), qPrintable(messaggio));
        QCOMPARE(inCartella(), QStringList());
        QCOMPARE(deadlinesIn(*f->data), 400);
        f->addDeadline(QDate(2027, 1, 1), f->data->destinatari()->asInteger(Schema::Campo::IDDestinatari), 100);
        QCOMPARE(deadlinesIn(*f->data), 401);
    }

    // Once a day, in the background: the window is not held up, the state
    // follows, and a second call the same day copies nothing.
    void theDailyCopyRunsInTheBackgroundOnceADay()
    {
        QSignalSpy fatte(copie.get(), &CopieDiSicurezza::copiaFatta);
        copie->copiaGiornalieraSeServe();
        QVERIFY(copie->copiaInCorso());
        QTRY_COMPARE(fatte.size(), 1);
        QVERIFY(!copie->copiaInCorso());
        copie->copiaGiornalieraSeServe();
        QVERIFY(!copie->copiaInCorso());
        QCOMPARE(copie->cartellaCopie().copie().size(), 1);
        QCOMPARE(copie->cartellaCopie().copie()[0].motivo, u"copia giornaliera"_s);
        QCOMPARE(copie->testoStato(Clock::now()), u"Ultima copia: 16/12/2026 09:30"_s);
        QVERIFY(!copie->statoDiAvviso(Clock::now()));
        QVERIFY(copie->statoDiAvviso(Clock::now().addDays(8)));
        QVERIFY(copie->testoStato(Clock::now().addDays(8)).contains(u"più vecchia di 7 giorni"_s));
        f->clock.moveTo(Clock::now().addDays(1));
        copie->copiaGiornalieraSeServe();
        QTRY_COMPARE(fatte.size(), 2);
    }

    // A copy asked for while the daily one runs waits for it, and both are made.
    void aCopyOnRequestWaitsForTheBackgroundOne()
    {
        aggiungiScadenze(200);
        copie->copiaGiornalieraSeServe();
        const CopiaFatta manuale = copie->copiaAdesso(u"copia manuale"_s);
        QVERIFY(!copie->copiaInCorso());
        QCOMPARE(copie->cartellaCopie().copie().size(), 2);
        QCOMPARE(verificaCopia(manuale.percorso), 200);
    }

    void theClosingCopyOnlyWhenTheArchiveChanged()
    {
        copie->copiaDiChiusuraSeServe();
        QCOMPARE(copie->cartellaCopie().copie().size(), 1); // none yet: one now
        copie->copiaDiChiusuraSeServe();
        QCOMPARE(copie->cartellaCopie().copie().size(), 1);
        aggiungiScadenze(1);
        copie->copiaDiChiusuraSeServe();
        QCOMPARE(copie->cartellaCopie().copie().size(), 2);
        QCOMPARE(copie->cartellaCopie().copie()[0].motivo, u"alla chiusura del programma"_s);
        QCOMPARE(copie->cartellaCopie().copie()[0].scadenze, 1);
    }

    void restoreRoundTrip()
    {
        aggiungiScadenze(5);
        const CopiaFatta buona = copie->copiaAdesso(u"copia manuale"_s);
        f->clock.moveTo(Clock::now().addSecs(60));
        QSqlQuery(u"DELETE FROM Movimenti"_s, f->data->connessione()->database());
        f->data->movimenti()->refresh();
        QCOMPARE(f->data->movimenti()->recordCount(), 0);

        Ripristino::ripristina(*copie, *f->data, buona.percorso);

        QVERIFY(f->data->connessione()->isOpen());
        QCOMPARE(f->data->movimenti()->recordCount(), 5);
        QCOMPARE(deadlinesIn(*f->data), 5);
        const QList<CopiaFatta> elenco = copie->cartellaCopie().copie();
        QCOMPARE(elenco.size(), 2);
        QCOMPARE(elenco[0].motivo, u"prima del ripristino"_s);
        QVERIFY(elenco[0].primaDiUnaModifica);
        QCOMPARE(elenco[0].scadenze, 0);
        // Nothing left beside the archive but what was there.
        QCOMPARE(QDir(f->folder()).entryList({u"Archivio.mdb*"_s}, QDir::Files | QDir::Hidden), QStringList{u"Archivio.mdb"_s});
        // Still an archive the program works on.
        f->addDeadline(QDate(2027, 1, 1), f->data->destinatari()->asInteger(Schema::Campo::IDDestinatari), 100);
        QCOMPARE(deadlinesIn(*f->data), 6);
    }

    // Without a copy of the archive as it is, nothing is restored; a damaged
    // copy is refused before anything is done.
    void restoreRefusals()
    {
        aggiungiScadenze(5);
        const CopiaFatta buona = copie->copiaAdesso(u"copia manuale"_s);
        const QString danneggiata = f->file(u"danneggiata.mdb"_s);
        touch(danneggiata, QByteArray(4096, 'x'));
        QVERIFY_THROWS_EXCEPTION(Error, Ripristino::ripristina(*copie, *f->data, danneggiata));
        QCOMPARE(copie->cartellaCopie().copie().size(), 1);

        QSqlQuery(u"DELETE FROM Movimenti WHERE TrRowId > 2"_s, f->data->connessione()->database());
        touch(f->file(u"un file"_s));
        impostazioni.cartella = f->file(u"un file/copie"_s);
        try {
            Ripristino::ripristina(*copie, *f->data, buona.percorso);
            QFAIL("restored without a copy of the archive as it was");
        } catch (const Error &e) {
            QVERIFY2(e.message().startsWith(u"Il ripristino non è stato fatto"_s), qPrintable(e.message()));
        }
        QCOMPARE(deadlinesIn(*f->data), 2);
    }

    void settingsRoundTrip()
    {
        ImpostazioniCopie scritte;
        scritte.cartella = u"/media/chiavetta/Copie \"Tempolibrio\""_s;
        scritte.rotazione = BackupPolicy{3, 7, 24, 30};
        SettingsStore store;
        scritte.registra(store);
        const QString file = f->file(u"cxPropertiesStore2"_s);
        store.save(file);
        QCOMPARE(ImpostazioniCopie::leggi(file), scritte);
        QCOMPARE(ImpostazioniCopie::leggi(f->file(u"nessuno"_s)), ImpostazioniCopie());
        QCOMPARE(ImpostazioniCopie().cartellaPer(f->file(u"Archivio.mdb"_s), u"/programma"_s), cartella());
        QCOMPARE(ImpostazioniCopie().cartellaPer(u"postgresql://server/scadenze"_s, u"/programma"_s),
                 u"/programma/Copie di sicurezza"_s);
    }
};

QTEST_MAIN(TestCopieDiSicurezza)
#include "tst_copiedisicurezza.moc"
