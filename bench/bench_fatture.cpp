// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchArchive.h"

#include "fatture/ImportazioneFatture.h"
#include "store/ModuloDati.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Used twice: as the buyer's code in each generated invoice and as the firm's own code given to
// prepara. The two must agree for the invoices to count as addressed to the firm.
const QString Azienda = u"01234567890"_s;

// One supplier's invoice to the firm with three instalments, in the
// structure the exchange system hands out.
QByteArray fattura(int numero, int fornitore, QRandomGenerator &caso)
{
    // bounded(365) gives 0 to 364, so the dates run from 2026-01-01 to 2026-12-31.
    const QDate data = QDate(2026, 1, 1).addDays(caso.bounded(365));
    QString pagamenti;
    // Each due date is counted from the invoice date and not from the previous instalment: 31
    // January gives 28 February, 31 March and 30 April. The decimals are drawn from 10 to 98, so
    // they have two digits without padding.
    for (int rata = 1; rata <= 3; ++rata)
        pagamenti += u"<DettaglioPagamento><ModalitaPagamento>MP05</ModalitaPagamento>"
                     "<DataScadenzaPagamento>%1</DataScadenzaPagamento><ImportoPagamento>%2.%3</ImportoPagamento>"
                     "<IBAN>IT60X0542811101000000123456</IBAN></DettaglioPagamento>"_s
                         .arg(data.addMonths(rata).toString(Qt::ISODate))
                         .arg(caso.bounded(100, 5000))
                         .arg(caso.bounded(10, 99));
    // Seller and buyer share this structure; %1 stands twice in the text, so the same name opens
    // and closes the element.
    const auto soggetto = [](const QString &elemento, const QString &codice, const QString &nome) {
        return u"<%1><DatiAnagrafici><IdFiscaleIVA><IdPaese>IT</IdPaese><IdCodice>%2</IdCodice></IdFiscaleIVA>"
               "<Anagrafica><Denominazione>%3</Denominazione></Anagrafica></DatiAnagrafici><Sede>"
               "<Indirizzo>Via Roma 1</Indirizzo><CAP>20100</CAP><Comune>Milano</Comune><Provincia>MI</Provincia>"
               "<Nazione>IT</Nazione></Sede></%1>"_s.arg(elemento, codice, nome);
    };
    // All five markers are filled by one arg call, so text already put in is not searched again
    // for markers.
    const QString xml = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><p:FatturaElettronica versione=\"FPR12\" "
                        "xmlns:p=\"http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2\">"
                        "<FatturaElettronicaHeader><DatiTrasmissione><FormatoTrasmissione>FPR12</FormatoTrasmissione>"
                        "</DatiTrasmissione>%1%2</FatturaElettronicaHeader><FatturaElettronicaBody><DatiGenerali>"
                        "<DatiGeneraliDocumento><TipoDocumento>TD01</TipoDocumento><Divisa>EUR</Divisa>"
                        "<Data>%3</Data><Numero>%4</Numero></DatiGeneraliDocumento></DatiGenerali>"
                        "<DatiBeniServizi><DettaglioLinee><NumeroLinea>1</NumeroLinea><Descrizione>Merce</Descrizione>"
                        "<PrezzoTotale>100.00</PrezzoTotale><AliquotaIVA>22.00</AliquotaIVA></DettaglioLinee>"
                        "</DatiBeniServizi><DatiPagamento><CondizioniPagamento>TP01</CondizioniPagamento>%5"
                        "</DatiPagamento></FatturaElettronicaBody></p:FatturaElettronica>"_s
                            .arg(soggetto(u"CedentePrestatore"_s, u"%1"_s.arg(20000000000LL + fornitore),
                                          u"Fornitore %1 Srl"_s.arg(fornitore)),
                                 soggetto(u"CessionarioCommittente"_s, Azienda, u"Azienda Spa"_s),
                                 data.toString(Qt::ISODate), QString::number(numero), pagamenti);
    // The bytes must be UTF-8, as the XML declaration at the top says.
    return xml.toUtf8();
}

// The folder of generated invoices, made once per run (fixed seed).
const QString &cartellaFatture(int quante)
{
    // Static, so the folder lasts until the process ends and both benchmarks here read the same
    // files.
    static QTemporaryDir dir;
    static int fatte = 0;
    // A second call with the same count finds the folder already filled and writes nothing.
    if (fatte != quante) {
        QRandomGenerator caso(26);
        for (int i = 0; i < quante; ++i) {
            // The invoices go round 200 suppliers, five each for 1000 files, and the number in the
            // name is the supplier code fattura writes inside. The suffix is the index in base 36,
            // five places wide, which keeps names distinct: index 235 gives IT20000000035_0006j.
            QFile f(dir.filePath(u"IT%1_%2.xml"_s.arg(20000000000LL + i % 200).arg(i, 5, 36, QChar(u'0'))));
            if (f.open(QIODevice::WriteOnly))
                f.write(fattura(i + 1, i % 200, caso));
        }
        fatte = quante;
    }
    static const QString path = dir.path();
    return path;
}

// The whole import of a folder of invoices into a large archive: reading,
// judging, the plan against the archive and the writing, in one
// transaction, of 3 instalments each and their new counterparties.
void ImportInvoices(benchmark::State &state)
{
    const QString &cartella = cartellaFatture(int(state.range(0)));
    qint64 scritte = 0;
    for (auto _ : state) {
        // Each iteration needs a new archive, since a second import into the same one would meet
        // the invoices written by the first. Building and releasing it is kept out of the measured
        // time.
        state.PauseTiming();
        auto program = std::make_unique<BenchProgram>(100000);
        state.ResumeTiming();
        ImportazioneFatture importazione(program->data.get());
        // The three steps depend on each other: leggi takes in the files, prepara judges them for
        // this firm and plans against the archive, and scrivi carries out that plan.
        importazione.leggi({cartella});
        importazione.prepara(CodiciAzienda(Azienda, {}));
        scritte += importazione.scrivi();
        state.PauseTiming();
        program.reset();
        state.ResumeTiming();
    }
    // The sum of what scrivi returned over the iterations, so it is not multiplied by their
    // number.
    state.SetItemsProcessed(scritte);
}
// A fixed count, because the library would otherwise choose its own from the measured time alone
// and repeat the costly untimed archive building as often.
BENCHMARK(ImportInvoices)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The yardstick: xmllint only parsing the same files, in one process.
void XmllintInvoices(benchmark::State &state)
{
    const QString &cartella = cartellaFatture(int(state.range(0)));
    QStringList file;
    // entryList returns bare names, so the folder is joined on again; this listing is done once,
    // before timing.
    for (const QString &nome : QDir(cartella).entryList(QDir::Files))
        file << QDir(cartella).filePath(nome);
    for (auto _ : state) {
        QProcess xmllint;
        // --noout drops the printed tree, leaving the parsing. All files go to one process, so its
        // start is paid once per iteration.
        xmllint.start(u"xmllint"_s, QStringList{u"--noout"_s} + file);
        if (!xmllint.waitForFinished(60000) || xmllint.exitCode() != 0) {
            state.SkipWithError("xmllint is not installed or failed");
            return;
        }
    }
}
// The parsing runs in a child process, so the real time is the figure to compare; the CPU time
// shown is this process's own.
BENCHMARK(XmllintInvoices)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}
