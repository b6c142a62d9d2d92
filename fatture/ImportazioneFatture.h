// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fatture/LetturaFatture.h"
#include "fatture/ScadenzeFattura.h"

#include <QHash>
#include <QSet>

#include <optional>

class ModuloDati;

// One row of what an import will do: a deadline to write, or a file or an
// invoice that gives nothing, with the reason.
struct RigaAnteprima
{
    QString fonte;
    QString controparte;
    bool nuovaControparte = false;
    QString numero;
    QDate dataDocumento;
    QDate scadenza;
    Currency importo;
    QString modalita;
    int rata = 0;  // from 1 in a series of instalments, 0 for a single deadline
    int rate = 0;
    bool terminiNonIndicati = false;
    QString motivo;          // why nothing is written; empty for a deadline
    bool illeggibile = false; // the file could not be read at all

    bool daScrivere() const { return motivo.isEmpty(); }
};

// Deadlines from electronic invoices into the archive: the files are read,
// each invoice judged against the firm's codes and the archive (its
// counterparty found or to be made, whether it was imported before), the
// plan shown; only scrivi() changes the archive, all of it in one
// transaction through the data module's cursors.
class ImportazioneFatture
{
public:
    explicit ImportazioneFatture(ModuloDati *data);

    void leggi(const QStringList &percorsi);
    const QList<FonteFattura> &fonti() const { return m_fonti; }
    // The first invoice read, whose two parties are the likely answers when
    // the firm's codes are not known yet.
    const DocumentoFattura *primoDocumento() const;

    // Builds the plan against the archive as it is now.
    void prepara(const CodiciAzienda &azienda);
    const QList<RigaAnteprima> &righe() const { return m_righe; }
    int scadenzeDaScrivere() const;
    bool fileIlleggibili() const;

    // Writes the plan in one transaction; on a failure nothing stays and the
    // error is thrown on. Returns the deadlines written.
    int scrivi();

private:
    struct Controparte
    {
        qint64 id = 0; // 0 while only planned
        QString nome;
        QString partitaIva; // normalised
        QString codiceFiscale;
        bool nuova = false; // to be made by the import
    };
    struct FatturaPianificata
    {
        const DocumentoFattura *documento;
        EsitoFattura esito;
        int controparte; // index in m_controparti
    };

    void leggiArchivio();
    int trovaOCreaControparte(const SoggettoFattura &soggetto);
    QString chiave(int controparte, const DocumentoFattura &d, bool credito) const;
    void aggiungiFattura(const QString &fonte, const DocumentoFattura &d, const CodiciAzienda &azienda);
    void scarta(const QString &fonte, const DocumentoFattura *d, const QString &motivo, bool illeggibile = false);
    // Where the copy of the archive before a bulk change is made.
    void primaDiScrivere();
    qint64 scriviControparte(Controparte &c, const SoggettoFattura &soggetto);
    void scriviFattura(const FatturaPianificata &f);

    ModuloDati *m_data;
    QList<FonteFattura> m_fonti;
    QList<RigaAnteprima> m_righe;
    QList<Controparte> m_controparti;
    QList<SoggettoFattura> m_soggettiNuovi; // by index in m_controparti, for the new ones
    QHash<QString, int> m_perCodice;
    QHash<QString, int> m_perNome;
    QSet<QString> m_giaImportate;
    QList<FatturaPianificata> m_pianificate;
    bool m_codiciInArchivio = false;
};
