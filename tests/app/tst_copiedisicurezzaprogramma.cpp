// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveFixture.h"

#include "app/CopiaDaRigaDiComando.h"
#include "app/FinestraPrincipale.h"
#include "app/Tempolibrio.h"
#include "components/Errors.h"
#include "components/dialogs/MessageBox.h"
#include "components/settings/SettingsStore.h"
#include "copie/CopieDiSicurezza.h"
#include "list/ComandiScadenze.h"
#include "store/Schema.h"

#include "ui_FinestraPrincipale.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTest>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

struct Esito
{
    // Not a status the tests expect (0, 1 or 2), so a result that was never filled in cannot pass
    // for one.
    int stato = -1;
    QString out;
    QString err;
};

// Writes the choices to a settings file, from which riga reads them as the command line would. The
// copy is declared before the store, so it still exists when save writes what was registered.
void scriviImpostazioni(const QString &file, const ImpostazioniCopie &scelte)
{
    ImpostazioniCopie copia = scelte;
    SettingsStore store;
    copia.registra(store);
    store.save(file);
}

}

// The backup copies as the program and the command line make them.
class TestCopieDiSicurezzaProgramma : public QObject
{
    Q_OBJECT

    QString copieIn(const QString &cartella) const
    {
        // The names joined by commas, so one comparison checks both how many copies there are and
        // which. No copies, or no folder, gives an empty string.
        return QDir(cartella).entryList({u"Archivio-*.mdb"_s}, QDir::Files).join(u',');
    }

    // Runs the command on the fixture's archive, with the same settings file that
    // scriviImpostazioni fills. Without that file the defaults apply, as the "configured folder"
    // row shows.
    Esito riga(const ArchiveFixture &f, const QStringList &argomenti)
    {
        Esito esito;
        QTextStream out(&esito.out), err(&esito.err);
        esito.stato = copiaDiSicurezzaDaRigaDiComando(argomenti, f.folder(), f.file(u"cxPropertiesStore2"_s), out, err);
        return esito;
    }

private Q_SLOTS:
    void commandLine_data()
    {
        // The status is 0 when the copy was made, 1 when it could not be made and 2 when the
        // command itself was wrong. cartella is looked at only for 0, so the other rows leave it
        // empty.
        QTest::addColumn<QStringList>("argomenti");
        QTest::addColumn<int>("stato");
        QTest::addColumn<QString>("cartella");
        QTest::newRow("configured folder") << QStringList{} << 0 << u"Copie di sicurezza"_s;
        QTest::newRow("folder given") << QStringList{u"altrove"_s} << 0 << u"altrove"_s;
        QTest::newRow("two folders") << QStringList{u"a"_s, u"b"_s} << 2 << QString();
        QTest::newRow("an option") << QStringList{u"--tutto"_s} << 2 << QString();
        // Archivio.mdb is a file, so no folder can be made beneath it. The command is well formed,
        // hence 1 and not 2.
        QTest::newRow("folder that cannot be made") << QStringList{u"Archivio.mdb/copie"_s} << 1 << QString();
    }
    void commandLine()
    {
        QFETCH(QStringList, argomenti);
        QFETCH(int, stato);
        QFETCH(QString, cartella);
        ArchiveFixture f;
        const QString prima = QDir::currentPath();
        // "altrove" is relative and has to end up in the fixture's folder. The former directory is
        // restored before the checks, since a failing one returns at once.
        QDir::setCurrent(f.folder());
        const Esito esito = riga(f, argomenti);
        QDir::setCurrent(prima);
        QCOMPARE(esito.stato, stato);
        if (stato == 0) {
            // The name comes from the pinned clock: 16 December 2026 at 09:30:00 gives
            // 20261216-093000.
            const QString copia = QDir(f.file(cartella)).filePath(u"Archivio-20261216-093000.mdb"_s);
            QCOMPARE(esito.out, u"Copia di sicurezza creata: %1\n"_s.arg(copia));
            QVERIFY(QFileInfo::exists(copia));
            QCOMPARE(esito.err, QString());
        } else {
            QCOMPARE(esito.out, QString());
            QVERIFY(!esito.err.isEmpty());
            // A refused or failed command must not leave the default folder behind either.
            QVERIFY(!QDir(f.file(u"Copie di sicurezza"_s)).exists());
        }
    }

    // The folder and rotation chosen in the program; each copy the rotation
    // deleted gets its line.
    void commandLineTakesTheProgramsSettings()
    {
        ArchiveFixture f;
        ImpostazioniCopie scelte;
        scelte.cartella = f.file(u"chiavetta"_s);
        // Under this policy the copy of the second day drives out that of the first, which the two
        // output lines below show.
        scelte.rotazione = BackupPolicy{1, 0, 0, 30};
        scriviImpostazioni(f.file(u"cxPropertiesStore2"_s), scelte);
        QCOMPARE(riga(f, {}).stato, 0);
        // One day later, so the second copy gets a name of its own and the first one falls to the
        // rotation.
        f.clock.moveTo(Clock::now().addDays(1));
        const Esito esito = riga(f, {});
        QCOMPARE(esito.stato, 0);
        // The new copy is reported before the deleted one, and the whole text is compared, so an
        // extra line would fail as well.
        QCOMPARE(esito.out, u"Copia di sicurezza creata: %1/Archivio-20261217-093000.mdb\n"
                            u"Copia eliminata dalla rotazione: %1/Archivio-20261216-093000.mdb\n"_s.arg(scelte.cartella));
        QCOMPARE(copieIn(scelte.cartella), u"Archivio-20261217-093000.mdb"_s);
    }

    void commandLineWithoutAnArchive()
    {
        ArchiveFixture f;
        // The fixture lets go of its data before the archive file is removed from under it.
        f.data.reset();
        QFile::remove(f.file(u"Archivio.mdb"_s));
        const Esito esito = riga(f, {});
        QCOMPARE(esito.stato, 1);
        QVERIFY2(esito.err.contains(u"non esiste"_s), qPrintable(esito.err));
    }

    // The program: the entry under Strumenti, the status bar, the copy at
    // start-up, and the copy before a change of many rows.
    void wiredIntoTheProgram()
    {
        PinnedClock clock;
        QTemporaryDir folder;
        MessageBox::setTestMode(true);
        {
            Tempolibrio program(folder.path());
            const QString cartella = QDir(folder.path()).filePath(u"Copie di sicurezza"_s);
            // The start-up copy may not be finished when the constructor returns, so the check is
            // repeated, with events handled in between, until the copy appears or the time runs
            // out. The label below is waited for in the same way.
            QTRY_COMPARE(copieIn(cartella), u"Archivio-20261216-093000.mdb"_s);
            auto *stato = program.HomePage->statusBar()->findChild<QLabel *>(u"StatoCopie"_s);
            QVERIFY(stato);
            QTRY_COMPARE(stato->text(), u"Ultima copia: 16/12/2026 09:30"_s);
            QStringList voci;
            for (const QAction *voce : program.HomePage->ui()->Strumenti1->actions())
                voci << voce->text();
            QVERIFY2(voci.contains(u"Copie di sicurezza..."_s), qPrintable(voci.join(u", ")));

            program.DataModule1->copiaPrimaDiUnaModificaDiMassa(u"prima dell'importazione delle fatture"_s);
            const QList<CopiaFatta> fatte = program.Copie->cartellaCopie().copie();
            // The clock stands still, so this copy is made at the same second as the one of the
            // start-up; both must be kept all the same. The list has the latest first, so index 0
            // is the one that carries the reason.
            QCOMPARE(fatte.size(), 2);
            QCOMPARE(fatte[0].motivo, u"prima dell'importazione delle fatture"_s);
            QVERIFY(fatte[0].primaDiUnaModifica);
        }
        // Checked after the block, so a message shown while the program closes would count too.
        QVERIFY(MessageBox::takeShown().isEmpty());
        MessageBox::setTestMode(false);
    }

    // A copy before a change that cannot be made asks; "No" leaves the
    // archive as it is.
    void aFailedCopyBeforeADeletionAsks()
    {
        PinnedClock clock;
        QTemporaryDir folder;
        MessageBox::setTestMode(true);
        {
            Tempolibrio program(folder.path());
            // The start-up copy must be over before the folder is changed, so that it neither
            // fails on the new folder nor gets mixed up with the copy under test.
            program.Copie->attendiCopia();
            // A plain file stands where the copies' folder would need a parent folder, so making
            // the copy cannot succeed.
            QFile ostacolo(QDir(folder.path()).filePath(u"un file"_s));
            QVERIFY(ostacolo.open(QIODevice::WriteOnly));
            ostacolo.close();
            program.Copie->impostazioni().cartella = QDir(folder.path()).filePath(u"un file/copie"_s);
            ModuloDati *dati = program.DataModule1;
            TableCursor *t = dati->destinatari();
            t->append();
            t->setValue(Schema::Campo::Nome, u"Rossi"_s);
            t->post();
            TableCursor *m = dati->movimenti();
            m->append();
            m->setValue(Schema::Campo::Data, QDate(2027, 1, 1));
            // The counterparty is posted first because the deadline takes its identifier from the
            // cursor.
            m->setValue(Schema::Campo::IDDestinatari, t->asInteger(Schema::Campo::IDDestinatari));
            m->setValue(Schema::Campo::Importo, QVariant::fromValue(Currency::fromUnits(10000)));
            m->setValue(Schema::Campo::Ricorsivo, 1);
            m->post();
            // The row becomes a series of one by pointing TrGrpRow at its own TrRowId. That number
            // is read after the first post, hence the second edit.
            m->edit();
            m->setValue(Schema::Campo::TrGrpRow, m->asInteger(Schema::Campo::TrRowId));
            m->post();
            MessageBox::takeShown();

            // The first answer confirms the deletion, the second refuses to go on without a copy.
            // The refusal ends the command with SilentAbort before a row is deleted.
            MessageBox::setNextAnswers({MessageBox::Answer::Yes, MessageBox::Answer::No});
            QVERIFY_THROWS_EXCEPTION(SilentAbort, ComandiScadenze::cancellaSerie(program.HomePage, dati));
            const QList<MessageBox::Shown> shown = MessageBox::takeShown();
            QCOMPARE(shown.size(), 2);
            QVERIFY2(shown[1].text.startsWith(u"Non è stato possibile fare una copia di sicurezza dell'archivio "
                                              u"(prima della cancellazione di una serie)."_s),
                     qPrintable(shown[1].text));
            QVERIFY(shown[1].text.endsWith(u"Proseguire comunque?"_s));
            QCOMPARE(m->recordCount(), 1);
            // Counted in the database as well as in the cursor, so a row deleted in only one of
            // them would be noticed.
            QSqlQuery q(dati->connessione()->database());
            QVERIFY(q.exec(u"SELECT count(*) FROM Movimenti"_s) && q.next());
            QCOMPARE(q.value(0).toInt(), 1);

            // The same two questions, this time both answered "Yes": the copy still cannot be
            // made, but the deletion goes ahead.
            MessageBox::setNextAnswers({MessageBox::Answer::Yes, MessageBox::Answer::Yes});
            ComandiScadenze::cancellaSerie(program.HomePage, dati);
            QCOMPARE(m->recordCount(), 0);
        }
        MessageBox::setTestMode(false);
    }
};

QTEST_MAIN(TestCopieDiSicurezzaProgramma)
#include "tst_copiedisicurezzaprogramma.moc"
