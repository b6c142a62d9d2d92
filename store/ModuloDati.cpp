// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/ModuloDati.h"

#include "components/Clock.h"
#include "components/Errors.h"
#include "components/files/AtomicFile.h"
#include "components/recordstore/PostgresAddress.h"
#include "store/ArchivioNuovo.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

using namespace Qt::StringLiterals;

// Opens the archive named by the first configuration record, switches to another one, and guards
// what is saved or deleted through the shared cursors. Start-up reads the configuration, offers to
// convert an Access file, then connects, verifies and completes the archive before its tables
// open. A switch first tries the new archive on a separate connection, writes it to the
// configuration and goes through that same start-up path, restoring the former state if it fails.
// The cursors share one connection, so closing or redirecting it affects them all, and the rules
// stop an operation by throwing.
ModuloDati::ModuloDati(const QString &programFolder, QObject *parent)
    : ModuloDati(programFolder, programFolder, parent)
{
}

// Members are initialised in the order the class declares them, so m_connessione must stay
// declared ahead of the cursors built on it. Nothing is opened here: the data source is set later,
// by connectArchive.
ModuloDati::ModuloDati(const QString &configFolder, const QString &dataFolder, QObject *parent)
    : QObject(parent)
    , m_connessione(new Connection(this))
    , m_movimenti(new TableCursor(m_connessione, Schema::movimenti(), this))
    , m_destinatari(new TableCursor(m_connessione, Schema::destinatari(), this))
    , m_cadenze(new TableCursor(m_connessione, Schema::cadenza(), this))
    , m_acconti(new TableCursor(m_connessione, Schema::acconti(), this))
    , m_appuntamenti(new TableCursor(m_connessione, Schema::events(), this))
    , m_nominativi(new TableCursor(m_connessione, Schema::nominativi(), this))
    , m_configFolder(configFolder)
    , m_dataFolder(dataFolder)
{
    setObjectName(u"DataModule1"_s);
    // Shows the counterparty's name beside each deadline by matching IDDestinatari in the two
    // tables. The width of 40 is the one Schema::destinatari() gives to Nome.
    m_movimenti->addLookupField(FieldDef::text(Schema::Campo::NomeDestinatario, 40), Schema::Campo::IDDestinatari,
                                 m_destinatari, Schema::Campo::IDDestinatari, Schema::Campo::Nome);
    // The save and delete rules refuse by throwing out of the cursor's operation, through rifiuta,
    // so there is no result to test.
    m_movimenti->setBeforePostRule([this](TableCursor &c) { regolaSalvataggioScadenza(c); });
    m_movimenti->setBeforeDeleteRule([this](TableCursor &c) { regolaCancellazioneScadenza(c); });
    m_destinatari->setBeforePostRule([this](TableCursor &c) { regolaSalvataggioNominativo(c); });
    m_acconti->setNewRecordRule([this](TableCursor &c) { regolaNuovoAcconto(c); });
    // The partial payments deleted by the rule came back with the deadline.
    connect(m_movimenti, &TableCursor::deleteUndone, this, [this] {
        if (m_acconti->isOpen())
            m_acconti->refresh();
    });
}

// Opens nothing by itself: apriArchivioInUso runs the query after the tables, so one set later
// waits for the next opening. Null takes the former query out of that sequence.
void ModuloDati::setOverdueQuery(Query *query)
{
    m_overdueQuery = query;
    if (query)
        query->setConnection(m_connessione);
}

QString ModuloDati::configFile() const
{
    return QDir(m_configFolder).filePath(DBArchivi::fileName());
}

QString ModuloDati::defaultArchive() const
{
    return QDir::toNativeSeparators(QDir(m_dataFolder).filePath(u"Archivio.mdb"_s));
}

QString ModuloDati::archivioInUso() const
{
    return m_archivi.records.isEmpty() ? QString() : m_archivi.records.first().Database;
}

void ModuloDati::apriAllAvvio()
{
    leggiConfigurazione();
    const QString configured = archivioInUso();
    // A changed name means the conversion took place. The new name is saved before the archive is
    // opened, so the next start goes straight to the converted file instead of asking again.
    if (const QString converted = convertiSeAccess(configured); converted != configured) {
        m_archivi.records.first() = recordFor(converted);
        m_archivi.saveToFile(configFile());
    }
    apriArchivioInUso();
    const QString archive = archivioInUso();
    // Told after the opening, so an archive that cannot be opened at all is reported by its own
    // error and not by this notice.
    if (m_connessione->engine().isReadOnly(archive))
        avvisa(u"L'archivio «%1» si può solo leggere: le modifiche non verranno salvate."_s.arg(archive));
}

void ModuloDati::leggiConfigurazione()
{
    const QString config = configFile();
    QString copy;
    if (m_archivi.loadFromFile(config) == DBArchivi::ReadOutcome::NotOurs) {
        // Not a file we wrote: it goes on as if there were none, but only
        // once what it held is safe beside it.
        copy = DBArchivi::keepCopyOf(config);
    }
    // Must be read before the next line, which may append a record and so make the list no longer
    // empty.
    const bool noRecord = m_archivi.records.isEmpty();
    ArchivioRecord &first = noRecord ? m_archivi.records.emplace_back() : m_archivi.records.first();
    const bool complete = !noRecord && !first.Path.isEmpty();
    // With neither name nor folder the default archive is taken; with a name alone, the folder is
    // worked out from the name. What the configuration does hold is kept.
    if (first.Database.isEmpty() && first.Path.isEmpty())
        first = ArchivioRecord{defaultArchive(), QDir::toNativeSeparators(m_dataFolder)};
    else if (first.Path.isEmpty())
        first.Path = recordFor(first.Database).Path;
    if (!copy.isEmpty())
        avvisa(u"Il file «%1» non contiene una configurazione degli archivi leggibile. "
               u"Il suo contenuto è stato conservato nel file «%2» e si usa l'archivio «%3»."_s
                   .arg(QDir::toNativeSeparators(config), QDir::toNativeSeparators(copy), first.Database));
    // A configuration that was already complete is not rewritten at start-up. One that was set
    // aside is replaced here, after keepCopyOf has returned the name of its copy.
    if (!complete || !copy.isEmpty())
        m_archivi.saveToFile(config);
}

void ModuloDati::apriArchivioInUso()
{
    Q_EMIT tabelleInApertura();
    try {
        connectArchive(archivioInUso());
        openTables();
    } catch (...) {
        // The closing signal goes out before the error leaves, since windows that suspended their
        // reading at tabelleInApertura() wait for it.
        Q_EMIT tabelleAperte();
        throw;
    }
    Q_EMIT tabelleAperte();
    // Reached once all the tables are open. The query is closed first so that it runs again with
    // today's date as its first parameter, on the archive just opened.
    if (m_overdueQuery) {
        m_overdueQuery->close();
        m_overdueQuery->setParameter(0, Clock::today());
        m_overdueQuery->open();
    }
}

void ModuloDati::apriArchivio(const QString &file)
{
    // A server address is just trimmed, because treating it as a path would spoil it. A file
    // becomes an absolute path, so the configuration does not depend on the current folder.
    const QString chosen = PostgresAddress::isAddress(file)
        ? file.trimmed()
        : convertiSeAccess(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
    // Throws on an unusable archive while the configuration and the connection in use are still
    // untouched.
    provaArchivio(chosen);

    // The raw bytes are kept, not the parsed records, so that going back restores the file
    // exactly. No value means the file could not be read, and going back then removes the one
    // written meanwhile.
    std::optional<QByteArray> formerConfig;
    if (QFile config(configFile()); config.open(QIODevice::ReadOnly))
        formerConfig = config.readAll();
    // The change is made on a copy: m_archivi takes it after the save, so an exception from the
    // save leaves memory as it was.
    DBArchivi updated = m_archivi;
    if (updated.records.isEmpty())
        updated.records.append(ArchivioRecord{});
    updated.records.first() = recordFor(chosen);
    updated.saveToFile(configFile());

    const DBArchivi former = m_archivi;
    // Going back reopens the former archive only if there was one open, so a first choice that
    // fails does not open something that was closed.
    const bool formerWasOpen = m_connessione->isOpen();
    m_archivi = updated;
    try {
        apriAllAvvio();
    } catch (...) {
        // The file changed since it was tried (removed, or locked by another
        // program): back to the archive in use, as if it had been refused.
        m_archivi = former;
        // Needs m_archivi already restored, since apriArchivioInUso takes the name from it. An
        // Error in here is swallowed, and the throw below then passes on the first exception,
        // still the one being handled.
        try {
            if (formerConfig)
                writeFileAtomically(configFile(), [&](QIODevice &device) { device.write(*formerConfig); });
            else
                QFile::remove(configFile());
            if (formerWasOpen)
                apriArchivioInUso();
        } catch (const Error &) {
            // The failure that brought us here is the one to report.
        }
        throw;
    }
}

void ModuloDati::sostituisciArchivio(const std::function<void()> &sostituzione)
{
    Q_EMIT tabelleInApertura();
    // The connection lets go of the file before it is replaced; the signal just before lets
    // windows stop reading first.
    m_connessione->close();
    // The failure is held back so that the archive is reopened in either case, and is thrown on
    // afterwards.
    std::exception_ptr fallita;
    try {
        sostituzione();
    } catch (...) {
        fallita = std::current_exception();
    }
    Q_EMIT tabelleAperte();
    apriArchivioInUso();
    if (fallita)
        std::rethrow_exception(fallita);
}

void ModuloDati::copiaPrimaDiUnaModificaDiMassa(const QString &motivo)
{
    if (primaDiUnaModificaDiMassa)
        primaDiUnaModificaDiMassa(motivo);
}

ArchivioRecord ModuloDati::recordFor(const QString &archive) const
{
    // An archive on a server has no folder of its own: the default archive's
    // folder stands in for it.
    if (PostgresAddress::isAddress(archive))
        return {archive, QDir::toNativeSeparators(m_dataFolder)};
    return ArchivioRecord::forDatabase(archive);
}

QString ModuloDati::convertiSeAccess(const QString &file)
{
    // The address test comes first, so that a server address is not examined as a file. With
    // nobody to ask, an Access file is returned unconverted.
    if (PostgresAddress::isAddress(file) || JetReader::formatOf(file) == JetReader::Format::NotJet || !chiedi)
        return file;
    ConversioneJet::verificaAccess(file);
    const QString nuovo = ConversioneJet::nomeConvertito(file);
    if (!chiedi(u"Il file «%1» è un archivio Access del programma precedente.\n\n"
                u"Convertirlo in un nuovo archivio «%2»? Il file Access non verrà modificato."_s.arg(file, nuovo)))
        return file;
    // The archive in use is left for the converted one: its state at that moment is kept.
    copiaPrimaDiUnaModificaDiMassa(u"prima della conversione di un archivio Access"_s);
    // Filled in by the lambda through a reference and read by the notice below, so conAvanzamento
    // must not return before the work it was given has ended.
    ConversioneJet::Riepilogo riepilogo;
    const auto lavoro = [&](const ConversioneJet::Avanzamento &avanzamento) {
        riepilogo = ConversioneJet::converti(file, nuovo, avanzamento);
    };
    if (conAvanzamento)
        conAvanzamento(lavoro);
    else
        lavoro({});
    avvisa(u"L'archivio «%1» è stato convertito in «%2».\n\n%3"_s.arg(file, nuovo, riepilogo.testo()));
    return nuovo;
}

// Opens `file` on a connection of its own, so that nothing in use is touched
// unless it is an archive we can work on.
void ModuloDati::provaArchivio(const QString &file) const
{
    if (isDefaultArchive(file) && !QFileInfo::exists(file))
        return; // made on opening
    Connection trial;
    trial.askPassword = m_connessione->askPassword;
    trial.setDataSource(file);
    trial.open(Engine::OpenMode::ExistingOnly);
    // On a server the trial can write: an empty database receives its tables here, before the
    // switch itself. A file is just verified.
    if (PostgresAddress::isAddress(file))
        Schema::prepareServerArchive(trial);
    else
        Schema::verifyArchive(trial);
}

bool ModuloDati::isDefaultArchive(const QString &file) const
{
    // Compares the text of the absolute paths, so a link leading to the default archive counts as
    // a different file and is not created when missing.
    return QFileInfo(file).absoluteFilePath() == QFileInfo(defaultArchive()).absoluteFilePath();
}

void ModuloDati::connectArchive(const QString &file)
{
    m_connessione->close();
    m_connessione->setDataSource(file);
    // Only the archive the program itself proposes is ever created; any other
    // missing file is reported, so a moved or unmounted archive is never
    // silently replaced by an empty one.
    if (isDefaultArchive(file) && !QFileInfo::exists(file))
        creaArchivioNuovo(file);
    // Creation has been dealt with above, so at this point a file that does not exist is an error.
    m_connessione->open(Engine::OpenMode::ExistingOnly);
    try {
        if (PostgresAddress::isAddress(file))
            Schema::prepareServerArchive(*m_connessione);
        else
            Schema::verifyArchive(*m_connessione);
    } catch (...) {
        // A refused archive must not stay connected, or the cursors could be opened on it.
        m_connessione->close();
        throw;
    }
    // Comes after the verification because it may alter tables, which must not happen to a
    // database that has not been recognised as ours.
    Schema::completeArchive(*m_connessione);
}

void ModuloDati::openTables()
{
    for (TableCursor *table : {m_appuntamenti, m_nominativi, m_movimenti, m_destinatari, m_cadenze, m_acconti})
        table->open();
}

void ModuloDati::avvisa(const QString &testo)
{
    if (informa)
        informa(testo);
}

void ModuloDati::rifiuta(const QString &testo)
{
    // Both branches throw, as the declaration promises. SilentAbort follows a message already
    // shown, while Error carries the text for the caller to report.
    if (!informa)
        throw Error(testo);
    informa(testo);
    throw SilentAbort();
}

void ModuloDati::regolaSalvataggioScadenza(TableCursor &cursor)
{
    using namespace Schema::Campo;
    // One refusal at a time, the first that applies: without a date and without an amount, the
    // date is asked for. A negative amount passes, since debits are kept negative.
    QString refusal;
    if (DataSet::isNoDate(cursor.asDate(Data)))
        refusal = u"E\u00B4 necessario inserire la data di scadenza."_s;
    else if (cursor.asInteger(IDDestinatari) == 0)
        refusal = u"E\u00B4 necessario inserire il destinatario."_s;
    else if (cursor.asCurrency(Importo).isZero())
        refusal = u"E\u00B4 necessario inserire l\u00B4Importo."_s;
    if (!refusal.isEmpty())
        rifiuta(refusal);
}

void ModuloDati::regolaSalvataggioNominativo(TableCursor &cursor)
{
    // Trimmed, so a name made of spaces is refused like an empty one.
    if (cursor.asText(Schema::Campo::Nome).trimmed().isEmpty())
        rifiuta(u"E\u00B4 necessario inserire il nome del cliente o fornitore."_s);
}

void ModuloDati::regolaCancellazioneScadenza(TableCursor &cursor)
{
    // Narrows the shared partial-payment cursor to the deadline about to go, then deletes until
    // none is left. Without the filter the loop would empty the whole table. The filter stays on
    // afterwards.
    m_acconti->setFilterText(QStringLiteral("IDMovimento = %1").arg(cursor.asInteger(Schema::Campo::TrRowId)));
    m_acconti->setFiltered(true);
    while (m_acconti->recordCount() > 0)
        m_acconti->deleteRecord();
}

void ModuloDati::regolaNuovoAcconto(TableCursor &cursor)
{
    // The payment is tied to whichever deadline is current in the shared cursor, so that must be
    // the one being paid when the new record starts.
    cursor.setValue(Schema::Campo::IDMovimento, m_movimenti->asInteger(Schema::Campo::TrRowId));
    cursor.setValue(Schema::Campo::DataAcconto, Clock::today());
}
