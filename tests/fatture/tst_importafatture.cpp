// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveFixture.h"
#include "FattureDiProva.h"
#include "components/recordstore/Query.h"
#include "fatture/ImportaFattureDaRigaDiComando.h"
#include "fatture/ImportazioneFatture.h"
#include "store/DatiAzienda.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTextStream>

using namespace Qt::StringLiterals;
using namespace FattureDiProva;
using namespace Schema::Campo;

using Files = QList<std::pair<QString, QByteArray>>;
// Lets the test table carry the list in a column. The alias is needed because the comma inside the
// pair would split the macro's argument in two.
Q_DECLARE_METATYPE(Files)

namespace {

QByteArray scrivi(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return bytes;
}

// An empty due date leaves DataScadenzaPagamento blank, which the rows on missing due dates rely
// on. The mode stays MP05, written to the archive as "Bonifico".
Pagamento paga(const QString &importo, const QString &scadenza)
{
    Pagamento p;
    p.importo = importo;
    p.scadenza = scadenza;
    return p;
}

// What the archive holds of each deadline, in the order written.
QStringList scadenzeInArchivio(ModuloDati &data)
{
    Query q(data.connessione());
    // The left join keeps a deadline that has no counterparty, so it would show up with an empty
    // name instead of vanishing. Ordering by TrRowId puts the first instalment of a series ahead
    // of the others, as the loop below requires.
    q.setSql({u"SELECT m.Data, m.Importo, m.TipoScadenza, m.Descrizione, m.Note, m.NumeroScadenze, m.NumScadenze, "
              "m.Ricorsivo, m.TrGrpRow, m.TrRowId, m.Anno, m.AnnoMese, d.Nome FROM Movimenti m "
              "LEFT JOIN Destinatari d ON d.IDDestinatari = m.IDDestinatari ORDER BY m.TrRowId"_s});
    q.setFieldTypes(Schema::movimenti().fields + Schema::destinatari().fields);
    q.open();
    QStringList righe;
    // TrRowId of the latest row numbered 1, against which the following instalments are checked.
    qint64 primaDellaSerie = 0;
    for (q.first(); !q.eof(); q.next()) {
        QString serie;
        // A single payment has no instalment number: its series stays empty, which gives the
        // double bar in the expected lines.
        if (!q.isNull(NumeroScadenze)) {
            if (q.asText(NumeroScadenze) == u"1"_s)
                primaDellaSerie = q.asInteger(TrRowId);
            // Every instalment points at the first one.
            const bool gruppo = q.asInteger(TrGrpRow) == primaDellaSerie && q.asInteger(Ricorsivo) == 1;
            // A good row reads "2/3". One that points elsewhere or isn't marked Ricorsivo reads
            // "2/3!", which no expected line contains, so the comparison fails and shows where.
            serie = u"%1/%2%3"_s.arg(q.asText(NumeroScadenze)).arg(q.asInteger(NumScadenze)).arg(gruppo ? u""_s : u"!"_s);
        }
        const QDate d = q.asDate(Data);
        // Anno and AnnoMese repeat the due date and must agree with it. The month has no leading
        // zero: 30/04/2025 gives 2025 and 2025-4.
        if (q.asText(Anno) != QString::number(d.year()) || q.asText(AnnoMese) != u"%1-%2"_s.arg(d.year()).arg(d.month()))
            serie += u" anno?"_s;
        // The order is due date, amount, type, description, note, series, counterparty. The free
        // texts go in together in the last call, so a percent sign in one of them can't be taken
        // for a placeholder.
        righe << u"%1|%2|%3|%4|%5|%6|%7"_s.arg(d.toString(u"dd/MM/yyyy"_s),
                                               q.asCurrency(Importo).toString(QLocale::c(), 2, false))
                     .arg(q.asInteger(TipoScadenza))
                     .arg(q.asText(Descrizione), q.asText(Note), serie, q.asText(u"Nome"_s));
    }
    return righe;
}

}

// Deadlines from electronic invoices: what is read from which file, which
// side the firm is on, and what is written.
class TestImportaFatture : public QObject
{
    Q_OBJECT

    std::unique_ptr<Firmatario> m_firma;

private Q_SLOTS:
    // Qt runs this before the tables are built, and importa_data needs the signer to make its
    // envelopes. One signer serves the whole class; if it isn't ready the test functions are not
    // run.
    void initTestCase()
    {
        m_firma = std::make_unique<Firmatario>();
        QVERIFY2(m_firma->pronto(), qPrintable(m_firma->errore()));
    }

    // Each row gives the files to put in the folder, the deadlines expected in the format of
    // scadenzeInArchivio, and the opening words of the reason for each discarded row.
    void importa_data()
    {
        QTest::addColumn<Files>("files");
        QTest::addColumn<QStringList>("scadenze");
        QTest::addColumn<QStringList>("scarti");

        const QString bonifico = u"Bonifico, IBAN IT60X0542811101000000123456"_s;
        Pagamento conIban = paga(u"122.00"_s, u"2025-03-31"_s);
        conIban.iban = u"IT60X0542811101000000123456"_s;
        QTest::newRow("ricevuta: un debito")
            << Files{{u"a.xml"_s, ricevuta(u"7"_s, {conIban}).xml()}}
            << QStringList{u"31/03/2025|-122.00|1|Fattura n. 7 del 01/03/2025|%1||Fornitore Srl"_s.arg(bonifico)}
            << QStringList();

        Fattura emessa = ricevuta(u"A/12"_s, {paga(u"50.00"_s, u"2025-04-15"_s)});
        // The firm becomes the issuer, so the amount is owed to it: positive, with type 0. The
        // other party keeps the Fornitore code but takes the name of the customer.
        std::swap(emessa.cedente, emessa.cessionario);
        emessa.cedenteNome = u"Azienda Spa"_s;
        emessa.cessionarioNome = u"Cliente Srl"_s;
        emessa.corpi[0].datiPagamento[0][0].modalita = u"MP12"_s;
        QTest::newRow("emessa: un credito")
            << Files{{u"a.xml"_s, emessa.xml()}}
            << QStringList{u"15/04/2025|50.00|0|Fattura n. A/12 del 01/03/2025|RiBa||Cliente Srl"_s} << QStringList();

        Fattura dueCorpi = ricevuta(u"1"_s, {paga(u"10.00"_s, u"2025-05-01"_s)});
        dueCorpi.corpi << dueCorpi.corpi[0];
        // Payments are numbered as instalments within one body. Two bodies with one payment each
        // therefore give two deadlines without a series, both on the same counterparty.
        dueCorpi.corpi[1].numero = u"2"_s;
        QTest::newRow("due corpi, due fatture")
            << Files{{u"a.xml"_s, dueCorpi.xml()}}
            << QStringList{u"01/05/2025|-10.00|1|Fattura n. 1 del 01/03/2025|Bonifico||Fornitore Srl"_s,
                           u"01/05/2025|-10.00|1|Fattura n. 2 del 01/03/2025|Bonifico||Fornitore Srl"_s}
            << QStringList();

        // Three instalments across two DatiPagamento blocks, one of 0,00.
        Fattura rate = ricevuta(u"9"_s, {paga(u"40.00"_s, u"2025-04-30"_s), paga(u"0.00"_s, u"2025-05-15"_s),
                                         paga(u"40.00"_s, u"2025-05-31"_s)});
        // The payment of 0,00 is dropped before numbering and the count runs across blocks: 40, 0,
        // 40 and 42 become 1/3, 2/3 and 3/3, not four instalments.
        rate.corpi[0].datiPagamento << QList<Pagamento>{paga(u"42.00"_s, u"2025-06-30"_s)};
        QTest::newRow("rate in più blocchi, una a zero")
            << Files{{u"a.xml"_s, rate.xml()}}
            << QStringList{u"30/04/2025|-40.00|1|Fattura n. 9 del 01/03/2025, rata 1 di 3|Bonifico|1/3|Fornitore Srl"_s,
                           u"31/05/2025|-40.00|1|Fattura n. 9 del 01/03/2025, rata 2 di 3|Bonifico|2/3|Fornitore Srl"_s,
                           u"30/06/2025|-42.00|1|Fattura n. 9 del 01/03/2025, rata 3 di 3|Bonifico|3/3|Fornitore Srl"_s}
            << QStringList();

        Fattura nota = ricevuta(u"3"_s, {paga(u"20.00"_s, u"2025-03-10"_s)});
        // A credit note reverses the direction: received by the firm it is money to collect, so
        // 20.00 is positive with type 0, and the description changes too.
        nota.corpi[0].tipo = u"TD04"_s;
        QTest::newRow("nota di credito ricevuta: un credito")
            << Files{{u"a.xml"_s, nota.xml()}}
            << QStringList{u"10/03/2025|20.00|0|Nota di credito n. 3 del 01/03/2025|Bonifico||Fornitore Srl"_s}
            << QStringList();

        // The withholding tax makes the payment smaller than the total.
        Fattura ritenuta = ricevuta(u"4"_s, {paga(u"102.00"_s, u"2025-04-01"_s)});
        // The document total keeps its default of 122.00, so a reader that took the total would
        // write -122.00 here.
        QTest::newRow("ritenuta: l'importo del pagamento, non il totale")
            << Files{{u"a.xml"_s, ritenuta.xml()}}
            << QStringList{u"01/04/2025|-102.00|1|Fattura n. 4 del 01/03/2025|Bonifico||Fornitore Srl"_s}
            << QStringList();

        // Reference date plus days: 5 March plus 30 days is 4 April. The second payment has no
        // terms and falls back to the invoice date, 1 March. Instalments keep the order of the
        // file, so number 1 expires after number 2.
        Pagamento termini = paga(u"30.00"_s, {});
        termini.riferimento = u"2025-03-05"_s;
        termini.giorni = u"30"_s;
        Pagamento senzaNulla = paga(u"5.00"_s, {});
        QTest::newRow("senza scadenza: riferimento + giorni, altrimenti la data")
            << Files{{u"a.xml"_s, ricevuta(u"5"_s, {termini, senzaNulla}).xml()}}
            << QStringList{u"04/04/2025|-30.00|1|Fattura n. 5 del 01/03/2025, rata 1 di 2|Bonifico|1/2|Fornitore Srl"_s,
                           u"01/03/2025|-5.00|1|Fattura n. 5 del 01/03/2025, rata 2 di 2|Bonifico|2/2|Fornitore Srl"_s}
            << QStringList();

        // The offset is dropped without moving the day, so 3 June stays 3 June. The amount has one
        // decimal and must still be read as 1.50.
        QTest::newRow("data con fuso orario")
            << Files{{u"a.xml"_s, ricevuta(u"6"_s, {paga(u"1.5"_s, u"2015-06-03+02:00"_s)}).xml()}}
            << QStringList{u"03/06/2015|-1.50|1|Fattura n. 6 del 01/03/2025|Bonifico||Fornitore Srl"_s}
            << QStringList();

        // A payment is listed, though it is zero, so the total of 122.00 is not used in its place
        // and the invoice is discarded.
        QTest::newRow("solo pagamenti a zero")
            << Files{{u"a.xml"_s, ricevuta(u"8"_s, {paga(u"0.00"_s, u"2025-03-10"_s)}).xml()}} << QStringList()
            << QStringList{u"nessun importo da pagare"_s};

        Fattura senzaTermini = ricevuta(u"10"_s, {});
        // Without payment blocks the whole total is due on the invoice date, and the note stays
        // empty because no mode is given. The second invoice lacks the total as well, so there is
        // no amount to write.
        senzaTermini.corpi[0].datiPagamento.clear();
        Fattura senzaTotale = senzaTermini;
        senzaTotale.corpi[0].numero = u"11"_s;
        senzaTotale.corpi[0].totale.clear();
        QTest::newRow("termini non indicati; senza totale nulla")
            << Files{{u"a.xml"_s, senzaTermini.xml()}, {u"b.xml"_s, senzaTotale.xml()}}
            << QStringList{u"01/03/2025|-122.00|1|Fattura n. 10 del 01/03/2025|||Fornitore Srl"_s}
            << QStringList{u"nessun importo da pagare"_s};

        // The same invoice goes through each kind of envelope below, and every readable one must
        // yield the same deadline.
        const QByteArray firmata = ricevuta(u"12"_s, {paga(u"9.99"_s, u"2025-03-20"_s)}).xml();
        const QByteArray der = m_firma->firma(firmata);
        const QString attesa = u"20/03/2025|-9.99|1|Fattura n. 12 del 01/03/2025|Bonifico||Fornitore Srl"_s;
        QTest::newRow("p7m DER") << Files{{u"a.xml.p7m"_s, der}} << QStringList{attesa} << QStringList();
        // With indefinite lengths the content may be split into several pieces, which the reader
        // has to join before parsing the XML.
        QTest::newRow("p7m DER a lunghezza indefinita")
            << Files{{u"a.xml.p7m"_s, m_firma->firma(firmata, true)}} << QStringList{attesa} << QStringList();
        QTest::newRow("p7m base64") << Files{{u"a.xml.p7m"_s, der.toBase64()}} << QStringList{attesa}
                                    << QStringList();
        // The line breaks are not part of the base64 alphabet and must be skipped when decoding.
        QTest::newRow("p7m base64 a righe CRLF")
            << Files{{u"a.xml.p7m"_s, base64ARighe(der, "\r\n")}} << QStringList{attesa} << QStringList();

        // One digit of the signed content changed: the envelope no longer matches.
        QByteArray alterata = der;
        // The signed content sits unencoded in the DER, so its text can be searched. The tag takes
        // 8 bytes, so offset 8 is the 1 and offset 9 the 2: the number becomes 13. The length
        // doesn't change, so the envelope still parses and only the check of the signed digest can
        // notice.
        const qsizetype numero = alterata.indexOf("<Numero>12<");
        alterata[numero + 9] = '3';
        QTest::newRow("p7m alterato") << Files{{u"a.xml.p7m"_s, alterata}} << QStringList()
                                      << QStringList{u"file danneggiato: busta firmata non valida"_s};
        // Half an envelope can't be parsed at all, hence "illeggibile" here where the altered one
        // is "non valida".
        QTest::newRow("p7m troncato") << Files{{u"a.xml.p7m"_s, der.first(der.size() / 2)}} << QStringList()
                                      << QStringList{u"file danneggiato: busta firmata illeggibile"_s};

        Fattura altri = ricevuta(u"13"_s, {paga(u"1.00"_s, u"2025-03-20"_s)});
        altri.cessionario = u"55566677788"_s;
        QTest::newRow("non riguarda l'azienda")
            << Files{{u"a.xml"_s, altri.xml()}} << QStringList() << QStringList{u"non riguarda l'azienda"_s};

        // The same invoice plain and signed: written once.
        QTest::newRow("doppione: xml e p7m della stessa fattura")
            << Files{{u"a.xml"_s, firmata}, {u"a.xml.p7m"_s, der}} << QStringList{attesa}
            << QStringList{u"già importata"_s};

        Fattura autofattura = ricevuta(u"14"_s, {});
        // An ordinary invoice without payments falls back to its total, as number 10 does. For
        // this type the total is not a sum to pay, so the invoice is discarded and the reason
        // names the type.
        autofattura.corpi[0].tipo = u"TD17"_s;
        autofattura.corpi[0].datiPagamento.clear();
        QTest::newRow("integrazione senza pagamenti")
            << Files{{u"a.xml"_s, autofattura.xml()}} << QStringList()
            << QStringList{u"autofattura o integrazione (TD17) senza pagamenti"_s};

        // What the exchange system lets through: no declaration or a
        // windows-1252 one, a byte-order mark, stray instructions, no
        // prefix, an enveloped signature.
        Fattura latina = ricevuta(u"15"_s, {paga(u"2.00"_s, u"2025-03-20"_s)});
        latina.prima = u"<?xml version=\"1.0\" encoding=\"windows-1252\"?><?xml-stylesheet type=\"text/xsl\" href=\"x.xsl\"?>"_s;
        latina.prefisso = u"ns2"_s;
        // Byte 0x80 is the euro sign in windows-1252 and is invalid by itself in UTF-8. The
        // expected name comes out right only if the declared encoding is followed.
        QByteArray latinaXml = latina.xml().replace("Fornitore Srl", "Fornitore \x80 Srl");
        // The signature becomes the last child of the root, after the bodies, and must not disturb
        // their reading.
        latinaXml.replace("</ns2:FatturaElettronica>",
                          "<ds:Signature><ds:SignedInfo/><ds:SignatureValue>AA==</ds:SignatureValue></ds:Signature>"
                          "</ns2:FatturaElettronica>");
        Fattura nuda = ricevuta(u"16"_s, {paga(u"3.00"_s, u"2025-03-20"_s)});
        nuda.prefisso.clear();
        // Counterparties are recognised by VAT number, as secondaImportazione checks, so the
        // second supplier needs its own code to keep its own name.
        nuda.cedente = u"55566677788"_s;
        nuda.cedenteNome = u"Altro Fornitore"_s;
        QTest::newRow("forme tollerate")
            << Files{{u"a.xml"_s, latinaXml}, {u"b.xml"_s, "\xEF\xBB\xBF" + nuda.xml()}}
            << QStringList{u"20/03/2025|-2.00|1|Fattura n. 15 del 01/03/2025|Bonifico||Fornitore € Srl"_s,
                           u"20/03/2025|-3.00|1|Fattura n. 16 del 01/03/2025|Bonifico||Altro Fornitore"_s}
            << QStringList();
    }

    // Goes through the import in its required order: leggi collects the invoices, prepara decides
    // for each row whether it is to be written, and scrivi stores the chosen ones. The outcome is
    // then read from the archive with a separate query.
    void importa()
    {
        QFETCH(Files, files);
        QFETCH(QStringList, scadenze);
        QFETCH(QStringList, scarti);
        ArchiveFixture fixture;
        for (const auto &[nome, contenuto] : files)
            scrivi(fixture.file(nome), contenuto);
        ImportazioneFatture importazione(fixture.data.get());
        importazione.leggi({fixture.folder()});
        // The code has the IT prefix here and is bare in other tests; both forms must match the
        // invoice.
        importazione.prepara(CodiciAzienda(u"IT"_s + Azienda, {}));
        QStringList motivi;
        for (const RigaAnteprima &r : importazione.righe())
            if (!r.daScrivere())
                motivi << r.motivo;
        // The sizes are compared first because a failed QCOMPARE leaves the function, which keeps
        // the index in the loop below within range.
        QCOMPARE(motivi.size(), scarti.size());
        for (int i = 0; i < scarti.size(); ++i)
            QVERIFY2(motivi[i].startsWith(scarti[i]), qPrintable(motivi[i]));
        QCOMPARE(importazione.scrivi(), scadenze.size());
        QCOMPARE(scadenzeInArchivio(*fixture.data), scadenze);
    }

    // A second import of the same files writes nothing; the counterparty is
    // found by its VAT number even under another name, and keeps its codes.
    void secondaImportazione()
    {
        ArchiveFixture fixture;
        Fattura f = ricevuta(u"1"_s, {paga(u"10.00"_s, u"2025-05-01"_s)});
        scrivi(fixture.file(u"a.xml"_s), f.xml());
        ImportazioneFatture prima(fixture.data.get());
        prima.leggi({fixture.file(u"a.xml"_s)});
        prima.prepara(CodiciAzienda(Azienda, {}));
        QVERIFY(prima.righe().first().nuovaControparte);
        QCOMPARE(prima.scrivi(), 1);

        // Same VAT number, new name and new invoice number: only the number makes it another
        // invoice, and the changed name must not create a second counterparty.
        f.cedenteNome = u"Fornitore S.r.l. (nuovo nome)"_s;
        f.corpi[0].numero = u"2"_s;
        scrivi(fixture.file(u"b.xml"_s), f.xml());
        ImportazioneFatture seconda(fixture.data.get());
        seconda.leggi({fixture.folder()});
        seconda.prepara(CodiciAzienda(Azienda, {}));
        QCOMPARE(seconda.righe().size(), 2);
        // The folder now holds both files. The first row is recognised from the archive, and the
        // second shows the stored name instead of the one in the file.
        QCOMPARE(seconda.righe()[0].motivo, u"già importata"_s);
        QCOMPARE(seconda.righe()[1].controparte, u"Fornitore Srl"_s);
        QVERIFY(!seconda.righe()[1].nuovaControparte);
        QCOMPARE(seconda.scrivi(), 1);
        QCOMPARE(fixture.data->destinatari()->recordCount(), 1);

        Query codici(fixture.data->connessione());
        codici.setSql({u"SELECT PartitaIVA, CodiceFiscale, Indirizzo, Localita, Provincia, CAP FROM Destinatari"_s});
        codici.open();
        // The VAT number is stored with its country prefix, the fiscal code without.
        QCOMPARE(codici.asText(PartitaIVA), u"IT"_s + Fornitore);
        QCOMPARE(codici.asText(CodiceFiscale), Fornitore);
        QCOMPARE(codici.asText(u"Indirizzo"_s), u"Via Roma 1"_s);
        QCOMPARE(codici.asText(u"Localita"_s), u"Milano"_s);
    }

    // A failure while writing leaves nothing: neither deadlines nor the new
    // counterparty.
    void unaSolaTransazione()
    {
        ArchiveFixture fixture;
        Fattura f = ricevuta(u"1"_s, {paga(u"10.00"_s, u"2025-05-01"_s), paga(u"10.00"_s, u"2025-06-01"_s)});
        scrivi(fixture.file(u"a.xml"_s), f.xml());
        ImportazioneFatture importazione(fixture.data.get());
        importazione.leggi({fixture.folder()});
        importazione.prepara(CodiciAzienda(Azienda, {}));
        // The archive refuses the second instalment.
        QSqlQuery trigger(fixture.data->connessione()->openDatabase());
        // Refusing number 2 and not number 1 lets the first instalment go in, so there is
        // something to undo. In SQLite ABORT cancels just the failing statement; the earlier rows
        // disappear only if the import rolls back its own transaction.
        QVERIFY(trigger.exec(u"CREATE TRIGGER rifiuta BEFORE INSERT ON Movimenti WHEN NEW.NumeroScadenze = '2' "
                             "BEGIN SELECT RAISE(ABORT, 'rifiutata'); END"_s));
        QVERIFY_THROWS_EXCEPTION(Error, importazione.scrivi());
        QCOMPARE(scadenzeInArchivio(*fixture.data), QStringList());
        Query conta(fixture.data->connessione());
        conta.setSql({u"SELECT COUNT(*) AS n FROM Destinatari"_s});
        conta.open();
        QCOMPARE(conta.asInteger(u"n"_s), 0);
        // The table is checked by direct query above and here through the data module too, which
        // must not keep rows that were undone.
        QCOMPARE(fixture.data->movimenti()->recordCount(), 0);
    }

    // Hostile files: refused with a message, nothing written, memory bounded.
    void fileOstili_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QByteArray>("contenuto");
        QTest::addColumn<QString>("motivo");
        // Each entity repeats the previous one ten times: 10, 100, 1,000 and 10,000 characters,
        // and the root asks for the last four times. The expected reason is the DTD itself, so
        // refusal doesn't depend on how large the expansion would be.
        QTest::newRow("bomba di entità")
            << u"bomba.xml"_s
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">"
                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                          "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]><r>&d;&d;&d;&d;</r>")
            << u"file danneggiato: il documento dichiara un DTD"_s;
        // Same reason as the row above: the declaration is enough, whatever its entities refer to.
        QTest::newRow("entità esterna")
            << u"esterna.xml"_s
            << QByteArray("<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>")
            << u"file danneggiato: il documento dichiara un DTD"_s;
        // The tags are balanced and the file is just 700,000 bytes, so neither syntax nor size is
        // at fault: only the depth limit can stop it.
        QTest::newRow("annidamento profondo") << u"profondo.xml"_s
                                              << QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000)
                                              << u"file danneggiato: elementi annidati oltre"_s;
        // Just the common prefix is expected, since what follows depends on the parser.
        QTest::newRow("non xml") << u"rotto.xml"_s << QByteArray("<FatturaElettronica><") << u"file danneggiato:"_s;
    }

    void fileOstili()
    {
        QFETCH(QString, nome);
        QFETCH(QByteArray, contenuto);
        QFETCH(QString, motivo);
        ArchiveFixture fixture;
        scrivi(fixture.file(nome), contenuto);
        ImportazioneFatture importazione(fixture.data.get());
        importazione.leggi({fixture.file(nome)});
        importazione.prepara(CodiciAzienda(Azienda, {}));
        // A refused file still gets its row in the preview, so the user learns which file was left
        // out and why.
        QCOMPARE(importazione.righe().size(), 1);
        QVERIFY2(importazione.righe()[0].motivo.startsWith(motivo), qPrintable(importazione.righe()[0].motivo));
        QVERIFY(importazione.fileIlleggibili());
        QCOMPARE(importazione.scrivi(), 0);
    }

    // A file far above the limit is refused from its size, unread.
    void fileEnorme()
    {
        ArchiveFixture fixture;
        QFile f(fixture.file(u"enorme.xml"_s));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(200LL * 1024 * 1024)); // sparse: no disk spent
        f.close();
        // Calls the reader directly, without the preparation step: the refusal comes back as the
        // error text of a single source, not as an exception. The size of 200 × 1024 × 1024 bytes
        // is reported as 200 MB.
        const QList<FonteFattura> fonti = LetturaFatture::leggi(f.fileName());
        QCOMPARE(fonti.size(), 1);
        QVERIFY2(fonti[0].errore.startsWith(u"file troppo grande (200 MB"_s), qPrintable(fonti[0].errore));
    }

    // Zip archives: read in memory, entries one by one; a bomb and a name
    // climbing out are refused.
    void zip()
    {
        ArchiveFixture fixture;
        // The sources stay outside the archive folder, so the import can reach them only through
        // the zip.
        QTemporaryDir sorgenti;
        scrivi(sorgenti.filePath(u"uno.xml"_s), ricevuta(u"1"_s, {paga(u"10.00"_s, u"2025-05-01"_s)}).xml());
        scrivi(sorgenti.filePath(u"due.xml.p7m"_s), m_firma->firma(ricevuta(u"2"_s, {paga(u"20.00"_s, u"2025-05-01"_s)}).xml()));
        scrivi(sorgenti.filePath(u"leggimi.txt"_s), "non una fattura");
        // Zeros inflate a thousandfold.
        scrivi(sorgenti.filePath(u"bomba.xml"_s), QByteArray(20 * 1024 * 1024, ' '));
        QProcess zip;
        zip.setWorkingDirectory(sorgenti.path());
        // The entries are stored in the order of these arguments, and the row indexes checked
        // below follow it. The test needs the zip tool on the search path.
        zip.start(u"zip"_s, {u"-q"_s, fixture.file(u"fatture.zip"_s), u"uno.xml"_s, u"due.xml.p7m"_s, u"leggimi.txt"_s, u"bomba.xml"_s});
        QVERIFY(zip.waitForFinished());
        QCOMPARE(zip.exitCode(), 0);

        ImportazioneFatture importazione(fixture.data.get());
        importazione.leggi({fixture.file(u"fatture.zip"_s)});
        importazione.prepara(CodiciAzienda(Azienda, {}));
        // Four entries give three rows: the text file is passed over without one, while the
        // refused entry keeps its row with the reason.
        QCOMPARE(importazione.righe().size(), 3);
        QVERIFY(importazione.righe()[0].fonte.endsWith(u"fatture.zip: uno.xml"_s));
        QVERIFY(importazione.righe()[1].fonte.endsWith(u"fatture.zip: due.xml.p7m"_s));
        QVERIFY2(importazione.righe()[2].motivo.contains(u"si espande in modo anomalo"_s), qPrintable(importazione.righe()[2].motivo));
        // A refused entry doesn't stop the others: both invoices of the same zip are written.
        QCOMPARE(importazione.scrivi(), 2);
    }

    void zipConNomeCheRisale()
    {
        ArchiveFixture fixture;
        QTemporaryDir sorgenti;
        // The folder must exist to serve as working directory: from inside it, ../x.xml reaches
        // the file and gives the entry a name that leads upwards.
        QDir(sorgenti.path()).mkdir(u"d"_s);
        scrivi(sorgenti.filePath(u"x.xml"_s), ricevuta(u"1"_s, {paga(u"10.00"_s, u"2025-05-01"_s)}).xml());
        QProcess zip;
        zip.setWorkingDirectory(sorgenti.filePath(u"d"_s));
        zip.start(u"zip"_s, {u"-q"_s, fixture.file(u"risale.zip"_s), u"../x.xml"_s});
        QVERIFY(zip.waitForFinished());
        ImportazioneFatture importazione(fixture.data.get());
        importazione.leggi({fixture.file(u"risale.zip"_s)});
        importazione.prepara(CodiciAzienda(Azienda, {}));
        QCOMPARE(importazione.righe().size(), 1);
        // The content is an ordinary invoice that would otherwise be accepted, so the name alone
        // causes the refusal.
        QVERIFY2(importazione.righe()[0].motivo.contains(u"nome di file non ammesso"_s),
                 qPrintable(importazione.righe()[0].motivo));
        QCOMPARE(importazione.scrivi(), 0);
    }

    // The command line: its lines, its exit status, the firm's code from
    // the archive or from --partita-iva.
    void rigaDiComando()
    {
        ArchiveFixture fixture;
        scrivi(fixture.file(u"a.xml"_s), ricevuta(u"1"_s, {paga(u"10.00"_s, u"2025-05-01"_s)}).xml());
        scrivi(fixture.file(u"b.xml"_s), "<rotto");
        QString testo, errori;
        QTextStream out(&testo), err(&errori);
        const QString cartella = fixture.folder();

        // Status 2 means the call can't be carried out: no arguments, an option without its value,
        // no firm's code to be found. The third case works only while the archive holds no code,
        // so it must come before the code is saved below. Messages go to err and leave out empty.
        QCOMPARE(importaFattureDaRigaDiComando({}, cartella, out, err), 2);
        QCOMPARE(importaFattureDaRigaDiComando({u"--partita-iva"_s}, cartella, out, err), 2);
        QCOMPARE(importaFattureDaRigaDiComando({fixture.file(u"a.xml"_s)}, cartella, out, err), 2);
        QVERIFY2(errori.contains(u"--partita-iva"_s), qPrintable(errori));
        QVERIFY(testo.isEmpty());

        // The space after IT is accepted. Status 1 reports that a file could not be read, even
        // though the other one was written.
        QCOMPARE(importaFattureDaRigaDiComando({u"--partita-iva"_s, u"IT "_s + Azienda, cartella}, cartella, out, err), 1);
        const QStringList righe = testo.split(u'\n', Qt::SkipEmptyParts);
        // One line for each file, then the summary.
        QCOMPARE(righe.size(), 3);
        QVERIFY2(righe[0].startsWith(u"Scritta "_s) && righe[0].contains(u"Fornitore Srl (nuova); scadenza 01/05/2025; -10,00; Bonifico"_s),
                 qPrintable(righe[0]));
        QVERIFY2(righe[1].startsWith(u"Scartato "_s) && righe[1].contains(u"file danneggiato"_s), qPrintable(righe[1]));
        QCOMPARE(righe[2], u"Scadenze scritte: 1. Fatture o file senza scadenze: 0. File non leggibili: 1."_s);

        // The firm's code kept in the archive serves without the option.
        DatiAzienda azienda;
        // The command gets the folder and not the open data module, so it can find the code only
        // if it has been stored in the archive.
        azienda.partitaIva = Azienda;
        azienda.scriviAnagrafica(*fixture.data->connessione());
        testo.clear();
        // Status 0 although nothing is written: an invoice already imported is not an error. It
        // also shows that the earlier run saved its deadline.
        QCOMPARE(importaFattureDaRigaDiComando({fixture.file(u"a.xml"_s)}, cartella, out, err), 0);
        QVERIFY2(testo.contains(u"già importata"_s), qPrintable(testo));
    }
};

// No widgets are used here, so a QCoreApplication is enough and the tests can run without a
// display.
QTEST_GUILESS_MAIN(TestImportaFatture)
#include "tst_importafatture.moc"
