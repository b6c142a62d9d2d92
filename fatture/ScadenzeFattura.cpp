// SPDX-License-Identifier: GPL-3.0-or-later
#include "fatture/ScadenzeFattura.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

// Decides what an invoice means for the firm. CodiciAzienda keeps the firm's codes and recognises
// it among the two parties; valuta() uses that to tell issued from received, then turns the
// payments into signed deadlines or gives the reason for none. descrizione() and nota() word the
// result. Stored and compared codes both pass through normalizza(), so a change there affects both
// sides alike.
CodiciAzienda::CodiciAzienda(const QString &partitaIva, const QString &codiceFiscale)
{
    for (const QString &codice : {partitaIva, codiceFiscale})
        if (const QString n = normalizza(codice); !n.isEmpty() && !m_codici.contains(n))
            m_codici << n;
}

QString CodiciAzienda::normalizza(const QString &codice)
{
    QString n = codice.toUpper();
    // Spaces must go before the prefix test: "it 0123" becomes "IT0123", then "0123".
    n.remove(QRegularExpression(u"\\s"_s));
    // A VAT number may come with its country; a tax code never starts "IT"
    // followed by a digit.
    if (n.size() > 2 && n.startsWith(u"IT"_s) && n[2].isDigit())
        n.remove(0, 2);
    return n;
}

bool CodiciAzienda::riconosce(const SoggettoFattura &soggetto) const
{
    // Empty codes are skipped, so a party without codes never matches, and a CodiciAzienda without
    // codes recognises nobody.
    for (const QString &codice : {soggetto.idCodice, soggetto.codiceFiscale})
        if (const QString n = normalizza(codice); !n.isEmpty() && m_codici.contains(n))
            return true;
    return false;
}

namespace ScadenzeFattura {

namespace {

// Self-invoices and integrations of VAT: the document records a tax fact,
// no money changes hands through it. Deferred invoices (TD24, TD25) are
// invoices like the others.
bool senzaMovimentoDiDenaro(const QString &tipo)
{
    static const QStringList tipi{u"TD16"_s, u"TD17"_s, u"TD18"_s, u"TD19"_s, u"TD20"_s, u"TD21"_s,
                                  u"TD22"_s, u"TD23"_s, u"TD26"_s, u"TD27"_s, u"TD28"_s};
    return tipi.contains(tipo);
}

QDate scadenzaDi(const PagamentoFattura &p, const DocumentoFattura &d)
{
    if (p.scadenza.isValid())
        return p.scadenza;
    // The days run from the reference date, or from the document's date without one: 31/01/2025
    // plus 30 days is 02/03/2025.
    const QDate riferimento = p.dataRiferimento.isValid() ? p.dataRiferimento : d.data;
    return riferimento.addDays(p.giorni);
}

}

bool notaDiCredito(const QString &tipo)
{
    return tipo == u"TD04"_s || tipo == u"TD08"_s;
}

EsitoFattura valuta(const DocumentoFattura &d, const CodiciAzienda &azienda)
{
    EsitoFattura esito;
    const bool cedente = azienda.riconosce(d.cedente);
    const bool cessionario = azienda.riconosce(d.cessionario);
    if (!cedente && !cessionario) {
        esito.motivoScarto = NonRiguarda;
        return esito;
    }
    // When the firm is both parties the invoice counts as issued. It is discarded for that only if
    // it has no payments.
    esito.emessa = cedente;
    const bool conPagamento = !d.pagamenti.isEmpty();
    if (!conPagamento && (cedente && cessionario)) {
        esito.motivoScarto = u"autofattura (l'azienda è cedente e cessionario) senza pagamenti"_s;
        return esito;
    }
    if (!conPagamento && senzaMovimentoDiDenaro(d.tipo)) {
        esito.motivoScarto = u"autofattura o integrazione (%1) senza pagamenti"_s.arg(d.tipo);
        return esito;
    }
    // Credits are positive, debits negative; a credit note turns the sign.
    const int segno = (esito.emessa ? 1 : -1) * (notaDiCredito(d.tipo) ? -1 : 1);
    // A received TD04 of 100 has sign -1 * -1 and becomes +100, a credit; an issued one becomes
    // -100.
    for (const PagamentoFattura &p : d.pagamenti) {
        // Zero payments are dropped before instalments are counted: three payments with one at
        // zero give a series of two.
        if (p.importo == Currency())
            continue;
        esito.scadenze << ScadenzaFattura{scadenzaDi(p, d), p.importo * segno,
                                          p.modalita.isEmpty() ? QString() : FatturaPA::modalitaInParole(p.modalita),
                                          p.iban};
    }
    // The total stands in, due on the document's date, only when payment data is absent; payments
    // that are all zero end in NessunImporto instead.
    if (!d.conDatiPagamento && d.totale && *d.totale != Currency()) {
        esito.terminiNonIndicati = true;
        esito.scadenze << ScadenzaFattura{d.data, *d.totale * segno, {}, {}};
    }
    if (esito.scadenze.isEmpty())
        esito.motivoScarto = NessunImporto;
    return esito;
}

}

QString EsitoFattura::descrizione(const DocumentoFattura &d, int rata) const
{
    QString testo = (ScadenzeFattura::notaDiCredito(d.tipo) ? u"Nota di credito n. %1 del %2"_s
                                                            : u"Fattura n. %1 del %2"_s)
                        .arg(d.numero, d.data.toString(u"dd/MM/yyyy"_s));
    // The instalment is named only in a series, and its total counts the deadlines kept in
    // scadenze.
    if (scadenze.size() > 1)
        testo += u", rata %1 di %2"_s.arg(rata).arg(scadenze.size());
    return testo;
}

QString EsitoFattura::nota(const ScadenzaFattura &s)
{
    QStringList parti;
    if (!s.modalita.isEmpty())
        parti << s.modalita;
    if (!s.iban.isEmpty())
        parti << u"IBAN "_s + s.iban;
    return parti.join(u", "_s);
}
