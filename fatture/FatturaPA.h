// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/values/Currency.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

struct XmlElement;

// One party of an invoice (CedentePrestatore or CessionarioCommittente), as
// its DatiAnagrafici and Sede give it.
struct SoggettoFattura
{
    QString idPaese;
    QString idCodice;      // IdFiscaleIVA/IdCodice, the VAT number without country
    QString codiceFiscale;
    QString denominazione; // or "Nome Cognome" for a person
    QString indirizzo;     // with the house number, when given apart
    QString cap;
    QString comune;
    QString provincia;
};

// One DettaglioPagamento.
struct PagamentoFattura
{
    QString modalita; // MP01 ... MP23
    Currency importo;
    QDate scadenza;         // DataScadenzaPagamento, invalid when absent
    QDate dataRiferimento;  // DataRiferimentoTerminiPagamento
    int giorni = 0;         // GiorniTerminiPagamento
    QString iban;
};

// One FatturaElettronicaBody with the header it shares with the other
// bodies of its file.
struct DocumentoFattura
{
    SoggettoFattura cedente;
    SoggettoFattura cessionario;
    QString tipo; // TD01, TD04, ...
    QDate data;
    QString numero;
    std::optional<Currency> totale; // ImportoTotaleDocumento
    bool conDatiPagamento = false;
    QList<PagamentoFattura> pagamenti;
};

// The FatturaPA format, versions FPR12 (between businesses) and FPA12 (to
// public offices), read from its element tree by local names.
namespace FatturaPA {

// Whether the root is an electronic invoice at all (an exchange system's
// receipt or metadata file is not).
bool eFattura(const XmlElement &radice);

// One document per body. Throws Error when a required element is missing
// or a date or an amount cannot be read.
QList<DocumentoFattura> leggi(const XmlElement &radice);

// The payment method in words ("Bonifico", "RiBa", ...); the code itself
// when unknown.
QString modalitaInParole(const QString &codice);

// An amount as the format writes it ("1234.50", "-10.00", up to eight
// decimals), rounded to the program's four.
std::optional<Currency> importo(QStringView testo);
// The leading YYYY-MM-DD of a date, which may carry a time zone.
QDate data(QStringView testo);

}
