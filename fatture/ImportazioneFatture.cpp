// SPDX-License-Identifier: GPL-3.0-or-later
#include "fatture/ImportazioneFatture.h"

#include "components/Errors.h"
#include "components/recordstore/Connection.h"
#include "components/recordstore/Query.h"
#include "components/recordstore/TableCursor.h"
#include "store/ModuloDati.h"
#include "store/Schema.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;
using namespace Schema::Campo;

namespace {

// The widths of the archive's columns: a longer value would be refused.
constexpr int LarghezzaNome = 40;
constexpr int LarghezzaIndirizzo = 40;
constexpr int LarghezzaLocalita = 30;
// Applied both to the stored number and to the key in chiave(); the two cuts must stay equal.
constexpr int LarghezzaNumero = 20;

// The name as the archive can hold it: inner spaces collapsed, then cut to the column. A party
// without a name is called by its VAT number, or by its tax code when that is missing too.
QString nomeDi(const SoggettoFattura &s)
{
    const QString nome = s.denominazione.simplified();
    if (!nome.isEmpty())
        return nome.left(LarghezzaNome);
    return s.idCodice.isEmpty() ? s.codiceFiscale : QString(s.idPaese + s.idCodice);
}

QString partitaIvaDi(const SoggettoFattura &s)
{
    return s.idCodice.isEmpty() ? QString() : s.idPaese.trimmed().toUpper() + s.idCodice.trimmed();
}

// The cadence whose step the instalments' dates follow, so that adding one
// later steps the same way; monthly when they follow none.
int cadenzaDi(const QList<ScadenzaFattura> &scadenze)
{
    // Compares each date with one step from the date before it. A month end also passes when the
    // step lands in the same month: from 29 February one month gives 29 March, and 31 March is
    // accepted.
    const auto segue = [&](auto passo) {
        for (int i = 1; i < scadenze.size(); ++i) {
            const QDate atteso = passo(scadenze[i - 1].data);
            const QDate data = scadenze[i].data;
            const bool fineMese = data.day() == data.daysInMonth() && atteso.year() == data.year()
                && atteso.month() == data.month();
            if (atteso != data && !fineMese)
                return false;
        }
        return true;
    };
    // A single instalment has no pair to compare and ends here; the caller uses the result only
    // for two or more.
    if (segue([](QDate d) { return d.addDays(1); }))
        return 1;
    if (segue([](QDate d) { return d.addDays(7); }))
        return 2;
    // Months of the step, then the cadence's key. 31 January, 31 March and 31 May fail the
    // one-month step, since February is expected, and match two months, giving 4.
    const std::pair<int, int> mesi[] = {{1, 3}, {2, 4}, {3, 5}, {6, 6}, {12, 7}};
    for (const auto &[passo, cadenza] : mesi)
        if (segue([passo](QDate d) { return d.addMonths(passo); }))
            return cadenza;
    return 3;
}

}

ImportazioneFatture::ImportazioneFatture(ModuloDati *data) : m_data(data) {}

// Replaces the sources of an earlier call. Planned invoices point into these documents, so
// prepara() must run again before scrivi().
void ImportazioneFatture::leggi(const QStringList &percorsi)
{
    m_fonti.clear();
    for (const QString &file : LetturaFatture::fileDa(percorsi))
        m_fonti << LetturaFatture::leggi(file);
}

// The pointer leads into the sources and holds until the next leggi(). Files that gave no document
// are passed over.
const DocumentoFattura *ImportazioneFatture::primoDocumento() const
{
    for (const FonteFattura &f : m_fonti)
        if (!f.documenti.isEmpty())
            return &f.documenti.first();
    return nullptr;
}

int ImportazioneFatture::scadenzeDaScrivere() const
{
    return int(std::count_if(m_righe.cbegin(), m_righe.cend(), [](const RigaAnteprima &r) { return r.daScrivere(); }));
}

// Looks at the rows, so it has a meaning only after prepara(). Invoices skipped for other reasons
// do not count.
bool ImportazioneFatture::fileIlleggibili() const
{
    return std::any_of(m_righe.cbegin(), m_righe.cend(), [](const RigaAnteprima &r) { return r.illeggibile; });
}

// Loads the counterparties and the keys of the invoices already stored, so that planning needs no
// query for each invoice. Everything is cleared first, including counterparties planned by an
// earlier run.
void ImportazioneFatture::leggiArchivio()
{
    m_controparti.clear();
    m_soggettiNuovi.clear();
    m_perCodice.clear();
    m_perNome.clear();
    m_giaImportate.clear();
    Connection &connessione = *m_data->connessione();
    // An archive may lack the two code columns. This choice governs both the query below and the
    // writing in scriviControparte().
    m_codiciInArchivio = Schema::hasTaxCodes(connessione);

    Query destinatari(&connessione);
    destinatari.setSql({m_codiciInArchivio ? u"SELECT IDDestinatari, Nome, PartitaIVA, CodiceFiscale FROM Destinatari"_s
                                           : u"SELECT IDDestinatari, Nome FROM Destinatari"_s});
    destinatari.setFieldTypes(Schema::destinatari().fields
                              + QList<FieldDef>{FieldDef::text(PartitaIVA, 30), FieldDef::text(CodiceFiscale, 16)});
    destinatari.open();
    for (destinatari.first(); !destinatari.eof(); destinatari.next()) {
        Controparte c{destinatari.asInteger(IDDestinatari), destinatari.asText(Nome), {}, {}};
        if (m_codiciInArchivio) {
            c.partitaIva = CodiciAzienda::normalizza(destinatari.asText(PartitaIVA));
            c.codiceFiscale = CodiciAzienda::normalizza(destinatari.asText(CodiceFiscale));
        }
        const int indice = int(m_controparti.size());
        m_controparti << c;
        // Keeps this list in step with `m_controparti`: the same index serves both, and existing
        // records hold an empty party.
        m_soggettiNuovi << SoggettoFattura{};
        // When two records share a code, the first one read keeps it; names below follow the same
        // rule.
        for (const QString &codice : {c.partitaIva, c.codiceFiscale})
            if (!codice.isEmpty() && !m_perCodice.contains(codice))
                m_perCodice.insert(codice, indice);
        if (!m_perNome.contains(c.nome.trimmed()))
            m_perNome.insert(c.nome.trimmed(), indice);
    }
    destinatari.close();

    QHash<qint64, int> indicePerId;
    for (int i = 0; i < m_controparti.size(); ++i)
        indicePerId.insert(m_controparti[i].id, i);
    Query movimenti(&connessione);
    // Without a number and a date no key can be built, so those rows cannot mark an invoice as
    // imported.
    movimenti.setSql({u"SELECT IDDestinatari, NumDocumento, DataDocumento, TipoScadenza, Descrizione FROM Movimenti"_s,
                      u"WHERE NumDocumento IS NOT NULL AND DataDocumento IS NOT NULL"_s});
    movimenti.setFieldTypes(Schema::movimenti().fields);
    movimenti.open();
    for (movimenti.first(); !movimenti.eof(); movimenti.next()) {
        const auto indice = indicePerId.constFind(movimenti.asInteger(IDDestinatari));
        if (indice == indicePerId.cend())
            continue;
        DocumentoFattura d;
        d.numero = movimenti.asText(NumDocumento);
        d.data = movimenti.asDate(DataDocumento);
        // The document type is not among the columns read, so the start of the description stands
        // for it. The text written for credit notes must keep this beginning, or they would no
        // longer be recognised.
        d.tipo = movimenti.asText(Descrizione).startsWith(u"Nota di credito"_s) ? u"TD04"_s : u"TD01"_s;
        // The instalments of one invoice give the same key and count once in the set.
        m_giaImportate.insert(chiave(*indice, d, movimenti.asInteger(TipoScadenza) == 0));
    }
    movimenti.close();
}

// Identifies an invoice within one preparation, as the counterparty is an index and not a stored
// key. Number "12/A" of 31 March 2024, a credit for counterparty 3 and no credit note, gives
// "3|12/A|2024-03-31|0|0". The number is cut as the archive cuts it, so a long one still matches
// when imported again.
QString ImportazioneFatture::chiave(int controparte, const DocumentoFattura &d, bool credito) const
{
    // The seller is either the firm (a credit) or the counterparty (a debit):
    // the counterparty and the side stand for the seller's code.
    return u"%1|%2|%3|%4|%5"_s.arg(controparte)
        .arg(d.numero.left(LarghezzaNumero), d.data.toString(Qt::ISODate))
        .arg(credito ? 0 : 1)
        .arg(ScadenzeFattura::notaDiCredito(d.tipo) ? 1 : 0);
}

// Looks by VAT number, then tax code, then name, and plans a new counterparty only when all fail.
// It returns an index into `m_controparti`; nothing is written here.
int ImportazioneFatture::trovaOCreaControparte(const SoggettoFattura &s)
{
    const QString partitaIva = CodiciAzienda::normalizza(s.idCodice);
    const QString codiceFiscale = CodiciAzienda::normalizza(s.codiceFiscale);
    for (const QString &codice : {partitaIva, codiceFiscale})
        if (!codice.isEmpty())
            if (const auto trovata = m_perCodice.constFind(codice); trovata != m_perCodice.cend())
                return *trovata;
    const QString nome = nomeDi(s);
    if (const auto trovata = m_perNome.constFind(nome); trovata != m_perNome.cend())
        return *trovata;
    const int indice = int(m_controparti.size());
    // The key stays 0 until scrivi() saves the record.
    m_controparti << Controparte{0, nome, partitaIva, codiceFiscale, true};
    m_soggettiNuovi << s;
    // Registered at once, so the next invoice of the same party finds this entry. No check for
    // duplicates is needed: a code already present would have returned above.
    for (const QString &codice : {partitaIva, codiceFiscale})
        if (!codice.isEmpty())
            m_perCodice.insert(codice, indice);
    m_perNome.insert(nome, indice);
    return indice;
}

void ImportazioneFatture::scarta(const QString &fonte, const DocumentoFattura *d, const QString &motivo,
                                 bool illeggibile)
{
    RigaAnteprima r;
    r.fonte = fonte;
    r.motivo = motivo;
    r.illeggibile = illeggibile;
    // A whole file that is skipped has no document, so number and date stay empty in its row.
    if (d) {
        r.numero = d->numero;
        r.dataDocumento = d->data;
    }
    m_righe << r;
}

// Plans one invoice: either a single row with the reason for skipping it, or one row per
// instalment and an entry for scrivi().
void ImportazioneFatture::aggiungiFattura(const QString &fonte, const DocumentoFattura &d,
                                          const CodiciAzienda &azienda)
{
    EsitoFattura esito = ScadenzeFattura::valuta(d, azienda);
    // Checked before the counterparty is looked up, so a refused invoice never adds a new one.
    if (!esito.motivoScarto.isEmpty())
        return scarta(fonte, &d, esito.motivoScarto);
    const int controparte = trovaOCreaControparte(esito.controparte(d));
    // The side is taken from the first instalment, so an accepted invoice must have at least one.
    const QString k = chiave(controparte, d, EsitoFattura::tipoScadenza(esito.scadenze.first()) == 0);
    // A counterparty planned only now cannot have earlier invoices, so the
    // planned one was met in this same import.
    if (m_giaImportate.contains(k))
        return scarta(fonte, &d, ScadenzeFattura::GiaImportata);
    // Recorded already while planning, so the same invoice in a second file is skipped too.
    m_giaImportate.insert(k);
    const Controparte &c = m_controparti[controparte];
    const int rate = int(esito.scadenze.size());
    for (int i = 0; i < rate; ++i) {
        const ScadenzaFattura &s = esito.scadenze[i];
        RigaAnteprima r;
        r.fonte = fonte;
        r.controparte = c.nome;
        r.nuovaControparte = c.nuova;
        r.numero = d.numero;
        r.dataDocumento = d.data;
        r.scadenza = s.data;
        r.importo = s.importo;
        r.modalita = s.modalita;
        // Numbered only when there are several: three instalments show 1 to 3 of 3, a single one
        // has 0 and 0.
        r.rata = rate > 1 ? i + 1 : 0;
        r.rate = rate > 1 ? rate : 0;
        r.terminiNonIndicati = esito.terminiNonIndicati;
        m_righe << r;
    }
    // Comes last because the loop above still reads `esito`, which is moved from here. The
    // document is kept by address, not copied.
    m_pianificate << FatturaPianificata{&d, std::move(esito), controparte};
}

// Plans everything from the sources already read and the archive as it is now, without writing. It
// can be repeated, for instance with other codes, as it starts from empty lists.
void ImportazioneFatture::prepara(const CodiciAzienda &azienda)
{
    m_righe.clear();
    m_pianificate.clear();
    leggiArchivio();
    for (const FonteFattura &f : m_fonti) {
        // An error marks the file as unreadable, which fileIlleggibili() reports; a plain reason
        // for skipping does not.
        if (!f.errore.isEmpty())
            scarta(f.nome, nullptr, f.errore, true);
        else if (!f.scarto.isEmpty())
            scarta(f.nome, nullptr, f.scarto);
        for (const DocumentoFattura &d : f.documenti)
            aggiungiFattura(f.nome, d, azienda);
    }
}

void ImportazioneFatture::primaDiScrivere()
{
    // The last moment before anything is written: a copy of the archive as
    // it was, kept like every copy made before a change of many rows.
    m_data->copiaPrimaDiUnaModificaDiMassa(u"prima dell'importazione delle fatture"_s);
}

// Writes the plan in one transaction, so either all of it is stored or none. Counterparties go
// first because the movements need their keys. It returns the number of deadlines written.
int ImportazioneFatture::scrivi()
{
    // With nothing planned, the copy of the archive is not made either.
    if (m_pianificate.isEmpty())
        return 0;
    primaDiScrivere();
    try {
        // Declared inside the try block, so it is destroyed before the handler below starts to
        // tidy up the cursors.
        Transaction transazione(*m_data->connessione());
        for (int i = 0; i < m_controparti.size(); ++i)
            if (m_controparti[i].nuova)
                m_controparti[i].id = scriviControparte(m_controparti[i], m_soggettiNuovi[i]);
        for (const FatturaPianificata &f : m_pianificate)
            scriviFattura(f);
        transazione.commit();
    } catch (...) {
        // The cursors have undone what the transaction wrote; a record
        // refused on its way in is still pending and goes too.
        for (TableCursor *t : {m_data->movimenti(), m_data->destinatari()})
            if (t->isEditing())
                t->cancel();
        // The keys belonged to records that were undone. The plan itself is kept, with these
        // counterparties still marked as new.
        for (Controparte &c : m_controparti)
            if (c.nuova)
                c.id = 0;
        throw;
    }
    const int scritte = scadenzeDaScrivere();
    // A second call then finds nothing to do and cannot write the same invoices twice. The preview
    // rows stay for the summary.
    m_pianificate.clear();
    for (Controparte &c : m_controparti)
        c.nuova = false;
    return scritte;
}

// Saves a planned counterparty and returns its key. Texts are cut to their columns, as a longer
// value would be refused and undo the whole import.
qint64 ImportazioneFatture::scriviControparte(Controparte &c, const SoggettoFattura &s)
{
    TableCursor *t = m_data->destinatari();
    t->append();
    t->setValue(Nome, c.nome);
    t->setValue(u"Indirizzo"_s, s.indirizzo.simplified().left(LarghezzaIndirizzo));
    t->setValue(u"Localita"_s, s.comune.simplified().left(LarghezzaLocalita));
    // Anything but two characters is left out, not cut, since part of a longer name would be a
    // wrong province.
    if (s.provincia.trimmed().size() == 2)
        t->setValue(u"Provincia"_s, s.provincia.trimmed().toUpper());
    // A longer postal code is omitted for the same reason.
    if (s.cap.trimmed().size() <= 5)
        t->setValue(u"CAP"_s, s.cap.trimmed());
    t->post();
    // Read after the post, because a new record has its key only once saved.
    const qint64 id = t->asInteger(IDDestinatari);
    if (m_codiciInArchivio) {
        QSqlQuery q(m_data->connessione()->openDatabase());
        q.prepare(u"UPDATE Destinatari SET PartitaIVA = ?, CodiceFiscale = ? WHERE IDDestinatari = ?"_s);
        // A missing code is stored as NULL, not as empty text.
        const auto testo = [](const QString &v) {
            return v.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(v);
        };
        q.addBindValue(testo(partitaIvaDi(s).left(30)));
        q.addBindValue(testo(s.codiceFiscale.trimmed().toUpper().left(16)));
        q.addBindValue(id);
        // Throwing here lets scrivi() undo the record just posted as well.
        if (!q.exec())
            throw m_data->connessione()->statementFailed(q.lastError(), true);
    }
    return id;
}

// Writes one movement per instalment through the shared cursor and ties several together as a
// series. It relies on the counterparty's key, already set by scrivi().
void ImportazioneFatture::scriviFattura(const FatturaPianificata &f)
{
    TableCursor *t = m_data->movimenti();
    const DocumentoFattura &d = *f.documento;
    const QList<ScadenzaFattura> &scadenze = f.esito.scadenze;
    const int rate = int(scadenze.size());
    const int cadenza = cadenzaDi(scadenze);
    // Zero means that no instalment has been saved yet and the series has no key.
    qint64 serie = 0;
    for (int i = 0; i < rate; ++i) {
        const ScadenzaFattura &s = scadenze[i];
        t->append();
        t->setValue(TipoScadenza, EsitoFattura::tipoScadenza(s));
        t->setValue(Data, s.data);
        t->setValue(Anno, QString::number(s.data.year()));
        // The month has no leading zero: March 2024 is "2024-3".
        t->setValue(AnnoMese, u"%1-%2"_s.arg(s.data.year()).arg(s.data.month()));
        t->setValue(Descrizione, f.esito.descrizione(d, i + 1));
        if (const QString nota = EsitoFattura::nota(s); !nota.isEmpty())
            t->setValue(Note, nota);
        t->setValue(IDDestinatari, m_controparti[f.controparte].id);
        t->setValue(Importo, QVariant::fromValue(s.importo));
        // A new deadline starts with no partial payments, stored as an explicit zero.
        t->setValue(TotaleAcconto, QVariant::fromValue(Currency()));
        t->setValue(NumDocumento, d.numero.left(LarghezzaNumero));
        t->setValue(DataDocumento, d.data);
        if (rate > 1) {
            t->setValue(NumScadenze, rate);
            t->setValue(IDCadenze, cadenza);
            t->setValue(Ricorsivo, 1);
            t->setValue(NumeroScadenze, QString::number(i + 1));
            // From the second instalment on. If the first was saved with key 120, it was given 120
            // as its own series, and the others take 120 here before their only post.
            if (serie != 0)
                t->setValue(TrGrpRow, serie);
        }
        t->post();
        // As the deadline dialog does: the series is known by its first
        // instalment's key, which exists once that is saved.
        if (rate > 1 && serie == 0) {
            serie = t->asInteger(TrRowId);
            t->edit();
            t->setValue(TrGrpRow, serie);
            t->post();
        }
    }
}
