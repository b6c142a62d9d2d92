// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/DatiAzienda.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
struct SoggettoFattura;

// "Dati dell'azienda...": the firm's name, VAT number and tax code, kept in
// the archive. Asked also when an import finds them missing: then the two
// parties of the first invoice are offered as the likely answers.
class DialogoDatiAzienda : public QDialog
{
    Q_OBJECT

public:
    explicit DialogoDatiAzienda(const DatiAzienda &dati, QWidget *parent = nullptr);

    // A button that fills the fields with this party's data.
    void proponi(const SoggettoFattura &soggetto, const QString &ruolo);
    // The data as typed, over the balance and whatever else `dati` held.
    DatiAzienda dati() const;

    QLineEdit *RagioneSociale;
    QLineEdit *PartitaIva;
    QLineEdit *CodiceFiscale;
    QPushButton *Salva;
    QPushButton *Annulla;

private:
    DatiAzienda m_dati;
    class QVBoxLayout *m_proposte;
};
