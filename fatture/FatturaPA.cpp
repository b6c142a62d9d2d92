// SPDX-License-Identifier: GPL-3.0-or-later
#include "fatture/FatturaPA.h"

#include "components/Errors.h"
#include "components/xml/XmlTree.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace FatturaPA {

namespace {

// Turns the element tree of an electronic invoice into plain documents, one per body. leggi()
// checks the root, reads the two parties from the header once, and copies them into every document
// that documento() builds. Small readers below it separate a missing value from a malformed one
// and throw an Error naming the element. Amounts and dates pass through importo() and data(),
// which report bad text by an empty result and leave it to the callers to throw.
SoggettoFattura soggetto(const XmlElement *parte)
{
    SoggettoFattura s;
    // A header without this party gives an empty one, not an error.
    if (!parte)
        return s;
    s.idPaese = parte->textAt(u"DatiAnagrafici/IdFiscaleIVA/IdPaese");
    s.idCodice = parte->textAt(u"DatiAnagrafici/IdFiscaleIVA/IdCodice");
    s.codiceFiscale = parte->textAt(u"DatiAnagrafici/CodiceFiscale");
    s.denominazione = parte->textAt(u"DatiAnagrafici/Anagrafica/Denominazione");
    // A person has first name and surname instead. Trimming removes the joining space when one of
    // the two is absent.
    if (s.denominazione.isEmpty())
        s.denominazione = QString(parte->textAt(u"DatiAnagrafici/Anagrafica/Nome") + u' '
                                  + parte->textAt(u"DatiAnagrafici/Anagrafica/Cognome"))
                              .trimmed();
    s.indirizzo = parte->textAt(u"Sede/Indirizzo");
    if (const QString civico = parte->textAt(u"Sede/NumeroCivico"); !civico.isEmpty())
        s.indirizzo += u' ' + civico;
    s.cap = parte->textAt(u"Sede/CAP");
    s.comune = parte->textAt(u"Sede/Comune");
    s.provincia = parte->textAt(u"Sede/Provincia");
    return s;
}

// data() gives an invalid date for empty and for malformed text alike, so the text itself decides
// which message is thrown.
QDate dataRichiesta(const XmlElement &e, QStringView percorso)
{
    const QString testo = e.textAt(percorso);
    const QDate d = data(testo);
    if (!d.isValid())
        throw Error(testo.isEmpty() ? u"manca %1"_s.arg(percorso) : u"data «%1» non valida in %2"_s.arg(testo, percorso));
    return d;
}

// An absent element gives an invalid date, which callers read as "not given". Text that is present
// but unreadable still throws.
QDate dataFacoltativa(const XmlElement &e, QStringView nome)
{
    const QString testo = e.textAt(nome);
    if (testo.isEmpty())
        return {};
    const QDate d = data(testo);
    if (!d.isValid())
        throw Error(u"data «%1» non valida in %2"_s.arg(testo, nome));
    return d;
}

Currency importoRichiesto(const XmlElement &e, QStringView nome)
{
    const QString testo = e.textAt(nome);
    const auto valore = importo(testo);
    if (!valore)
        throw Error(testo.isEmpty() ? u"manca %1"_s.arg(nome) : u"importo «%1» non valido in %2"_s.arg(testo, nome));
    return *valore;
}

PagamentoFattura pagamento(const XmlElement &dettaglio)
{
    PagamentoFattura p;
    p.modalita = dettaglio.textAt(u"ModalitaPagamento");
    p.importo = importoRichiesto(dettaglio, u"ImportoPagamento");
    p.scadenza = dataFacoltativa(dettaglio, u"DataScadenzaPagamento");
    p.dataRiferimento = dataFacoltativa(dettaglio, u"DataRiferimentoTerminiPagamento");
    // toInt() gives 0 for missing or non-numeric text, so 0 cannot be told from "not given".
    p.giorni = dettaglio.textAt(u"GiorniTerminiPagamento").toInt();
    p.iban = dettaglio.textAt(u"IBAN");
    return p;
}

// Builds one document from a body. The general data, date and number are required; the total and
// the payments may be missing.
DocumentoFattura documento(const XmlElement &corpo, const SoggettoFattura &cedente,
                           const SoggettoFattura &cessionario)
{
    const XmlElement *generali = corpo.at(u"DatiGenerali/DatiGeneraliDocumento");
    if (!generali)
        throw Error(u"manca DatiGeneraliDocumento"_s);
    DocumentoFattura d;
    d.cedente = cedente;
    d.cessionario = cessionario;
    d.tipo = generali->textAt(u"TipoDocumento").toUpper();
    d.data = dataRichiesta(*generali, u"Data");
    d.numero = generali->textAt(u"Numero");
    if (d.numero.isEmpty())
        throw Error(u"manca il numero del documento"_s);
    // Left without a value when absent, which differs from a total of zero. A malformed total
    // throws.
    if (!generali->textAt(u"ImportoTotaleDocumento").isEmpty())
        d.totale = importoRichiesto(*generali, u"ImportoTotaleDocumento");
    for (const XmlElement *blocco : corpo.childrenNamed(u"DatiPagamento")) {
        // Set by the block itself, even one without details, so an empty `pagamenti` can still be
        // told from a body with no payment block.
        d.conDatiPagamento = true;
        for (const XmlElement *dettaglio : blocco->childrenNamed(u"DettaglioPagamento"))
            d.pagamenti << pagamento(*dettaglio);
    }
    return d;
}

}

bool eFattura(const XmlElement &radice)
{
    return radice.name == u"FatturaElettronica" && radice.child(u"FatturaElettronicaHeader");
}

// An error in any body leaves through the exception, so no partial list is returned for the file.
QList<DocumentoFattura> leggi(const XmlElement &radice)
{
    if (!eFattura(radice))
        throw Error(u"non è una fattura elettronica"_s);
    const XmlElement &testata = *radice.child(u"FatturaElettronicaHeader");
    const SoggettoFattura cedente = soggetto(testata.child(u"CedentePrestatore"));
    const SoggettoFattura cessionario = soggetto(testata.child(u"CessionarioCommittente"));
    QList<DocumentoFattura> documenti;
    for (const XmlElement *corpo : radice.childrenNamed(u"FatturaElettronicaBody"))
        documenti << documento(*corpo, cedente, cessionario);
    if (documenti.isEmpty())
        throw Error(u"manca FatturaElettronicaBody"_s);
    return documenti;
}

QString modalitaInParole(const QString &codice)
{
    static const QHash<QString, QString> parole{
        {u"MP01"_s, u"Contanti"_s},
        {u"MP02"_s, u"Assegno"_s},
        {u"MP03"_s, u"Assegno circolare"_s},
        {u"MP04"_s, u"Contanti presso Tesoreria"_s},
        {u"MP05"_s, u"Bonifico"_s},
        {u"MP06"_s, u"Vaglia cambiario"_s},
        {u"MP07"_s, u"Bollettino bancario"_s},
        {u"MP08"_s, u"Carta di pagamento"_s},
        {u"MP09"_s, u"RID"_s},
        {u"MP10"_s, u"RID utenze"_s},
        {u"MP11"_s, u"RID veloce"_s},
        {u"MP12"_s, u"RiBa"_s},
        {u"MP13"_s, u"MAV"_s},
        {u"MP14"_s, u"Quietanza erario"_s},
        {u"MP15"_s, u"Giroconto su conti di contabilità speciale"_s},
        {u"MP16"_s, u"Domiciliazione bancaria"_s},
        {u"MP17"_s, u"Domiciliazione postale"_s},
        {u"MP18"_s, u"Bollettino di c/c postale"_s},
        {u"MP19"_s, u"SEPA Direct Debit"_s},
        {u"MP20"_s, u"SEPA Direct Debit CORE"_s},
        {u"MP21"_s, u"SEPA Direct Debit B2B"_s},
        {u"MP22"_s, u"Trattenuta su somme già riscosse"_s},
        {u"MP23"_s, u"PagoPA"_s},
    };
    // " mp05 " gives "Bonifico"; an unlisted "MP99" comes back trimmed but otherwise as written.
    return parole.value(codice.trimmed().toUpper(), codice.trimmed());
}

// Works on digits and whole units, never on floating point, so no decimal is lost to binary
// rounding. Text in any other form gives no value.
std::optional<Currency> importo(QStringView testo)
{
    testo = testo.trimmed();
    bool negativo = false;
    // One sign at most is taken off. In "+-5" the second stays and fails the digit check below.
    if (testo.startsWith(u'-') || testo.startsWith(u'+')) {
        negativo = testo.front() == u'-';
        testo = testo.sliced(1);
    }
    const qsizetype punto = testo.indexOf(u'.');
    const QStringView interi = punto < 0 ? testo : testo.first(punto);
    const QStringView decimali = punto < 0 ? QStringView() : testo.sliced(punto + 1);
    const auto cifre = [](QStringView s) {
        return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    // Thirteen whole digits, once scaled to four decimals, stay near 10^17 and fit in 64 bits.
    // ".5", "12." and "1,50" are refused.
    if (interi.isEmpty() || interi.size() > 13 || decimali.size() > 8 || !cifre(interi) || !cifre(decimali)
        || (punto >= 0 && decimali.isEmpty()))
        return std::nullopt;
    qint64 unita = interi.toLongLong() * Currency::Scale;
    // Padding before cutting gives exactly four digits: "5" becomes "5000" and "123456" becomes
    // "1234".
    const QString quattro = QString(decimali.toString() + u"0000"_s).left(4);
    unita += quattro.toLongLong();
    // Beyond the fourth decimal, half away from zero.
    if (decimali.size() > 4 && decimali[4] >= u'5')
        ++unita;
    // The sign comes after rounding, so it goes away from zero on both sides: "-1.00005" makes
    // 10000 units, then 10001, and gives -1.0001.
    return Currency::fromUnits(negativo ? -unita : unita);
}

QDate data(QStringView testo)
{
    testo = testo.trimmed();
    // first(10) needs at least ten characters. "2024-03-31+01:00" gives 31 March 2024, while an
    // impossible day such as 2024-02-30 gives an invalid date.
    if (testo.size() < 10)
        return {};
    return QDate::fromString(testo.first(10).toString(), u"yyyy-MM-dd"_s);
}

}
