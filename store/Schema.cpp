// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Schema.h"

#include "components/Errors.h"
#include "components/recordstore/Connection.h"
#include "components/recordstore/PostgresAddress.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Schema {

using namespace Campo;

// Defines the archive's tables and uses those definitions to create an archive, to recognise one
// and to bring it up to date. A new archive gets the basic tables first, then the same completion
// statements an existing one would need, so the later additions are written in one place.
// Verification reads and throws without changing anything, and completion must follow it, because
// it alters tables. Names are compared without regard to case, as a server may fold them.
TableDef movimenti()
{
    return {Tabella::Movimenti,
            TrRowId,
            {FieldDef::key(TrRowId), FieldDef::integer(TipoScadenza), FieldDef::date(Data),
             FieldDef::text(Descrizione, 255), FieldDef::text(Note, 255), FieldDef::integer(IDDestinatari),
             FieldDef::integer(NumScadenze), FieldDef::integer(IDCadenze), FieldDef::currency(Importo),
             FieldDef::boolean(Saldata), FieldDef::text(Anno, 4), FieldDef::smallInt(Ricorsivo),
             FieldDef::integer(TrGrpRow), FieldDef::text(AnnoMese, 7), FieldDef::text(NumeroScadenze, 3),
             FieldDef::date(DataSaldo), FieldDef::date(DataDocumento), FieldDef::text(NumDocumento, 20),
             FieldDef::currency(TotaleAcconto)},
            Versione};
}

// The tax code columns are left out on purpose: completionStatements adds them, and verifyArchive,
// which goes by this list, therefore accepts an archive without them.
TableDef destinatari()
{
    return {Tabella::Destinatari,
            IDDestinatari,
            {FieldDef::key(IDDestinatari), FieldDef::text(Nome, 40), FieldDef::memo(Note),
             FieldDef::text(u"Indirizzo"_s, 40), FieldDef::text(u"Localita"_s, 30),
             FieldDef::text(u"Provincia"_s, 2), FieldDef::text(u"CAP"_s, 5),
             FieldDef::text(u"Telefono"_s, 30), FieldDef::text(u"Cellulare"_s, 30),
             FieldDef::text(u"Fax"_s, 30), FieldDef::text(u"NoteBrevi"_s, 255)},
            Versione};
}

// The identifier is a plain integer and not a generated key, because createArchive writes its
// values itself.
TableDef cadenza()
{
    return {Tabella::Cadenza, IDCadenza, {FieldDef::integer(IDCadenza), FieldDef::text(Descrizione, 255)}};
}

// IDMovimento holds the TrRowId of the deadline being paid; the AccontiMovimento index serves
// searches by it.
TableDef acconti()
{
    return {Tabella::Acconti,
            IDProgressivo,
            {FieldDef::key(IDProgressivo), FieldDef::date(DataAcconto), FieldDef::text(Descrizione, 60),
             FieldDef::integer(IDMovimento), FieldDef::currency(ImportoAcconto)}};
}

TableDef events()
{
    return {Tabella::Events,
            u"ID"_s,
            {FieldDef::key(u"ID"_s), FieldDef::integer(u"ParentID"_s), FieldDef::integer(u"Type"_s),
             FieldDef::dateTime(u"Start"_s), FieldDef::dateTime(u"Finish"_s), FieldDef::integer(u"Options"_s),
             FieldDef::text(u"Caption"_s, 255), FieldDef::integer(u"RecurrenceIndex"_s),
             FieldDef::memo(u"RecurrenceInfo"_s), FieldDef::text(u"Location"_s, 255),
             FieldDef::memo(u"Message"_s), FieldDef::dateTime(u"ReminderDate"_s),
             FieldDef::integer(u"ReminderMinutes"_s), FieldDef::integer(u"ResourceID"_s),
             FieldDef::integer(u"State"_s), FieldDef::integer(u"LabelColor"_s),
             FieldDef::dateTime(u"ActualStart"_s), FieldDef::dateTime(u"ActualFinish"_s),
             FieldDef::text(u"SyncIDField"_s, 255)},
            Versione};
}

TableDef nominativi()
{
    return {Tabella::Nominativi, IDAutomezzo, {FieldDef::key(IDAutomezzo), FieldDef::text(Nome, 50)}};
}

// The sizes of the two codes are also used for the columns added to Destinatari, so a change here
// changes those as well.
TableDef azienda()
{
    return {Tabella::Azienda,
            IDAzienda,
            {FieldDef::key(IDAzienda), FieldDef::text(RagioneSociale, 80), FieldDef::text(PartitaIVA, 30),
             FieldDef::text(CodiceFiscale, 16), FieldDef::currency(SaldoIniziale)}};
}

// The Azienda table is missing by design: verifyArchive requires whatever is listed here, and
// would refuse an archive that has yet to receive it. completionStatements creates it instead.
QList<TableDef> allTables()
{
    return {movimenti(), destinatari(), cadenza(), acconti(), events(), nominativi()};
}

// The position decides the stored identifier, from 1: Mensile is 3. Inserting or reordering
// entries would make new archives disagree with the existing ones, whose deadlines refer to these
// numbers.
QStringList cadenceDescriptions()
{
    return {u"Giornaliera"_s, u"Settimanale"_s, u"Mensile"_s, u"Bimestrale"_s,
            u"Trimestrale"_s, u"Semestrale"_s, u"Annuale"_s};
}

namespace {

// Turns a failed statement into an Error, which leaves the caller's transaction uncommitted and
// which completeArchive knows how to absorb.
void run(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw Error(QStringLiteral("Impossibile creare l'archivio: %1").arg(q.lastError().text()));
}

struct IndexDef
{
    // Must be the same name the statement creates: it is what tells whether the index is already
    // there.
    QString name;
    QString sql;
};

// An index is recognised by name alone, so changing its fields under the same name would not reach
// archives that already have it.
QList<IndexDef> programIndexes()
{
    // Only the open deadlines, in due-date order, carrying every field the
    // overdue check reads: the check, run at every tick, never touches the
    // table itself.
    return {{u"MovimentiAperti"_s,
             u"CREATE INDEX MovimentiAperti ON Movimenti (Data, Descrizione, Saldata, IDDestinatari, Importo, Note) "
             "WHERE Saldata = 0 OR Saldata IS NULL"_s},
            {u"MovimentiSerie"_s, u"CREATE INDEX MovimentiSerie ON Movimenti (TrGrpRow)"_s},
            {u"AccontiMovimento"_s, u"CREATE INDEX AccontiMovimento ON Acconti (IDMovimento)"_s}};
}

QStringList taxCodeColumns()
{
    return {PartitaIVA, CodiceFiscale};
}

bool containsName(const QStringList &names, const QString &name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

// A table's columns, found by the name the database gives it: a server folds
// our names to lower case.
QSqlRecord columnsOf(QSqlDatabase &db, const QString &table)
{
    const QStringList tables = db.tables();
    const auto stored = std::find_if(tables.cbegin(), tables.cend(), [&](const QString &name) {
        return name.compare(table, Qt::CaseInsensitive) == 0;
    });
    // A table that is not there gives an empty record, in which every column is reported as
    // missing.
    return stored == tables.cend() ? QSqlRecord() : db.record(*stored);
}

// The statements that bring the open archive up to what this version uses;
// none when it has everything.
QStringList completionStatements(Connection &connection)
{
    // Builds the list without running it. The deadline, counterparty and partial-payment tables
    // must already exist, since the statements alter or index them.
    QSqlDatabase &db = connection.openDatabase();
    const Engine &engine = connection.engine();
    QStringList statements;
    const QStringList tables = db.tables();
    if (!containsName(tables, Tabella::Azienda))
        statements << engine.createTableSql(azienda());
    // The added columns take their length from the Azienda definition, giving VARCHAR(30) for
    // PartitaIVA and VARCHAR(16) for CodiceFiscale, so a code has the same room in both tables.
    const QSqlRecord counterparties = columnsOf(db, Tabella::Destinatari);
    const TableDef codes = azienda();
    for (const QString &column : taxCodeColumns())
        if (counterparties.indexOf(column) < 0)
            statements << u"ALTER TABLE %1 ADD COLUMN %2 VARCHAR(%3)"_s.arg(
                Tabella::Destinatari, column, QString::number(codes.fields[codes.indexOf(column)].size));
    const QStringList indexes = engine.indexNames(db);
    for (const IndexDef &index : programIndexes())
        if (!containsName(indexes, index.name))
            statements << index.sql;
    return statements;
}

}

void createArchive(Connection &connection)
{
    QSqlDatabase &db = connection.openDatabase();
    const Engine &engine = connection.engine();
    // Covers everything up to the commit at the end: a step that throws leaves before it, so a
    // half-made archive is not committed.
    Transaction transaction(connection);
    QSqlQuery q(db);
    for (const TableDef &table : allTables())
        run(q, engine.createTableSql(table));
    // Asked after the basic tables are made, as it looks at what the database holds. In a new
    // archive it yields six statements: one table, two columns and three indexes.
    for (const QString &statement : completionStatements(connection))
        run(q, statement);
    if (!q.prepare(u"INSERT INTO Cadenza (IDCadenza, Descrizione) VALUES (?, ?)"_s))
        throw Error(QStringLiteral("Impossibile creare l'archivio: %1").arg(q.lastError().text()));
    const QStringList cadences = cadenceDescriptions();
    for (int i = 0; i < cadences.size(); ++i) {
        // Identifiers start from 1, so the seven cadences take 1 to 7.
        q.addBindValue(i + 1);
        q.addBindValue(cadences[i]);
        if (!q.exec())
            throw Error(QStringLiteral("Impossibile creare l'archivio: %1").arg(q.lastError().text()));
    }
    // The mark and the version are written before the commit, because prepareServerArchive refuses
    // a database that has tables but not this mark.
    engine.setApplicationId(db, ApplicationId);
    engine.setSchemaVersion(db, Version);
    transaction.commit();
}

// An empty database becomes an archive, one of ours is verified, and one holding anything else is
// refused. It must run before any other use of a server database, which may have been set up
// without tables.
void prepareServerArchive(Connection &connection)
{
    QSqlDatabase &db = connection.openDatabase();
    const Engine &engine = connection.engine();
    const QStringList tables = engine.userTables(db);
    if (tables.isEmpty()) {
        createArchive(connection);
        return;
    }
    // Azienda is added by hand because allTables leaves it out; otherwise our own table would be
    // taken for another program's.
    const QList<TableDef> known = allTables() << azienda();
    QStringList foreign;
    for (const QString &table : tables) {
        const bool ours = std::any_of(known.cbegin(), known.cend(), [&](const TableDef &def) {
            return def.name.compare(table, Qt::CaseInsensitive) == 0;
        });
        if (!ours)
            foreign << table;
    }
    // Stricter than verifyArchive, which lets an unmarked file through: here the mark must match
    // and no unknown table may be present. The message names the unknown tables or, when the mark
    // alone is wrong, all of them.
    if (engine.applicationId(db) != ApplicationId || !foreign.isEmpty())
        throw Error(QStringLiteral("Il database «%1» contiene tabelle di un altro programma (%2): non è un "
                                   "archivio delle scadenze e non è stato modificato. Indicare un database "
                                   "vuoto o uno che contiene già un archivio delle scadenze.")
                        .arg(connection.dataSource(), (foreign.isEmpty() ? tables : foreign).join(u", ")));
    verifyArchive(connection);
}

void verifyArchive(Connection &connection)
{
    QSqlDatabase &db = connection.openDatabase();
    const Engine &engine = connection.engine();
    const QString file = connection.dataSource();
    // A file on this PC, or a database on a server; either is left as it was.
    const QString what = PostgresAddress::isAddress(file) ? u"Il database"_s : u"Il file"_s;
    // Zero means the database carries no mark. It is not refused for that, and the tables and
    // columns below decide.
    const qint64 appId = engine.applicationId(db);
    if (appId != 0 && appId != ApplicationId)
        throw Error(QStringLiteral("%1 «%2» è un database di un altro programma, non un archivio "
                                   "delle scadenze. %1 non è stato modificato.")
                        .arg(what, file));
    // An older version passes, since completeArchive can add what is lacking. A newer one is
    // refused, as its data may follow rules unknown here.
    const int version = engine.schemaVersion(db);
    if (version > Version)
        throw Error(QStringLiteral("L'archivio «%1» è stato creato da una versione più recente del "
                                   "programma (versione %2 dell'archivio, questa versione gestisce fino "
                                   "alla %3). Aggiornare il programma per aprirlo.")
                        // One call: an address may hold "%2F", which a second call would fill in.
                        .arg(file, QString::number(version), QString::number(Version)));
    // Looks for missing tables and columns, stopping at the first. Additional ones are accepted,
    // and the types of the columns are not compared.
    const QStringList tables = db.tables();
    for (const TableDef &table : allTables()) {
        const auto stored = std::find_if(tables.cbegin(), tables.cend(), [&](const QString &name) {
            return name.compare(table.name, Qt::CaseInsensitive) == 0;
        });
        if (stored == tables.cend())
            throw Error(QStringLiteral("%1 «%2» non è un archivio delle scadenze: manca la tabella "
                                       "«%3». %1 non è stato modificato.")
                            .arg(what, file, table.name));
        // By the name the database gives it: a server folds our names to lower case.
        const QSqlRecord columns = db.record(*stored);
        QStringList needed;
        for (const FieldDef &f : table.fields)
            needed << f.name;
        // The row version column is required just where the engine keeps versions and the table
        // names one; Cadenza, Acconti and Nominativi name none.
        if (engine.keepsRowVersions() && !table.versionField.isEmpty())
            needed << table.versionField;
        for (const QString &column : std::as_const(needed))
            if (columns.indexOf(column) < 0)
                throw Error(QStringLiteral("%1 «%2» non è un archivio delle scadenze: nella tabella "
                                           "«%3» manca la colonna «%4». %1 non è stato modificato.")
                                .arg(what, file, table.name, column));
    }
}

// Expects an archive that verifyArchive has accepted. One that can only be read is left alone, so
// code using the additions must allow for their absence.
void completeArchive(Connection &connection)
{
    if (connection.engine().isReadOnly(connection.dataSource()))
        return;
    try {
        const QStringList statements = completionStatements(connection);
        if (statements.isEmpty())
            return;
        // All the additions are committed together or not at all, so a failed attempt leaves the
        // next opening the same list to work through.
        Transaction transaction(connection);
        QSqlQuery q(connection.openDatabase());
        for (const QString &statement : statements)
            run(q, statement);
        transaction.commit();
    } catch (const Error &) {
        // The archive works without them; the next opening tries again.
    }
}

// Looks at the table itself and not at the archive's version, since completion may have been
// skipped or have failed. Both columns must be there: one alone gives false.
bool hasTaxCodes(Connection &connection)
{
    const QSqlRecord counterparties = columnsOf(connection.openDatabase(), Tabella::Destinatari);
    const QStringList columns = taxCodeColumns();
    return std::all_of(columns.cbegin(), columns.cend(),
                       [&](const QString &column) { return counterparties.indexOf(column) >= 0; });
}

}
