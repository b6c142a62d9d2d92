// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

#include <mdbtools.h>

#include <optional>

// An Access file open in libmdb, shared by its reader and the tables read
// from it. libmdb keeps one page buffer per file, which every table being
// read and every look-up of a table's layout fills in turn, so the table
// that last filled it is remembered: another one puts its own page back
// before reading on.
struct JetFile
{
    MdbHandle *handle = nullptr;
    quint32 pages = 0; // the file's length in pages
    // The user tables of the catalog, read once when the file is opened:
    // libmdb frees the entries of an earlier reading at each new one, and a
    // table being read points at its entry.
    QList<MdbCatalogEntry *> tables;
    const void *pageOwner = nullptr;

    JetFile() = default;
    JetFile(const JetFile &) = delete;
    JetFile &operator=(const JetFile &) = delete;
    ~JetFile();

    // The row at `pageRow` (page << 8 | row) as stored; nullopt when it is
    // not inside the file or cannot be found on its page.
    std::optional<QByteArray> row(quint32 pageRow);
    // A memo's or OLE object's bytes from its 12-byte header at `start` in
    // the current page, `size` bytes long in the row, wherever they lie: in
    // the row, on one page or on a chain of pages, which is followed for at
    // most `wanted` bytes. Throws Error when they cannot be gathered.
    QByteArray longValue(int start, int size, qsizetype wanted);
};
