// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/recordstore/PostgresRowReader.h"

#include "components/recordstore/RowStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QtEndian>

#ifdef RECORDSTORE_LIBPQ

#include <libpq-fe.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The cursor and the savepoint are the reader's own: the connection's
// transactions name their savepoints by depth.
constexpr char OpenTransaction[] = "BEGIN; ";
constexpr char OpenSavepoint[] = "SAVEPOINT recordstore_read; ";
constexpr char DeclareCursor[] = "DECLARE recordstore_rows BINARY NO SCROLL CURSOR FOR ";
constexpr char CloseInTransaction[] = "CLOSE recordstore_rows; COMMIT";
constexpr char CloseInSavepoint[] = "CLOSE recordstore_rows; RELEASE SAVEPOINT recordstore_read";
constexpr char UndoTransaction[] = "ROLLBACK";
constexpr char UndoSavepoint[] = "ROLLBACK TO SAVEPOINT recordstore_read; RELEASE SAVEPOINT recordstore_read";

// The server's type numbers (pg_type.oid) of the columns we read.
constexpr Oid BoolOid = 16;
constexpr Oid Int8Oid = 20;
constexpr Oid Int2Oid = 21;
constexpr Oid Int4Oid = 23;
constexpr Oid TextOid = 25;
constexpr Oid VarcharOid = 1043;
constexpr Oid DateOid = 1082;
constexpr Oid TimestampOid = 1114;

// Dates count days and timestamps microseconds from the server's epoch.
constexpr qint64 EpochJulianDay = 2451545; // 2000-01-01
constexpr qint64 MicrosecondsPerDay = 86400LL * 1000 * 1000;

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

Result exec(PGconn *connection, const QByteArray &sql)
{
    return Result(PQexec(connection, sql.constData()), &PQclear);
}

bool succeeded(const Result &result)
{
    return result && PQresultStatus(result.get()) == PGRES_COMMAND_OK;
}

PGconn *connectionOf(QSqlDatabase &db)
{
    // Qt names the handle's type by libpq's struct, whose typedef PGconn is.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

// Qt SQL reads dates as ISO text, which it only understands for years 1 to
// 9999 (the server writes others with a BC or a fifth digit): those are left
// to it, so that both ways of reading give the same.
bool withinQtDates(qint64 julianDay)
{
    static const qint64 first = QDate(1, 1, 1).toJulianDay();
    static const qint64 last = QDate(9999, 12, 31).toJulianDay();
    return julianDay >= first && julianDay <= last;
}

int widthOfInteger(Oid type)
{
    switch (type) {
    case Int2Oid:
        return 2;
    case Int4Oid:
        return 4;
    case Int8Oid:
        return 8;
    default:
        return 0;
    }
}

} // namespace

PostgresRowReader::PostgresRowReader(QSqlDatabase &db, const QList<FieldType> &types, RowStore &rows,
                                     const Engine::RowVersions *versions)
    : m_connection(connectionOf(db)), m_types(types), m_rows(rows), m_versions(versions)
{
}

Engine::DirectRead PostgresRowReader::read(const QString &sql, QSqlError &error)
{
    if (!m_connection || !speaksOurFormats())
        return Engine::DirectRead::Unavailable;
    // A cursor lives in a transaction: the one Qt's connection has open, in
    // a savepoint of its own so that a failure leaves that transaction as it
    // was, or one of our own. Anything else (a statement still running, a
    // transaction already failed) is for Qt SQL to deal with.
    const PGTransactionStatusType before = PQtransactionStatus(m_connection);
    if (before != PQTRANS_IDLE && before != PQTRANS_INTRANS)
        return Engine::DirectRead::Unavailable;
    m_ownTransaction = before == PQTRANS_IDLE;
    const Result opened = exec(m_connection, (m_ownTransaction ? OpenTransaction : OpenSavepoint)
                                                 + QByteArray(DeclareCursor) + sql.toUtf8());
    Engine::DirectRead outcome = Engine::DirectRead::Failed;
    if (succeeded(opened)) {
        try {
            outcome = fetchAll(error);
        } catch (...) { // out of memory for the rows: the connection goes back all the same
            undo();
            throw;
        }
    } else {
        error = errorOf(opened.get());
    }
    if (outcome != Engine::DirectRead::Failed) {
        const Result closed = exec(m_connection, m_ownTransaction ? CloseInTransaction : CloseInSavepoint);
        if (succeeded(closed))
            return outcome;
        error = errorOf(closed.get());
    }
    undo();
    return Engine::DirectRead::Failed;
}

bool PostgresRowReader::speaksOurFormats() const
{
    // Times as integers (the only way since version 10) and texts in UTF-8,
    // which Qt's driver asks for by its older name.
    const char *integerTimes = PQparameterStatus(m_connection, "integer_datetimes");
    const char *encoding = PQparameterStatus(m_connection, "client_encoding");
    return integerTimes && qstrcmp(integerTimes, "on") == 0 && encoding
        && (qstricmp(encoding, "UTF8") == 0 || qstricmp(encoding, "UNICODE") == 0);
}

Engine::DirectRead PostgresRowReader::fetchAll(QSqlError &error)
{
    const QByteArray fetch = "FETCH FORWARD " + QByteArray::number(RowsPerFetch) + " FROM recordstore_rows";
    if (!PQsendQuery(m_connection, fetch.constData())) {
        error = errorOf(nullptr);
        return Engine::DirectRead::Failed;
    }
    for (;;) {
        const Result batch(takeResult(), &PQclear);
        if (!batch || PQresultStatus(batch.get()) != PGRES_TUPLES_OK) {
            error = errorOf(batch.get());
            return Engine::DirectRead::Failed;
        }
        // The server gathers the next batch while this one is taken in.
        const bool more = PQntuples(batch.get()) == RowsPerFetch;
        if (more && !PQsendQuery(m_connection, fetch.constData())) {
            error = errorOf(nullptr);
            return Engine::DirectRead::Failed;
        }
        if (!appendBatch(batch.get()))
            return more ? dropPendingBatch(error) : Engine::DirectRead::Unavailable;
        if (!more)
            return Engine::DirectRead::Done;
    }
}

Engine::DirectRead PostgresRowReader::dropPendingBatch(QSqlError &error)
{
    // Had the statement failed there, Qt SQL would fail as well: the
    // server's own reason is worth more than the one a later command gets.
    const Result pending(takeResult(), &PQclear);
    if (pending && PQresultStatus(pending.get()) == PGRES_TUPLES_OK)
        return Engine::DirectRead::Unavailable;
    error = errorOf(pending.get());
    return Engine::DirectRead::Failed;
}

bool PostgresRowReader::appendBatch(const PGresult *batch)
{
    if (!decideColumns(batch))
        return false;
    const int rowCount = PQntuples(batch);
    const int fieldCount = int(m_types.size());
    for (int row = 0; row < rowCount; ++row) {
        for (int column = 0; column < fieldCount; ++column)
            if (!appendValue(batch, row, column))
                return false;
        m_rows.endRow();
        if (m_versions) {
            // As Qt SQL reads them, a null key or version counts as 0.
            qint64 key = 0, version = 0;
            if (!readNumber(batch, row, m_versions->keyColumn, key) || !readNumber(batch, row, fieldCount, version))
                return false;
            m_versions->byKey.insert(key, version);
        }
    }
    return true;
}

bool PostgresRowReader::decideColumns(const PGresult *batch)
{
    const int count = int(m_types.size()) + (m_versions ? 1 : 0);
    if (PQnfields(batch) != count)
        return false;
    m_columns.resize(count);
    for (int i = 0; i < count; ++i) {
        const Oid type = PQftype(batch, i);
        const bool isVersion = i == m_types.size();
        const FieldType field = isVersion ? FieldType::Integer : m_types[i];
        Column &column = m_columns[i];
        column = Column();
        if (PQfformat(batch, i) != 1)
            return false;
        if (const int width = widthOfInteger(type); width > 0 && field != FieldType::Text
            && field != FieldType::Date && field != FieldType::DateTime)
            column = {field == FieldType::Boolean ? Decoding::NonZero : Decoding::Number, width};
        else if (type == BoolOid && field == FieldType::Boolean)
            column = {Decoding::NonZero, 1};
        else if (type == DateOid && field == FieldType::Date)
            column = {Decoding::Date, 4};
        else if (type == TimestampOid && field == FieldType::DateTime)
            column = {Decoding::DateTime, 8};
        else if ((type == TextOid || type == VarcharOid) && field == FieldType::Text)
            column = {Decoding::Text, 0};
        else
            return false;
    }
    // The key a version is filed under is a number as well.
    return !m_versions || (m_versions->keyColumn >= 0 && m_versions->keyColumn < m_types.size()
                           && m_columns[m_versions->keyColumn].decoding == Decoding::Number);
}

bool PostgresRowReader::readNumber(const PGresult *batch, int row, int column, qint64 &value) const
{
    if (PQgetisnull(batch, row, column)) {
        value = 0;
        return true;
    }
    const Column &c = m_columns[column];
    if (PQgetlength(batch, row, column) != c.width)
        return false;
    const uchar *data = reinterpret_cast<const uchar *>(PQgetvalue(batch, row, column));
    switch (c.width) {
    case 1:
        value = data[0];
        return true;
    case 2:
        value = qFromBigEndian<qint16>(data);
        return true;
    case 4:
        value = qFromBigEndian<qint32>(data);
        return true;
    case 8:
        value = qFromBigEndian<qint64>(data);
        return true;
    default:
        return false;
    }
}

bool PostgresRowReader::appendValue(const PGresult *batch, int row, int column)
{
    if (PQgetisnull(batch, row, column)) {
        m_rows.appendNull(column);
        return true;
    }
    const Column &c = m_columns[column];
    if (c.decoding == Decoding::Text) {
        m_rows.appendText(column, QUtf8StringView(PQgetvalue(batch, row, column), PQgetlength(batch, row, column)));
        return true;
    }
    qint64 number = 0;
    if (!readNumber(batch, row, column, number))
        return false;
    switch (c.decoding) {
    case Decoding::Number:
        m_rows.appendNumber(column, number);
        return true;
    case Decoding::NonZero:
        m_rows.appendNumber(column, number != 0 ? 1 : 0);
        return true;
    case Decoding::Date:
        if (!withinQtDates(number + EpochJulianDay))
            return false;
        m_rows.appendNumber(column, number + EpochJulianDay);
        return true;
    case Decoding::DateTime: {
        qint64 day = number / MicrosecondsPerDay;
        qint64 microseconds = number % MicrosecondsPerDay;
        if (microseconds < 0) {
            microseconds += MicrosecondsPerDay;
            --day;
        }
        // The columns hold whole seconds; how Qt SQL rounds a fraction is its own affair.
        if (microseconds % 1000000 != 0 || !withinQtDates(day + EpochJulianDay))
            return false;
        // A TIMESTAMP has no zone: it is the wall-clock time it was written
        // as. One the local clock skips (the hour that goes at the change to
        // summer time) is no time here, as Qt SQL's reading has it.
        const QDateTime time(QDate::fromJulianDay(day + EpochJulianDay),
                             QTime::fromMSecsSinceStartOfDay(int(microseconds / 1000)));
        if (time.isValid())
            m_rows.appendValue(column, time);
        else
            m_rows.appendNull(column);
        return true;
    }
    case Decoding::Text:
    case Decoding::Unsupported:
        break;
    }
    return false;
}

PGresult *PostgresRowReader::takeResult()
{
    PGresult *first = PQgetResult(m_connection);
    while (PGresult *more = PQgetResult(m_connection))
        PQclear(more);
    return first;
}

QSqlError PostgresRowReader::errorOf(const PGresult *result) const
{
    // As Qt's driver words it, so that a broken link is recognised alike.
    QString text = result ? QString::fromUtf8(PQresultErrorMessage(result)) : QString();
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(m_connection));
    const QString code = result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    if (!code.isEmpty())
        text += u'(' + code + u')';
    const QSqlError::ErrorType type =
        PQstatus(m_connection) == CONNECTION_BAD ? QSqlError::ConnectionError : QSqlError::StatementError;
    return QSqlError(u"QPSQL: "_s + QCoreApplication::translate("QPSQLResult", "Unable to create query"), text, type,
                     code);
}

void PostgresRowReader::undo()
{
    // A link that broke took the transaction with it.
    if (PQstatus(m_connection) != CONNECTION_OK)
        return;
    // A FETCH still under way is seen through first: the connection takes
    // one command at a time.
    while (PGresult *pending = PQgetResult(m_connection))
        PQclear(pending);
    if (m_ownTransaction) {
        if (PQtransactionStatus(m_connection) != PQTRANS_IDLE)
            exec(m_connection, UndoTransaction);
    } else {
        exec(m_connection, UndoSavepoint);
    }
}

#else

PostgresRowReader::PostgresRowReader(QSqlDatabase &, const QList<FieldType> &types, RowStore &rows,
                                     const Engine::RowVersions *versions)
    : m_connection(nullptr), m_types(types), m_rows(rows), m_versions(versions)
{
}

Engine::DirectRead PostgresRowReader::read(const QString &, QSqlError &)
{
    return Engine::DirectRead::Unavailable;
}

#endif
