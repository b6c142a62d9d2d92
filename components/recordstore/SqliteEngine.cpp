#include "components/recordstore/Engine.h"

#include "components/Errors.h"
#include "components/values/Currency.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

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
QDate parseIsoDate(const QString &text)
{
    if (text.size() >= 10 && text[4] == u'-' && text[7] == u'-') {
        auto digits = [&](int from, int count) {
            int v = 0;
            for (int i = from; i < from + count; ++i) {
                const char16_t c = text[i].unicode();
                if (c < u'0' || c > u'9')
                    return -1;
                v = v * 10 + (c - u'0');
            }
            return v;
        };
        const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
        if (y >= 0 && m >= 0 && d >= 0)
            return QDate(y, m, d);
    }
    return QDate::fromString(text.left(10), Qt::ISODate);
}

} // namespace

QString SqliteEngine::driverName() const
{
    return QStringLiteral("QSQLITE");
}

void SqliteEngine::configure(QSqlDatabase &db, const QString &dataSource, OpenMode mode) const
{
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs);
    if (mode == OpenMode::ExistingOnly) {
        // SQLite creates a missing file on open; "mode=rw" makes the open fail
        // instead, with no window between a check and the open.
        QUrl url = QUrl::fromLocalFile(QFileInfo(dataSource).absoluteFilePath());
        url.setQuery(QStringLiteral("mode=rw"));
        db.setDatabaseName(url.toString(QUrl::FullyEncoded));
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
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next())
        throw Error(describeOpenFailure(dataSource, q.lastError().text()));
    // A page cache that holds a large archive whole: the overdue check reads
    // scattered rows of the deadline table at every tick.
    q.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(CacheKiB));
}

QString SqliteEngine::describeOpenFailure(const QString &dataSource, const QString &engineText) const
{
    if (!QFileInfo::exists(dataSource))
        return QStringLiteral("L'archivio «%1» non esiste.").arg(dataSource);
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

qint64 SqliteEngine::lastInsertKey(QSqlQuery &insert) const
{
    return insert.lastInsertId().toLongLong();
}

qint64 SqliteEngine::applicationId(QSqlDatabase &db) const
{
    return pragmaValue(db, u"application_id"_s).toLongLong();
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

QVariant SqliteEngine::toStorage(FieldType type, const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return type == FieldType::Boolean ? QVariant(0) : QVariant();
    switch (type) {
    case FieldType::Integer:
        return QVariant(value.toLongLong());
    case FieldType::Date:
        return QVariant(value.toDate().toString(Qt::ISODate));
    case FieldType::DateTime:
        return QVariant(value.toDateTime().toString(u"yyyy-MM-ddTHH:mm:ss"_s));
    case FieldType::Currency:
        return QVariant(value.value<Currency>().units());
    case FieldType::Boolean:
        return QVariant(value.toBool() ? 1 : 0);
    case FieldType::Text:
        return QVariant(value.toString());
    }
    return value;
}

QVariant SqliteEngine::fromStorage(FieldType type, const QVariant &stored) const
{
    if (stored.isNull())
        return QVariant();
    switch (type) {
    case FieldType::Integer:
        return QVariant(stored.toLongLong());
    case FieldType::Date: {
        const QDate d = parseIsoDate(stored.toString());
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case FieldType::DateTime: {
        QDateTime dt = QDateTime::fromString(stored.toString(), Qt::ISODate);
        if (!dt.isValid()) {
            const QDate d = parseIsoDate(stored.toString());
            if (d.isValid())
                dt = d.startOfDay();
        }
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    case FieldType::Currency:
        return QVariant::fromValue(Currency::fromUnits(stored.toLongLong()));
    case FieldType::Boolean:
        return QVariant(stored.toLongLong() != 0);
    case FieldType::Text:
        return QVariant(stored.toString());
    }
    return stored;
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
        if (f.name.compare(table.keyField, Qt::CaseInsensitive) == 0)
            type = f.autoIncrement ? u"INTEGER PRIMARY KEY AUTOINCREMENT"_s : u"INTEGER PRIMARY KEY"_s;
        columns << f.name + u' ' + type;
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, columns.join(u", "));
}
