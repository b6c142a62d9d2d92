// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/appointments/SeriesCache.h"

#include <QMutex>

#include <algorithm>

// Answers questions about a series from what was read and walked before. read shares one parsed
// series between all caches through weak pointers, under a lock, while each cache's entry holds it
// strongly beside the ranges already walked. expander and between both go through entry, which
// replaces a stale entry together with its ranges.
std::shared_ptr<const SeriesCache::Read> SeriesCache::read(const Appointment &series)
{
    static QMutex guard;
    static QHash<qint64, std::weak_ptr<const Read>> shared;
    static qsizetype tidyAt = 64;
    const QMutexLocker lock(&guard);
    if (std::shared_ptr<const Read> known = shared.value(series.id).lock(); known && known->isOf(series))
        return known;
    // Drops series that no cache holds any more. The limit then moves to twice what survived, at
    // least 64: with 100 left, the next sweep comes at 200, so sweeps stay rare.
    if (shared.size() >= tidyAt) {
        shared.removeIf([](const auto &e) { return e.value().expired(); });
        tidyAt = std::max<qsizetype>(64, 2 * shared.size());
    }
    auto made = std::make_shared<const Read>(
        Read{series.recurrenceInfo, series.start, series.finish, SeriesExpander::of(series)});
    shared.insert(series.id, made);
    return made;
}

SeriesCache::Entry &SeriesCache::entry(const Appointment &series)
{
    auto found = m_entries.find(series.id);
    if (found != m_entries.end() && found->read->isOf(series))
        return *found;
    // Starts with no ranges, since those of a replaced entry came from the old rule or times.
    return *m_entries.insert(series.id, Entry{read(series), {}});
}

const SeriesExpander *SeriesCache::expander(const Appointment &series)
{
    if (series.kind != Appointment::Kind::Pattern)
        return nullptr;
    Entry &e = entry(series);
    // Points into the shared read, so it is good only while something still holds that read.
    return e.read->expander ? &*e.read->expander : nullptr;
}

const QList<SeriesOccurrence> *SeriesCache::between(const Appointment &series, const QDateTime &from,
                                                    const QDateTime &to)
{
    if (series.kind != Appointment::Kind::Pattern)
        return nullptr;
    Entry &e = entry(series);
    if (!e.read->expander)
        return nullptr;
    const std::pair<qint64, qint64> range{Recurrence::wallClock(from.date(), from.time()),
                                          Recurrence::wallClock(to.date(), to.time())};
    auto found = e.ranges.constFind(range);
    if (found == e.ranges.cend()) {
        // The ninth range empties the whole set, which also ends the life of lists returned
        // earlier for this series; callers must not keep the pointer.
        if (e.ranges.size() >= MaxRanges)
            e.ranges.clear();
        found = e.ranges.insert(range, e.read->expander->between(from, to));
    }
    return &*found;
}

void SeriesCache::keepOnly(const QSet<qint64> &ids)
{
    m_entries.removeIf([&](const auto &e) { return !ids.contains(e.key()); });
}
