// SPDX-License-Identifier: GPL-3.0-or-later
#include "FattureDiProva.h"

#include <QFile>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace FattureDiProva {

namespace {

// The element name fills both the opening and the closing tag, and the code serves as both VAT
// number and tax code. Values go in unescaped, so they must already be valid XML text.
QString soggetto(const QString &elemento, const QString &codice, const QString &nome)
{
    return u"<%1><DatiAnagrafici><IdFiscaleIVA><IdPaese>IT</IdPaese><IdCodice>%2</IdCodice></IdFiscaleIVA>"
           "<CodiceFiscale>%2</CodiceFiscale><Anagrafica><Denominazione>%3</Denominazione></Anagrafica>"
           "</DatiAnagrafici><Sede><Indirizzo>Via Roma</Indirizzo><NumeroCivico>1</NumeroCivico><CAP>20100</CAP>"
           "<Comune>Milano</Comune><Provincia>MI</Provincia><Nazione>IT</Nazione></Sede></%1>"_s.arg(elemento, codice,
                                                                                                     nome);
}

// Empty fields leave their element out altogether, which lets a test describe a payment with only
// a due date, or only a reference date and days. Method and amount are written even when empty.
// The appends follow the element order of the invoice format, so a new field has to go in its
// proper place.
QString pagamento(const Pagamento &p)
{
    QString x = u"<DettaglioPagamento><ModalitaPagamento>%1</ModalitaPagamento>"_s.arg(p.modalita);
    if (!p.riferimento.isEmpty())
        x += u"<DataRiferimentoTerminiPagamento>%1</DataRiferimentoTerminiPagamento>"_s.arg(p.riferimento);
    if (!p.giorni.isEmpty())
        x += u"<GiorniTerminiPagamento>%1</GiorniTerminiPagamento>"_s.arg(p.giorni);
    if (!p.scadenza.isEmpty())
        x += u"<DataScadenzaPagamento>%1</DataScadenzaPagamento>"_s.arg(p.scadenza);
    x += u"<ImportoPagamento>%1</ImportoPagamento>"_s.arg(p.importo);
    if (!p.iban.isEmpty())
        x += u"<IBAN>%1</IBAN>"_s.arg(p.iban);
    return x + u"</DettaglioPagamento>"_s;
}

QString corpo(const Corpo &c)
{
    QString x = u"<FatturaElettronicaBody><DatiGenerali><DatiGeneraliDocumento><TipoDocumento>%1</TipoDocumento>"
                "<Divisa>EUR</Divisa><Data>%2</Data><Numero>%3</Numero>"_s.arg(c.tipo, c.data, c.numero);
    if (!c.totale.isEmpty())
        x += u"<ImportoTotaleDocumento>%1</ImportoTotaleDocumento>"_s.arg(c.totale);
    // The single line is fixed at 100.00 plus 22% VAT, whatever total or payments the body
    // declares.
    x += u"</DatiGeneraliDocumento></DatiGenerali><DatiBeniServizi><DettaglioLinee><NumeroLinea>1</NumeroLinea>"
         "<Descrizione>Servizio</Descrizione><PrezzoTotale>100.00</PrezzoTotale><AliquotaIVA>22.00</AliquotaIVA>"
         "</DettaglioLinee></DatiBeniServizi>"_s;
    for (const QList<Pagamento> &blocco : c.datiPagamento) {
        // TP01 means payment by instalments and TP02 payment in full. A block of three payments
        // gets TP01; a block of one, or an empty one, gets TP02.
        x += u"<DatiPagamento><CondizioniPagamento>%1</CondizioniPagamento>"_s.arg(blocco.size() > 1 ? u"TP01"_s
                                                                                                     : u"TP02"_s);
        for (const Pagamento &p : blocco)
            x += pagamento(p);
        x += u"</DatiPagamento>"_s;
    }
    return x + u"</FatturaElettronicaBody>"_s;
}

}

QByteArray Fattura::xml() const
{
    // With prefix "p" the root becomes p:FatturaElettronica and declares xmlns:p, leaving the
    // child elements in no namespace. Without a prefix the namespace is the default one and the
    // children inherit it.
    const QString tag = prefisso.isEmpty() ? u"FatturaElettronica"_s : prefisso + u":FatturaElettronica"_s;
    const QString ns = prefisso.isEmpty() ? u"xmlns"_s : u"xmlns:"_s + prefisso;
    // The text in prima goes before the root element untouched, since arg() applies only to the
    // literal that follows it. The version appears twice, as the root attribute and as the
    // transmission format.
    QString x = prima
        + u"<%1 versione=\"%2\" %3=\"http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2\" "
          "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><FatturaElettronicaHeader>"
          "<DatiTrasmissione><ProgressivoInvio>1</ProgressivoInvio><FormatoTrasmissione>%2</FormatoTrasmissione>"
          "</DatiTrasmissione>"_s.arg(tag, versione, ns)
        + soggetto(u"CedentePrestatore"_s, cedente, cedenteNome)
        + soggetto(u"CessionarioCommittente"_s, cessionario, cessionarioNome) + u"</FatturaElettronicaHeader>"_s;
    for (const Corpo &c : corpi)
        x += corpo(c);
    x += u"</%1>"_s.arg(tag);
    return x.toUtf8();
}

Fattura ricevuta(const QString &numero, const QList<Pagamento> &pagamenti)
{
    Fattura f;
    f.corpi[0].numero = numero;
    // The extra braces make one block holding all the payments, so two payments give a single TP01
    // block. An empty list still produces a block, with no details in it. Indexing corpi[0] relies
    // on a new Fattura already having a body.
    f.corpi[0].datiPagamento = {pagamenti};
    return f;
}

Firmatario::Firmatario()
{
    QProcess p;
    p.setWorkingDirectory(m_dir.path());
    // Creates a self-signed certificate and its key in the working directory, where firma() looks
    // for them by the same names. The -nodes option leaves the key without a passphrase, so
    // openssl never stops to ask for one.
    p.start(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-keyout"_s,
                            u"key.pem"_s, u"-out"_s, u"cert.pem"_s, u"-subj"_s, u"/CN=Firma di prova"_s,
                            u"-days"_s, u"2"_s});
    // A wait that fails also covers openssl not starting or taking over a minute. The error text
    // can then be empty, so m_pronto is what tells success.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        m_errore = QString::fromLocal8Bit(p.readAllStandardError());
        return;
    }
    m_pronto = true;
}

QByteArray Firmatario::firma(const QByteArray &contenuto, bool stream)
{
    QFile in(m_dir.filePath(u"in.xml"_s));
    if (!in.open(QIODevice::WriteOnly))
        return {};
    in.write(contenuto);
    // Closing flushes the content to disk before openssl opens the file.
    in.close();
    // The -nodetach option embeds the invoice in the signature, and -binary keeps its bytes from
    // being changed by line-ending conversion.
    QStringList args{u"cms"_s, u"-sign"_s, u"-nodetach"_s, u"-binary"_s, u"-in"_s, u"in.xml"_s,
                     u"-signer"_s, u"cert.pem"_s, u"-inkey"_s, u"key.pem"_s, u"-outform"_s, u"DER"_s,
                     u"-out"_s, u"out.p7m"_s};
    // Streaming makes openssl write indefinite lengths and split the content into chunks, a
    // different encoding for a reader to cope with.
    if (stream)
        args << u"-stream"_s;
    QProcess p;
    p.setWorkingDirectory(m_dir.path());
    p.start(u"openssl"_s, args);
    // The file names are reused on each call, so the exit code is checked before reading: a failed
    // run returns an empty array, not the output of an earlier one.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QFile out(m_dir.filePath(u"out.p7m"_s));
    if (!out.open(QIODevice::ReadOnly))
        return {};
    return out.readAll();
}

QByteArray base64ARighe(const QByteArray &der, const QByteArray &finriga)
{
    const QByteArray tutto = der.toBase64();
    QByteArray righe;
    // Each line holds 64 characters and the last may be shorter, but it too gets the line ending.
    // For 100 bytes the base64 text is 136 characters, giving lines of 64, 64 and 8. Empty input
    // gives empty output.
    for (qsizetype i = 0; i < tutto.size(); i += 64)
        righe += tutto.mid(i, 64) + finriga;
    return righe;
}

}
