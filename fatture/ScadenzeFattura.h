// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fatture/FatturaPA.h"

#include <QStringList>

// The firm's own codes (VAT number, tax code) as an invoice is compared with
// them: without an "IT" prefix, spaces or case.
class CodiciAzienda
{
public:
    CodiciAzienda() = default;
    CodiciAzienda(const QString &partitaIva, const QString &codiceFiscale);

    static QString normalizza(const QString &codice);

    bool vuoti() const { return m_codici.isEmpty(); }
    // Whether the party is the firm, by its VAT number or its tax code.
    bool riconosce(const SoggettoFattura &soggetto) const;

private:
    QStringList m_codici;
};

// One deadline an invoice gives.
struct ScadenzaFattura
{
    QDate data;
    Currency importo; // positive: the customer owes us; negative: we owe
    QString modalita; // in words
    QString iban;
};

// What an invoice means for the firm's deadline book: its deadlines (one,
// or a series of instalments), or why it gives none.
struct EsitoFattura
{
    QString motivoScarto; // empty when there are deadlines
    bool emessa = false;  // we issued it: a credit
    bool terminiNonIndicati = false;
    QList<ScadenzaFattura> scadenze;

    // The stored description of instalment `rata` (from 1) of the deadlines.
    QString descrizione(const DocumentoFattura &documento, int rata) const;
    // Credit (0) or debit (1), as the amount's sign says: a credit note
    // received is money back, a credit.
    static int tipoScadenza(const ScadenzaFattura &s) { return s.importo > Currency() ? 0 : 1; }
    // The stored note: payment method and IBAN.
    static QString nota(const ScadenzaFattura &scadenza);
    const SoggettoFattura &controparte(const DocumentoFattura &documento) const
    {
        return emessa ? documento.cessionario : documento.cedente;
    }
};

namespace ScadenzeFattura {

inline const QString NonRiguarda = QStringLiteral("non riguarda l'azienda");
inline const QString NessunImporto = QStringLiteral("nessun importo da pagare");
inline const QString GiaImportata = QStringLiteral("già importata");
inline const QString TerminiNonIndicati = QStringLiteral("termini non indicati");

EsitoFattura valuta(const DocumentoFattura &documento, const CodiciAzienda &azienda);

bool notaDiCredito(const QString &tipo);

}
