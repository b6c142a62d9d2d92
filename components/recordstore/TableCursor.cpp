// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/recordstore/TableCursor.h"

#include "components/Errors.h"
#include "components/recordstore/Connection.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Writes fail for reasons the user can act on (a protected or locked archive,
// a full disk): the engine puts them in words.
Error writeError(Connection &connection, const QSqlQuery &query)
{
    // The flag marks a failed write; the reads in this class pass false.
    return connection.statementFailed(query.lastError(), true);
}

Error wrongType(const FieldDef &field, const QVariant &value)
{
    return Error(QStringLiteral("Il valore «%1» non è valido per il campo «%2».").arg(value.toString(), field.name));
}

// A boolean counts as a whole number, so true is accepted in an integer field as 1.
bool isIntegral(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

QVariant coerceInteger(const FieldDef &field, const QVariant &value)
{
    bool ok = isIntegral(value);
    qint64 n = 0;
    // Handled apart because the upper half of the unsigned range does not fit: 9223372036854775807
    // is still accepted, one more is refused instead of turning negative.
    if (value.typeId() == QMetaType::ULongLong) {
        ok = value.toULongLong() <= quint64(std::numeric_limits<qint64>::max());
        n = qint64(value.toULongLong());
    } else if (ok) {
        n = value.toLongLong();
    } else if (value.typeId() == QMetaType::QString) {
        // The whole text must be a number once the spaces around it are gone: " 42 " gives 42,
        // while "4.5" and empty text are refused.
        n = value.toString().trimmed().toLongLong(&ok);
    } else if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        ok = d == double(qint64(d)) && d >= -9.2e18 && d <= 9.2e18;
        n = qint64(d);
    }
    if (!ok)
        throw wrongType(field, value);
    // Both limits are themselves allowed. They are tested after the conversion, so text and
    // numbers obey the same range.
    if (n < field.minimum || n > field.maximum)
        throw Error(QStringLiteral("Il valore %1 del campo «%2» è fuori dall'intervallo consentito (da %3 a %4).")
                        .arg(n)
                        .arg(field.name)
                        .arg(field.minimum)
                        .arg(field.maximum));
    return QVariant(n);
}

QVariant coerceDate(const FieldDef &field, const QVariant &value)
{
    QDate d;
    if (value.typeId() == QMetaType::QDate)
        d = value.toDate();
    else if (value.typeId() == QMetaType::QDateTime)
        d = value.toDateTime().date();
    else if (value.typeId() == QMetaType::QString)
        d = QDate::fromString(value.toString().trimmed().left(10), Qt::ISODate);
    else
        throw wrongType(field, value);
    // An invalid QDate and blank text both mean "no date" and become null; text that was meant as
    // a date but cannot be read is an error, so a typing mistake does not silently empty the
    // field.
    if (!d.isValid()) {
        if (value.typeId() == QMetaType::QString && !value.toString().trimmed().isEmpty())
            throw wrongType(field, value);
        return {};
    }
    return QVariant(d);
}

// Follows the rules of coerceDate(), except that text keeps its time and a plain date becomes the
// start of its day.
QVariant coerceDateTime(const FieldDef &field, const QVariant &value)
{
    QDateTime dt;
    if (value.typeId() == QMetaType::QDateTime)
        dt = value.toDateTime();
    else if (value.typeId() == QMetaType::QDate)
        dt = value.toDate().startOfDay();
    else if (value.typeId() == QMetaType::QString)
        dt = QDateTime::fromString(value.toString().trimmed(), Qt::ISODate);
    else
        throw wrongType(field, value);
    if (!dt.isValid()) {
        if (value.typeId() == QMetaType::QString && !value.toString().trimmed().isEmpty())
            throw wrongType(field, value);
        return {};
    }
    return QVariant(dt);
}

QVariant coerceCurrency(const FieldDef &field, const QVariant &value)
{
    // A value that is a Currency already passes untouched, before the general number types are
    // tried.
    if (value.metaType() == QMetaType::fromType<Currency>())
        return value;
    // Integers go through fromInteger() here, not through the fromUnits() that reads stored
    // amounts; passing stored units as a plain integer would therefore give another amount.
    if (isIntegral(value))
        return QVariant::fromValue(Currency::fromInteger(value.toLongLong()));
    if (value.typeId() == QMetaType::Double)
        return QVariant::fromValue(Currency::fromDouble(value.toDouble()));
    if (value.typeId() == QMetaType::QString) {
        // Blank text is a null amount; other text has to parse, or it falls through to the error
        // below.
        if (value.toString().trimmed().isEmpty())
            return {};
        if (const auto parsed = Currency::parse(value.toString()))
            return QVariant::fromValue(*parsed);
    }
    throw wrongType(field, value);
}

QVariant coerceText(const FieldDef &field, const QVariant &value)
{
    const QString text = value.toString();
    // A size of 0 sets no limit. The length is QString's, in UTF-16 units, so a character outside
    // the basic plane counts as two. Longer text is refused, never cut.
    if (field.size > 0 && text.size() > field.size)
        throw Error(QStringLiteral("Il testo del campo «%1» è troppo lungo: %2 caratteri, al massimo %3.")
                        .arg(field.name)
                        .arg(text.size())
                        .arg(field.size));
    return QVariant(text);
}

} // namespace

// Brings a value to the field's in-memory type, or throws an Error meant for the user. Null passes
// for every type without further checks, so whether a field may be empty is not decided here.
QVariant TableCursor::coerce(const FieldDef &field, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (field.type) {
    case FieldType::Integer:
        return coerceInteger(field, value);
    case FieldType::Date:
        return coerceDate(field, value);
    case FieldType::DateTime:
        return coerceDateTime(field, value);
    case FieldType::Currency:
        return coerceCurrency(field, value);
    case FieldType::Boolean:
        return QVariant(value.toBool());
    case FieldType::Text:
        return coerceText(field, value);
    }
    return value;
}

// m_keyIndex is computed from m_table, not from the parameter already moved from, so m_table has
// to be declared before it in the class. It is negative when the key is not among the fields.
TableCursor::TableCursor(Connection *connection, TableDef table, QObject *parent)
    : DataSet(connection, parent), m_table(std::move(table)), m_keyIndex(m_table.indexOf(m_table.keyField))
{
    setObjectName(m_table.name);
}

// Both are needed: a table that names a version column and an engine that keeps it. The statements
// below mention the column only when this holds.
bool TableCursor::keepsVersions() const
{
    return !m_table.versionField.isEmpty() && m_connection->engine().keepsRowVersions();
}

void TableCursor::loadRows()
{
    m_fields = m_table.fields;
    // Before reading: whatever is written while the rows come in counts as
    // a change still to be read.
    m_stamp = QVariant();
    changedSince(m_stamp);
    QHash<qint64, qint64> versions;
    readRows(m_rows, versions);
    m_versions = std::move(versions);
    // The rows are the archive's now, whatever is undone later.
    m_written.clear();
}

// Passes the engine's answer on and turns "could not tell" into an exception. The stamp is both
// input and output: given empty, it comes back filled.
bool TableCursor::changedSince(QVariant &stamp)
{
    QSqlQuery q(m_connection->openDatabase());
    const std::optional<bool> changed = m_connection->engine().changedSince(q, m_table, stamp);
    if (!changed)
        throw m_connection->statementFailed(q.lastError(), false);
    return *changed;
}

void TableCursor::readRows(RowStore &rows, QHash<qint64, qint64> &versions, const QString &condition,
                           const QVariantList &values)
{
    QSqlDatabase &db = m_connection->openDatabase();
    const Engine &engine = m_connection->engine();
    const bool versioned = keepsVersions();
    QStringList columns;
    for (const FieldDef &f : std::as_const(m_table.fields))
        columns << f.name;
    if (versioned)
        columns << m_table.versionField; // read after the fields, kept apart from them
    // Table and column names are our own constants, never outside text.
    const QString where = condition.isEmpty() ? QString() : u" WHERE "_s + condition;
    const QString sql = QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4").arg(columns.join(u", "), m_table.name, where, m_table.keyField);
    const QList<FieldType> types = storedTypesOf(m_table.fields);
    // A read with a condition brings only some of the rows, so the count of the whole table would
    // reserve far too much.
    const int expected = condition.isEmpty() ? countRows() : 0;
    auto startReading = [&] {
        rows.reset(types);
        rows.reserve(expected);
        versions.clear();
        if (versioned)
            versions.reserve(expected);
    };
    startReading();
    // The direct read takes finished SQL and has no way to bind values, so a read with parameters
    // goes through QSqlQuery. Versions are filed by key, which needs the key among the columns
    // read.
    if (values.isEmpty() && (!versioned || m_keyIndex >= 0)) {
        const Engine::RowVersions byKey{m_keyIndex, versions};
        QSqlError error;
        switch (engine.readRows(db, sql, types, rows, versioned ? &byKey : nullptr, error)) {
        case Engine::DirectRead::Done:
            return;
        case Engine::DirectRead::Failed:
            throw m_connection->statementFailed(error, false);
        case Engine::DirectRead::Unavailable:
            // The ordinary read below starts again from empty rows, whatever the attempt left
            // behind.
            startReading();
            break;
        }
    }
    QSqlQuery q(db);
    // Rows are visited once, in order, so the driver need not keep those already passed.
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!ok || !q.exec())
        throw m_connection->statementFailed(q.lastError(), false);
    const int n = int(m_table.fields.size());
    while (q.next()) {
        // Each field is appended in column order before endRow(), as RowStore requires; the
        // version at position n is left out of the rows.
        for (int i = 0; i < n; ++i)
            rows.appendValue(i, engine.fromStorage(m_table.fields[i].type, q.value(i)));
        rows.endRow();
        if (versioned)
            versions.insert(q.value(m_keyIndex).toLongLong(), q.value(n).toLongLong());
    }
    // next() returns false at the end and on an error alike; without this test a read broken off
    // halfway would pass for a shorter table.
    if (q.lastError().isValid())
        throw m_connection->statementFailed(q.lastError(), false);
}

int TableCursor::countRows()
{
    QSqlQuery q(m_connection->openDatabase());
    // Only a hint for the room to make: a count that fails leaves the
    // columns to grow as they are read, and the read says what went wrong.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(m_table.name)) || !q.next())
        return 0;
    return q.value(0).toInt();
}

// Asking does not update m_stamp with the SQLite engine, so the answer stays true until the rows
// are read again.
bool TableCursor::changedInArchive()
{
    return isOpen() && changedSince(m_stamp);
}

// True only when there was a change and the rows were read again; a change found while a reread is
// not allowed gives false and is found again next time.
bool TableCursor::rereadIfChanged()
{
    return changedInArchive() && rereadRows(true);
}

bool TableCursor::reread()
{
    return rereadRows(false);
}

bool TableCursor::rereadRows(bool byVersion)
{
    requireOpen();
    // Replacing rows now could take away the record being typed, or mix in the state of a
    // transaction that may still be undone.
    if (isEditing() || m_connection->transactionDepth() > 0)
        return false;
    // Taken before the rows are read: a commit that lands during the reading may be missed by it,
    // but then differs from this stamp and is found by the next check.
    QVariant stamp;
    changedSince(stamp);
    // When the rows cannot be merged, refresh() reads the table anew, and m_stamp is not set from
    // here.
    const bool merged = byVersion && keepsVersions() ? mergeChangedRows() : mergeWholeTable();
    if (merged)
        m_stamp = stamp;
    else
        refresh();
    return true;
}

// Reads into a store of its own, so m_rows is untouched if the reading throws. m_versions is
// replaced only after the merge succeeds, so that versions and rows stay in step.
bool TableCursor::mergeWholeTable()
{
    RowStore fresh;
    QHash<qint64, qint64> versions;
    readRows(fresh, versions);
    if (!mergeRows(fresh, true))
        return false;
    if (keepsVersions())
        m_versions = std::move(versions);
    return true;
}

// Lists every key with its version, compares the list with m_versions and then reads only the rows
// that differ. False means nothing was merged and the caller has to load the table another way.
bool TableCursor::mergeChangedRows()
{
    QHash<qint64, qint64> now;
    QSqlQuery q(m_connection->openDatabase());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT %1, %2 FROM %3").arg(m_table.keyField, m_table.versionField, m_table.name)))
        throw m_connection->statementFailed(q.lastError(), false);
    now.reserve(m_versions.size());
    while (q.next())
        now.insert(q.value(0).toLongLong(), q.value(1).toLongLong());
    if (q.lastError().isValid())
        throw m_connection->statementFailed(q.lastError(), false);
    QVariantList changedKeys;
    // A key not held yet reads as -1, so new rows are picked up with the changed ones: held 3 and
    // listed 4 is a change, held 3 and listed 3 is not.
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (m_versions.value(it.key(), -1) != it.value())
            changedKeys << it.key();
    // Deleted rows cannot be found by reading, only by their absence from the list.
    QList<qint64> goneKeys;
    for (auto it = m_versions.cbegin(); it != m_versions.cend(); ++it)
        if (!now.contains(it.key()))
            goneKeys << it.key();
    // Past this many, reading the whole table is quicker than naming each row.
    constexpr int MostRowsByKey = 5000;
    if (changedKeys.size() > MostRowsByKey)
        return false;
    // A hash gives its keys in no fixed order; sorted, they go into the query ascending, as the
    // rows come back.
    std::sort(changedKeys.begin(), changedKeys.end(),
              [](const QVariant &a, const QVariant &b) { return a.toLongLong() < b.toLongLong(); });
    RowStore fresh;
    QHash<qint64, qint64> freshVersions;
    // With deletions only there is nothing to read, and "IN ()" would not be valid SQL everywhere;
    // the empty store still needs the column types.
    if (changedKeys.isEmpty()) {
        fresh.reset(storedTypesOf(m_table.fields));
    } else {
        QStringList marks(changedKeys.size(), u"?"_s);
        readRows(fresh, freshVersions, QStringLiteral("%1 IN (%2)").arg(m_table.keyField, marks.join(u", ")),
                 changedKeys);
    }
    if (!mergeRows(fresh, false, goneKeys))
        return false;
    for (qint64 key : std::as_const(goneKeys))
        m_versions.remove(key);
    // The versions as the rows were read, which may already be past those
    // listed a moment before.
    for (auto it = freshVersions.cbegin(); it != freshVersions.cend(); ++it)
        m_versions.insert(it.key(), it.value());
    return true;
}

void TableCursor::requireOpen() const
{
    if (!isOpen())
        throw Error(QStringLiteral("La tabella «%1» non è aperta.").arg(m_table.name));
}

// Adds an empty row in memory only; the archive sees it at post(). A record still being edited is
// settled first.
void TableCursor::append()
{
    requireOpen();
    checkBrowseMode();
    // Noted after checkBrowseMode(), which may drop or save a pending record and so move the
    // current row; cancel() returns here.
    m_rowBeforeAppend = currentRow();
    const int row = insertRowAtEnd(RecordValues(m_table.fields.size()));
    setCurrent(row);
    m_backup.clear();
    setState(State::Insert);
    // The rule runs when the state is already Insert: setValue() demands a record in editing, and
    // cancel() would not remove the row otherwise.
    if (m_newRecordRule) {
        try {
            m_newRecordRule(*this);
        } catch (...) {
            cancel();
            throw;
        }
    }
    // What the new-record rule fills in is a default, not the user's change:
    // an untouched new record is dropped, not saved, when the cursor moves.
    m_modified = false;
}

void TableCursor::edit()
{
    requireOpen();
    if (isEditing())
        return;
    // This copy serves three ends: cancel() puts it back, updatePending() finds the changed fields
    // by it, and an undone transaction restores it.
    m_backup = m_rows.row(currentStorageRow());
    m_modified = false;
    setState(State::Edit);
}

void TableCursor::setValue(const QString &field, const QVariant &value)
{
    const int index = requireField(field);
    if (!isEditing())
        throw Error(QStringLiteral("La tabella «%1» non è in modifica.").arg(m_table.name));
    // Lookup fields have no column of their own to write, and an automatic number is given by the
    // engine at the insert.
    if (isLookupField(index) || m_fields[index].autoIncrement)
        throw Error(QStringLiteral("Il campo «%1» non si può modificare.").arg(field));
    const QVariant coerced = coerce(m_fields[index], value);
    const int stored = currentStorageRow();
    const QVariant former = m_rows.value(stored, index);
    // Nullness is compared beside the value, so going from null to 0 or to empty text counts as a
    // change. Setting what is already there leaves m_modified alone, and a new record thus
    // untouched can still be dropped.
    if (former == coerced && former.isNull() == coerced.isNull())
        return;
    m_rows.setValue(stored, index, coerced);
    m_modified = true;
    Q_EMIT rowChanged(currentRow());
}

void TableCursor::post()
{
    if (!isEditing())
        return;
    // Runs while the record can still be changed, so the rule may fill in fields. If it throws,
    // nothing has been written and the record stays in editing.
    if (m_beforePostRule)
        m_beforePostRule(*this);
    // A failed write throws past the lines below, which keeps the state and the backup: the user
    // can correct the record and save again, or cancel.
    if (state() == State::Insert)
        insertPending();
    else
        updatePending();
    m_backup.clear();
    m_modified = false;
    setState(State::Browse);
    Q_EMIT rowChanged(currentRow());
}

QSqlQuery &TableCursor::preparedInsert()
{
    // Opening first makes a lost link to a server again, in a new session.
    QSqlDatabase &db = m_connection->openDatabase();
    // A statement belongs to the session that prepared it, so it is reused only while the session
    // number is unchanged.
    if (m_insert && m_insertSession == m_connection->session())
        return *m_insert;
    QStringList columns, marks;
    for (const FieldDef &f : std::as_const(m_table.fields)) {
        // insertPending() skips the same fields in the same order; the two loops have to agree, or
        // values land in the wrong columns.
        if (f.autoIncrement)
            continue;
        columns << f.name;
        marks << u"?"_s;
    }
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(m_table.name, columns.join(u", "), marks.join(u", "))))
        throw writeError(*m_connection, q);
    m_insertSession = m_connection->session();
    return m_insert.emplace(std::move(q));
}

void TableCursor::insertPending()
{
    const Engine &engine = m_connection->engine();
    const int stored = currentStorageRow();
    QSqlQuery &q = preparedInsert();
    // Counts placeholders, not fields: with an automatic key as field 0, field 1 is bound at
    // position 0.
    int position = 0;
    for (int i = 0; i < m_table.fields.size(); ++i) {
        const FieldDef &f = m_table.fields[i];
        if (!f.autoIncrement)
            q.bindValue(position++, engine.toStorage(f.type, m_rows.value(stored, i)));
    }
    if (!q.exec())
        throw writeError(*m_connection, q);
    // The key is known only after the insert, and it must be in the row before the version and the
    // undo note below are filed under it.
    if (m_keyIndex >= 0 && m_table.fields[m_keyIndex].autoIncrement)
        m_rows.setValue(stored, m_keyIndex, QVariant(engine.lastInsertKey(q)));
    if (keepsVersions())
        m_versions.insert(m_rows.value(stored, m_keyIndex).toLongLong(), 1); // the column's default
    if (m_keyIndex >= 0)
        noteWritten(WriteKind::Inserted, m_rows.value(stored, m_keyIndex).toLongLong(), {});
    // Reset, not finalized: the statement is used again for the next record.
    q.finish();
    // A Boolean left null is held as false once the insert has succeeded; after a refused insert
    // this is not reached and the record stays as it was typed.
    for (int i = 0; i < m_table.fields.size(); ++i)
        if (m_table.fields[i].type == FieldType::Boolean && m_rows.isNull(stored, i))
            m_rows.setValue(stored, i, QVariant(false));
}

void TableCursor::updatePending()
{
    const RecordValues record = m_rows.row(currentStorageRow());
    QStringList assignments;
    QVariantList values;
    const Engine &engine = m_connection->engine();
    for (int i = 0; i < m_table.fields.size(); ++i) {
        // Only what changed is written, so that another program's changes to
        // other fields of the same row survive.
        if (record[i] == m_backup[i] && record[i].isNull() == m_backup[i].isNull())
            continue;
        assignments << m_table.fields[i].name + u" = ?"_s;
        values << engine.toStorage(m_table.fields[i].type, record[i]);
    }
    // Nothing differs from the backup, so no statement is sent and the version does not move.
    if (assignments.isEmpty())
        return;
    const bool versioned = keepsVersions();
    // The key as it was read, not as it may have been typed since, is what finds the row in the
    // archive.
    const qint64 key = m_backup[m_keyIndex].toLongLong();
    QString condition = m_table.keyField + u" = ?"_s;
    if (versioned) {
        // Written only over the version that was read: a row another PC
        // changed meanwhile matches nothing.
        assignments << QStringLiteral("%1 = %1 + 1").arg(m_table.versionField);
        condition += QStringLiteral(" AND %1 = ?").arg(m_table.versionField);
    }
    QSqlQuery q(m_connection->openDatabase());
    if (!q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(m_table.name, assignments.join(u", "), condition)))
        throw writeError(*m_connection, q);
    for (const QVariant &v : std::as_const(values))
        q.addBindValue(v);
    // Values are bound by position, so they follow the text of the statement: the new values, then
    // the key, then the version. The increment of the version has no placeholder.
    q.addBindValue(m_backup[m_keyIndex]);
    if (versioned)
        q.addBindValue(m_versions.value(key));
    if (!q.exec())
        throw writeError(*m_connection, q);
    // With versions, no row matched means it was changed or deleted elsewhere, and
    // changedElsewhere() finds out which. With version 4 held, the update asks for 4 and leaves 5.
    if (q.numRowsAffected() == 0 && versioned)
        throw changedElsewhere(key);
    if (q.numRowsAffected() == 0)
        throw Error(QStringLiteral("Il record non esiste più nell'archivio: è stato cancellato da un altro "
                                   "programma. Annullare la modifica."));
    // Noted before the version held is raised, because the note keeps the version to go back to.
    noteWritten(WriteKind::Updated, key, m_backup);
    if (versioned)
        ++m_versions[key];
}

// Outside a transaction a write is final and nothing is kept. Inside one, the note holds what
// undoWritten() needs to bring the memory back in line with the archive.
void TableCursor::noteWritten(WriteKind kind, qint64 key, const RecordValues &before)
{
    const int depth = m_connection->transactionDepth();
    if (depth > 0)
        m_written.append({kind, depth, key, before, m_versions.value(key)});
}

// Rows without a key are skipped explicitly, since number() reads a null as 0 and would match a
// key of 0. Gives -1 when no row has the key.
int TableCursor::storedRowOfKey(qint64 key) const
{
    // What a batch wrote is most often at the end, where new rows go.
    for (int stored = m_rows.rowCount() - 1; stored >= 0; --stored)
        if (!m_rows.isNull(stored, m_keyIndex) && m_rows.number(stored, m_keyIndex) == key)
            return stored;
    return -1;
}

// `depth` is the number of transactions still open after this one ended. A write made at depth 2
// becomes depth 1 when the inner one commits; if the outer one is then undone with depth 0, 1 > 0
// and the write is undone too.
void TableCursor::transactionEnded(int depth, bool committed)
{
    if (committed) {
        // Part of the enclosing transaction now, undone if that one is.
        for (Written &written : m_written)
            written.depth = std::min(written.depth, depth);
        if (depth == 0)
            m_written.clear();
        return;
    }
    undoWritten(depth);
}

void TableCursor::undoWritten(int depth)
{
    // Newest first, so that a row written twice ends as it was before the first write: versions 3
    // to 4 to 5 go back to 4, then to 3.
    while (!m_written.isEmpty() && m_written.constLast().depth > depth) {
        const Written written = m_written.takeLast();
        if (written.kind == WriteKind::Deleted) {
            // The row returns at the end of the store, not at its former place; its version is put
            // back below.
            insertRowAtEnd(written.before);
        } else if (const int stored = storedRowOfKey(written.key); stored < 0) {
            continue;
        } else if (written.kind == WriteKind::Inserted) {
            // A record whose insert was undone does not exist any more, so its row and version
            // both go, and there is no former version to restore.
            m_versions.remove(written.key);
            removeStoredRow(stored);
            continue;
        } else if (isEditing() && stored == currentStorageRow()) {
            // What is being typed stays, on top of the row as it was.
            m_backup = written.before;
        } else {
            m_rows.setRow(stored, written.before);
            if (const int row = visibleRowOf(stored); row >= 0)
                Q_EMIT rowChanged(row);
        }
        m_versions.insert(written.key, written.versionBefore);
    }
}

// Reads one row with its version, fields first and the version after them, straight from the
// archive. An empty result means the row is gone; a failed read throws. Needs a table with a
// version column.
std::optional<TableCursor::RowNow> TableCursor::readRowNow(qint64 key)
{
    QStringList columns;
    for (const FieldDef &f : std::as_const(m_table.fields))
        columns << f.name;
    QSqlQuery q(m_connection->openDatabase());
    if (!q.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                       .arg(columns.join(u", "), m_table.versionField, m_table.name, m_table.keyField)))
        throw m_connection->statementFailed(q.lastError(), false);
    q.addBindValue(key);
    if (!q.exec())
        throw m_connection->statementFailed(q.lastError(), false);
    if (!q.next())
        return std::nullopt;
    const Engine &engine = m_connection->engine();
    RowNow now;
    for (int i = 0; i < m_table.fields.size(); ++i)
        now.values << engine.fromStorage(m_table.fields[i].type, q.value(i));
    now.version = q.value(int(m_table.fields.size())).toLongLong();
    return now;
}

QStringList TableCursor::fieldsChanged(const RecordValues &from, const RecordValues &to) const
{
    QStringList changed;
    for (int i = 0; i < m_table.fields.size(); ++i)
        if (!(to[i] == from[i] && to[i].isNull() == from[i].isNull()))
            changed << m_table.fields[i].name;
    return changed;
}

// Prepares a second attempt after a refused save and returns the Error for the caller to throw.
// Example: amount 10 and note "a" were read, the user typed note "b", elsewhere the amount became
// 12. The row then shows 12 and "b", the backup holds 12 and "a", and saving again writes only the
// note.
Error TableCursor::changedElsewhere(qint64 key)
{
    std::optional<RowNow> now;
    try {
        now = readRowNow(key);
    } catch (const Error &e) {
        // The record could not be read again, so that failure is reported instead and the pending
        // edit is left as it is.
        return e;
    }
    if (!now)
        return Error(QStringLiteral("Impossibile salvare: il record è stato cancellato da un'altra postazione "
                                    "mentre era in modifica. Annullare la modifica."));
    // The row as it is now; what the user changed stays pending on top of it,
    // so saving again writes only the user's own changes.
    RecordValues record = m_rows.row(currentStorageRow());
    const QStringList changed = fieldsChanged(m_backup, now->values);
    for (int i = 0; i < m_table.fields.size(); ++i) {
        // Compared with the backup as first read, which is why m_backup is replaced only after
        // this loop.
        const bool touchedHere = !(record[i] == m_backup[i] && record[i].isNull() == m_backup[i].isNull());
        if (!touchedHere)
            record[i] = now->values[i];
    }
    m_backup = now->values;
    m_rows.setRow(currentStorageRow(), record);
    // The next save asks for this version; with the old one it would be refused again.
    m_versions.insert(key, now->version);
    Q_EMIT rowChanged(currentRow());
    return Error(QStringLiteral("Impossibile salvare: nel frattempo un'altra postazione ha modificato questo "
                                "record (tabella «%1», campi cambiati: %2). Il record è stato riletto "
                                "dall'archivio; le modifiche fatte qui sono rimaste: controllarle e salvare "
                                "di nuovo.")
                     .arg(m_table.name, changed.isEmpty() ? u"nessuno dei campi mostrati"_s : changed.join(u", ")));
}

// Called when a delete matched no row. If the row still exists it was changed elsewhere: the
// memory takes over the archive's values and version, and the returned Error refuses the delete.
std::optional<Error> TableCursor::deleteRefusedElsewhere(qint64 key)
{
    const std::optional<RowNow> now = readRowNow(key);
    if (!now)
        return std::nullopt; // deleted elsewhere already: what was asked is done
    const int stored = currentStorageRow();
    // Worked out before setRow() replaces the values it compares with.
    const QStringList changed = fieldsChanged(m_rows.row(stored), now->values);
    m_rows.setRow(stored, now->values);
    m_versions.insert(key, now->version);
    Q_EMIT rowChanged(currentRow());
    return Error(QStringLiteral("Impossibile cancellare: nel frattempo un'altra postazione ha modificato questo "
                                "record (tabella «%1», campi cambiati: %2). Il record è stato riletto "
                                "dall'archivio: controllarlo e, se va ancora cancellato, cancellarlo di nuovo.")
                     .arg(m_table.name, changed.isEmpty() ? u"nessuno dei campi mostrati"_s : changed.join(u", ")));
}

// Does nothing in browse state, so callers need not test the state first.
void TableCursor::cancel()
{
    if (state() == State::Insert) {
        // A new record is in memory only, so taking its row away is all there is to undo; the
        // cursor then returns to where it stood before append().
        removeRow(currentRow());
        setState(State::Browse);
        m_modified = false;
        setCurrent(m_rowBeforeAppend);
    } else if (state() == State::Edit) {
        m_rows.setRow(currentStorageRow(), m_backup);
        m_backup.clear();
        m_modified = false;
        setState(State::Browse);
        Q_EMIT rowChanged(currentRow());
    }
}

void TableCursor::deleteRecord()
{
    requireOpen();
    // The pending record was never written, so dropping it is the whole deletion.
    if (state() == State::Insert) {
        cancel();
        return;
    }
    cancel();
    if (currentRow() < 0)
        throw Error(QStringLiteral("Nessun record da cancellare."));
    // What the rule deletes elsewhere goes with the record or stays with it.
    bool ruleRan = false;
    try {
        // Nested inside any transaction already open, it joins the rule's changes and the delete
        // of the record in one unit.
        Transaction transaction(*m_connection);
        if (m_beforeDeleteRule) {
            ruleRan = true;
            m_beforeDeleteRule(*this);
        }
        // Deleted only as it was read, as a save writes only over the
        // version read: a copy another PC changed meanwhile is not the
        // record the user chose to delete.
        const bool versioned = keepsVersions();
        const qint64 key = m_rows.value(currentStorageRow(), m_keyIndex).toLongLong();
        QString condition = m_table.keyField + u" = ?"_s;
        if (versioned)
            condition += QStringLiteral(" AND %1 = ?").arg(m_table.versionField);
        QSqlQuery q(m_connection->openDatabase());
        if (!q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_table.name, condition)))
            throw writeError(*m_connection, q);
        q.addBindValue(m_rows.value(currentStorageRow(), m_keyIndex));
        if (versioned)
            q.addBindValue(m_versions.value(key));
        if (!q.exec())
            throw writeError(*m_connection, q);
        // No row matched: if the record is already gone the deletion goes on as done, otherwise
        // the refusal is thrown and nothing is committed.
        if (versioned && q.numRowsAffected() == 0)
            if (const std::optional<Error> refused = deleteRefusedElsewhere(key))
                throw *refused;
        transaction.commit();
        // Placed after the commit, so that the depth noted is that of the enclosing transaction,
        // if there is one, and before removeRow(), while the row's values can still be read.
        noteWritten(WriteKind::Deleted, m_rows.value(currentStorageRow(), m_keyIndex).toLongLong(),
                    m_rows.row(currentStorageRow()));
    } catch (...) {
        // Told only when the rule was started, since without it nothing outside this record can
        // have been touched.
        if (ruleRan)
            Q_EMIT deleteUndone();
        throw;
    }
    // Reached only after the commit: a delete that failed leaves the row on view.
    removeRow(currentRow());
}

// Settles a pending record before the cursor does something else: changes are saved, which may
// throw and so stop the caller, while an untouched record is simply let go.
void TableCursor::checkBrowseMode()
{
    if (!isEditing())
        return;
    if (m_modified)
        post();
    else
        cancel();
}

// The prepared insert belonged to the lost session; preparedInsert() makes a new one when next
// needed.
void TableCursor::sessionLost()
{
    m_insert.reset();
}

// A record still in editing is dropped here, not saved as checkBrowseMode() would do, and the
// prepared insert is released with the table.
void TableCursor::closing()
{
    if (isEditing())
        cancel();
    m_insert.reset();
}
