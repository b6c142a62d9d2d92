// SPDX-License-Identifier: GPL-3.0-or-later
#include "PinnedClock.h"
#include "app/ComandiIcs.h"
#include "app/EsportaIcsDaRigaDiComando.h"
#include "app/FinestraPrincipale.h"
#include "app/ImportaIcsDaRigaDiComando.h"
#include "app/Tempolibrio.h"
#include "calendar/FinestraCalendario.h"
#include "calendario_ics/CalendarioAggiornato.h"
#include "components/appointments/SchedulerModel.h"
#include "components/dialogs/FileDialog.h"
#include "components/dialogs/MessageBox.h"
#include "components/helpers/IcsPython.h"
#include "store/ModuloDati.h"

#include "ui_FinestraPrincipale.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// Exercises the iCalendar exchange end to end in a temporary folder, with the clock pinned and the
// dialogs in test mode. Exported files are read back by a Python parser, so the checks rest on
// entries and UIDs and not on raw text; imports are judged by the rows they leave in the archive.
// The tests that need a running program call avvia first, and the answer of a dialog has to be set
// before the action that asks for it. Command functions are given the folder and two text streams,
// and their exit status tells success (0), failure (1) and wrong use (2) apart.
const QString Fixtures = QStringLiteral(TEMPOLIBRIO_TESTS "/components/ics/");

struct Esito
{
    int uscita = 0;
    QString out;
    QString err;
};

// The streams write into the strings of esito, so esito is declared before them and outlives them.
// The command's type is deduced, which means that an overloaded function has to be narrowed to one
// signature by the caller.
template<typename Comando>
Esito esegui(Comando comando, const QStringList &argomenti, const QString &cartella)
{
    Esito esito;
    QTextStream out(&esito.out), err(&esito.err);
    esito.uscita = comando(argomenti, cartella, out, err);
    out.flush();
    err.flush();
    return esito;
}

// A file that cannot be opened gives an empty array, the same as an empty file. This lets a test
// poll for a file that does not exist yet.
QByteArray letto(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Counts through a data module of its own, opened on the folder just for this call, so the figure
// comes from the stored archive and not from anything a command kept in memory.
int righeEvents(const QString &cartella)
{
    ModuloDati data(cartella);
    data.apriAllAvvio();
    return data.appuntamenti()->recordCount();
}

}

// The iCalendar commands as the user reaches them: the command line, the
// main window's File menu and the calendar window's.
class TestIcalendario : public QObject
{
    Q_OBJECT

    std::optional<PinnedClock> m_clock;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Works on an archive inside m_dir, so it has to be gone before that folder is.
    std::unique_ptr<Tempolibrio> m_program;

    // An archive in the program folder holding a credit of Rossi (100,00)
    // and a debit (50,00), read into the list.
    void avvia()
    {
        m_program = std::make_unique<Tempolibrio>(m_dir->path());
        QSqlQuery q(m_program->DataModule1->connessione()->database());
        QVERIFY(q.exec(u"INSERT INTO Destinatari (Nome) VALUES ('Rossi')"_s));
        // Amounts are stored in ten-thousandths: 1000000 is 100,00 and -500000 is a debit of
        // 50,00. Both rows name recipient 1, the id that Rossi gets as the first row of a new
        // archive.
        QVERIFY2(q.exec(u"INSERT INTO Movimenti (TipoScadenza, Data, IDDestinatari, Importo, Saldata) VALUES "
                        "(0, '2027-01-10', 1, 1000000, 0), (1, '2027-01-11', 1, -500000, 0)"_s),
                 qPrintable(q.lastError().text()));
        // The rows went in by plain SQL, past the datasets, which show them only after reading
        // again.
        m_program->DataModule1->destinatari()->refresh();
        m_program->DataModule1->movimenti()->refresh();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        // Changing the variable is not enough: tzset makes the C library read it again, so that
        // local times follow Rome on whatever machine runs the test.
        qputenv("TZ", "Europe/Rome");
        tzset();
    }

    void init()
    {
        Q_INIT_RESOURCE(icons);
        MessageBox::setTestMode(true);
        FileDialog::setTestMode(true);
        // Set before any program is built, so that its start already sees this date. The deadlines
        // added by avvia, 10 and 11 January 2027, then lie in the future.
        m_clock.emplace(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
        m_dir = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        // The order matters: the program closes while its folder still exists, the folder is then
        // deleted with its files, and the clock is released last.
        m_program.reset();
        m_dir.reset();
        m_clock.reset();
        // The answer is static and may hold a lambda that refers to local variables of the
        // finished test, so it must not outlive that test.
        DialogoEsportaIcs::rispostaDiProva = {};
        FileDialog::setTestMode(false);
        MessageBox::setTestMode(false);
    }

    void rigaDiComandoSbagliata_data()
    {
        QTest::addColumn<QStringList>("argomenti");
        QTest::newRow("no file") << QStringList{};
        QTest::newRow("two files") << QStringList{u"a.ics"_s, u"b.ics"_s};
        // The count of arguments is right here; what gets refused is an option standing where the
        // file name belongs.
        QTest::newRow("an option") << QStringList{u"--aiuto"_s};
    }

    void rigaDiComandoSbagliata()
    {
        QFETCH(QStringList, argomenti);
        // qOverload picks the signature with the two streams, since the template cannot choose
        // between overloads by itself.
        const Esito esporta = esegui(qOverload<const QStringList &, const QString &, QTextStream &, QTextStream &>(
                                         &esportaIcsDaRigaDiComando),
                                     argomenti, m_dir->path());
        QCOMPARE(esporta.uscita, 2);
        QVERIFY(esporta.err.startsWith(u"Uso: Tempolibrio --esporta-ics"_s));
        const Esito importa = esegui(qOverload<const QStringList &, const QString &, QTextStream &, QTextStream &>(
                                         &importaIcsDaRigaDiComando),
                                     argomenti, m_dir->path());
        QCOMPARE(importa.uscita, 2);
        QVERIFY(importa.err.startsWith(u"Uso: Tempolibrio --importa-ics"_s));
    }

    void esportaDaRigaDiComando()
    {
        avvia();
        m_program.reset(); // the command runs on its own, as from a shell
        const auto esporta =
            qOverload<const QStringList &, const QString &, QTextStream &, QTextStream &>(&esportaIcsDaRigaDiComando);
        const QString file = m_dir->filePath(u"Tutto.ics"_s);
        const Esito riuscito = esegui(esporta, {file}, m_dir->path());
        QCOMPARE(riuscito.uscita, 0);
        PARSE_WITH_PYTHON(letti, letto(file));
        QCOMPARE(letti.entries().size(), 2);

        // The arguments are in order but the folder "manca" does not exist, so the status is 1 for
        // a failed run and not 2 for wrong use.
        const Esito senzaCartella = esegui(esporta, {m_dir->filePath(u"manca/Tutto.ics"_s)}, m_dir->path());
        QCOMPARE(senzaCartella.uscita, 1);
        QVERIFY(!senzaCartella.err.isEmpty());

        // An archive that is none: the input could not be read.
        QFile guasto(m_dir->filePath(u"Guasto.mdb"_s));
        QVERIFY(guasto.open(QIODevice::WriteOnly));
        guasto.write(QByteArray(4096, '\x5a'));
        guasto.close();
        QFile configura(m_dir->filePath(u"Configura.txt"_s));
        QVERIFY(configura.open(QIODevice::WriteOnly));
        // A heading and one row, separated by tabs, lead the command to the damaged archive. The
        // arguments of the last call are those that succeeded above, so only this file can account
        // for the different result.
        configura.write(("Database\tPath\r\n" + guasto.fileName() + "\t" + m_dir->path() + "\r\n").toUtf8());
        configura.close();
        QCOMPARE(esegui(esporta, {file}, m_dir->path()).uscita, 1);
    }

    void importaDaRigaDiComando()
    {
        const auto importa =
            qOverload<const QStringList &, const QString &, QTextStream &, QTextStream &>(&importaIcsDaRigaDiComando);
        // No program has run in this folder, so the import starts without an archive prepared for
        // it.
        const Esito primo = esegui(importa, {Fixtures + u"google.ics"_s}, m_dir->path());
        QCOMPARE(primo.uscita, 0);
        const QStringList righe = primo.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(righe.size(), 5); // four events and the summary
        // The two counts add up to the four event lines: 2 written and 2 skipped.
        QCOMPARE(righe.last(), u"Appuntamenti scritti: 2, saltati: 2."_s);
        QCOMPARE(righeEvents(m_dir->path()), 2);

        // The same file again updates the same rows.
        const Esito secondo = esegui(importa, {Fixtures + u"google.ics"_s}, m_dir->path());
        QCOMPARE(secondo.uscita, 0);
        QCOMPARE(secondo.out.count(u"Aggiornato: "_s), 2);
        QCOMPARE(righeEvents(m_dir->path()), 2);

        const Esito assente = esegui(importa, {m_dir->filePath(u"assente.ics"_s)}, m_dir->path());
        QCOMPARE(assente.uscita, 1);
        QVERIFY2(assente.err.contains(u"assente.ics"_s), qPrintable(assente.err));

        QFile tronco(m_dir->filePath(u"tronco.ics"_s));
        QVERIFY(tronco.open(QIODevice::WriteOnly));
        // The first 600 bytes break off before the calendar is closed. The file has to be refused
        // as a whole, which the unchanged count of 2 rows confirms.
        tronco.write(letto(Fixtures + u"google.ics"_s).left(600));
        tronco.close();
        const Esito troncato = esegui(importa, {tronco.fileName()}, m_dir->path());
        QCOMPARE(troncato.uscita, 1);
        QVERIFY2(troncato.err.contains(u"non è un file iCalendar completo"_s), qPrintable(troncato.err));
        QCOMPARE(righeEvents(m_dir->path()), 2);
    }

    void esportaDallaFinestraPrincipale()
    {
        avvia();
        FinestraPrincipale *home = m_program->HomePage;
        QVERIFY(home->ui()->File1->actions().contains(home->comandiIcs()->AzioneEsporta));
        // Only the credits shown.
        home->ui()->cxComboFiltro->setCurrentIndex(1);
        home->AttivaFiltro();
        const QString file = m_dir->filePath(u"Scadenze.ics"_s);
        // Captured by reference: changing it further down alters the answer of the same lambda for
        // the second export.
        bool soloMostrate = true;
        // Stands in for the user: it keeps the choices the dialog would open with, changes one,
        // and returns a filled optional to accept.
        DialogoEsportaIcs::rispostaDiProva = [&](const DialogoEsportaIcs::Scelta &iniziale) {
            DialogoEsportaIcs::Scelta scelta = iniziale;
            scelta.soloMostrate = soloMostrate;
            return std::optional(scelta);
        };
        FileDialog::setNextFileName(file);
        home->comandiIcs()->AzioneEsporta->trigger();
        {
            PARSE_WITH_PYTHON(mostrate, letto(file));
            QCOMPARE(mostrate.entries().size(), 1);
            QCOMPARE(mostrate.entries().first().toObject().value(u"summary"_s).toString(), u"Incasso: Rossi – 100,00 €"_s);
        }
        // The list is whole again afterwards.
        QCOMPARE(m_program->DataModule1->movimenti()->recordCount(), 2);

        soloMostrate = false;
        // The name is set again for the second export, which goes to the same path. Two entries
        // afterwards show that the file was replaced: appending to it would have left three.
        FileDialog::setNextFileName(file);
        home->comandiIcs()->AzioneEsporta->trigger();
        PARSE_WITH_PYTHON(tutte, letto(file));
        QCOMPARE(tutte.entries().size(), 2);
        QVERIFY(MessageBox::takeShown().isEmpty());
    }

    void mantieniAggiornatoIlFile()
    {
        avvia();
        ComandiIcs *ics = m_program->HomePage->comandiIcs();
        // Cancelling the file dialog takes the check mark off again.
        ics->AzioneMantieni->setChecked(true);
        QVERIFY(!ics->AzioneMantieni->isChecked());

        const QString file = m_dir->filePath(u"Segue.ics"_s);
        FileDialog::setNextFileName(file);
        ics->AzioneMantieni->setChecked(true);
        QCOMPARE(ics->aggiornato()->file(), file);
        QVERIFY(letto(file).contains("Incasso: Rossi"));

        // Kept from one run to the next: the next start follows the file
        // again without asking, and writes it once the archive is open.
        const QString former = QDir::currentPath();
        QDir::setCurrent(m_dir->path());
        // The guard restores the working directory even when a failed check leaves the test early.
        auto back = qScopeGuard([&] { QDir::setCurrent(former); });
        // Settings are saved while the window still exists; the program is destroyed right after.
        m_program->HomePage->salvaImpostazioni();
        m_program.reset();
        // With the old file gone, its text can only come back if the new program writes it.
        QVERIFY(QFile::remove(file));
        m_program = std::make_unique<Tempolibrio>(m_dir->path());
        // The earlier pointer belonged to the destroyed program, so it has to be fetched again.
        ics = m_program->HomePage->comandiIcs();
        QVERIFY(ics->AzioneMantieni->isChecked());
        QCOMPARE(ics->aggiornato()->file(), file);
        // Writing happens after the constructor has returned, so the check keeps the event loop
        // running for up to ten seconds; until the file appears, letto returns nothing.
        QTRY_VERIFY_WITH_TIMEOUT(letto(file).contains("Incasso: Rossi"), 10000);

        ics->AzioneMantieni->setChecked(false);
        QVERIFY(ics->aggiornato()->file().isEmpty());
    }

    void importaEdEsportaDalCalendario()
    {
        avvia();
        FinestraCalendario *calendario = m_program->Calendario;
        FileDialog::setNextFileName(Fixtures + u"thunderbird.ics"_s);
        calendario->importaIcs();
        const QList<MessageBox::Shown> mostrati = MessageBox::takeShown();
        QCOMPARE(mostrati.size(), 1);
        QVERIFY2(mostrati.first().text.startsWith(u"Appuntamenti scritti: 3, saltati: 0."_s),
                 qPrintable(mostrati.first().text));
        // The window is hidden: the rows are in the archive, the scheduler
        // takes them when it is shown.
        QCOMPARE(m_program->DataModule1->appuntamenti()->recordCount(), 3);
        calendario->show();
        QCOMPARE(calendario->modello()->appointments().size(), 3);

        const QString file = m_dir->filePath(u"Appuntamenti.ics"_s);
        FileDialog::setNextFileName(file);
        calendario->esportaIcs();
        PARSE_WITH_PYTHON(letti, letto(file));
        // The series and its changed occurrence keep the UID they came with.
        QCOMPARE(letti.withUid(u"2b8e7a90-55c1-4f0e-8d2b-7f9a6c3e1d22"_s).size(), 2);
        QCOMPARE(letti.withUid(u"9f3c1f5e-1b2a-4d7e-9a51-0c7b1e2d3f40"_s).size(), 1);

        // A file that cannot be read is told, and nothing changes.
        FileDialog::setNextFileName(m_dir->filePath(u"assente.ics"_s));
        // Here the failure reaches the caller as an exception, where the command line turns it
        // into status 1.
        QVERIFY_THROWS_EXCEPTION(Error, calendario->importaIcs());
        QCOMPARE(calendario->modello()->appointments().size(), 3);
    }
};

// Supplies the application object that the windows need. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestIcalendario)
#include "tst_icalendario.moc"
