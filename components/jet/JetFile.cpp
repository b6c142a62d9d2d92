// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/jet/JetFile.h"

#include "components/Errors.h"
#include "components/jet/JetLongValue.h"

using namespace Qt::StringLiterals;

// Closes the libmdb handle when the last holder lets go, and fetches stored bytes through it.
// `longValue` reads a header in the current page buffer and lets its top bits choose where the
// data lies, going through `row` for data on other pages.
JetFile::~JetFile()
{
    if (handle)
        mdb_close(handle);
}

std::optional<QByteArray> JetFile::row(quint32 pageRow)
{
    // libmdb reads a page that starts at the very end of the file as zeros.
    if ((pageRow >> 8) >= pages)
        return std::nullopt;
    void *page = nullptr;
    int start = 0;
    size_t length = 0;
    if (mdb_find_pg_row(handle, int(pageRow), &page, &start, &length))
        return std::nullopt;
    // Copied out, because the pointer leads into a buffer that libmdb uses again.
    return QByteArray(static_cast<const char *>(page) + start, qsizetype(length));
}

QByteArray JetFile::longValue(int start, int size, qsizetype wanted)
{
    if (size < MDB_MEMO_OVERHEAD || start < 0 || start + size > int(sizeof(handle->pg_buf)))
        throw Error(u"testo lungo fuori dalla pagina"_s);
    const auto header = guint32(mdb_get_int32(handle->pg_buf, start));
    // Top bit set: the data follows the header in the row, so a `size` of 40 gives 28 bytes.
    if (header & 0x80000000)
        return QByteArray(reinterpret_cast<const char *>(handle->pg_buf) + start + MDB_MEMO_OVERHEAD,
                          size - MDB_MEMO_OVERHEAD);
    const auto first = guint32(mdb_get_int32(handle->pg_buf, start + 4));
    if (header & 0x40000000) {
        const std::optional<QByteArray> single = row(first);
        if (!single)
            throw Error(u"testo lungo su una pagina non leggibile"_s);
        return *single;
    }
    // The two upper bits are clear by now, so this refuses the two below them.
    if (header & 0xf0000000)
        throw Error(u"testo lungo in una forma sconosciuta"_s);
    return JetLongValue::followChain(first, wanted, [this](quint32 pageRow) { return row(pageRow); });
}
