// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveFixture.h"
#include "FattureDiProva.h"
#include "components/dialogs/FileDialog.h"
#include "components/dialogs/MessageBox.h"
#include "fatture/ComandiFatture.h"
#include "fatture/DialogoDatiAzienda.h"
#include "fatture/FinestraImportaFatture.h"
#include "fatture/ModelloAnteprimaFatture.h"
#include "store/DatiAzienda.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace FattureDiProva;

namespace {

// Truncates an existing file. If the file can't be opened nothing is written and nothing is
// reported, so a wrong path shows up later, as a missing row in the preview.
void scrivi(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Fills amount and due date only. The mode keeps its default MP05, which the preview shows as
// "Bonifico", and the remaining strings stay empty.
Pagamento paga(const QString &importo, const QString &scadenza)
{
    Pagamento p;
    p.importo = importo;
    p.scadenza = scadenza;
    return p;
}

// Reads the display text of each column, so the tests compare dates and amounts in the form the
// user sees, such as 30/04/2025 and -10,00.
QStringList rigaDelModello(const QAbstractItemModel &m, int riga)
{
    QStringList celle;
    for (int c = 0; c < m.columnCount(); ++c)
        celle << m.index(riga, c).data().toString();
    return celle;
}

}

// The import as the user meets it: the firm's data asked with the two
// parties offered, the preview and its buttons, the menu entries.
class TestFinestraImportaFatture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test function, failed ones included. The hooks outlive a test while their
    // lambdas hold references to its local variables, so a hook left in place would reach into a
    // dead stack frame.
    void cleanup()
    {
        ComandiFatture::mostraAnteprima = nullptr;
        ComandiFatture::mostraDatiAzienda = nullptr;
        FileDialog::setTestMode(false);
    }

    // Runs the same command twice on one archive, first refusing the preview and then accepting
    // it. The counts after the first run must be zero for those after the second to mean anything.
    void importaDalMenu()
    {
        ArchiveFixture fixture;
        Fattura f = ricevuta(u"7"_s, {paga(u"10.00"_s, u"2025-04-30"_s), paga(u"20.00"_s, u"2025-05-31"_s)});
        scrivi(fixture.file(u"a.xml"_s), f.xml());
        Fattura altra = ricevuta(u"8"_s, {paga(u"1.00"_s, u"2025-04-30"_s)});
        // With this code neither party is the firm, so invoice 8 must appear in the preview
        // without producing a deadline.
        altra.cessionario = u"55566677788"_s;
        scrivi(fixture.file(u"b.xml"_s), altra.xml());
        FileDialog::setTestMode(true);

        // The firm's codes are missing: the two parties of the first
        // invoice are offered; the user picks the receiving one.
        QStringList proposte;
        // The hook answers in place of the user: it works on the dialog's own widgets, and its
        // return value says whether the dialog was accepted.
        ComandiFatture::mostraDatiAzienda = [&](DialogoDatiAzienda &d) {
            for (QPushButton *b : d.findChildren<QPushButton *>())
                if (b->objectName().startsWith(u"Proposta"_s))
                    proposte << b->text();
            d.findChild<QPushButton *>(u"PropostaCessionario"_s)->click();
            return true;
        };
        QStringList righe;
        QString importa, annulla;
        bool risposta = false;
        // The answer is captured by reference, so this one hook cancels the first run and, once
        // risposta is set to true, confirms the second.
        ComandiFatture::mostraAnteprima = [&](FinestraImportaFatture &w) {
            QAbstractItemModelTester tester(w.Righe->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
            righe.clear();
            // Only the first six columns are compared, joined by a bar, so empty cells stay
            // visible in the expected text.
            for (int r = 0; r < w.Righe->model()->rowCount(); ++r)
                righe << rigaDelModello(*w.Righe->model(), r).mid(0, 6).join(u'|');
            importa = w.Importa->accessibleName();
            annulla = w.Annulla->accessibleName();
            return risposta;
        };

        FileDialog::setNextFileNames({fixture.folder()});
        ComandiFatture::importaFatture(nullptr, fixture.data.get());
        QCOMPARE(proposte, (QStringList{u"Cedente: Fornitore Srl (IT11122233344)"_s,
                                        u"Cessionario: Azienda Spa (IT01234567890)"_s}));
        QCOMPARE(DatiAzienda::leggi(*fixture.data->connessione()).partitaIva, u"IT01234567890"_s);
        // Received invoices are debts, hence the minus sign. The replace empties the mode in the
        // third row: of its six cells only the invoice and the reason are filled.
        QCOMPARE(righe, (QStringList{
                            u"Fornitore Srl (nuova)|n. 7 del 01/03/2025|30/04/2025|-10,00|Bonifico|rata 1 di 2"_s,
                            u"Fornitore Srl (nuova)|n. 7 del 01/03/2025|31/05/2025|-20,00|Bonifico|rata 2 di 2"_s,
                            u"|n. 8 del 01/03/2025|||Bonifico|non riguarda l'azienda"_s.replace(u"Bonifico"_s, u""_s)}));
        QCOMPARE(importa, u"Importa"_s);
        QCOMPARE(annulla, u"Annulla"_s);
        // "Annulla": nothing written.
        QCOMPARE(fixture.data->movimenti()->recordCount(), 0);
        QCOMPARE(fixture.data->destinatari()->recordCount(), 0);
        // Discards the messages of the first run, so that the list taken below holds just those of
        // the second.
        MessageBox::takeShown();

        risposta = true;
        FileDialog::setNextFileNames({fixture.file(u"a.xml"_s), fixture.file(u"b.xml"_s)});
        ComandiFatture::importaFatture(nullptr, fixture.data.get());
        // Two instalments of invoice 7 share one new counterparty. Invoice 8 adds neither and is
        // the single one counted without deadlines in the message.
        QCOMPARE(fixture.data->movimenti()->recordCount(), 2);
        QCOMPARE(fixture.data->destinatari()->recordCount(), 1);
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, u"Scadenze scritte: 2. Fatture o file senza scadenze: 1. File non leggibili: 0."_s);
    }

    // Without the firm's codes and with the dialog cancelled nothing is read
    // into the archive.
    void datiAziendaAnnullati()
    {
        ArchiveFixture fixture;
        scrivi(fixture.file(u"a.xml"_s), ricevuta(u"7"_s, {paga(u"10.00"_s, u"2025-04-30"_s)}).xml());
        FileDialog::setTestMode(true);
        ComandiFatture::mostraDatiAzienda = [](DialogoDatiAzienda &) { return false; };
        bool anteprima = false;
        // The assignment both records the call and returns true: a preview reached by mistake
        // would also be accepted, and the record count would show it.
        ComandiFatture::mostraAnteprima = [&](FinestraImportaFatture &) { return anteprima = true; };
        FileDialog::setNextFileNames({fixture.file(u"a.xml"_s)});
        ComandiFatture::importaFatture(nullptr, fixture.data.get());
        QVERIFY(!anteprima);
        QCOMPARE(fixture.data->movimenti()->recordCount(), 0);
    }

    void dialogoDatiAzienda()
    {
        ArchiveFixture fixture;
        QString nomeAccessibile;
        ComandiFatture::mostraDatiAzienda = [&](DialogoDatiAzienda &d) {
            nomeAccessibile = d.PartitaIva->accessibleName();
            d.RagioneSociale->setText(u"Azienda Spa"_s);
            d.PartitaIva->setText(u"IT01234567890"_s);
            d.CodiceFiscale->setText(u"01234567890"_s);
            return true;
        };
        QVERIFY(ComandiFatture::datiAzienda(nullptr, fixture.data.get()));
        QCOMPARE(nomeAccessibile, u"Partita IVA"_s);
        // The values are read back through the connection and not from the dialog, which proves
        // they were stored.
        const DatiAzienda dati = DatiAzienda::leggi(*fixture.data->connessione());
        QCOMPARE(dati.ragioneSociale, u"Azienda Spa"_s);
        QCOMPARE(dati.codiceFiscale, u"01234567890"_s);
    }

    void vociEPulsante()
    {
        QWidget finestra;
        QMenu file, strumenti;
        file.addAction(u"Apri Archivio..."_s);
        file.addSeparator();
        file.addAction(u"Chiudi"_s);
        strumenti.addAction(u"Cancella le scadenze fino a una data..."_s);
        auto *barra = new QHBoxLayout(&finestra);
        barra->addWidget(new QToolButton);
        barra->addWidget(new QToolButton);
        int eseguiti = 0;
        // The last argument receives the function to run on the open archive. Here it is counted
        // and not executed, so the test needs no archive.
        ComandiFatture::aggiungi(&finestra, &file, &strumenti, barra, 1,
                                 [&](const std::function<void(ModuloDati *)> &) { ++eseguiti; });
        // The entry goes between "Apri Archivio..." and the separator; the one for the firm's data
        // goes to the top of its menu.
        QCOMPARE(file.actions()[1]->text(), u"Importa fatture elettroniche..."_s);
        QCOMPARE(strumenti.actions()[0]->text(), u"Dati dell'azienda..."_s);
        // The bar already held two tool buttons and the new one is asked for at index 1, between
        // them. The cast would succeed on the old ones too, so it is the tooltip that tells them
        // apart.
        auto *pulsante = qobject_cast<QToolButton *>(barra->itemAt(1)->widget());
        QVERIFY(pulsante);
        QCOMPARE(pulsante->toolTip(), u"Importa le scadenze dalle fatture elettroniche"_s);
        QCOMPARE(pulsante->accessibleName(), pulsante->toolTip());
        pulsante->click();
        file.actions()[1]->trigger();
        strumenti.actions()[0]->trigger();
        // One run each from the button, the import entry and the firm's data entry.
        QCOMPARE(eseguiti, 3);
    }
};

// These tests create widgets and therefore need a full QApplication, which this macro builds.
QTEST_MAIN(TestFinestraImportaFatture)
#include "tst_finestraimportafatture.moc"
