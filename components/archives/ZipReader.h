// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// A .zip archive read from memory through libzip: nothing is ever extracted
// to disk. Made for archives from outside, so what a hostile one could make
// cost is bounded before it is paid: the number of entries, the size of
// each entry once inflated (checked while inflating, not taken from the
// header) and of all of them together, and the inflation ratio. Names that
// climb out of the archive (`..`) or start at the root are refused.
struct ZipLimits
{
    int maxEntries = 10'000;
    qint64 maxEntrySize = 32 * 1024 * 1024;
    qint64 maxTotalSize = 512 * 1024 * 1024;
    // Inflated size to stored size; ordinary documents stay far below it.
    qint64 maxRatio = 200;
};

class ZipReader
{
public:
    using Limits = ZipLimits;

    // Throws Error when `bytes` are no zip archive, or when an entry's name
    // or the number of entries breaks the limits.
    explicit ZipReader(const QByteArray &bytes, const Limits &limits = {});
    ~ZipReader();

    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    // The files held, folders left out, in the archive's order.
    QStringList names() const { return m_names; }
    // The inflated content of the file `index` of names(); throws Error when
    // it is damaged or passes a limit.
    QByteArray read(int index);

private:
    struct Handle;
    QByteArray m_bytes; // libzip reads from this buffer, so it stays with us
    Limits m_limits;
    std::unique_ptr<Handle> m_zip;
    QStringList m_names;
    QList<qint64> m_indexes;
    qint64 m_inflatedSoFar = 0;
};
