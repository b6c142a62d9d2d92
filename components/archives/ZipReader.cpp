// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/archives/ZipReader.h"

#include "components/Errors.h"

#include <QScopeGuard>

#include <zip.h>

using namespace Qt::StringLiterals;

// Opens a zip archive held in memory, checks its entry count and names at construction, then
// inflates files on request in 64 KB pieces. The handle is a member of its own, so the archive is
// discarded even when the constructor throws after opening it. Each read goes from a position in
// the name list to the archive's own index, and adds to a running total that later reads are
// measured against.
struct ZipReader::Handle
{
    zip_t *archive = nullptr;
    ~Handle()
    {
        if (archive)
            zip_discard(archive);
    }
};

namespace {

QString zipMessage(zip_error_t *error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

// Backslashes count as separators on any platform, so "a\..\b" is refused, while "a..b" passes
// because only a whole ".." part matters. A colon in second place catches drive names such as
// "C:x".
bool climbsOut(const QString &name)
{
    if (name.startsWith(u'/') || name.startsWith(u'\\') || (name.size() > 1 && name[1] == u':'))
        return true;
    const QStringList parts = QString(name).replace(u'\\', u'/').split(u'/');
    return parts.contains(u".."_s);
}

}

ZipReader::ZipReader(const QByteArray &bytes, const Limits &limits)
    : m_bytes(bytes), m_limits(limits), m_zip(std::make_unique<Handle>())
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, which belongs to m_bytes and must outlive the
    // archive.
    zip_source_t *source = zip_source_buffer_create(m_bytes.constData(), zip_uint64_t(m_bytes.size()), 0, &error);
    if (!source) {
        // The text is copied out first, since zip_error_fini may free the string it comes from.
        const QString why = zipMessage(&error);
        zip_error_fini(&error);
        throw Error(u"archivio zip non leggibile: %1"_s.arg(why));
    }
    m_zip->archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!m_zip->archive) {
        // An opened archive owns its source; after a failed open it is still ours to free.
        zip_source_free(source);
        const QString why = zipMessage(&error);
        zip_error_fini(&error);
        throw Error(u"archivio zip non leggibile: %1"_s.arg(why));
    }
    zip_error_fini(&error);
    const zip_int64_t count = zip_get_num_entries(m_zip->archive, 0);
    if (count > m_limits.maxEntries)
        throw Error(u"l'archivio zip contiene %1 file, più dei %2 ammessi"_s.arg(count).arg(m_limits.maxEntries));
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip_get_name(m_zip->archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        if (climbsOut(name))
            throw Error(u"l'archivio zip contiene un nome di file non ammesso: «%1»"_s.arg(name));
        // Folders are skipped only after the name check, so theirs are checked too. With "a/" at 0
        // and "a/x.txt" at 1, the file is names()[0] and its entry in m_indexes is 1.
        if (name.isEmpty() || name.endsWith(u'/'))
            continue;
        m_names << name;
        m_indexes << i;
    }
}

ZipReader::~ZipReader() = default;

QByteArray ZipReader::read(int index)
{
    const QString &name = m_names.at(index);
    const auto entry = zip_uint64_t(m_indexes.at(index));
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_zip->archive, entry, 0, &stat) != 0)
        throw Error(u"«%1» nell'archivio zip non è leggibile"_s.arg(name));
    const qint64 stored = (stat.valid & ZIP_STAT_COMP_SIZE) ? qint64(stat.comp_size) : 0;
    zip_file_t *file = zip_fopen_index(m_zip->archive, entry, 0);
    if (!file)
        throw Error(u"«%1» nell'archivio zip non è leggibile: %2"_s.arg(name, QString::fromLocal8Bit(zip_strerror(m_zip->archive))));
    const auto closeFile = qScopeGuard([file] { zip_fclose(file); });
    // The header's sizes may lie: the limits are checked on what comes out.
    const qint64 ratioLimit = qMax<qint64>(stored, 1) * m_limits.maxRatio;
    // The 64 KB floor spares tiny files: with the default limits, 100 stored bytes give 20,000 by
    // ratio, raised to 65,536, while 1 MB stored gives 200 MB, cut to 32 MB.
    const qint64 limit = qMin(m_limits.maxEntrySize, qMax<qint64>(ratioLimit, 64 * 1024));
    QByteArray content;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0)
            throw Error(u"«%1» nell'archivio zip è danneggiato: %2"_s.arg(name, QString::fromLocal8Bit(zip_file_strerror(file))));
        if (got == 0)
            break;
        // Checked before appending, so `content` never grows past the limit.
        if (content.size() + got > limit)
            throw Error(limit == m_limits.maxEntrySize
                            ? u"«%1» nell'archivio zip supera i %2 MB ammessi"_s.arg(name).arg(limit / (1024 * 1024))
                            : u"«%1» nell'archivio zip si espande in modo anomalo (archivio «bomba»)"_s.arg(name));
        if (m_inflatedSoFar + content.size() + got > m_limits.maxTotalSize)
            throw Error(u"l'archivio zip supera in tutto i %1 MB ammessi"_s.arg(m_limits.maxTotalSize / (1024 * 1024)));
        content.append(buffer, got);
    }
    // Only a finished read counts towards the total, and reading the same file twice counts twice.
    m_inflatedSoFar += content.size();
    return content;
}
