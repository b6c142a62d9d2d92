// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/recordstore/DataSet.h"

#include "components/Errors.h"
#include "components/recordstore/Connection.h"

#include <QSqlQuery>

#include <algorithm>
#include <limits>

// Holds the rows a subclass reads in loadRows() and walks a current record over them, with an
// optional filter and with fields looked up in other data sets. open() and refresh() go through
// reload(), which reads the rows, appends the lookup fields, parses the filter and lists the
// visible rows, in that order. Row numbers handed to callers count visible rows; storageIndex()
// turns them into rows of m_rows, and the two differ while a filter is in force. Cursor moves call
// checkBrowseMode() first, so that a pending record is settled before the current one changes.
// Changes are announced by signals, which also empty the lookup cache.
QList<FieldType> DataSet::storedTypesOf(const QList<FieldDef> &fields)
{
    QList<FieldType> types;
    for (const FieldDef &f : fields)
        types << f.type;
    return types;
}

namespace {

// A stored row as the filter reads it.
struct StoredRecord : RecordView
{
    explicit StoredRecord(const RowStore &rows) : rows(rows) {}
    QVariant value(int field) const override
    {
        // A field without a stored column reads as null instead of reaching past the columns.
        return field >= 0 && field < rows.columnCount() ? rows.value(row, field) : QVariant();
    }

    // Only a reference: the record is a window on the store, and moving `row` aims it at another
    // one, so a single object serves a whole filter pass.
    const RowStore &rows;
    int row = 0;
};

} // namespace

DataSet::DataSet(Connection *connection, QObject *parent) : QObject(parent), m_connection(connection)
{
    if (m_connection)
        m_connection->attach(this);
    // Every change of the rows may change what a key finds.
    connect(this, &DataSet::reset, this, [this] { invalidateLookupCache(); });
    // Qt calls slots in the order they were connected. Connected in the constructor, these run
    // before a view's own slots, so a lookup made from such a slot no longer finds stale rows.
    connect(this, &DataSet::rowInserted, this, [this] { invalidateLookupCache(); });
    connect(this, &DataSet::rowRemoved, this, [this] { invalidateLookupCache(); });
    connect(this, &DataSet::rowChanged, this, [this] { invalidateLookupCache(); });
}

DataSet::~DataSet()
{
    if (m_connection)
        m_connection->detach(this);
}

void DataSet::setConnection(Connection *connection)
{
    // Closing comes first, so that closing() still runs with the former connection in place.
    close();
    if (m_connection)
        m_connection->detach(this);
    m_connection = connection;
    if (m_connection)
        m_connection->attach(this);
}

void DataSet::connectionGone()
{
    // Drops the pointer without detaching; the destructor and open() both test it for null.
    m_connection = nullptr;
}

int DataSet::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    // close() cuts the lookup fields off m_fields, so while closed they are found by their
    // definitions. With 5 stored fields the second lookup field answers 6, the place
    // resolveLookups() gives it.
    if (!isOpen()) {
        for (int i = 0; i < m_lookupDefs.size(); ++i)
            if (m_lookupDefs[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return m_storedFieldCount + i;
    }
    return -1;
}

int DataSet::requireField(const QString &name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw Error(QStringLiteral("Campo «%1» non trovato in «%2».").arg(name, objectName()));
    return index;
}

void DataSet::addLookupField(const FieldDef &def, const QString &keyField, DataSet *source,
                             const QString &sourceKey, const QString &resultField)
{
    m_lookupDefs.append(def);
    // m_lookups, m_lookupDefs and m_lookupKeyNames run in step, one entry per lookup field. The
    // key stays -1 until resolveLookups() finds it, so a field added while open joins m_fields at
    // the next reload.
    m_lookups.append({-1, source, sourceKey, resultField});
    // A change in the source alters what is shown here although no row of this data set changed,
    // hence a signal of its own.
    auto forward = [this] { Q_EMIT lookupsChanged(); };
    connect(source, &DataSet::reset, this, forward);
    connect(source, &DataSet::rowInserted, this, forward);
    connect(source, &DataSet::rowRemoved, this, forward);
    connect(source, &DataSet::rowChanged, this, forward);
    m_lookupKeyNames.append(keyField);
}

void DataSet::resolveLookups()
{
    // m_fields must hold the stored fields alone at this point, or lookup fields would be counted
    // as stored. With 5 stored and 2 lookup fields, the lookups land at 5 and 6.
    m_storedFieldCount = int(m_fields.size());
    for (int i = 0; i < m_lookups.size(); ++i) {
        m_lookups[i].keyField = requireField(m_lookupKeyNames[i]);
        m_fields.append(m_lookupDefs[i]);
    }
}

void DataSet::open()
{
    if (isOpen())
        return;
    if (!m_connection)
        throw Error(QStringLiteral("Nessuna connessione all'archivio."));
    m_connection->openDatabase();
    // Reads before the state changes: if it throws, the data set is still Closed and nothing has
    // been signalled.
    reload();
    setState(State::Browse);
    m_bof = true;
    m_eof = recordCount() == 0;
    m_current = recordCount() > 0 ? 0 : -1;
    Q_EMIT reset();
    Q_EMIT currentChanged(m_current);
}

void DataSet::reload()
{
    // A read that fails (a server gone away) leaves the rows as they were:
    // a data set without its fields but still on a record would fail every
    // reader of that record.
    QList<FieldDef> formerFields = m_fields;
    // Without the lookup fields, because resolveLookups() appends them again after a failed read.
    formerFields.resize(m_storedFieldCount);
    RowStore formerRows = std::move(m_rows);
    m_fields.clear();
    m_rows.reset({});
    try {
        loadRows();
    } catch (...) {
        // The visible list and the current row have not been touched yet, so they fit the restored
        // rows again. A closed data set keeps its stored fields only, which is why the lookups are
        // resolved just for an open one.
        m_fields = formerFields;
        m_rows = std::move(formerRows);
        if (isOpen())
            resolveLookups();
        throw;
    }
    // A query without rows never learnt its columns' types from a row.
    if (m_rows.rowCount() == 0)
        m_rows.reset(storedTypesOf(m_fields));
    m_rows.squeeze();
    // The order matters: parseFilter() tells stored fields from lookups by the count set here, and
    // rebuildVisible() needs the parsed filter.
    resolveLookups();
    parseFilter();
    rebuildVisible();
}

void DataSet::parseFilter()
{
    if (m_filterText.trimmed().isEmpty()) {
        m_filter.reset();
        return;
    }
    // The filter binds names to column numbers and types, so it is parsed again at each reload.
    // Lookup fields are refused like unknown names, since StoredRecord reads nothing but stored
    // columns.
    m_filter = FilterExpression::parse(m_filterText, [this](const QString &name) -> std::optional<FilterField> {
        const int index = fieldIndex(name);
        if (index < 0 || index >= m_storedFieldCount)
            return std::nullopt;
        return FilterField{index, m_fields[index].type};
    });
}

void DataSet::close()
{
    if (!isOpen())
        return;
    // Runs while the rows and the open state are still there for the subclass to use.
    closing();
    m_rows.clear();
    m_visible.clear();
    m_useVisible = false;
    m_fields.resize(m_storedFieldCount);
    m_current = -1;
    m_eof = m_bof = true;
    setState(State::Closed);
    Q_EMIT reset();
    Q_EMIT currentChanged(-1);
}

int DataSet::recordCount() const
{
    return int(m_useVisible ? m_visible.size() : m_rows.rowCount());
}

void DataSet::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

// Brings the row into range: of 3 rows, 7 becomes 2 and -1 becomes 0; with no rows, 0 becomes -1.
// An unchanged row is not signalled, so callers that have replaced the rows set m_current to -1
// beforehand.
void DataSet::setCurrent(int row)
{
    if (row >= recordCount())
        row = recordCount() - 1;
    if (row < 0 && recordCount() > 0)
        row = 0;
    if (row == m_current)
        return;
    m_current = row;
    Q_EMIT currentChanged(row);
}

void DataSet::first()
{
    checkBrowseMode();
    setCurrent(0);
    m_bof = true;
    m_eof = recordCount() == 0;
}

// The end is reached by stepping past the last row, not by arriving on it. From the first of 3
// rows, the third call stays on row 2 and sets m_eof, so a loop until eof() sees the last row too.
void DataSet::next()
{
    checkBrowseMode();
    if (m_current + 1 < recordCount()) {
        setCurrent(m_current + 1);
        m_eof = false;
    } else {
        m_eof = true;
    }
    m_bof = recordCount() == 0;
}

void DataSet::prior()
{
    checkBrowseMode();
    if (m_current > 0) {
        setCurrent(m_current - 1);
        m_bof = false;
    } else {
        m_bof = true;
    }
    m_eof = recordCount() == 0;
}

void DataSet::last()
{
    checkBrowseMode();
    setCurrent(recordCount() - 1);
    m_eof = true;
    m_bof = recordCount() == 0;
}

void DataSet::moveTo(int row)
{
    // While editing, even a move to the same row goes on, so that the pending record is settled.
    if (row == m_current && !isEditing())
        return;
    checkBrowseMode();
    setCurrent(row);
    m_bof = m_eof = recordCount() == 0;
}

bool DataSet::locate(const QString &field, const QVariant &value)
{
    // An unknown field throws here, before a pending record is saved or dropped.
    const int index = requireField(field);
    checkBrowseMode();
    const FieldType type = m_fields[index].type;
    // Amounts, booleans and dates may be held as numbers too, but in units of their own, so only
    // integer fields take the quick way.
    const int row = type == FieldType::Integer && readsAsNumber(index) ? findNumber(index, value.toLongLong())
                                                                       : findValue(index, value);
    if (row < 0)
        return false;
    setCurrent(row);
    m_bof = m_eof = false;
    return true;
}

int DataSet::findValue(int field, const QVariant &value) const
{
    // Integers are compared as numbers, so a key given as the text "12" finds 12. Nulls are left
    // out first because they would convert to 0 and match it.
    const bool integer = m_fields[field].type == FieldType::Integer;
    for (int row = 0; row < recordCount(); ++row) {
        const QVariant v = valueAt(row, field);
        if (integer ? (!v.isNull() && v.toLongLong() == value.toLongLong()) : v == value)
            return row;
    }
    return -1;
}

// Keys looked up one by one (an import updating what it finds) are read as
// the numbers they are held as, without a QVariant a row.
int DataSet::findNumber(int field, qint64 number) const
{
    // A null reads as a number other than the one looked for.
    const qint64 notFound = number == std::numeric_limits<qint64>::max() ? number - 1 : number + 1;
    // Looking for 7, a null reads as 8 and is passed over. At the largest qint64 one more would
    // overflow, so one less is taken.
    for (int row = 0; row < recordCount(); ++row)
        if (numberAt(row, field, notFound) == number)
            return row;
    return -1;
}

int DataSet::currentStorageRow() const
{
    if (m_current < 0)
        throw Error(QStringLiteral("Nessun record corrente."));
    return storageIndex(m_current);
}

int DataSet::lookupKeyField(int field) const
{
    if (field < m_storedFieldCount || field >= m_fields.size())
        return -1;
    return m_lookups[field - m_storedFieldCount].keyField;
}

QVariant DataSet::valueAt(int row, int field) const
{
    if (row < 0 || row >= recordCount() || field < 0 || field >= m_fields.size())
        return {};
    const int stored = storageIndex(row);
    if (field < m_storedFieldCount)
        return m_rows.value(stored, field);
    // Read from the source at each call, never copied into this row. With 5 stored fields, field 6
    // is the second lookup. A closed source or a null key gives null.
    const LookupField &lf = m_lookups[field - m_storedFieldCount];
    return lf.source->lookup(lf.sourceKey, m_rows.value(stored, lf.keyField), lf.resultField);
}

bool DataSet::readsAsNumber(int field) const
{
    return field >= 0 && field < m_storedFieldCount && field < m_rows.columnCount() && m_rows.isNumeric(field);
}

// Checks the row but not the field, which must have passed readsAsNumber().
qint64 DataSet::numberAt(int row, int field, qint64 nullValue) const
{
    if (row < 0 || row >= recordCount())
        return nullValue;
    return m_rows.numberOr(storageIndex(row), field, nullValue);
}

void DataSet::numbersAt(const std::vector<int> &rows, int field, qint64 nullValue,
                        std::vector<qint64> &numbers) const
{
    numbers.resize(rows.size());
    // Without a filter, visible and stored row numbers are the same, so the caller's list is used
    // as it is.
    if (!m_useVisible) {
        m_rows.numbersOr(rows.data(), rows.size(), field, nullValue, numbers.data());
        return;
    }
    std::vector<int> stored(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        stored[i] = storageIndex(rows[i]);
    m_rows.numbersOr(stored.data(), stored.size(), field, nullValue, numbers.data());
}

bool DataSet::textViewAt(int row, int field, QUtf8StringView &text) const
{
    if (row < 0 || row >= recordCount() || field < 0 || field >= m_storedFieldCount
        || m_fields[field].type != FieldType::Text)
        return false;
    // The view does not own its bytes: use it before the rows change.
    text = m_rows.textView(storageIndex(row), field);
    return true;
}

QVariant DataSet::value(const QString &field) const
{
    // An unknown name throws even when there is no current record.
    const int index = requireField(field);
    return m_current < 0 ? QVariant() : valueAt(m_current, index);
}

bool DataSet::isNull(const QString &field) const
{
    return value(field).isNull();
}

qint64 DataSet::asInteger(const QString &field) const
{
    return value(field).toLongLong();
}

bool DataSet::isNoDate(const QDate &date)
{
    return !date.isValid() || date == QDate(1899, 12, 30);
}

QDate DataSet::asDate(const QString &field) const
{
    const QVariant v = value(field);
    const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
    return isNoDate(d) ? QDate() : d;
}

QDateTime DataSet::asDateTime(const QString &field) const
{
    const QVariant v = value(field);
    return v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
}

Currency DataSet::asCurrency(const QString &field) const
{
    const QVariant v = value(field);
    return v.isNull() ? Currency() : v.value<Currency>();
}

bool DataSet::asBoolean(const QString &field) const
{
    return value(field).toBool();
}

QString DataSet::asText(const QString &field) const
{
    return value(field).toString();
}

QVariant DataSet::lookup(const QString &keyField, const QVariant &key, const QString &resultField) const
{
    if (!isOpen() || key.isNull())
        return {};
    const int keyIndex = fieldIndex(keyField);
    const int resultIndex = fieldIndex(resultField);
    // The result must be a stored field, so a lookup never runs on through another lookup field.
    if (keyIndex < 0 || resultIndex < 0 || resultIndex >= m_storedFieldCount)
        return {};
    auto cache = m_lookupCache.find(keyField);
    if (cache == m_lookupCache.end()) {
        // One index per key field, built at its first use and kept until a row signal clears it.
        // It is filled from the last row back, and insert() overwrites: if rows 2 and 9 share a
        // key, row 2 is the one found. Null keys stay out.
        QHash<qint64, int> byKey;
        byKey.reserve(m_rows.rowCount());
        // Lookups see every row, whatever the filter: a name must not vanish
        // from other lists because this table is filtered somewhere.
        for (int i = m_rows.rowCount() - 1; i >= 0; --i)
            if (!m_rows.isNull(i, keyIndex))
                byKey.insert(m_rows.number(i, keyIndex), i);
        cache = m_lookupCache.insert(keyField, byKey);
    }
    const auto hit = cache->constFind(key.toLongLong());
    return hit == cache->cend() ? QVariant() : m_rows.value(*hit, resultIndex);
}

void DataSet::setFilterText(const QString &text)
{
    if (text == m_filterText)
        return;
    const QString former = m_filterText;
    if (isOpen()) {
        checkBrowseMode();
        m_filterText = text;
        try {
            parseFilter();
        } catch (...) {
            // parseFilter() reads m_filterText, so the former text goes back first.
            m_filterText = former;
            parseFilter();
            throw;
        }
        if (m_filtered)
            refilter();
    } else {
        // Only kept while closed: the next open() parses it, and a malformed text raises its Error
        // there.
        m_filterText = text;
    }
}

void DataSet::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    if (isOpen())
        checkBrowseMode();
    m_filtered = on;
    if (isOpen())
        refilter();
}

// Goes to the first visible row instead of keeping the record. Listeners to reset() find no
// current row, then hear currentChanged() once: from setCurrent(0), or from the last line when
// nothing is visible and setCurrent() stays silent.
void DataSet::refilter()
{
    rebuildVisible();
    m_current = -1;
    m_bof = true;
    m_eof = recordCount() == 0;
    Q_EMIT reset();
    setCurrent(0);
    if (m_current < 0)
        Q_EMIT currentChanged(-1);
}

void DataSet::rebuildVisible()
{
    m_visible.clear();
    // Filtering switched on with a blank text shows all rows, without a list of them.
    m_useVisible = m_filtered && m_filter.has_value();
    if (!m_useVisible)
        return;
    // Storage rows go in ascending, and visibleRowOf() depends on that. If rows 1 and 4 of five
    // match, m_visible is {1, 4} and visible row 1 is stored row 4.
    StoredRecord record(m_rows);
    for (record.row = 0; record.row < m_rows.rowCount(); ++record.row)
        if (m_filter->matches(record))
            m_visible.append(record.row);
}

void DataSet::refresh()
{
    if (!isOpen())
        throw Error(QStringLiteral("Impossibile aggiornare: la tabella «%1» non è aperta.").arg(objectName()));
    checkBrowseMode();
    const int key = keyFieldIndex();
    // Taken before reload(), after which the same record may stand at another row.
    const QVariant keyOfCurrent = (key >= 0 && m_current >= 0) ? valueAt(m_current, key) : QVariant();
    const int formerRow = m_current;
    reload();
    m_current = -1;
    Q_EMIT reset();
    if (!keyOfCurrent.isNull()) {
        for (int row = 0; row < recordCount(); ++row)
            if (valueAt(row, key).toLongLong() == keyOfCurrent.toLongLong()) {
                setCurrent(row);
                break;
            }
    }
    // The record is gone, hidden or has no key: stay near its place. Row 9 of what are now 8 rows
    // becomes 7.
    if (m_current < 0)
        setCurrent(formerRow);
    if (m_current < 0)
        Q_EMIT currentChanged(-1);
    m_bof = m_eof = recordCount() == 0;
}

bool DataSet::mergeRows(const RowStore &fresh, bool whole, const QList<qint64> &goneKeys)
{
    const int key = keyFieldIndex();
    // Past this test visible and stored row numbers are the same, which the signals and removals
    // below rely on.
    if (key < 0 || m_useVisible || isEditing() || fresh.columnCount() != m_storedFieldCount)
        return false;
    QHash<qint64, int> heldRow;
    heldRow.reserve(m_rows.rowCount());
    for (int row = 0; row < m_rows.rowCount(); ++row)
        heldRow.insert(m_rows.number(row, key), row);
    std::vector<std::pair<int, int>> changed; // held row, fresh row
    std::vector<int> came;                    // fresh rows
    std::vector<int> gone;                    // held rows
    // Only a whole reading can show by absence that a row went: those never marked here are
    // removed.
    std::vector<bool> stays(whole ? m_rows.rowCount() : 0, false);
    for (int row = 0; row < fresh.rowCount(); ++row) {
        const auto held = heldRow.constFind(fresh.number(row, key));
        if (held == heldRow.cend()) {
            came.push_back(row);
            continue;
        }
        if (whole)
            stays[*held] = true;
        if (!m_rows.sameRow(*held, fresh, row))
            changed.emplace_back(*held, row);
    }
    if (whole) {
        for (int row = 0; row < int(stays.size()); ++row)
            if (!stays[row])
                gone.push_back(row);
    } else {
        for (qint64 k : goneKeys)
            if (const auto held = heldRow.constFind(k); held != heldRow.cend())
                gone.push_back(*held);
        // The keys come in any order, while the removal below needs ascending rows.
        std::sort(gone.begin(), gone.end());
    }
    // Each removal moves every later row of every column: past a few
    // thousand changes one reset is quicker than row by row.
    constexpr size_t MostChangesRowByRow = 5000;
    if (changed.size() + came.size() + gone.size() > MostChangesRowByRow)
        return false;
    // Changes first, while the held rows are still where the key found them.
    for (const auto &[held, row] : changed) {
        m_rows.setRow(held, fresh.row(row));
        Q_EMIT rowChanged(held);
    }
    // From the highest row down, so that the rows still to go keep their numbers: with 2 and 5 to
    // remove, taking 2 first would shift 5 to 4.
    for (auto row = gone.rbegin(); row != gone.rend(); ++row)
        removeRow(*row);
    // New rows go to the end, whatever their place in `fresh`.
    for (int row : came)
        insertRowAtEnd(fresh.row(row));
    if (m_current < 0 && recordCount() > 0)
        setCurrent(0);
    m_bof = m_eof = recordCount() == 0;
    return true;
}

void DataSet::appendStoredRow(const QSqlQuery &query)
{
    const Engine &engine = m_connection->engine();
    const int n = int(m_fields.size());
    // The first row finds a store without columns and sets them up, so loadRows() must have filled
    // m_fields by then, in the order of the query's columns.
    if (m_rows.columnCount() != n)
        m_rows.reset(storedTypesOf(m_fields));
    for (int i = 0; i < n; ++i)
        m_rows.appendValue(i, engine.fromStorage(m_fields[i].type, query.value(i)));
    m_rows.endRow();
}

int DataSet::visibleRowOf(int stored) const
{
    if (!m_useVisible)
        return stored;
    // With {1, 4} visible, stored row 4 gives 1; for 3 the search stops at 4, which differs, so
    // the answer is -1.
    const auto found = std::lower_bound(m_visible.cbegin(), m_visible.cend(), stored);
    return found != m_visible.cend() && *found == stored ? int(found - m_visible.cbegin()) : -1;
}

void DataSet::removeStoredRow(int stored)
{
    if (const int row = visibleRowOf(stored); row >= 0) {
        removeRow(row);
        return;
    }
    // A hidden row goes without a signal, as no visible row number changes. The stored numbers
    // above it still move down: removing 2 turns {1, 4} into {1, 3}. The lookup cache, otherwise
    // cleared by the signals, is cleared by hand.
    m_rows.removeRow(stored);
    for (int &v : m_visible)
        if (v > stored)
            --v;
    invalidateLookupCache();
}

int DataSet::insertRowAtEnd(const RecordValues &record)
{
    m_rows.appendRow(record);
    // Shown without asking the filter. Its storage number is the highest, so the list stays
    // ascending.
    if (m_useVisible)
        m_visible.append(m_rows.rowCount() - 1);
    const int row = recordCount() - 1;
    Q_EMIT rowInserted(row);
    return row;
}

void DataSet::removeRow(int row)
{
    // Taken before the removal, while the visible list still matches the store.
    const int index = storageIndex(row);
    m_rows.removeRow(index);
    if (m_useVisible) {
        m_visible.removeAt(row);
        for (int &v : m_visible)
            if (v > index)
                --v;
    }
    // Of 3 rows with the current at 2, removing 0 makes it 1, still the same record, so
    // currentChanged() is not sent. Removing the current row lets the next one take its number, or
    // the one before if it was last, and -1 if none is left; this is signalled even when the
    // number stays the same.
    const bool wasCurrent = row == m_current;
    if (row < m_current)
        --m_current;
    else if (m_current >= recordCount())
        m_current = recordCount() - 1;
    Q_EMIT rowRemoved(row);
    if (wasCurrent)
        Q_EMIT currentChanged(m_current);
}
