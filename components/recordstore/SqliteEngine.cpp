// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/recordstore/SqliteEngine.h"

#include "components/recordstore/RowStore.h"

#include "components/Errors.h"
#include "components/values/Currency.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#ifdef RECORDSTORE_SHARED_SQLITE
#include <sqlite3.h>
#endif

using namespace Qt::StringLiterals;

namespace {

QVariant pragmaValue(QSqlDatabase &db, const QString &pragma)
{
    QSqlQuery q(db);
    if (!q.exec(u"PRAGMA "_s + pragma) || !q.next())
        throw Error(QStringLiteral("Errore dell'archivio: %1").arg(q.lastError().text()));
    return q.value(0);
}

void setPragma(QSqlDatabase &db, const QString &pragma, qint64 value)
{
    QSqlQuery q(db);
    // The value is one of our own integers, never outside text.
    if (!q.exec(QStringLiteral("PRAGMA %1 = %2").arg(pragma).arg(value)))
        throw Error(QStringLiteral("Errore dell'archivio: %1").arg(q.lastError().text()));
}

// Dates are stored as "YYYY-MM-DD"; parsing them by hand keeps loading a large
// table fast. Anything else that QDate understands is still accepted.
template<typename Char>
QDate parseIsoDate(const Char *text, qsizetype size)
{
    // The length is checked before any character is touched, so short text is never read past its
    // end. Only the first ten characters count: a time after the date is ignored.
    if (size >= 10 && text[4] == '-' && text[7] == '-') {
        // Gives -1 for anything but digits, a result no run of digits can give: "07" goes to 0,
        // then 0 * 10 + 7 = 7, while "0x" ends in -1.
        auto digits = [&](int from, int count) {
            int v = 0;
            for (int i = from; i < from + count; ++i) {
                if (text[i] < '0' || text[i] > '9')
                    return -1;
                v = v * 10 + (text[i] - '0');
            }
            return v;
        };
        const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
        // Digits in the right places are not yet a date: for month 13 QDate comes out invalid, and
        // callers have to test isValid().
        if (y >= 0 && m >= 0 && d >= 0)
            return QDate(y, m, d);
    }
    return {};
}

QDate parseIsoDate(const QString &text)
{
    const QDate fast = parseIsoDate(text.utf16(), text.size());
    return fast.isValid() ? fast : QDate::fromString(text.left(10), Qt::ISODate);
}

} // namespace

QString SqliteEngine::driverName() const
{
    return QStringLiteral("QSQLITE");
}

// Qt applies the name and the connect options when the database is opened, so changing them on an
// open connection has no effect until it is opened again.
void SqliteEngine::configure(QSqlDatabase &db, const QString &dataSource, OpenMode mode) const
{
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs);
    if (mode == OpenMode::ExistingOnly) {
        // SQLite creates a missing file on open; "mode=rw" makes the open fail
        // instead, with no window between a check and the open.
        QUrl url = QUrl::fromLocalFile(QFileInfo(dataSource).absoluteFilePath());
        url.setQuery(QStringLiteral("mode=rw"));
        // FullyEncoded escapes characters such as '?', '#' and '%' in the path; left as they are,
        // SQLite would take part of the file's name for the query or for an escape.
        db.setDatabaseName(url.toString(QUrl::FullyEncoded));
        // Without this option SQLite would take the whole URL for a plain file name.
        options += u";QSQLITE_OPEN_URI"_s;
    } else {
        db.setDatabaseName(dataSource);
    }
    db.setConnectOptions(options);
}

void SqliteEngine::verifyOpened(QSqlDatabase &db, const QString &dataSource) const
{
    // SQLite reads the file lazily: a foreign or locked file only shows up at
    // the first statement.
    QSqlQuery q(db);
    // count(*) gives one row even when the database holds no table, so an archive just created
    // passes, and a missing row is as much a failure as an error.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next())
        throw Error(describeOpenFailure(dataSource, ownText(q.lastError())));
    // A page cache that holds a large archive whole: the overdue check reads
    // scattered rows of the deadline table at every tick.
    q.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(CacheKiB));
}

QString SqliteEngine::describeOpenFailure(const QString &dataSource, const QString &engineText) const
{
    // Asked first, because the engine's text for a missing file says only that it could not be
    // opened.
    if (!QFileInfo::exists(dataSource))
        return QStringLiteral("L'archivio «%1» non esiste.").arg(dataSource);
    // The engine's text is matched by pieces of SQLite's English messages; whatever matches none
    // of them falls to the general message at the end, with the text quoted.
    if (engineText.contains(u"not a database"_s, Qt::CaseInsensitive)
        || engineText.contains(u"malformed"_s, Qt::CaseInsensitive))
        return QStringLiteral("Il file «%1» non è un archivio valido: non si tratta di un database "
                              "leggibile oppure è danneggiato.\n(%2)")
            .arg(dataSource, engineText);
    if (engineText.contains(u"locked"_s, Qt::CaseInsensitive)
        || engineText.contains(u"busy"_s, Qt::CaseInsensitive))
        return QStringLiteral("L'archivio «%1» è bloccato da un altro programma. Riprovare più tardi.")
            .arg(dataSource);
    return QStringLiteral("Impossibile aprire l'archivio «%1».\n(%2)").arg(dataSource, engineText);
}

namespace {

enum class WriteFailure { ReadOnly, Locked, DiskFull, DiskError, CannotOpen, Other };

// SQLite's primary result code when the driver passed it on, otherwise its
// message: some of Qt's calls (commit among them) keep only the text.
WriteFailure classify(const QSqlError &error)
{
    bool numeric = false;
    // The low byte of an extended code is its primary code: 517 (SQLITE_BUSY_SNAPSHOT) & 0xff = 5,
    // so it is treated as SQLITE_BUSY. Text that is not a number leaves `numeric` false.
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff;
    if (numeric) {
        switch (code) {
        case 5: // SQLITE_BUSY
        case 6: // SQLITE_LOCKED
            return WriteFailure::Locked;
        case 8: // SQLITE_READONLY
            return WriteFailure::ReadOnly;
        case 10: // SQLITE_IOERR
            return WriteFailure::DiskError;
        case 13: // SQLITE_FULL
            return WriteFailure::DiskFull;
        case 14: // SQLITE_CANTOPEN
            return WriteFailure::CannotOpen;
        default:
            break;
        }
    }
    // Also reached with a numeric code the switch does not list, so such an error can still be
    // recognized by its words.
    const QString text = error.databaseText() + u' ' + error.driverText();
    if (text.contains(u"readonly"_s, Qt::CaseInsensitive) || text.contains(u"read-only"_s, Qt::CaseInsensitive))
        return WriteFailure::ReadOnly;
    if (text.contains(u"locked"_s, Qt::CaseInsensitive) || text.contains(u"busy"_s, Qt::CaseInsensitive))
        return WriteFailure::Locked;
    if (text.contains(u"disk is full"_s, Qt::CaseInsensitive))
        return WriteFailure::DiskFull;
    if (text.contains(u"I/O error"_s, Qt::CaseInsensitive))
        return WriteFailure::DiskError;
    if (text.contains(u"unable to open"_s, Qt::CaseInsensitive))
        return WriteFailure::CannotOpen;
    return WriteFailure::Other;
}

} // namespace

QString SqliteEngine::describeWriteFailure(const QString &dataSource, const QSqlError &error) const
{
    const QString detail = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    QString message;
    WriteFailure failure = classify(error);
    // The journal SQLite writes beside the archive could not be made.
    if (failure == WriteFailure::CannotOpen && isReadOnly(dataSource))
        failure = WriteFailure::ReadOnly;
    switch (failure) {
    case WriteFailure::ReadOnly:
        message = QStringLiteral("Impossibile salvare le modifiche: l'archivio «%1» si può solo leggere "
                                 "(il file o la sua cartella sono protetti dalla scrittura).");
        break;
    case WriteFailure::Locked:
        message = QStringLiteral("Impossibile salvare le modifiche: l'archivio «%1» è bloccato da un altro "
                                 "programma. Riprovare più tardi.");
        break;
    case WriteFailure::DiskFull:
        message = QStringLiteral("Impossibile salvare le modifiche: il disco dell'archivio «%1» è pieno. "
                                 "Liberare spazio e riprovare.");
        break;
    case WriteFailure::DiskError:
        message = QStringLiteral("Impossibile salvare le modifiche: errore del disco durante la scrittura "
                                 "dell'archivio «%1».");
        break;
    case WriteFailure::CannotOpen:
    case WriteFailure::Other:
        message = QStringLiteral("Impossibile salvare le modifiche nell'archivio «%1».");
        break;
    }
    // The path is put in before the detail is added, so a "%1" inside the engine's text stays as
    // it is.
    return message.arg(dataSource) + u"\n("_s + detail + u')';
}

bool SqliteEngine::isReadOnly(const QString &dataSource) const
{
    // Every change goes through a journal that SQLite creates beside the
    // archive, so a folder that refuses new files stops saving as surely as
    // a protected file does.
    const QFileInfo file(dataSource);
    // QFileInfo calls a file that does not exist not writable, so a missing archive counts as
    // read-only too.
    return !file.isWritable() || !QFileInfo(file.absolutePath()).isWritable();
}

qint64 SqliteEngine::lastInsertKey(QSqlQuery &insert) const
{
    return insert.lastInsertId().toLongLong();
}

// SQLite keeps this number in the database file itself, as it does user_version; both are 0 in a
// database where nobody has set them.
qint64 SqliteEngine::applicationId(QSqlDatabase &db) const
{
    return pragmaValue(db, u"application_id"_s).toLongLong();
}

// The list includes the indexes SQLite makes by itself for constraints, whose names start with
// "sqlite_autoindex_".
QStringList SqliteEngine::indexNames(QSqlDatabase &db) const
{
    QSqlQuery q(db);
    if (!q.exec(u"SELECT name FROM sqlite_master WHERE type = 'index'"_s))
        throw Error(QStringLiteral("Errore dell'archivio: %1").arg(q.lastError().text()));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

void SqliteEngine::setApplicationId(QSqlDatabase &db, qint64 id) const
{
    setPragma(db, u"application_id"_s, id);
}

int SqliteEngine::schemaVersion(QSqlDatabase &db) const
{
    return pragmaValue(db, u"user_version"_s).toInt();
}

void SqliteEngine::setSchemaVersion(QSqlDatabase &db, int version) const
{
    setPragma(db, u"user_version"_s, version);
}

QVariant SqliteEngine::fromStorage(FieldType type, const QVariant &stored) const
{
    // Tested before any conversion: the ones below would turn a null into 0, false or empty text.
    if (stored.isNull())
        return QVariant();
    switch (type) {
    case FieldType::Integer:
        return QVariant(stored.toLongLong());
    case FieldType::Date: {
        const QDate d = parseIsoDate(stored.toString());
        // Text that is no date reads as null instead of stopping the whole table from loading.
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case FieldType::DateTime: {
        QDateTime dt = QDateTime::fromString(stored.toString(), Qt::ISODate);
        // When the text as a whole is no date-time, its first ten characters are tried as a date,
        // which then stands for the start of that day.
        if (!dt.isValid()) {
            const QDate d = parseIsoDate(stored.toString());
            if (d.isValid())
                dt = d.startOfDay();
        }
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    case FieldType::Currency:
        // The stored integer already counts ten-thousandths, so 12500 is 1.25 and no rounding
        // through a double takes place.
        return QVariant::fromValue(Currency::fromUnits(stored.toLongLong()));
    case FieldType::Boolean:
        return QVariant(stored.toLongLong() != 0);
    case FieldType::Text:
        return QVariant(stored.toString());
    }
    return stored;
}

std::optional<bool> SqliteEngine::changedSince(QSqlQuery &query, const TableDef &, QVariant &stamp) const
{
    // SQLite counts the commits of other connections to the file, whatever
    // table they touched: one read of a number the connection already holds.
    if (!query.exec(QStringLiteral("PRAGMA data_version")) || !query.next())
        return std::nullopt;
    const QVariant now = query.value(0);
    // An empty stamp is only filled in and counts as no change. A later call leaves the stamp
    // alone, so a change goes on being reported until the caller takes a new one. This
    // connection's own commits do not move data_version.
    if (!stamp.isValid()) {
        stamp = now;
        return false;
    }
    return now != stamp;
}

QString SqliteEngine::createTableSql(const TableDef &table) const
{
    QStringList columns;
    for (const FieldDef &f : table.fields) {
        QString type;
        switch (f.type) {
        case FieldType::Integer:
        case FieldType::Currency:
            type = u"INTEGER"_s;
            break;
        case FieldType::Date:
        case FieldType::DateTime:
            type = u"TEXT"_s;
            break;
        case FieldType::Boolean:
            type = u"INTEGER NOT NULL DEFAULT 0"_s;
            break;
        case FieldType::Text:
            type = f.size > 0 ? QStringLiteral("VARCHAR(%1)").arg(f.size) : u"TEXT"_s;
            break;
        }
        // The key's type replaces the one chosen above. INTEGER PRIMARY KEY makes the column
        // SQLite's own row id; AUTOINCREMENT also keeps the key of a deleted row from being given
        // out again.
        if (f.name.compare(table.keyField, Qt::CaseInsensitive) == 0)
            type = f.autoIncrement ? u"INTEGER PRIMARY KEY AUTOINCREMENT"_s : u"INTEGER PRIMARY KEY"_s;
        columns << f.name + u' ' + type;
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, columns.join(u", "));
}

#ifdef RECORDSTORE_SHARED_SQLITE

namespace {

// Only when Qt's driver hands out a connection of the SQLite library we are
// linked to: the same version, loaded once in the process.
sqlite3 *sharedHandle(QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    // The type name is what tells that the handle is a SQLite connection; the cast below is valid
    // only after this test.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    QSqlQuery version(db);
    if (!version.exec(QStringLiteral("SELECT sqlite_version()")) || !version.next()
        || version.value(0).toString() != QLatin1String(sqlite3_libversion()))
        return nullptr;
    // The QVariant holds the pointer itself, so constData() points to a pointer. The connection
    // stays the driver's: it must not be closed here.
    return *static_cast<sqlite3 *const *>(handle.constData());
}

QString textOf(sqlite3_stmt *statement, int column)
{
    // The text is asked for before its length: sqlite3_column_bytes() then counts the bytes of the
    // UTF-8 that sqlite3_column_text() made.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

void appendColumn(RowStore &rows, sqlite3_stmt *statement, int column, FieldType type)
{
    // The type is asked before any value is read, since SQLite leaves it undefined after a
    // conversion. A null still appends a cell, because each column must receive exactly one per
    // row.
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return rows.appendNull(column);
    switch (type) {
    case FieldType::Integer:
    case FieldType::Currency:
        return rows.appendNumber(column, sqlite3_column_int64(statement, column));
    case FieldType::Boolean:
        // Any number but 0 becomes 1, as in fromStorage(): a stored 2 must compare equal to a
        // stored 1.
        return rows.appendNumber(column, sqlite3_column_int64(statement, column) != 0 ? 1 : 0);
    case FieldType::Date: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        QDate d = parseIsoDate(text, sqlite3_column_bytes(statement, column));
        // The raw bytes are parsed first and a QString is made only for text the quick parser does
        // not take.
        if (!d.isValid())
            d = parseIsoDate(textOf(statement, column));
        return d.isValid() ? rows.appendNumber(column, d.toJulianDay()) : rows.appendNull(column);
    }
    case FieldType::DateTime:
        // Goes through fromStorage() so that a date-time reads the same here as through QSqlQuery.
        return rows.appendValue(column, SqliteEngine().fromStorage(type, textOf(statement, column)));
    case FieldType::Text: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        // The view points into SQLite's own memory, which lasts only until the next step or
        // conversion of this column.
        return rows.appendText(column, QUtf8StringView(text, sqlite3_column_bytes(statement, column)));
    }
    }
}

// What SQLite said, as Qt's driver would pass it on.
QSqlError sqliteError(sqlite3 *handle)
{
    // The extended code is passed as decimal text, the form in which classify() reads it and
    // reduces it to the primary one.
    return QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(handle)), QSqlError::StatementError,
                     QString::number(sqlite3_extended_errcode(handle)));
}

} // namespace

Engine::DirectRead SqliteEngine::readRows(QSqlDatabase &db, const QString &sql, const QList<FieldType> &types,
                                          RowStore &rows, const RowVersions *versions, QSqlError &error) const
{
    sqlite3 *handle = sharedHandle(db);
    if (!handle)
        return DirectRead::Unavailable;
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    // A failed prepare leaves the statement null, so there is nothing to finalize on this way out.
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK) {
        error = sqliteError(handle);
        return DirectRead::Failed;
    }
    const int n = int(types.size());
    int status;
    while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i)
            appendColumn(rows, statement, i, types[i]);
        rows.endRow();
        // The SELECT must name the version column right after the fields: with n types the fields
        // are columns 0 to n - 1 and the version is column n.
        if (versions)
            versions->byKey.insert(sqlite3_column_int64(statement, versions->keyColumn),
                                   sqlite3_column_int64(statement, n));
    }
    // The error is taken before the statement is finalized, because the handle describes only its
    // latest call. Rows read up to then stay in `rows`, so a caller must not use them after
    // Failed.
    if (status != SQLITE_DONE)
        error = sqliteError(handle);
    sqlite3_finalize(statement);
    return status == SQLITE_DONE ? DirectRead::Done : DirectRead::Failed;
}

#else

// Without the shared library nothing is touched, and the caller reads the rows through QSqlQuery.
Engine::DirectRead SqliteEngine::readRows(QSqlDatabase &, const QString &, const QList<FieldType> &, RowStore &,
                                          const RowVersions *, QSqlError &) const
{
    return DirectRead::Unavailable;
}

#endif
