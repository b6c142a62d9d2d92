#include "components/jet/JetReader.h"

#include "components/Errors.h"
#include "components/values/Currency.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <mdbtools.h>

#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

struct JetFile
{
    MdbHandle *handle = nullptr;
    ~JetFile()
    {
        if (handle)
            mdb_close(handle);
    }
};

struct JetCursor
{
    std::shared_ptr<JetFile> file;
    MdbTableDef *table = nullptr;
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

// The stored bytes of a memo, wherever they lie: in the row, on one page or
// on a chain of pages. libmdb's own conversion to text stops at 16 KB.
QByteArray memoBytes(MdbHandle *mdb, int start, int size)
{
    if (size < MDB_MEMO_OVERHEAD)
        return {};
    const auto header = guint32(mdb_get_int32(mdb->pg_buf, start));
    const qsizetype length = header & 0x3fffffff;
    if (header & 0x80000000)
        return QByteArray(reinterpret_cast<const char *>(mdb->pg_buf) + start + MDB_MEMO_OVERHEAD,
                          size - MDB_MEMO_OVERHEAD);
    auto pageRow = gint32(mdb_get_int32(mdb->pg_buf, start + 4));
    void *page = nullptr;
    int rowStart = 0;
    size_t rowLength = 0;
    if (header & 0x40000000) {
        if (mdb_find_pg_row(mdb, pageRow, &page, &rowStart, &rowLength))
            throw Error(u"testo lungo su una pagina non leggibile"_s);
        return QByteArray(static_cast<const char *>(page) + rowStart, qsizetype(rowLength));
    }
    if (header & 0xff000000)
        throw Error(u"testo lungo in una forma sconosciuta"_s);
    QByteArray bytes;
    while (pageRow && bytes.size() < length) {
        if (mdb_find_pg_row(mdb, pageRow, &page, &rowStart, &rowLength) || rowLength < 4)
            throw Error(u"testo lungo su una pagina non leggibile"_s);
        bytes.append(static_cast<const char *>(page) + rowStart + 4, qsizetype(rowLength) - 4);
        pageRow = gint32(mdb_get_int32(page, rowStart));
    }
    if (bytes.size() < length)
        throw Error(u"testo lungo incompleto"_s);
    bytes.truncate(length);
    return bytes;
}

// Jet 4 texts are UTF-16, compressed or not; Jet 3 texts are in the file's
// code page: libmdb knows both.
QString decodedText(MdbHandle *mdb, const QByteArray &stored)
{
    if (stored.isEmpty())
        return {};
    QByteArray utf8(stored.size() * 3 + 16, Qt::Uninitialized);
    const int written = mdb_unicode2ascii(mdb, stored.constData(), size_t(stored.size()), utf8.data(), size_t(utf8.size()));
    return QString::fromUtf8(utf8.constData(), qMax(0, written));
}

QVariant valueOf(MdbHandle *mdb, MdbColumn *col)
{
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
        return QVariant(decodedText(mdb, memoBytes(mdb, start, len)));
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
    const double whole = std::trunc(days);
    const qint64 seconds = std::llround(std::fabs(days - whole) * 86400.0);
    const QDate day = QDate(1899, 12, 30).addDays(qint64(whole));
    return QDateTime(day, QTime(0, 0), QTimeZone::utc()).addSecs(seconds);
}

JetReader::JetReader(const QString &path)
    : m_path(path)
    , m_file(std::make_shared<JetFile>())
{
    if (formatOf(path) == Format::NotJet)
        throw Error(u"Il file «%1» non è un archivio Access."_s.arg(path));
    m_file->handle = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!m_file->handle)
        throw Error(u"Impossibile leggere il file Access «%1»."_s.arg(path));
    GPtrArray *catalog = mdb_read_catalog(m_file->handle, MDB_TABLE);
    if (!catalog)
        throw Error(u"Impossibile leggere l'elenco delle tabelle del file Access «%1»."_s.arg(path));
    for (guint i = 0; i < catalog->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
            m_tables.append(QString::fromUtf8(entry->object_name));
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
    for (const QString &t : std::as_const(m_tables))
        if (t.compare(name, Qt::CaseInsensitive) == 0) {
            QByteArray stored = t.toUtf8();
            cursor->table = mdb_read_table_by_name(m_file->handle, stored.data(), MDB_TABLE);
            break;
        }
    if (!cursor->table || !mdb_read_columns(cursor->table))
        throw Error(u"Impossibile leggere la tabella «%1» del file Access «%2»."_s.arg(name, m_path));
    mdb_rewind_table(cursor->table);
    return JetTable(std::move(cursor));
}

JetTable::JetTable(std::unique_ptr<JetCursor> cursor)
    : m_cursor(std::move(cursor))
{
    MdbTableDef *table = m_cursor->table;
    for (guint i = 0; i < table->num_cols; ++i) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
        JetColumn column{QString::fromUtf8(col->name), typeOf(col->col_type), false};
        column.dateOnly = column.type == JetType::DateTime && mdb_col_is_shortdate(col);
        m_columns.append(column);
    }
}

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
    if (!mdb_fetch_row(table))
        return false;
    row.resize(table->num_cols);
    for (guint i = 0; i < table->num_cols; ++i) {
        try {
            row[i] = valueOf(m_cursor->file->handle, static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i)));
        } catch (const Error &e) {
            row[i] = QVariant();
            if (problem && problem->isEmpty())
                *problem = u"%1: %2"_s.arg(m_columns[int(i)].name, e.message());
        }
    }
    return true;
}
