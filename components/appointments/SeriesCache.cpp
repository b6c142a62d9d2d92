#include "components/appointments/SeriesCache.h"

SeriesCache::Entry &SeriesCache::entry(const Appointment &series)
{
    auto found = m_entries.find(series.id);
    if (found != m_entries.end() && found->info == series.recurrenceInfo && found->start == series.start
        && found->finish == series.finish)
        return *found;
    return *m_entries.insert(series.id, Entry{series.recurrenceInfo, series.start, series.finish,
                                              SeriesExpander::of(series), {}});
}

const SeriesExpander *SeriesCache::expander(const Appointment &series)
{
    if (series.kind != Appointment::Kind::Pattern)
        return nullptr;
    Entry &e = entry(series);
    return e.expander ? &*e.expander : nullptr;
}

const QList<SeriesOccurrence> *SeriesCache::between(const Appointment &series, const QDateTime &from,
                                                    const QDateTime &to)
{
    if (series.kind != Appointment::Kind::Pattern)
        return nullptr;
    Entry &e = entry(series);
    if (!e.expander)
        return nullptr;
    const std::pair<qint64, qint64> range{Recurrence::wallClock(from.date(), from.time()),
                                          Recurrence::wallClock(to.date(), to.time())};
    auto found = e.ranges.constFind(range);
    if (found == e.ranges.cend()) {
        if (e.ranges.size() >= MaxRanges)
            e.ranges.clear();
        found = e.ranges.insert(range, e.expander->between(from, to));
    }
    return &*found;
}

void SeriesCache::keepOnly(const QSet<qint64> &ids)
{
    m_entries.removeIf([&](const auto &e) { return !ids.contains(e.key()); });
}
