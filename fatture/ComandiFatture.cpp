// SPDX-License-Identifier: GPL-3.0-or-later
#include "fatture/ComandiFatture.h"

#include "components/Errors.h"
#include "components/dialogs/BusyCursor.h"
#include "components/dialogs/FileDialog.h"
#include "components/dialogs/Guard.h"
#include "components/dialogs/MessageBox.h"
#include "fatture/DialogoDatiAzienda.h"
#include "fatture/FinestraImportaFatture.h"
#include "fatture/ImportazioneFatture.h"
#include "fatture/RigheImportazione.h"
#include "store/DatiAzienda.h"
#include "store/ModuloDati.h"

#include <QBoxLayout>
#include <QMenu>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace ComandiFatture {

namespace {

// Puts the import of electronic invoices and the firm's data dialog into the main window, and
// drives both from the first question to the last message. Menu entries and button hand their work
// to the caller's executor, which supplies the data module. An import goes through fixed stages on
// one ImportazioneFatture: read the files, make sure the firm's codes are known, prepare the rows,
// show them, write them. A dialog that is not accepted ends the run before the invoices are
// written.
bool mostra(QDialog &dialogo)
{
    return dialogo.exec() == QDialog::Accepted;
}

// Opens the dialog on the data now in the archive and writes back only when it is accepted. With a
// null `proposta` no party is offered; otherwise both parties of that invoice become buttons.
bool chiediDatiAzienda(QWidget *parent, ModuloDati *data, const DocumentoFattura *proposta)
{
    DialogoDatiAzienda dialogo(DatiAzienda::leggi(*data->connessione()), parent);
    if (proposta) {
        dialogo.proponi(proposta->cedente, u"Cedente"_s);
        dialogo.proponi(proposta->cessionario, u"Cessionario"_s);
    }
    const bool salvato = mostraDatiAzienda ? mostraDatiAzienda(dialogo) : mostra(dialogo);
    if (!salvato)
        return false;
    dialogo.dati().scriviAnagrafica(*data->connessione());
    return true;
}

}

void aggiungi(QWidget *finestra, QMenu *file, QMenu *strumenti, QBoxLayout *barra, int posizione,
              const Esecutore &esegui)
{
    // One guarded slot serves both the menu entry and the button. It captures `esegui` by value,
    // because the reference passed in need not outlive this call.
    const auto importa = Guard::slot(finestra, [finestra, esegui] {
        esegui([finestra](ModuloDati *data) { importaFatture(finestra, data); });
    });
    QAction *voce = new QAction(u"Importa fatture elettroniche..."_s, finestra);
    voce->setObjectName(u"ImportaFatture"_s);
    QObject::connect(voce, &QAction::triggered, finestra, importa);
    // Before the separator that precedes "Chiudi".
    const QList<QAction *> voci = file->actions();
    // With five entries the new one goes before index 3. With fewer than two there is no such
    // place, and a null "before" makes Qt append it.
    file->insertAction(voci.size() >= 2 ? voci[voci.size() - 2] : nullptr, voce);

    QAction *azienda = new QAction(u"Dati dell'azienda..."_s, finestra);
    azienda->setObjectName(u"DatiAzienda"_s);
    QObject::connect(azienda, &QAction::triggered, finestra, Guard::slot(finestra, [finestra, esegui] {
                         esegui([finestra](ModuloDati *data) { datiAzienda(finestra, data); });
                     }));
    // On an empty menu value(0) gives null, so the entry is appended instead of going first.
    strumenti->insertAction(strumenti->actions().value(0), azienda);

    auto *pulsante = new QToolButton(finestra);
    pulsante->setObjectName(u"BtnImportaFatture"_s);
    pulsante->setToolTip(u"Importa le scadenze dalle fatture elettroniche"_s);
    pulsante->setAccessibleName(pulsante->toolTip());
    pulsante->setIcon(QIcon(u":/icons/entrata-32.png"_s));
    pulsante->setIconSize(QSize(32, 32));
    pulsante->setFixedSize(49, 42);
    pulsante->setAutoRaise(true);
    pulsante->setCursor(Qt::PointingHandCursor);
    QObject::connect(pulsante, &QToolButton::clicked, finestra, importa);
    barra->insertWidget(posizione, pulsante);
}

bool datiAzienda(QWidget *parent, ModuloDati *data)
{
    if (!data || !data->connessione()->isOpen())
        return false;
    return chiediDatiAzienda(parent, data, nullptr);
}

void importaFatture(QWidget *parent, ModuloDati *data)
{
    if (!data || !data->connessione()->isOpen())
        return;
    const QStringList scelti = FileDialog::getOpenFileNamesOrFolder(
        parent, u"Importa fatture elettroniche"_s, {},
        u"Fatture elettroniche (*.xml *.p7m *.zip);;Tutti i file (*)"_s, u"Importa tutta la cartella"_s);
    if (scelti.isEmpty())
        return;
    ImportazioneFatture importazione(data);
    {
        // The inner scope restores the cursor before any dialog can open.
        const BusyCursor occupato;
        importazione.leggi(scelti);
    }
    DatiAzienda azienda = DatiAzienda::leggi(*data->connessione());
    if (!azienda.haCodice()) {
        // primoDocumento() is null when no file gave a document; the dialog then opens without
        // proposals.
        if (!chiediDatiAzienda(parent, data, importazione.primoDocumento()))
            return;
        // Read again because the dialog wrote to the archive, not to this copy. It can be saved
        // with both codes still blank, hence the second check.
        azienda = DatiAzienda::leggi(*data->connessione());
        if (!azienda.haCodice())
            throw Error(u"Senza la partita IVA o il codice fiscale dell'azienda non si può sapere quali fatture "
                        u"sono emesse e quali ricevute."_s);
    }
    {
        const BusyCursor occupato;
        importazione.prepara(CodiciAzienda(azienda.partitaIva, azienda.codiceFiscale));
    }
    FinestraImportaFatture anteprima(importazione.righe(), parent);
    const bool importa = mostraAnteprima ? mostraAnteprima(anteprima) : mostra(anteprima);
    if (!importa)
        return;
    int scritte = 0;
    {
        const BusyCursor occupato;
        scritte = importazione.scrivi();
    }
    // The rows outlive scrivi(), so the summary can still list what was skipped beside the number
    // written.
    MessageBox::information(parent, RigheImportazione::riepilogo(importazione.righe(), scritte));
}

}
