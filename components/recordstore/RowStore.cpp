// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/recordstore/RowStore.h"

#include "components/Errors.h"
#include "components/values/Currency.h"

#include <QDate>
#include <QHashFunctions>

#include <algorithm>
#include <limits>

namespace {

// Enough slots to find again the texts that repeat in a table (years,
// months, the descriptions of a series) at a fixed cost in memory.
constexpr size_t RecentTextSlots = 4096;

// The mask keeps the low 12 bits of the hash, a slot from 0 to 4095; it works only while
// RecentTextSlots is a power of two.
size_t slotOf(QUtf8StringView text)
{
    return qHash(QByteArrayView(text.data(), text.size()), 0) & (RecentTextSlots - 1);
}

// Lengths are written seven bits a byte, the last byte without its top bit:
// one byte for any text of a line.
void appendLength(QByteArray &bytes, quint64 length)
{
    // For a length of 300, the low seven bits are 44, written as 0xAC with the top bit set; 300 >>
    // 7 leaves 2, written as 0x02. textAt reads them back as 44 + (2 << 7) = 300.
    while (length >= 0x80) {
        bytes.append(char(0x80 | (length & 0x7f)));
        length >>= 7;
    }
    bytes.append(char(length));
}

} // namespace

// ---- Columns

RowStore::Cell RowStore::Column::cellAt(int row) const
{
    if (uniform)
        return uniformCell;
    if (isNullAt(row))
        return {};
    return {false, values.at(size_t(row))};
}

// While all rows are alike, the column is one cell and a count, and a push only adds to the count.
// The first different cell spreads the column into separate rows. A column emptied while still
// uniform takes the next cell pushed as its new common one.
void RowStore::Column::push(const Cell &cell)
{
    if (uniform && (uniformRows == 0 || cell == uniformCell)) {
        uniformCell = cell;
        ++uniformRows;
        return;
    }
    if (uniform)
        spread();
    // Must come before the value is pushed: markNull takes values.size() as the index of the new
    // row and adds a flag for it. Once flags exist, rows that are not null need one too, or the
    // two lists would fall out of step.
    if (cell.null || !nulls.empty())
        markNull(values.size(), cell.null);
    // A null still takes a place among the values, so that a row has the same index in both lists.
    if (cell.null)
        values.pushBlank();
    else
        values.push(cell.number);
}

// Writing the common cell into a uniform column changes nothing; any other cell spreads the column
// first, even if only one row differs.
void RowStore::Column::put(int row, const Cell &cell)
{
    if (uniform && cell == uniformCell)
        return;
    if (uniform)
        spread();
    if (cell.null || !nulls.empty())
        markNull(size_t(row), cell.null);
    // For a null the old number stays in place behind the flag; cellAt looks at the flag first and
    // does not return it.
    if (!cell.null)
        values.set(size_t(row), cell.number);
}

void RowStore::Column::remove(int row)
{
    // Rows that are all alike need no shifting, so one less in the count is enough.
    if (uniform) {
        --uniformRows;
        return;
    }
    if (!nulls.empty())
        nulls.erase(nulls.begin() + row);
    values.erase(size_t(row));
}

// A column with no null keeps no flags: the first null makes them, false
// for every row before it.
void RowStore::Column::markNull(size_t row, bool null)
{
    if (nulls.empty()) {
        nulls.reserve(std::max(reserved, values.size() + 1));
        nulls.assign(values.size(), false);
    }
    // The row is one past the flags when push adds it, and within them when put changes an
    // existing row.
    if (row == nulls.size())
        nulls.push_back(null);
    else
        nulls[row] = null;
}

// The rows stop being all alike: each gets its own cell.
void RowStore::Column::spread()
{
    // Cleared before reserve, which otherwise returns early for a uniform column and claims no
    // room for the values.
    uniform = false;
    reserve(reserved);
    // Flags are made only if the common cell is null; with a common number they stay empty, which
    // stands for no nulls. Three rows of 7 become the values 7, 7, 7 and no flags.
    nulls.clear();
    if (uniformCell.null)
        nulls.assign(uniformRows, true);
    if (uniformCell.null)
        values.assignBlank(size_t(uniformRows));
    else
        values.assign(size_t(uniformRows), uniformCell.number);
}

// A uniform column only notes the count here; spread and markNull use it later, so a column whose
// rows stay alike never claims the memory.
void RowStore::Column::reserve(size_t rows)
{
    reserved = rows;
    if (!holdsCells()) {
        others.reserve(rows);
        return;
    }
    if (uniform)
        return;
    if (!nulls.empty())
        nulls.reserve(rows);
    values.reserve(rows);
}

// ---- The store

void RowStore::reset(const QList<FieldType> &types)
{
    m_columns.clear();
    m_columns.resize(types.size());
    for (int i = 0; i < types.size(); ++i)
        m_columns[i].type = types[i];
    m_rowCount = 0;
    // Offset 0 is taken, so that no text starts where null does.
    m_textBytes = QByteArray(1, '\0');
    m_recentTexts.assign(types.size(), {});
}

void RowStore::reserve(int rows)
{
    for (Column &c : m_columns)
        c.reserve(size_t(std::max(rows, 0)));
}

void RowStore::squeeze()
{
    // A large block is given back in place, without copying it.
    m_textBytes.squeeze();
}

QList<FieldType> RowStore::types() const
{
    QList<FieldType> types;
    for (const Column &c : m_columns)
        types << c.type;
    return types;
}

// Reads the length, then returns a view of the bytes after it, without copying. The view points
// into m_textBytes, so it holds only until a text is added or the store is reset. The reference
// must come from textRef: any other offset would read text bytes as a length.
QUtf8StringView RowStore::textAt(TextRef ref) const
{
    const auto *bytes = reinterpret_cast<const quint8 *>(m_textBytes.constData()) + ref;
    quint64 length = 0;
    for (int shift = 0;; shift += 7) {
        const quint8 b = *bytes++;
        length |= quint64(b & 0x7f) << shift;
        if (!(b & 0x80))
            break;
    }
    return QUtf8StringView(reinterpret_cast<const char *>(bytes), qsizetype(length));
}

// Reuses the place of an equal text if the column's slot still holds it. A text hashing to an
// occupied slot takes it over, and the earlier one is written again if it returns: equal texts can
// have different references, so unequal references do not prove unequal texts.
RowStore::TextRef RowStore::textRef(int column, QUtf8StringView text)
{
    std::vector<TextRef> &recentTexts = m_recentTexts[size_t(column)];
    // The slots are made at the first text, so columns without any do not pay for them.
    if (recentTexts.empty())
        recentTexts.assign(RecentTextSlots, NullText);
    const size_t slot = slotOf(text);
    const TextRef recent = recentTexts[slot];
    if (recent != NullText) {
        const QUtf8StringView held = textAt(recent);
        // Different texts can share a slot, so the bytes themselves decide.
        if (held.size() == text.size() && std::equal(held.begin(), held.end(), text.begin()))
            return recent;
    }
    // A reference must fit in TextRef. The 10 is the most bytes a 64-bit length can take at seven
    // bits each.
    if (quint64(m_textBytes.size()) + quint64(text.size()) + 10 > std::numeric_limits<TextRef>::max())
        throw Error(QStringLiteral("I testi della tabella superano i 4 GB: troppi per tenerli in memoria."));
    const TextRef ref = TextRef(m_textBytes.size());
    appendLength(m_textBytes, quint64(text.size()));
    m_textBytes.append(text.data(), text.size());
    recentTexts[slot] = ref;
    return ref;
}

QVariant RowStore::valueOf(const Column &c, int row) const
{
    if (!c.holdsCells())
        return c.others[row];
    const Cell cell = c.cellAt(row);
    if (cell.null)
        return {};
    switch (c.type) {
    case FieldType::Integer:
        return QVariant(cell.number);
    case FieldType::Currency:
        return QVariant::fromValue(Currency::fromUnits(cell.number));
    case FieldType::Boolean:
        return QVariant(cell.number != 0);
    case FieldType::Date:
        return QVariant(QDate::fromJulianDay(cell.number));
    case FieldType::Text:
        return QVariant(textAt(TextRef(cell.number)).toString());
    case FieldType::DateTime:
        break;
    }
    return {};
}

QVariant RowStore::value(int row, int column) const
{
    return valueOf(m_columns[column], row);
}

bool RowStore::isNull(int row, int column) const
{
    const Column &c = m_columns[column];
    return c.holdsCells() ? c.cellAt(row).null : c.others[row].isNull();
}

// A text is converted on the way: "42" gives 42, while a null or a text that is no number gives 0.
// Other columns return the stored number, such as the Julian day of a date.
qint64 RowStore::number(int row, int column) const
{
    const Column &c = m_columns[column];
    if (c.type == FieldType::Text || c.type == FieldType::DateTime)
        return value(row, column).toLongLong();
    return c.cellAt(row).number;
}

bool RowStore::isNumeric(int column) const
{
    const FieldType type = m_columns[column].type;
    return type != FieldType::Text && type != FieldType::DateTime;
}

qint64 RowStore::numberOr(int row, int column, qint64 nullValue) const
{
    const Cell cell = m_columns[column].cellAt(row);
    return cell.null ? nullValue : cell.number;
}

// Bulk form of numberOr: numbers must have room for count results, in the order of rows. A uniform
// column gives the same answer for any row, so rows is not even read.
void RowStore::numbersOr(const int *rows, size_t count, int column, qint64 nullValue, qint64 *numbers) const
{
    const Column &c = m_columns[column];
    if (c.uniform) {
        std::fill(numbers, numbers + count, c.uniformCell.null ? nullValue : c.uniformCell.number);
        return;
    }
    c.values.gather(rows, count, c.nulls, nullValue, numbers);
}

QUtf8StringView RowStore::textView(int row, int column) const
{
    const Cell cell = m_columns[column].cellAt(row);
    return cell.null ? QUtf8StringView() : textAt(TextRef(cell.number));
}

RecordValues RowStore::row(int row) const
{
    RecordValues values;
    values.reserve(columnCount());
    for (const Column &c : m_columns)
        values.append(valueOf(c, row));
    return values;
}

// Compares by position, so both stores must have the same column types in the same order. Two
// nulls are equal; a null differs from any value.
bool RowStore::sameRow(int row, const RowStore &other, int otherRow) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const Column &mine = m_columns[i];
        const Column &theirs = other.m_columns[i];
        if (!mine.holdsCells()) {
            const QVariant &a = mine.others[row];
            const QVariant &b = theirs.others[otherRow];
            if (a.isNull() != b.isNull() || a != b)
                return false;
            continue;
        }
        const Cell a = mine.cellAt(row);
        const Cell b = theirs.cellAt(otherRow);
        if (a.null != b.null)
            return false;
        if (a.null)
            continue;
        // Texts are places in each store's own block: compare what they hold.
        if (mine.type == FieldType::Text ? textAt(TextRef(a.number)) != other.textAt(TextRef(b.number))
                                         : a.number != b.number)
            return false;
    }
    return true;
}

// Expects a value that is not null, as cellOf has already checked. A QDateTime given for a date
// loses its time. Currency is held in its units, and a value of another type reaches them through
// a double.
qint64 RowStore::numberOf(FieldType type, const QVariant &value)
{
    switch (type) {
    case FieldType::Currency:
        if (value.metaType() == QMetaType::fromType<Currency>())
            return value.value<Currency>().units();
        return Currency::fromDouble(value.toDouble()).units();
    case FieldType::Boolean:
        return value.toBool() ? 1 : 0;
    case FieldType::Date: {
        const QDate date = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        return date.toJulianDay();
    }
    default:
        return value.toLongLong();
    }
}

RowStore::Cell RowStore::cellOf(int column, FieldType type, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    // The UTF-8 bytes are a temporary that lives until textRef returns, which is enough because
    // textRef copies what it keeps.
    if (type == FieldType::Text)
        return {false, textRef(column, QUtf8StringView(value.toString().toUtf8()))};
    const qint64 number = numberOf(type, value);
    // A date that is no date is held as a null, as the engines read it.
    if (type == FieldType::Date && number == QDate().toJulianDay())
        return {};
    return {false, number};
}

void RowStore::appendRow(const RecordValues &values)
{
    for (int i = 0; i < columnCount(); ++i)
        appendValue(i, values.value(i));
    endRow();
}

void RowStore::setRow(int row, const RecordValues &values)
{
    for (int i = 0; i < columnCount(); ++i)
        setValue(row, i, values.value(i));
}

// A replaced text stays in m_textBytes, since other rows may refer to it; only reset clears the
// block.
void RowStore::setValue(int row, int column, const QVariant &value)
{
    Column &c = m_columns[column];
    if (c.holdsCells())
        c.put(row, cellOf(column, c.type, value));
    else
        c.others[row] = value;
}

// Every column must lose the row together, and the rows after it move down by one index.
void RowStore::removeRow(int row)
{
    for (Column &c : m_columns) {
        if (c.holdsCells())
            c.remove(row);
        else
            c.others.erase(c.others.begin() + row);
    }
    --m_rowCount;
}

void RowStore::appendNull(int column)
{
    Column &c = m_columns[column];
    if (c.holdsCells())
        c.push({});
    else
        c.others.emplace_back();
}

// The number must already be in the column's own form, as numberOf gives it: units for Currency, 0
// or 1 for Boolean, the Julian day for Date. Nothing is converted here, and the row counts only
// after endRow, once each column has had its value.
void RowStore::appendNumber(int column, qint64 number)
{
    m_columns[column].push({false, number});
}

void RowStore::appendText(int column, QUtf8StringView text)
{
    m_columns[column].push({false, textRef(column, text)});
}

void RowStore::appendValue(int column, const QVariant &value)
{
    Column &c = m_columns[column];
    if (c.holdsCells())
        c.push(cellOf(column, c.type, value));
    else
        c.others.push_back(value);
}

// Counts what is allocated, not what is filled. Null flags take one bit each, hence the division
// by 8; data a QVariant keeps outside itself is not included.
qint64 RowStore::bytesUsed() const
{
    qint64 bytes = m_textBytes.capacity();
    for (const std::vector<TextRef> &slots : m_recentTexts)
        bytes += qint64(slots.capacity() * sizeof(TextRef));
    for (const Column &c : m_columns)
        bytes += qint64(c.values.bytesHeld() + c.nulls.capacity() / 8 + c.others.capacity() * sizeof(QVariant));
    return bytes;
}
