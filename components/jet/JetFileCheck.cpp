// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/jet/JetFileCheck.h"

#include "components/Errors.h"
#include "components/jet/JetFile.h"

#include <cstdio>
#include <limits>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace JetFileCheck {

namespace {

// The catalog (MSysObjects) is the table defined on page 2.
constexpr quint32 CatalogPage = 2;

quint32 int16At(QByteArrayView bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8;
}

quint32 int32At(QByteArrayView bytes, qsizetype at)
{
    return int16At(bytes, at) | int16At(bytes, at + 2) << 16;
}

// A record 0x80: the names the property blocks refer to by number, each
// with its length before it. How many, or nullopt when one runs past the end.
std::optional<qsizetype> namesIn(QByteArrayView names)
{
    qsizetype count = 0;
    for (qsizetype at = 0; at < names.size(); ++count) {
        if (at + 2 > names.size())
            return std::nullopt;
        at += 2 + qsizetype(int16At(names, at));
        if (at > names.size())
            return std::nullopt;
    }
    return count;
}

// A record 0x00, 0x01 or 0x02: the block's name, then its properties, each
// with its length, type, name number and value. libmdb stops at the first
// property whose name or value it cannot place, so only what comes before
// is checked.
bool blockReadable(QByteArrayView block, qsizetype names)
{
    if (block.size() < 6)
        return false;
    qsizetype at = 6 + qsizetype(int16At(block, 4));
    if (at > block.size())
        return false;
    while (at < block.size()) {
        if (at + 8 > block.size())
            return false;
        const qsizetype length = int16At(block, at);
        const qsizetype name = int16At(block, at + 4);
        const qsizetype valueSize = int16At(block, at + 6);
        if (name >= names || at + 8 + valueSize > block.size())
            return true;
        if (length < 8)
            return false;
        at += length;
    }
    return true;
}

MdbColumn *columnNamed(MdbTableDef *table, const char *name)
{
    for (guint i = 0; i < table->num_cols; ++i) {
        auto *column = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
        if (g_ascii_strcasecmp(column->name, name) == 0)
            return column;
    }
    return nullptr;
}

QString pagesProblem(MdbHandle *mdb, MdbTableDef *catalog, quint32 pages)
{
    // The pages come in increasing order, so the walk ends.
    gint32 page = 0;
    while ((page = mdb_map_find_next(mdb, catalog->usage_map, catalog->map_sz, guint32(page))) > 0)
        if (quint32(page) >= pages)
            return u"l'elenco delle tabelle rimanda alla pagina %1, oltre la fine del file (%2 pagine)"_s.arg(page).arg(pages);
    return {};
}

// libmdb reads each table's property list whole, to the end of its chain of
// pages, and then the list's records one after the other.
QString propertiesProblem(JetFile &file, MdbTableDef *catalog)
{
    MdbColumn *properties = columnNamed(catalog, "LvProp");
    if (!properties)
        return {}; // libmdb refuses such a catalog by itself
    mdb_rewind_table(catalog);
    while (mdb_fetch_row(catalog)) {
        if (properties->cur_value_len == 0)
            continue;
        try {
            const QByteArray stored = file.longValue(properties->cur_value_start, properties->cur_value_len,
                                                     std::numeric_limits<qsizetype>::max());
            if (!propertiesReadable(stored))
                return u"le proprietà di una tabella sono danneggiate"_s;
        } catch (const Error &) {
            return u"le proprietà di una tabella rimandano a pagine mancanti o illeggibili"_s;
        }
    }
    return {};
}

}

qint64 pageSize(JetReader::Format format)
{
    return format == JetReader::Format::Jet3 ? 2048 : 4096;
}

QString sizeProblem(qint64 bytes, JetReader::Format format)
{
    const qint64 page = pageSize(format);
    if (bytes % page != 0)
        return u"la sua lunghezza (%1 byte) non è un numero intero di pagine da %2 byte"_s.arg(bytes).arg(page);
    if (bytes / page <= CatalogPage)
        return u"è troppo corto per contenere l'elenco delle tabelle"_s;
    return {};
}

QString catalogProblem(JetFile &file)
{
    MdbCatalogEntry entry{};
    entry.mdb = file.handle;
    entry.object_type = MDB_TABLE;
    entry.table_pg = CatalogPage;
    std::snprintf(entry.object_name, sizeof entry.object_name, "%s", "MSysObjects");
    file.pageOwner = nullptr;
    const std::unique_ptr<MdbTableDef, void (*)(MdbTableDef *)> catalog(mdb_read_table(&entry), mdb_free_tabledef);
    if (!catalog || !mdb_read_columns(catalog.get()))
        return u"l'elenco delle tabelle non è leggibile"_s;
    QString problem = pagesProblem(file.handle, catalog.get(), file.pages);
    if (problem.isEmpty())
        problem = propertiesProblem(file, catalog.get());
    return problem;
}

bool propertiesReadable(QByteArrayView stored)
{
    if (!stored.startsWith(QByteArrayView("KKD\0", 4)) && !stored.startsWith(QByteArrayView("MR2\0", 4)))
        return true;
    std::optional<qsizetype> names; // a block before any names is passed over
    for (qsizetype at = 4; at < stored.size();) {
        if (at + 6 > stored.size())
            return false;
        const qsizetype length = int32At(stored, at);
        const quint32 type = int16At(stored, at + 4);
        if (length < 6 || length > stored.size() - at)
            return false;
        const QByteArrayView body = stored.sliced(at + 6, length - 6);
        if (type == 0x80) {
            names = namesIn(body);
            if (!names)
                return false;
        } else if (type <= 0x02 && names && !blockReadable(body, *names)) {
            return false;
        }
        at += length;
    }
    return true;
}

}
