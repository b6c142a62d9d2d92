// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CollegamentoCopie.h"

#include "app/FinestraPrincipale.h"
#include "components/Clock.h"
#include "components/Errors.h"
#include "components/app/HeldTimer.h"
#include "components/dialogs/BusyCursor.h"
#include "components/dialogs/Guard.h"
#include "components/dialogs/MessageBox.h"
#include "copie/CopieDiSicurezza.h"
#include "copie/FinestraCopie.h"
#include "store/ModuloDati.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>

#include "ui_FinestraPrincipale.h"

using namespace Qt::StringLiterals;

namespace {

// Ties the backup copies to the main window and the data module. Callbacks tell the copies which
// archive is in use and how to show an error, signals start the daily copy and the one at closing,
// and a status-bar label and a menu entry make them visible. Before a mass change the data module
// calls back into this code: an archive that cannot be copied is passed over, while a failed copy
// asks the user, and any answer but Yes throws SilentAbort out of the callback.
void copiaPrimaDellaModifica(FinestraPrincipale *finestra, CopieDiSicurezza *copie, const QString &motivo)
{
    if (!copie->archivio || !archivioCopiabile(copie->archivio()))
        return;
    try {
        // Scoped to the try block, so it is already gone when the catch block puts its question.
        const BusyCursor occupato;
        copie->copiaAdesso(motivo, true);
    } catch (const Error &e) {
        if (MessageBox::question(finestra, u"Non è stato possibile fare una copia di sicurezza dell'archivio "
                                           u"(%1).\n\n%2\n\nProseguire comunque?"_s.arg(motivo, e.message()))
            != MessageBox::Answer::Yes)
            throw SilentAbort();
    }
}

// One reading of the clock serves both the text and the warning. The empty style sheet takes away
// the red of an earlier warning.
void mostraStato(QLabel *stato, const CopieDiSicurezza *copie)
{
    const QDateTime adesso = Clock::now();
    stato->setText(copie->testoStato(adesso));
    stato->setStyleSheet(copie->statoDiAvviso(adesso) ? u"color: #b00000; font-weight: bold;"_s : QString());
}

void aggiungiVoceDiMenu(FinestraPrincipale *finestra, CopieDiSicurezza *copie, ModuloDati *dati)
{
    auto *voce = new QAction(u"Copie di sicurezza..."_s, finestra);
    voce->setObjectName(u"CopieDiSicurezza"_s);
    // Both insertions go before the same action, so the menu reads: this entry, the separator,
    // AvvioAutomatico.
    finestra->ui()->Strumenti1->insertAction(finestra->ui()->AvvioAutomatico, voce);
    finestra->ui()->Strumenti1->insertSeparator(finestra->ui()->AvvioAutomatico);
    QObject::connect(voce, &QAction::triggered, finestra, Guard::slot(finestra, [finestra, copie, dati] {
        // Declared before the dialog and so destroyed after it: the periodic check is held for the
        // dialog's whole life.
        const HeldTimer::Hold fermo(finestra->controlloPeriodico());
        FinestraCopie finestraCopie(copie, dati, finestra);
        finestraCopie.salvaImpostazioni = [finestra] { finestra->salvaImpostazioni(); };
        finestraCopie.exec();
    }));
}

}

CopieDiSicurezza *collegaCopieDiSicurezza(FinestraPrincipale *finestra, ModuloDati *dati, const QString &cartellaProgramma)
{
    auto *copie = new CopieDiSicurezza(finestra->impostazioniCopie(), cartellaProgramma, finestra);
    copie->archivio = [dati] { return dati->archivioInUso(); };
    copie->avvisa = [finestra](const QString &testo) { MessageBox::error(finestra, testo); };
    dati->primaDiUnaModificaDiMassa = [finestra, copie](const QString &motivo) {
        copiaPrimaDellaModifica(finestra, copie, motivo);
    };
    auto *stato = new QLabel(finestra);
    stato->setObjectName(u"StatoCopie"_s);
    finestra->statusBar()->addPermanentWidget(stato);
    // The label is the context object, so the connection ends with it and the lambda never runs on
    // a deleted label.
    QObject::connect(copie, &CopieDiSicurezza::statoCambiato, stato, [stato, copie] { mostraStato(stato, copie); });
    // Once the opening is over, not in the middle of it.
    QObject::connect(dati, &ModuloDati::tabelleAperte, copie, [copie] {
        copie->aggiornaStato();
        copie->copiaGiornalieraSeServe();
    }, Qt::QueuedConnection);
    // With copie as the context, nothing is called if the window has already destroyed it.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, copie, [copie] { copie->copiaDiChiusuraSeServe(); });
    aggiungiVoceDiMenu(finestra, copie, dati);
    // Fills the label once now; later texts come through statoCambiato.
    mostraStato(stato, copie);
    return copie;
}
