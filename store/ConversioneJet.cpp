// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/ConversioneJet.h"

#include "components/Errors.h"
#include "components/recordstore/Connection.h"
#include "components/values/Currency.h"
#include "store/ArchivioNuovo.h"
#include "store/Schema.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace ConversioneJet {

namespace {

// The tables copied, in the order that keeps a reader of the new archive
// sensible; the cadences are the new archive's own.
QList<TableDef> tabelleCopiate()
{
    return {Schema::destinatari(), Schema::movimenti(), Schema::acconti(), Schema::nominativi(), Schema::events()};
}

bool richiesta(const QString &tabella)
{
    // Only these two must be present; the other tables are skipped when the source lacks them.
    return tabella == Schema::Tabella::Movimenti || tabella == Schema::Tabella::Destinatari;
}

Error mancaTabella(const QString &tabella)
{
    return Error(u"Il file non è un archivio delle scadenze: manca la tabella «%1». "
                 u"Il file non è stato modificato."_s.arg(tabella));
}

Error suFile(const QString &fileAccess, const Error &e)
{
    return Error(u"Conversione dell'archivio «%1»: %2"_s.arg(QDir::toNativeSeparators(fileAccess), e.message()));
}

// Gives a whole number only when the value is exactly one, and nothing otherwise: an amount of
// 5.00 gives 5, one of 5.50 gives nothing. No value is rounded.
std::optional<qint64> intero(const QVariant &v, JetType tipo)
{
    switch (tipo) {
    case JetType::Integer:
        return v.toLongLong();
    case JetType::Boolean:
        return v.toBool() ? 1 : 0;
    case JetType::Currency: {
        const qint64 units = v.value<Currency>().units();
        if (units % Currency::Scale == 0)
            return units / Currency::Scale;
        return std::nullopt;
    }
    case JetType::Float: {
        const double d = v.toDouble();
        // Below 9e15 a double still holds each whole number exactly (the limit is 2^53, about
        // 9.007e15). So 3.0 passes, while 3.5, NaN and infinity do not.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9e15)
            return qint64(d);
        return std::nullopt;
    }
    case JetType::Text: {
        bool ok = false;
        // " 42 " is read as 42; "42a" and an empty text give nothing.
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Converts one value to the type of its field in the new archive. A value that does not fit
// becomes an empty QVariant and a note in problema, so the rest of the row can still be copied.
QVariant valore(const FieldDef &campo, const JetColumn &colonna, const QVariant &v, QString *problema)
{
    const auto fallisce = [&]() {
        // Only the first problem of a row is kept, and one the reader already noted is not
        // overwritten.
        if (problema && problema->isEmpty())
            *problema = u"%1: il valore «%2» non è adatto"_s.arg(campo.name, v.toString());
        return QVariant();
    };
    switch (campo.type) {
    case FieldType::Integer: {
        const auto n = intero(v, colonna.type);
        // A whole number can still be refused, when it lies outside the field's own range.
        if (!n || *n < campo.minimum || *n > campo.maximum)
            return fallisce();
        return QVariant(*n);
    }
    case FieldType::Date:
        if (colonna.type != JetType::DateTime)
            return fallisce();
        // The time of day is dropped.
        return QVariant(v.toDateTime().date());
    case FieldType::DateTime:
        if (colonna.type != JetType::DateTime)
            return fallisce();
        return QVariant(v.toDateTime());
    case FieldType::Currency:
        // Whole and floating numbers become amounts, but text does not, even when it looks like a
        // number.
        switch (colonna.type) {
        case JetType::Currency:
            return v;
        case JetType::Integer:
            return QVariant::fromValue(Currency::fromInteger(v.toLongLong()));
        case JetType::Float:
            if (!std::isfinite(v.toDouble()))
                return fallisce();
            return QVariant::fromValue(Currency::fromDouble(v.toDouble()));
        default:
            return fallisce();
        }
    case FieldType::Boolean:
        // Any whole number but 0 counts as true, also when it arrives as text; 0.5 is refused.
        if (const auto n = intero(v, colonna.type))
            return QVariant(*n != 0);
        return fallisce();
    case FieldType::Text:
        if (colonna.type == JetType::Binary)
            return fallisce();
        // A fixed ISO form, so the stored text does not depend on the PC's locale.
        if (colonna.type == JetType::DateTime)
            return QVariant(v.toDateTime().toString(u"yyyy-MM-ddTHH:mm:ss"_s));
        return QVariant(v.toString());
    }
    return fallisce();
}

}

// Returns one slot per field of the new table, in that table's order whatever the source's. Fields
// without a source column stay empty.
RecordValues mappaRiga(const TableDef &tabella, const QList<JetColumn> &colonne, const RecordValues &riga,
                       QString *problema)
{
    RecordValues out(tabella.fields.size());
    for (int c = 0; c < colonne.size() && c < riga.size(); ++c) {
        const int f = tabella.indexOf(colonne[c].name);
        // Columns unknown to the new table are dropped, and an empty source value is left empty
        // without being noted as a problem.
        if (f < 0 || !riga[c].isValid())
            continue;
        out[f] = valore(tabella.fields[f], colonne[c], riga[c], problema);
    }
    return out;
}

Sorgente sorgenteJet(const QString &fileAccess)
{
    // The closures share ownership of the reader, and below of the table, so both live as long as
    // a source that may still ask for rows.
    auto reader = std::make_shared<JetReader>(fileAccess);
    return [reader](const QString &nome) -> std::optional<TabellaSorgente> {
        if (!reader->hasTable(nome))
            return std::nullopt;
        auto tabella = std::make_shared<JetTable>(reader->table(nome));
        TabellaSorgente sorgente;
        sorgente.colonne = tabella->columns();
        sorgente.righeDichiarate = tabella->declaredRows();
        sorgente.prossima = [reader, tabella](RecordValues &riga, QString *problema) {
            return tabella->next(riga, problema);
        };
        return sorgente;
    };
}

// False if a row was lost, a value was emptied or a key column was missing. Absent tables and
// absent columns other than the key do not count against it.
bool Riepilogo::completo() const
{
    if (!righeNonLette.isEmpty())
        return false;
    for (const Tabella &t : tabelle)
        if (t.copiate < t.attese || !t.chiaveMancante.isEmpty())
            return false;
    return true;
}

QString Riepilogo::testo() const
{
    QStringList righe;
    for (const Tabella &t : tabelle) {
        if (!t.chiaveMancante.isEmpty()) {
            righe.append(u"%1: nessuna riga copiata su %2: nel file manca la colonna «%3»"_s.arg(t.nome)
                             .arg(t.attese)
                             .arg(t.chiaveMancante));
            continue;
        }
        QString riga = u"%1: %2 righe copiate"_s.arg(t.nome).arg(t.copiate);
        // With 120 rows declared and 117 copied it adds "su 120 (3 non leggibili)".
        if (t.copiate < t.attese)
            riga += u" su %1 (%2 non leggibili)"_s.arg(t.attese).arg(t.attese - t.copiate);
        righe.append(riga);
        if (!t.colonneAssenti.isEmpty())
            righe.append(u"%1: colonne assenti nel file, lasciate vuote: %2"_s.arg(t.nome, t.colonneAssenti.join(u", "_s)));
    }
    if (!righeNonLette.isEmpty()) {
        righe.append(u"Righe con valori non leggibili:"_s);
        righe.append(righeNonLette);
    }
    return righe.join(u'\n');
}

QString nomeConvertito(const QString &fileAccess)
{
    const QFileInfo info(fileAccess);
    // Cuts only the last suffix: "casa.2019.mdb" becomes "casa.2019-convertito.mdb".
    const QString base = info.completeBaseName();
    const QString suffisso = info.suffix().isEmpty() ? QString() : u"."_s + info.suffix();
    const QDir cartella = info.absoluteDir();
    QString nome = cartella.filePath(base + u"-convertito"_s + suffisso);
    // If the plain name is taken, numbering starts at 2, giving "-convertito-2". The name is only
    // free at this moment, so converti() checks again.
    for (int n = 2; QFileInfo::exists(nome); ++n)
        nome = cartella.filePath(u"%1-convertito-%2%3"_s.arg(base).arg(n).arg(suffisso));
    return QDir::toNativeSeparators(nome);
}

namespace {

bool haColonna(const QList<JetColumn> &colonne, const QString &nome)
{
    // Case is ignored, so a column spelt "IDMOVIMENTO" is not reported as absent.
    return std::any_of(colonne.begin(), colonne.end(),
                       [&](const JetColumn &c) { return c.name.compare(nome, Qt::CaseInsensitive) == 0; });
}

void copiaTabella(Connection &connection, const TableDef &tabella, TabellaSorgente &sorgente,
                  const Avanzamento &avanzamento, Riepilogo &riepilogo)
{
    const Engine &engine = connection.engine();
    QStringList nomi, segnaposto;
    for (const FieldDef &f : tabella.fields) {
        // One placeholder for each field, in field order: bindValue() below relies on the
        // positions.
        nomi.append(f.name);
        segnaposto.append(u"?"_s);
    }
    QSqlQuery insert(connection.openDatabase());
    if (!insert.prepare(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(tabella.name, nomi.join(u", "_s),
                                                                  segnaposto.join(u", "_s))))
        throw Error(engine.describeWriteFailure(connection.dataSource(), insert.lastError()));
    // A reference into the summary's list, good only while no other entry is added; this function
    // adds just the one.
    Riepilogo::Tabella &conto = riepilogo.tabelle.emplaceBack();
    conto.nome = tabella.name;
    conto.attese = sorgente.righeDichiarate;
    const int chiave = tabella.indexOf(tabella.keyField);
    RecordValues riga;
    QString problema;
    // A false from the callback cancels. The exception leaves before the commit, and
    // creaArchivioNuovo() then removes its scratch file, so no archive appears.
    if (avanzamento && !avanzamento(tabella.name, 0, conto.attese))
        throw SilentAbort();
    for (const FieldDef &f : tabella.fields)
        if (!haColonna(sorgente.colonne, f.name))
            conto.colonneAssenti.append(f.name);
    if (conto.colonneAssenti.contains(tabella.keyField)) {
        // Without their keys the rows could not stay linked to the others.
        conto.chiaveMancante = tabella.keyField;
        return;
    }
    // posizione counts each row read, including those skipped by continue, so a message gives the
    // row's place in the source.
    for (qint64 posizione = 1; sorgente.prossima(riga, &problema); ++posizione) {
        const RecordValues valori = mappaRiga(tabella, sorgente.colonne, riga, &problema);
        if (!valori[chiave].isValid()) {
            // Without its key the row could not stay linked to the others.
            riepilogo.righeNonLette.append(u"%1, riga %2: chiave «%3» mancante o non leggibile"_s
                                               .arg(tabella.name)
                                               .arg(posizione)
                                               .arg(tabella.keyField));
            // Cleared before the next row, or the old text would be blamed on it and hide its own
            // first problem.
            problema.clear();
            continue;
        }
        for (int f = 0; f < tabella.fields.size(); ++f)
            insert.bindValue(f, engine.toStorage(tabella.fields[f].type, valori[f]));
        // A row the archive refuses is noted, and the copy goes on with the next.
        if (!insert.exec()) {
            riepilogo.righeNonLette.append(u"%1, %2 %3: %4"_s.arg(tabella.name, tabella.keyField,
                                                                  valori[chiave].toString(),
                                                                  insert.lastError().text()));
        } else {
            ++conto.copiate;
            // The row is in, with the unsuitable field left empty: it counts as copied but is
            // listed too, so completo() gives false.
            if (!problema.isEmpty())
                riepilogo.righeNonLette.append(
                    u"%1, %2 %3: %4"_s.arg(tabella.name, tabella.keyField, valori[chiave].toString(), problema));
        }
        problema.clear();
        // Asked at each multiple of 256 copied rows. A refused row leaves the count where it was,
        // so the same figure can be reported more than once.
        if (avanzamento && conto.copiate % 256 == 0 && !avanzamento(tabella.name, conto.copiate, conto.attese))
            throw SilentAbort();
    }
    if (avanzamento && !avanzamento(tabella.name, conto.copiate, conto.attese))
        throw SilentAbort();
}

}

// Looks up all the tables before creating anything, so a source without a required one fails with
// no file made.
Riepilogo converti(const Sorgente &sorgente, const QString &nuovo, const Avanzamento &avanzamento)
{
    const QList<TableDef> tabelle = tabelleCopiate();
    QList<std::optional<TabellaSorgente>> sorgenti;
    for (const TableDef &t : tabelle) {
        sorgenti.append(sorgente(t.name));
        if (!sorgenti.last() && richiesta(t.name))
            throw mancaTabella(t.name);
    }
    // Gives a clear message before the long work; the final rename still refuses a file that has
    // appeared meanwhile.
    if (QFileInfo::exists(nuovo))
        throw Error(u"Il file «%1» esiste già e non viene sovrascritto."_s.arg(nuovo));
    Riepilogo riepilogo;
    creaArchivioNuovo(nuovo, [&](Connection &connection) {
        // One transaction spans all the tables, so an exception in any of them leaves nothing
        // committed.
        Transaction transaction(connection);
        for (int i = 0; i < tabelle.size(); ++i)
            if (sorgenti[i])
                copiaTabella(connection, tabelle[i], *sorgenti[i], avanzamento, riepilogo);
        transaction.commit();
    });
    return riepilogo;
}

// Does the work through the other overload and puts the Access file's path in front of any Error's
// message.
Riepilogo converti(const QString &fileAccess, const QString &nuovo, const Avanzamento &avanzamento)
{
    try {
        return converti(sorgenteJet(fileAccess), nuovo, avanzamento);
    } catch (const Error &e) {
        throw suFile(fileAccess, e);
    }
}

// A quick check that the file opens and has the two required tables. It asks for no rows, so a
// file that passes may still lose some in the conversion.
void verificaAccess(const QString &fileAccess)
{
    try {
        const JetReader reader(fileAccess);
        for (const QString &tabella : {Schema::Tabella::Destinatari, Schema::Tabella::Movimenti})
            if (!reader.hasTable(tabella))
                throw mancaTabella(tabella);
    } catch (const Error &e) {
        throw suFile(fileAccess, e);
    }
}

}
