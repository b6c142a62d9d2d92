// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendario_ics/DialogoEsportaIcs.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace DialogoEsportaIcs {

// Asks with a modal dialog that starts from iniziale and returns nothing on cancel, so the caller
// can tell a refusal from unchanged choices. When rispostaDiProva is set, it answers instead and
// no dialog is built.
std::optional<Scelta> chiedi(QWidget *parent, const Scelta &iniziale)
{
    if (rispostaDiProva)
        return rispostaDiProva(iniziale);
    QDialog dialogo(parent);
    dialogo.setWindowTitle(u"Esporta in iCalendar"_s);
    auto *mostrate = new QRadioButton(u"Le scadenze aperte mostrate nell'elenco"_s, &dialogo);
    // Radio buttons with the same parent exclude each other, so checking one is enough here, and
    // reading mostrate alone is enough at the end.
    auto *tutte = new QRadioButton(u"Tutte le scadenze aperte"_s, &dialogo);
    (iniziale.soloMostrate ? mostrate : tutte)->setChecked(true);
    auto *attivita = new QCheckBox(u"Come attività (VTODO) invece che come eventi"_s, &dialogo);
    attivita->setChecked(iniziale.opzioni.comeAttivita);
    auto *giorni = new QSpinBox(&dialogo);
    // The range must be set before the value: a new spin box stops at 99, so an initial 120 would
    // be cut to 99.
    giorni->setRange(0, 365);
    giorni->setValue(iniziale.opzioni.giorniPreavviso);
    auto *ora = new QTimeEdit(iniziale.opzioni.oraPromemoria, &dialogo);
    ora->setDisplayFormat(u"HH:mm"_s);
    auto *pulsanti = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialogo);
    QObject::connect(pulsanti, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    QObject::connect(pulsanti, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);

    auto *promemoria = new QFormLayout;
    promemoria->addRow(u"Promemoria, giorni prima:"_s, giorni);
    promemoria->addRow(u"alle ore:"_s, ora);
    // Giving the dialog as parent makes this its layout; promemoria gets an owner only when it is
    // added below.
    auto *colonna = new QVBoxLayout(&dialogo);
    colonna->addWidget(mostrate);
    colonna->addWidget(tutte);
    colonna->addWidget(attivita);
    colonna->addLayout(promemoria);
    colonna->addWidget(pulsanti);
    if (dialogo.exec() != QDialog::Accepted)
        return std::nullopt;
    return Scelta{mostrate->isChecked(), {attivita->isChecked(), giorni->value(), ora->time()}};
}

}
