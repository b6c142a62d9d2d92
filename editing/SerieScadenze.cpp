// SPDX-License-Identifier: GPL-3.0-or-later
#include "editing/SerieScadenze.h"

#include "components/Errors.h"
#include "components/recordstore/Connection.h"
#include "components/recordstore/Query.h"
#include "components/recordstore/TableCursor.h"
#include "editing/DateSerie.h"
#include "store/ModuloDati.h"
#include "store/Schema.h"

using namespace Qt::StringLiterals;
using namespace Schema::Campo;

SerieScadenze::SerieScadenze(ModuloDati *data, QObject *parent)
    : QObject(parent)
    , AggiornaNumeroRate(new Query(data->connessione(), this))
    , RateDellaSerie(new Query(data->connessione(), this))
    , m_data(data)
    , m_numScadenzeArchivio(new Query(data->connessione(), this))
{
    AggiornaNumeroRate->setObjectName(u"AggiornaNumeroRate"_s);
    AggiornaNumeroRate->setSql(
        {u"UPDATE Movimenti"_s, u"SET  NumScadenze = :IDNScadenze"_s, u"WHERE TrGrpRow = :IDRighe"_s});

    // NumeroScadenze is text: ordered as text, "10" would come before "2".
    RateDellaSerie->setObjectName(u"RateDellaSerie"_s);
    RateDellaSerie->setSql({u"SELECT Descrizione, NumeroScadenze, TrGrpRow, Data"_s, u"FROM Movimenti"_s,
                            u"WHERE TrGrpRow = :IDRighe"_s, u"ORDER BY CAST(NumeroScadenze AS INTEGER)"_s});
    RateDellaSerie->setFieldTypes(Schema::movimenti().fields);

    m_numScadenzeArchivio->setSql({u"SELECT NumScadenze FROM Movimenti"_s, u"WHERE TrRowId = :IDRiga"_s});
    m_numScadenzeArchivio->setFieldTypes(Schema::movimenti().fields);
}

void SerieScadenze::SalvaScadenza(ModalitaScadenza modalita, bool fineMese)
{
    TableCursor *t = m_data->movimenti();
    if (!t->isEditing())
        t->edit();
    QVariantList inSospeso;
    for (int i = 0; i < t->fields().size(); ++i)
        inSospeso << (t->isLookupField(i) ? QVariant() : t->value(t->fields()[i].name));
    bool scritto = false;
    try {
        salvaInTransazione(modalita, fineMese, scritto);
    } catch (...) {
        // A refusal of the first post wrote nothing and left the record
        // pending as it was; anything later has been rolled back by now.
        if (scritto)
            riprendiInSospeso(inSospeso, modalita != ModalitaScadenza::Modifica);
        throw;
    }
}

void SerieScadenze::salvaInTransazione(ModalitaScadenza modalita, bool fineMese, bool &scritto)
{
    const bool nuova = modalita != ModalitaScadenza::Modifica;
    TableCursor *t = m_data->movimenti();
    Transaction transazione(*m_data->connessione());
    const QDate data = t->asDate(Data);
    // Without a date the rule refuses the save just below.
    if (data.isValid()) {
        t->setValue(AnnoMese, DateSerie::annoMese(data));
        t->setValue(Anno, DateSerie::anno(data));
    }
    if (nuova && t->isNull(TotaleAcconto))
        t->setValue(TotaleAcconto, QVariant::fromValue(Currency()));
    t->post();
    scritto = true;
    if (modalita == ModalitaScadenza::Nuova && t->asInteger(NumScadenze) > 0) {
        t->edit();
        t->setValue(NumeroScadenze, u"1"_s);
        t->setValue(TrGrpRow, t->asInteger(TrRowId));
        t->setValue(Ricorsivo, 1);
        t->post();
        CreaScadenze(fineMese);
    }
    if (modalita == ModalitaScadenza::NuovaRata)
        AggiornaNumScadenze();
    transazione.commit();
}

void SerieScadenze::riprendiInSospeso(const QVariantList &valori, bool nuova)
{
    TableCursor *t = m_data->movimenti();
    try {
        if (t->isEditing())
            t->cancel();
        try {
            t->refresh();
        } catch (...) {
            // The server has gone away: the cursor has undone the batch by
            // itself and keeps the rows it had, so the typed record goes
            // back all the same, to be saved once the server is back.
        }
        if (nuova) {
            t->append();
        } else if (!t->locate(TrRowId, valori.value(t->requireField(TrRowId)))) {
            return; // deleted meanwhile by another program: nothing to edit
        } else {
            t->edit();
        }
        for (int i = 0; i < valori.size(); ++i) {
            const FieldDef &campo = t->fields()[i];
            if (!t->isLookupField(i) && !campo.autoIncrement)
                t->setValue(campo.name, valori[i]);
        }
    } catch (...) {
        // The failure of the save is the one worth reporting.
    }
}

void SerieScadenze::CreaScadenze(bool fineMese)
{
    TableCursor *t = m_data->movimenti();
    const qint64 cadenza = t->asInteger(IDCadenze);
    const QVariant tipo = t->value(TipoScadenza);
    const QVariant descrizione = t->value(Descrizione);
    const QVariant destinatario = t->value(IDDestinatari);
    const QVariant importo = t->value(Importo);
    const qint64 serie = t->asInteger(TrRowId);
    const qint64 quante = t->asInteger(NumScadenze);
    const QVariant numDocumento = t->value(NumDocumento);
    const QDate dataDocumento = t->asDate(DataDocumento);
    const QDate prima = t->asDate(Data);

    if (quante <= 1)
        return;
    if (quante > MassimoScadenze)
        throw Error(QStringLiteral("Una serie può avere al massimo %1 scadenze.").arg(MassimoScadenze));

    // Inside a larger save, whoever began it brings the cursor back once
    // everything is rolled back; reading the table here as well would only
    // do it twice.
    const bool annidata = m_data->connessione()->transactionDepth() > 0;
    try {
        // One transaction for the whole series: a half series is worse than
        // none, and one commit instead of hundreds is what makes a long
        // series quick to write.
        Transaction transazione(*m_data->connessione());
        QDate data = prima;
        for (qint64 k = 2; k <= quante; ++k) {
            data = DateSerie::successiva(data, cadenza, fineMese);
            t->append();
            t->setValue(TipoScadenza, tipo);
            t->setValue(Descrizione, descrizione);
            t->setValue(IDDestinatari, destinatario);
            t->setValue(Importo, importo);
            t->setValue(Data, data);
            t->setValue(NumeroScadenze, QString::number(k));
            t->setValue(TrGrpRow, serie);
            t->setValue(Ricorsivo, 1);
            t->setValue(IDCadenze, cadenza);
            t->setValue(AnnoMese, DateSerie::annoMese(data));
            t->setValue(Anno, DateSerie::anno(data));
            t->setValue(NumScadenze, quante);
            t->setValue(TotaleAcconto, QVariant::fromValue(Currency()));
            t->setValue(NumDocumento, numDocumento);
            if (dataDocumento.isValid())
                t->setValue(DataDocumento, dataDocumento);
            t->post();
        }
        transazione.commit();
    } catch (...) {
        // The transaction has rolled back by now; the cursor still holds the
        // rows it posted and must be brought back in line with the archive.
        if (!annidata)
            ripristinaDopoErrore(serie);
        throw;
    }
}

void SerieScadenze::ripristinaDopoErrore(qint64 primaScadenza)
{
    TableCursor *t = m_data->movimenti();
    // A refused or failed instalment is still pending; dropping it keeps the
    // refresh below from trying to save it again.
    if (t->isEditing())
        t->cancel();
    try {
        t->refresh();
        t->locate(TrRowId, primaScadenza);
    } catch (...) {
        // The first failure is the one worth reporting.
    }
}

void SerieScadenze::AggiungiRicorsivo()
{
    const TableCursor *t = m_data->movimenti();
    m_descrizione = t->value(Descrizione);
    m_importo = t->value(Importo);
    m_destinatario = t->value(IDDestinatari);
    m_tipo = t->value(TipoScadenza);
    m_cadenza = t->asInteger(IDCadenze);
    m_serie = t->asInteger(TrGrpRow);
    m_numDocumento = t->value(NumDocumento);
    m_dataDocumento = t->value(DataDocumento);
    m_numScadenze = int(t->asInteger(NumScadenze));
    // The count as the archive holds it: the cursor keeps the old count of
    // every instalment until it is refreshed, and an instalment added just
    // before would otherwise be numbered again.
    m_numScadenzeArchivio->close();
    m_numScadenzeArchivio->setParameter(0, t->asInteger(TrRowId));
    m_numScadenzeArchivio->open();
    if (!m_numScadenzeArchivio->isEmpty())
        m_numScadenze = int(m_numScadenzeArchivio->asInteger(NumScadenze));
    m_numScadenzeArchivio->close();
}

void SerieScadenze::FineRicorsivo()
{
    if (m_serie == 0)
        throw Error(QStringLiteral("La scadenza scelta non fa parte di una serie."));
    if (m_numScadenze >= MassimoScadenze)
        throw Error(QStringLiteral("La serie ha già %1 scadenze: non se ne possono aggiungere altre.")
                        .arg(m_numScadenze));
    TableCursor *t = m_data->movimenti();
    t->setValue(Descrizione, m_descrizione);
    t->setValue(Importo, m_importo);
    t->setValue(IDDestinatari, m_destinatario);
    t->setValue(TipoScadenza, m_tipo);
    t->setValue(IDCadenze, m_cadenza);
    t->setValue(TrGrpRow, m_serie);
    t->setValue(NumDocumento, m_numDocumento);
    t->setValue(DataDocumento, m_dataDocumento);
    t->setValue(NumScadenze, m_numScadenze);
    t->setValue(NumeroScadenze, QString::number(m_numScadenze + 1));
    t->setValue(Ricorsivo, 1);

    // The highest number still present, not the count: instalments deleted
    // one by one from the list leave the count behind.
    RateDellaSerie->close();
    RateDellaSerie->setParameter(0, m_serie);
    RateDellaSerie->open();
    if (!RateDellaSerie->isEmpty()) {
        RateDellaSerie->last();
        const QDate ultima = RateDellaSerie->asDate(Data);
        if (ultima.isValid())
            t->setValue(Data, DateSerie::passo(ultima, m_cadenza));
    }
    RateDellaSerie->close();

    ++m_numScadenze;
}

void SerieScadenze::AggiornaNumScadenze()
{
    AggiornaNumeroRate->setParameter(0, m_numScadenze);
    AggiornaNumeroRate->setParameter(1, m_serie);
    AggiornaNumeroRate->execute();
}
