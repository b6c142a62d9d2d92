// SPDX-License-Identifier: GPL-3.0-or-later
#include "fatture/DialogoDatiAzienda.h"

#include "fatture/FatturaPA.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Edits the firm's name, VAT number and tax code on a copy of the data it receives, and leaves the
// saving to its caller. The fields start from that copy; proponi() may add buttons above them that
// overwrite all three at once. After the dialog is accepted, dati() merges the typed text into the
// copy.
DialogoDatiAzienda::DialogoDatiAzienda(const DatiAzienda &dati, QWidget *parent)
    : QDialog(parent)
    , RagioneSociale(new QLineEdit(dati.ragioneSociale, this))
    , PartitaIva(new QLineEdit(dati.partitaIva, this))
    , CodiceFiscale(new QLineEdit(dati.codiceFiscale, this))
    , Salva(new QPushButton(u"Salva"_s, this))
    , Annulla(new QPushButton(u"Annulla"_s, this))
    , m_dati(dati)
    , m_proposte(new QVBoxLayout)
{
    setObjectName(u"DialogoDatiAzienda"_s);
    setWindowTitle(u"Dati dell'azienda"_s);
    RagioneSociale->setObjectName(u"RagioneSociale"_s);
    RagioneSociale->setMaxLength(80);
    PartitaIva->setObjectName(u"PartitaIva"_s);
    PartitaIva->setMaxLength(30);
    CodiceFiscale->setObjectName(u"CodiceFiscale"_s);
    CodiceFiscale->setMaxLength(16);
    auto *campi = new QFormLayout;
    const auto campo = [&](const QString &etichetta, QLineEdit *editor) {
        auto *label = new QLabel(etichetta, this);
        label->setBuddy(editor);
        // The ampersand only marks the shortcut key, so "&Partita IVA" is announced as "Partita
        // IVA".
        editor->setAccessibleName(QString(etichetta).remove(u'&'));
        campi->addRow(label, editor);
    };
    campo(u"&Ragione sociale"_s, RagioneSociale);
    campo(u"&Partita IVA"_s, PartitaIva);
    campo(u"&Codice fiscale"_s, CodiceFiscale);

    Salva->setObjectName(u"Salva"_s);
    Salva->setDefault(true);
    Annulla->setObjectName(u"Annulla"_s);
    connect(Salva, &QPushButton::clicked, this, &QDialog::accept);
    connect(Annulla, &QPushButton::clicked, this, &QDialog::reject);
    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(Salva);
    pulsanti->addWidget(Annulla);

    auto *layout = new QVBoxLayout(this);
    // Still empty here: proponi() fills it later, and its place above the fields is fixed now.
    layout->addLayout(m_proposte);
    layout->addLayout(campi);
    layout->addLayout(pulsanti);
    resize(460, sizeHint().height());
}

void DialogoDatiAzienda::proponi(const SoggettoFattura &s, const QString &ruolo)
{
    // The question is added once, ahead of the first button; later calls find the layout filled.
    if (m_proposte->isEmpty())
        m_proposte->addWidget(new QLabel(u"La partita IVA dell'azienda non è indicata. "
                                         u"Quale delle due parti della fattura è l'azienda?"_s, this));
    // Without a number the country alone would look like a VAT number, so both are dropped. "IT"
    // and "01234567890" give "IT01234567890".
    const QString partitaIva = s.idCodice.isEmpty() ? QString() : s.idPaese + s.idCodice;
    auto *proposta = new QPushButton(u"%1: %2 (%3)"_s.arg(ruolo, s.denominazione,
                                                          partitaIva.isEmpty() ? s.codiceFiscale : partitaIva),
                                     this);
    proposta->setObjectName(u"Proposta"_s + ruolo);
    // The party is captured by copy, since the click comes after the caller's reference may have
    // gone.
    connect(proposta, &QPushButton::clicked, this, [this, s, partitaIva] {
        // Cut to the same lengths the editors accept. The fields stay editable, so a proposal is
        // only a starting point.
        RagioneSociale->setText(s.denominazione.left(80));
        PartitaIva->setText(partitaIva);
        CodiceFiscale->setText(s.codiceFiscale.left(16));
    });
    m_proposte->addWidget(proposta);
}

DatiAzienda DialogoDatiAzienda::dati() const
{
    // Starting from the stored copy keeps the members that have no field here.
    DatiAzienda d = m_dati;
    d.ragioneSociale = RagioneSociale->text().trimmed();
    d.partitaIva = PartitaIva->text().trimmed();
    d.codiceFiscale = CodiceFiscale->text().trimmed();
    return d;
}
