/*
 * Ties one archive connection to its table cursors and to the rules that guard their rows. At
 * start-up the configuration is read, or filled in with defaults, the archive is connected and
 * verified, and then the tables are opened and the overdue query is run. Switching archive
 * connects the new file first, records it in the configuration and runs the same start-up again.
 * The cursors share the one connection, so it must be open before they are.
 */
#include "store/DataModulo.h"

#include "components/Clock.h"
#include "components/Errors.h"
#include "components/dialogs/MessageBox.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

TDataModule1::TDataModule1(const QString &programFolder, QObject *parent)
    : QObject(parent)
    , ADOConnection1(new Connection(this))
    , TabMovimenti(new TableCursor(ADOConnection1, Schema::movimenti(), this))
    , TabDestinatari(new TableCursor(ADOConnection1, Schema::destinatari(), this))
    , TabCadenza(new TableCursor(ADOConnection1, Schema::cadenza(), this))
    , TabAcconti(new TableCursor(ADOConnection1, Schema::acconti(), this))
    , EventsTable(new TableCursor(ADOConnection1, Schema::events(), this))
    , NomiTable(new TableCursor(ADOConnection1, Schema::nominativi(), this))
    , m_programFolder(programFolder)
{
    setObjectName(u"DataModule1"_s);
    TabMovimenti->addLookupField(FieldDef::text(Schema::Campo::NomeDestinatario, 40), Schema::Campo::IDDestinatari,
                                 TabDestinatari, Schema::Campo::IDDestinatari, Schema::Campo::Nome);
    TabMovimenti->setBeforePostRule([this](TableCursor &c) { TabMovimentiBeforePost(c); });
    TabMovimenti->setBeforeDeleteRule([this](TableCursor &c) { TabMovimentiBeforeDelete(c); });
    TabDestinatari->setBeforePostRule([this](TableCursor &c) { TabDestinatariBeforePost(c); });
    TabAcconti->setNewRecordRule([this](TableCursor &c) { TabAccontiNewRecord(c); });
    // The partial payments deleted by the rule came back with the deadline.
    connect(TabMovimenti, &TableCursor::deleteUndone, this, [this] {
        if (TabAcconti->isOpen())
            TabAcconti->refresh();
    });
}

// Set the query before DataModuleCreate if it is to run at start-up: its parameter 0 receives
// today's date there. Null is accepted, and start-up then skips this step.
void TDataModule1::setOverdueQuery(Query *query)
{
    m_overdueQuery = query;
    if (query)
        query->setConnection(ADOConnection1);
}

QString TDataModule1::configFile() const
{
    return QDir(m_programFolder).filePath(DBArchivi::fileName());
}

QString TDataModule1::defaultArchive() const
{
    return QDir::toNativeSeparators(QDir(m_programFolder).filePath(u"Archivio.mdb"_s));
}

QString TDataModule1::archivioInUso() const
{
    return Archivi.records.isEmpty() ? QString() : Archivi.records.first().Database;
}

void TDataModule1::DataModuleCreate()
{
    Archivi.loadFromFile(configFile());
    // An empty Path counts as not configured even when Database is filled in: both fields of the
    // first record are then replaced, and later records stay.
    if (Archivi.records.isEmpty() || Archivi.records.first().Path.isEmpty()) {
        const ArchivioRecord defaults{defaultArchive(), QDir::toNativeSeparators(m_programFolder)};
        if (Archivi.records.isEmpty())
            Archivi.records.append(defaults);
        else
            Archivi.records.first() = defaults;
        Archivi.saveToFile(configFile());
    }
    connectArchive(Archivi.records.first().Database);
    openTables();
    if (m_overdueQuery) {
        m_overdueQuery->close();
        // The date is bound while the query is closed, so reopening it selects against today
        // rather than the day of an earlier opening.
        m_overdueQuery->setParameter(0, Clock::today());
        m_overdueQuery->open();
    }
}

// Connecting comes before saving, so a file that cannot be opened or verified throws while the
// configuration still names the previous archive. That archive is not reopened here after a
// failure.
void TDataModule1::ApriArchivio(const QString &file)
{
    ADOConnection1->close();
    connectArchive(file);
    // Changes go to a copy, so Archivi keeps its old records if saving throws.
    DBArchivi updated = Archivi;
    if (updated.records.isEmpty())
        updated.records.append(ArchivioRecord{});
    updated.records.first() = ArchivioRecord::forDatabase(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
    try {
        updated.saveToFile(configFile());
    } catch (...) {
        // Without this the connection would stay on the new file while Archivi still names the old
        // one.
        ADOConnection1->close();
        throw;
    }
    Archivi = updated;
    // Reloads the configuration just saved and connects again, this time opening the tables too.
    DataModuleCreate();
}

void TDataModule1::connectArchive(const QString &file)
{
    ADOConnection1->close();
    ADOConnection1->setDataSource(file);
    // Only the archive the program itself proposes is ever created; any other
    // missing file is reported, so a moved or unmounted archive is never
    // silently replaced by an empty one.
    const bool isDefault = QFileInfo(file).absoluteFilePath() == QFileInfo(defaultArchive()).absoluteFilePath();
    if (isDefault && !QFileInfo::exists(file))
        createDefaultArchive(file);
    ADOConnection1->open(Engine::OpenMode::ExistingOnly);
    try {
        Schema::verifyArchive(*ADOConnection1);
    } catch (...) {
        // A file that fails verification must not stay connected, or the cursors could work on it.
        ADOConnection1->close();
        throw;
    }
}

void TDataModule1::createDefaultArchive(const QString &file)
{
    // Built aside and moved into place complete, so a failure half-way never
    // leaves a broken archive under the real name.
    QTemporaryFile scratch(file + u".XXXXXX.tmp"_s);
    if (!scratch.open())
        throw Error(QStringLiteral("Impossibile creare l'archivio «%1»: %2").arg(file, scratch.errorString()));
    // Closing a temporary file keeps it on disk, so the builder can open it by name, even in
    // ExistingOnly mode.
    scratch.close();
    {
        // The builder lives in its own scope so that it is gone before the file is renamed.
        Connection builder;
        builder.setDataSource(scratch.fileName());
        builder.open(Engine::OpenMode::ExistingOnly);
        Schema::createArchive(builder);
        builder.close();
    }
    // QFile::rename refuses an existing target, so an archive that appeared in the meantime is not
    // overwritten.
    if (!QFile::rename(scratch.fileName(), file))
        throw Error(QStringLiteral("Impossibile creare l'archivio «%1».").arg(file));
    // Reached only after the move; on a throw before this, the destructor deletes the scratch
    // file.
    scratch.setAutoRemove(false);
}

void TDataModule1::openTables()
{
    for (TableCursor *table : {EventsTable, NomiTable, TabMovimenti, TabDestinatari, TabCadenza, TabAcconti})
        table->open();
}

// Reports only the first missing item, in the order date, counterparty, amount. A counterparty key
// of 0 means none chosen; an amount of 0 is refused, but a negative one passes.
void TDataModule1::TabMovimentiBeforePost(TableCursor &cursor)
{
    using namespace Schema::Campo;
    QString refusal;
    if (DataSet::isNoDate(cursor.asDate(Data)))
        refusal = u"E\u00B4 necessario inserire la data di scadenza."_s;
    else if (cursor.asInteger(IDDestinatari) == 0)
        refusal = u"E\u00B4 necessario inserire il destinatario."_s;
    else if (cursor.asCurrency(Importo).isZero())
        refusal = u"E\u00B4 necessario inserire l\u00B4Importo."_s;
    if (refusal.isEmpty())
        return;
    MessageBox::information(nullptr, refusal);
    throw SilentAbort();
}

void TDataModule1::TabDestinatariBeforePost(TableCursor &cursor)
{
    if (!cursor.asText(Schema::Campo::Nome).trimmed().isEmpty())
        return;
    MessageBox::information(nullptr, u"E\u00B4 necessario inserire il nome del cliente o fornitore."_s);
    throw SilentAbort();
}

// Deletes the partial payments of the deadline before the deadline itself goes. The filter must be
// in force before the loop, which runs until no record is left: for row 12 it is "IDMovimento =
// 12", and without it the payments of other deadlines would go too.
void TDataModule1::TabMovimentiBeforeDelete(TableCursor &cursor)
{
    TabAcconti->setFilterText(QStringLiteral("IDMovimento = %1").arg(cursor.asInteger(Schema::Campo::TrRowId)));
    TabAcconti->setFiltered(true);
    while (TabAcconti->recordCount() > 0)
        TabAcconti->deleteRecord();
}

// The new payment belongs to the current row of TabMovimenti, so that cursor must stand on the
// right deadline when a payment is added.
void TDataModule1::TabAccontiNewRecord(TableCursor &cursor)
{
    cursor.setValue(Schema::Campo::IDMovimento, TabMovimenti->asInteger(Schema::Campo::TrRowId));
    cursor.setValue(Schema::Campo::DataAcconto, Clock::today());
}
