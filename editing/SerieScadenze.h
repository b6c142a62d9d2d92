// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QVariant>

class Query;
class ModuloDati;

// What the deadline dialog does with the deadline it shows.
enum class ModalitaScadenza {
    Nuova,     // a new deadline, optionally the first of a series
    Modifica,  // the current deadline of the shared cursor
    NuovaRata, // one more instalment of the current deadline's series
};

// The instalment series of the deadline book: generating the instalments of
// a new series from its first one, and adding one instalment at the end of
// an existing series. Works on the data module's shared deadline cursor and
// knows nothing of windows, so the deadline dialog and the benchmarks share
// the same code.
class SerieScadenze : public QObject
{
    Q_OBJECT

public:
    // The instalment number is text of three characters.
    static constexpr int MassimoScadenze = 999;

    explicit SerieScadenze(ModuloDati *data, QObject *parent = nullptr);

    // Saves the deadline pending on the shared cursor as the deadline
    // dialog's "Salva" does: a new deadline with a count becomes instalment 1
    // of its series and the other instalments are generated; a new
    // instalment of a series updates the series' count. All of it is one
    // transaction, so the archive holds the whole save or none of it. On a
    // failure after the first write the cursor is read again and the pending
    // record is put back as the user typed it, then the error is thrown on.
    void SalvaScadenza(ModalitaScadenza modalita, bool fineMese);

    // The current deadline is instalment 1, saved and marked as the first of
    // its series; appends and saves instalments 2 to NumScadenze. They are
    // written in one transaction: on a failure none of them stays, the
    // deadline cursor is re-read and back on instalment 1 (unless a larger
    // transaction is open, whose owner does that), and the error is thrown on.
    void CreaScadenze(bool fineMese);

    // Adding an instalment: remembers the series of the current deadline,
    // before the new deadline is appended.
    void AggiungiRicorsivo();
    // Fills the deadline just appended as the next instalment of the
    // remembered series, one step after its highest-numbered instalment.
    void FineRicorsivo();
    // After the new instalment was saved: every instalment of the series
    // gets the new count (the cursors see it after their next refresh).
    void AggiornaNumScadenze();

    qint64 serieRicordata() const { return m_serie; }
    int numScadenzeRicordato() const { return m_numScadenze; }

    Query *AggiornaNumeroRate;
    Query *RateDellaSerie;

private:
    void ripristinaDopoErrore(qint64 primaScadenza);
    void salvaInTransazione(ModalitaScadenza modalita, bool fineMese, bool &scritto);
    void riprendiInSospeso(const QVariantList &valori, bool nuova);

    ModuloDati *m_data;
    Query *m_numScadenzeArchivio;

    // The series deadline the dialog was opened on.
    QVariant m_descrizione;
    QVariant m_importo;
    QVariant m_destinatario;
    QVariant m_tipo;
    qint64 m_cadenza = 0;
    int m_numScadenze = 0;
    qint64 m_serie = 0;
    QVariant m_numDocumento;
    QVariant m_dataDocumento;
};
