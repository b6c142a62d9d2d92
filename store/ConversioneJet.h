// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/jet/JetReader.h"
#include "components/recordstore/TableDef.h"

#include <functional>
#include <optional>

// Brings an Access archive of the earlier program over into a new archive of
// ours: the mapping of its tables onto ours, and the copy itself.
namespace ConversioneJet {

// One table of the archive being converted, as its rows come.
struct TabellaSorgente
{
    QList<JetColumn> colonne;
    qint64 righeDichiarate = 0;
    std::function<bool(RecordValues &riga, QString *problema)> prossima;
};

// The tables of the archive being converted by name; nullopt when absent.
using Sorgente = std::function<std::optional<TabellaSorgente>(const QString &tabella)>;

Sorgente sorgenteJet(const QString &fileAccess);

// A row of `colonne` in the in-memory types of `tabella`'s fields; a column
// the row lacks is null. What cannot be carried over exactly goes in
// `problema` and stays null.
RecordValues mappaRiga(const TableDef &tabella, const QList<JetColumn> &colonne, const RecordValues &riga,
                       QString *problema);

struct Riepilogo
{
    struct Tabella
    {
        QString nome;
        qint64 copiate = 0;
        qint64 attese = 0; // the rows the file says it holds
        QString chiaveMancante; // the key column the file's table lacks: nothing copied
        QStringList colonneAssenti; // ours that the file's table lacks, left empty
    };
    QList<Tabella> tabelle;
    QStringList righeNonLette; // "table, key: why"

    bool completo() const;
    QString testo() const;
};

// The table being copied, its rows so far and its declared total. False
// stops the conversion.
using Avanzamento = std::function<bool(const QString &tabella, qint64 fatte, qint64 totale)>;

// Throws the Error `converti` would throw when `fileAccess` cannot be read
// or lacks the deadlines or the counterparties, before anything is asked.
void verificaAccess(const QString &fileAccess);

// "Archivio.mdb" -> "Archivio-convertito.mdb", or "-convertito-2" and on
// when that is taken.
QString nomeConvertito(const QString &fileAccess);

// Builds `nuovo` from `sorgente` in one transaction, aside and renamed into
// place, so a failure or a stop leaves no file. Throws Error when the source
// lacks the deadlines or the counterparties, or `nuovo` exists; SilentAbort
// when `avanzamento` stopped it.
Riepilogo converti(const Sorgente &sorgente, const QString &nuovo, const Avanzamento &avanzamento = {});
Riepilogo converti(const QString &fileAccess, const QString &nuovo, const Avanzamento &avanzamento = {});

}
