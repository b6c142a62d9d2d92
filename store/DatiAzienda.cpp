// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/DatiAzienda.h"

#include "components/Errors.h"
#include "components/recordstore/Connection.h"
#include "store/Schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <utility>

using namespace Qt::StringLiterals;
using namespace Schema::Campo;

namespace {

using Valori = QList<std::pair<QString, QVariant>>;

// An archive of an older copy that could not be completed lacks the table.
bool haTabella(QSqlDatabase &db)
{
    return db.tables().contains(Schema::Tabella::Azienda, Qt::CaseInsensitive);
}

void esegui(Connection &connection, QSqlQuery &q, bool scrive)
{
    if (!q.exec())
        throw connection.statementFailed(q.lastError(), scrive);
}

// The row every PC reads: the first, should two PCs have added one at once.
QVariant chiaveRiga(Connection &connection)
{
    // MIN over an empty table still returns one row, holding NULL, so the result is null when
    // there is no row yet; scrivi relies on this to choose between insert and update.
    QSqlQuery q(connection.openDatabase());
    q.prepare(u"SELECT MIN(%1) FROM %2"_s.arg(IDAzienda, Schema::Tabella::Azienda));
    esegui(connection, q, false);
    return q.next() ? q.value(0) : QVariant();
}

// Writes only the fields listed in `valori`, so saving the names leaves the opening balance alone
// and the reverse. The list must not be empty, or the SQL built from it would be malformed.
void scrivi(Connection &connection, const Valori &valori)
{
    Schema::completeArchive(connection);
    if (!haTabella(connection.openDatabase()))
        throw Error(u"Impossibile salvare i dati dell'azienda: l'archivio «%1» non può essere aggiornato."_s.arg(
            connection.dataSource()));
    Transaction transaction(connection);
    // Read inside the transaction, so the choice between INSERT and UPDATE and the write itself
    // belong together.
    const QVariant chiave = chiaveRiga(connection);
    QStringList campi;
    for (const auto &valore : valori)
        campi << valore.first;
    QSqlQuery q(connection.openDatabase());
    // With fields A and B the insert reads "(A, B) VALUES (?, ?)". The update joins them as "A =
    // ?, B" and the template adds the last " = ?".
    if (chiave.isNull())
        q.prepare(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(Schema::Tabella::Azienda, campi.join(u", "),
                                                           QStringList(campi.size(), u"?"_s).join(u", ")));
    else
        q.prepare(u"UPDATE %1 SET %2 = ? WHERE %3 = ?"_s.arg(Schema::Tabella::Azienda, campi.join(u" = ?, "),
                                                              IDAzienda));
    // Placeholders are positional: values are bound in the order of `campi`, and the key comes
    // last because its placeholder is in the WHERE clause.
    for (const auto &valore : valori)
        q.addBindValue(valore.second);
    if (!chiave.isNull())
        q.addBindValue(chiave);
    esegui(connection, q, true);
    transaction.commit();
}

// Blank text is stored as a NULL of string type, not as an empty string; "  Rossi " becomes
// "Rossi".
QVariant testo(const QString &valore)
{
    const QString pulito = valore.trimmed();
    return pulito.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(pulito);
}

}

// Without the table or a row the result keeps its defaults; reading never adds either.
DatiAzienda DatiAzienda::leggi(Connection &connection)
{
    DatiAzienda dati;
    QSqlDatabase &db = connection.openDatabase();
    if (!haTabella(db))
        return dati;
    QSqlQuery q(db);
    // The lowest key comes first, which is the same row that chiaveRiga picks for updating.
    q.prepare(u"SELECT %1, %2, %3, %4 FROM %5 ORDER BY %6 LIMIT 1"_s.arg(
        RagioneSociale, PartitaIVA, CodiceFiscale, SaldoIniziale, Schema::Tabella::Azienda, IDAzienda));
    esegui(connection, q, false);
    if (q.next()) {
        dati.ragioneSociale = q.value(0).toString();
        dati.partitaIva = q.value(1).toString();
        dati.codiceFiscale = q.value(2).toString();
        // The balance travels as a whole number of Currency units, matching units() on writing; a
        // NULL reads as 0.
        dati.saldoIniziale = Currency::fromUnits(q.value(3).toLongLong());
    }
    return dati;
}

void DatiAzienda::scriviAnagrafica(Connection &connection) const
{
    scrivi(connection, {{RagioneSociale, testo(ragioneSociale)},
                        {PartitaIVA, testo(partitaIva)},
                        {CodiceFiscale, testo(codiceFiscale)}});
}

void DatiAzienda::scriviSaldoIniziale(Connection &connection) const
{
    scrivi(connection, {{SaldoIniziale, saldoIniziale.units()}});
}
