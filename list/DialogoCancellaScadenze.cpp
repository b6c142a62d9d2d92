// SPDX-License-Identifier: GPL-3.0-or-later
#include "list/DialogoCancellaScadenze.h"

#include "ui_DialogoCancellaScadenze.h"

#include "components/Clock.h"
#include "components/dialogs/BusyCursor.h"
#include "components/dialogs/Guard.h"
#include "components/dialogs/MessageBox.h"
#include "components/editors/DateBox.h"
#include "components/recordstore/Query.h"
#include "store/Comandi.h"
#include "store/ModuloDati.h"

#include <QEvent>

// Asks for a day, warns, and deletes the deadlines up to it with one statement, prepared here and
// bound again at each run. The box is filled with a proposed day whenever the dialog is shown or
// becomes active, so the deletion works on a day read once, before the question. The query is a
// child of the dialog and goes with it.
DialogoCancellaScadenze::DialogoCancellaScadenze(ModuloDati *data, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::DialogoCancellaScadenze>())
    , CancellazioneFinoA(new Query(data->connessione(), this))
    , m_data(data)
{
    ui->setupUi(this);
    CancellazioneFinoA->setSql(Comandi::cancellaFinoA());
    connect(ui->BitBtn2, &QPushButton::clicked, this, Guard::slot(this, &DialogoCancellaScadenze::cancella));
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

// Defined here, where the generated Ui class is complete, as unique_ptr needs in order to delete
// it.
DialogoCancellaScadenze::~DialogoCancellaScadenze() = default;

QDate DialogoCancellaScadenze::dataProposta(const QDate &oggi)
{
    // addMonths clamps the day: 31 March 2026 gives 28 February 2026.
    return oggi.addMonths(-1);
}

void DialogoCancellaScadenze::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    attivata();
}

void DialogoCancellaScadenze::changeEvent(QEvent *event)
{
    // Losing activation sends the same event, so the window's state is checked too.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        attivata();
    QDialog::changeEvent(event);
}

void DialogoCancellaScadenze::attivata()
{
    ui->cxDataScadenze->setDate(dataProposta(Clock::today()));
}

void DialogoCancellaScadenze::cancella()
{
    // Read before asking: a mistyped day must never widen the deletion, and
    // the question's closing re-activates the dialog, which proposes its
    // default day again.
    QDate giorno;
    if (!ui->cxDataScadenze->readDate(giorno)) {
        MessageBox::error(this, ui->cxDataScadenze->notADateMessage());
        return;
    }
    // A read can succeed and still leave no valid day; this keeps a null date out of the
    // statement.
    if (!giorno.isValid()) {
        MessageBox::error(this, QStringLiteral("Indicare la data fino alla quale cancellare le scadenze."));
        return;
    }
    ui->cxDataScadenze->setDate(giorno);
    if (MessageBox::question(this, QStringLiteral("ATTENZIONE !!!.. le scadenze verranno cancellate definitivamente. "
                                                  "Vuoi proseguire"))
        != MessageBox::Answer::Yes)
        return;
    // Taken after the Yes but before the statement runs, so the copy still holds the deadlines
    // about to go.
    m_data->copiaPrimaDiUnaModificaDiMassa(QStringLiteral("prima della cancellazione fino a una data"));
    // Bound as a date, so exactly the deadlines due on or before that day go.
    CancellazioneFinoA->setParameter(0, giorno);
    {
        const BusyCursor occupato;
        CancellazioneFinoA->execute();
    }
    MessageBox::notice(this, QStringLiteral("Cancellazione avvenuto con successo"));
}
