// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/jet/JetReader.h"

#include "components/Errors.h"
#include "components/jet/JetFile.h"
#include "components/jet/JetFileCheck.h"
#include "components/values/Currency.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

// Opens an Access file through libmdb and hands out its tables row by row as Qt values. The reader
// checks header, length and catalog before it lists the user tables; `table` then wraps a libmdb
// table in a cursor, which `JetTable::next` moves on, converting each column with `valueOf`.
// Cursors share ownership of the file, so a table can outlive its reader. They also share its one
// page buffer, so code that fills it must keep `pageOwner` up to date.
struct JetCursor
{
    std::shared_ptr<JetFile> file;
    MdbTableDef *table = nullptr;
    guint32 page = 0; // the page the last row came from
    // The body runs before the members are destroyed, so the table is freed while `file` still
    // keeps the handle open.
    ~JetCursor()
    {
        if (table)
            mdb_free_tabledef(table);
    }
};

namespace {

JetType typeOf(int mdbType)
{
    switch (mdbType) {
    case MDB_BOOL:
        return JetType::Boolean;
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        return JetType::Integer;
    case MDB_MONEY:
        return JetType::Currency;
    case MDB_FLOAT:
    case MDB_DOUBLE:
        return JetType::Float;
    case MDB_DATETIME:
        return JetType::DateTime;
    case MDB_TEXT:
    case MDB_MEMO:
        return JetType::Text;
    case MDB_BINARY:
    case MDB_OLE:
        return JetType::Binary;
    default:
        return JetType::Other;
    }
}

qint64 littleEndian(const unsigned char *p, int size)
{
    quint64 v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    // Carries the sign into the upper bytes: FE FF with size 2 gives 0xFFFE, then -2. Eight bytes
    // need no widening, and a shift by 64 would be undefined.
    if (size < 8 && (p[size - 1] & 0x80))
        v |= ~quint64(0) << (size * 8);
    return qint64(v);
}

QString libraryText(MdbHandle *mdb, int start, int type, int size)
{
    char *text = mdb_col_to_string(mdb, mdb->pg_buf, start, type, size);
    if (!text)
        return {};
    const QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

// The stored bytes of a memo, wherever they lie. libmdb's own conversion to
// text stops at 16 KB.
QByteArray memoBytes(JetFile &file, int start, int size)
{
    if (size < MDB_MEMO_OVERHEAD)
        return {};
    // `valueOf` has already checked that the value lies inside the page buffer, so the header can
    // be read directly.
    const auto header = guint32(mdb_get_int32(file.handle->pg_buf, start));
    const qsizetype length = header & 0x3fffffff;
    QByteArray bytes = file.longValue(start, size, length);
    if (header & 0xc0000000)
        return bytes; // in the row or on one page: the row's own length holds
    // Only a chain gets here. One that ends early is reported rather than passed on as a shorter
    // text: a header asking for 20000 bytes with 16000 found throws.
    if (bytes.size() < length)
        throw Error(u"testo lungo incompleto"_s);
    return bytes;
}

// Jet 4 texts are UTF-16, compressed or not; Jet 3 texts are in the file's
// code page: libmdb knows both.
QString decodedText(MdbHandle *mdb, const QByteArray &stored)
{
    if (stored.isEmpty())
        return {};
    // One code-page byte can grow to three in UTF-8, as the euro sign of Windows-1252 does.
    QByteArray utf8(stored.size() * 3 + 16, Qt::Uninitialized);
    const int written = mdb_unicode2ascii(mdb, stored.constData(), size_t(stored.size()), utf8.data(), size_t(utf8.size()));
    return QString::fromUtf8(utf8.constData(), qMax(0, written));
}

QVariant valueOf(JetFile &file, MdbColumn *col)
{
    MdbHandle *mdb = file.handle;
    // Comes before the null test below, which would take the zero length of a true value for a
    // null.
    if (col->col_type == MDB_BOOL)
        return QVariant(col->cur_value_len == 0); // a set bit is true, and reads as "not null"
    const int start = col->cur_value_start;
    const int len = col->cur_value_len;
    if (len <= 0)
        return {};
    // A value that would run past the page is damage, not data.
    if (start < 0 || start + len > int(sizeof(mdb->pg_buf)))
        throw Error(u"valore fuori dalla pagina"_s);
    const unsigned char *p = mdb->pg_buf + start;
    switch (col->col_type) {
    case MDB_BYTE:
        // Unsigned, unlike the wider integers: 0xFF is 255, where `littleEndian` would give -1.
        return QVariant(qint64(p[0]));
    case MDB_INT:
        return QVariant(littleEndian(p, 2));
    case MDB_LONGINT:
        return QVariant(littleEndian(p, 4));
    case MDB_MONEY:
        // Both keep ten-thousandths in 64 bits: copied as they are.
        return QVariant::fromValue(Currency::fromUnits(littleEndian(p, 8)));
    case MDB_FLOAT: {
        float f;
        // Copied rather than read through a cast, since a value may start at any offset in the
        // page.
        std::memcpy(&f, p, sizeof f);
        return QVariant(double(f));
    }
    case MDB_DOUBLE: {
        double d;
        std::memcpy(&d, p, sizeof d);
        return QVariant(d);
    }
    case MDB_DATETIME: {
        double d;
        std::memcpy(&d, p, sizeof d);
        const QDateTime when = JetReader::dateTimeOf(d);
        if (!when.isValid())
            throw Error(u"data non valida (%1)"_s.arg(d));
        return QVariant(when);
    }
    case MDB_TEXT:
        return QVariant(decodedText(mdb, QByteArray(reinterpret_cast<const char *>(p), len)));
    case MDB_MEMO:
        return QVariant(decodedText(mdb, memoBytes(file, start, len)));
    case MDB_BINARY:
        return QVariant(QByteArray(reinterpret_cast<const char *>(p), len));
    case MDB_OLE:
        return {};
    default:
        return QVariant(libraryText(mdb, start, col->col_type, len));
    }
}

}

JetReader::Format JetReader::formatOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Format::NotJet;
    // 21 bytes: four of signature, sixteen of engine name with its closing zero, and the version
    // byte at 0x14.
    const QByteArray header = file.read(0x15);
    if (header.size() < 0x15 || !header.startsWith(QByteArray("\x00\x01\x00\x00", 4)))
        return Format::NotJet;
    const QByteArray engine = header.mid(4, 16);
    const auto version = static_cast<unsigned char>(header[0x14]);
    if (engine == QByteArray("Standard Jet DB\0", 16))
        return version == 0 ? Format::Jet3 : Format::Jet4;
    if (engine == QByteArray("Standard ACE DB\0", 16))
        return Format::Ace;
    return Format::NotJet;
}

QDateTime JetReader::dateTimeOf(double days)
{
    // Access keeps years 100 to 9999; beyond them the value is not a date.
    if (!std::isfinite(days) || days < -657435.0 || days >= 2958466.0)
        return {};
    // Truncating towards zero keeps the time of day positive: -1.25 is day -1 and a fraction of
    // 0.25, so 1899-12-29 at 06:00.
    const double whole = std::trunc(days);
    const qint64 seconds = std::llround(std::fabs(days - whole) * 86400.0);
    const QDate day = QDate(1899, 12, 30).addDays(qint64(whole));
    // Seconds are added to midnight so that a fraction rounded up to 86400 rolls into the next
    // day. UTC has no clock changes to shift the hour.
    return QDateTime(day, QTime(0, 0), QTimeZone::utc()).addSecs(seconds);
}

JetReader::JetReader(const QString &path)
    : m_path(path)
    , m_file(std::make_shared<JetFile>())
{
    const QFileInfo info(path);
    if (!info.exists())
        throw Error(u"Il file «%1» non esiste."_s.arg(path));
    const Format format = formatOf(path);
    if (format == Format::NotJet)
        throw Error(u"Il file «%1» non è un archivio Access."_s.arg(path));
    const auto damaged = [&](const QString &why) {
        return Error(u"Il file Access «%1» è danneggiato e non può essere letto: %2."_s.arg(path, why));
    };
    if (const QString problem = JetFileCheck::sizeProblem(info.size(), format); !problem.isEmpty())
        throw damaged(problem);
    // Must be set before the catalog check, which, like `JetFile::row`, measures page numbers
    // against it. A Jet 4 file of 409600 bytes has 100 pages, numbered 0 to 99.
    m_file->pages = quint32(info.size() / JetFileCheck::pageSize(format));
    m_file->handle = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!m_file->handle)
        throw Error(u"Impossibile leggere il file Access «%1»."_s.arg(path));
    if (const QString problem = JetFileCheck::catalogProblem(*m_file); !problem.isEmpty())
        throw damaged(problem);
    readCatalog();
}

// The one reading of the catalog for the file's life (see JetFile::tables).
void JetReader::readCatalog()
{
    m_file->pageOwner = nullptr;
    GPtrArray *catalog = mdb_read_catalog(m_file->handle, MDB_TABLE);
    if (!catalog)
        throw Error(u"Impossibile leggere l'elenco delle tabelle del file Access «%1»."_s.arg(m_path));
    for (guint i = 0; i < catalog->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry)) {
            // Name and entry are appended together: `table` finds a name's index in one list and
            // uses it in the other.
            m_tables.append(QString::fromUtf8(entry->object_name));
            m_file->tables.append(entry);
        }
    }
}

JetReader::~JetReader() = default;

QStringList JetReader::tableNames() const
{
    return m_tables;
}

bool JetReader::hasTable(const QString &name) const
{
    return m_tables.contains(name, Qt::CaseInsensitive);
}

JetTable JetReader::table(const QString &name)
{
    auto cursor = std::make_unique<JetCursor>();
    cursor->file = m_file;
    // Reading a table's layout fills the file's page buffer.
    m_file->pageOwner = nullptr;
    for (qsizetype i = 0; i < m_tables.size(); ++i)
        if (m_tables[i].compare(name, Qt::CaseInsensitive) == 0) {
            cursor->table = mdb_read_table(m_file->tables[i]);
            break;
        }
    // An unknown name leaves the table null and ends in the same error as an unreadable one. If
    // only the columns fail, the cursor frees the table as the exception leaves.
    if (!cursor->table || !mdb_read_columns(cursor->table))
        throw Error(u"Impossibile leggere la tabella «%1» del file Access «%2»."_s.arg(name, m_path));
    mdb_rewind_table(cursor->table);
    return JetTable(std::move(cursor));
}

JetTable::JetTable(std::unique_ptr<JetCursor> cursor)
    : m_cursor(std::move(cursor))
{
    MdbTableDef *table = m_cursor->table;
    // Columns keep libmdb's order, so `m_columns[i]` describes `row[i]` in `next`.
    for (guint i = 0; i < table->num_cols; ++i) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
        JetColumn column{QString::fromUtf8(col->name), typeOf(col->col_type), false};
        column.dateOnly = column.type == JetType::DateTime && mdb_col_is_shortdate(col);
        m_columns.append(column);
    }
}

// Defaulted here because the `unique_ptr` needs the complete `JetCursor` to delete it, and the
// header only declares that type.
JetTable::JetTable(JetTable &&) noexcept = default;
JetTable::~JetTable() = default;

QString JetTable::name() const
{
    return QString::fromUtf8(m_cursor->table->name);
}

int JetTable::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

qint64 JetTable::declaredRows() const
{
    return m_cursor->table->num_rows;
}

bool JetTable::next(RecordValues &row, QString *problem)
{
    MdbTableDef *table = m_cursor->table;
    JetFile &file = *m_cursor->file;
    // Page 0 means that no row has been read yet, so there is no page to put back.
    if (file.pageOwner != m_cursor.get() && m_cursor->page != 0) {
        // Another table or a layout took the page buffer since the last row:
        // libmdb goes on from whatever the buffer holds, so put ours back.
        file.handle->cur_pg = 0;
        // libmdb skips the read when `cur_pg` already equals the page asked for, hence the zero
        // above. If the page cannot be read again, the table ends here.
        if (!mdb_read_pg(file.handle, m_cursor->page))
            return false;
    }
    file.pageOwner = m_cursor.get();
    if (!mdb_fetch_row(table))
        return false;
    // Noted after every row, since the fetch may have moved to another page. If this row came from
    // page 30 and another table is read next, the following call reloads page 30.
    m_cursor->page = file.handle->cur_pg;
    row.resize(table->num_cols);
    for (guint i = 0; i < table->num_cols; ++i) {
        // Caught column by column, so one damaged value does not cost the rest of the row.
        try {
            row[i] = valueOf(file, static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i)));
        } catch (const Error &e) {
            // The caller may pass the same `row` each time, so the previous row's value has to be
            // cleared.
            row[i] = QVariant();
            // Only the first problem is kept, and a text already in `problem` is left alone: a
            // caller who wants one per row empties it between calls.
            if (problem && problem->isEmpty())
                *problem = u"%1: %2"_s.arg(m_columns[int(i)].name, e.message());
        }
    }
    return true;
}
