// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/appointments/SeriesExpander.h"

#include <libical/ical.h>

#include <algorithm>
#include <bit>

namespace {

using Pattern = RecurrencePattern;

// A weekly pattern without weekdays repeats on its first occurrence's; saying
// so keeps that day when the walk starts on another one.
Pattern withExplicitDays(Pattern pattern, const QDate &firstDay)
{
    // A series that starts on a Wednesday without weekdays gets Wednesday's bit; weekdays already
    // given are left alone.
    if (pattern.frequency == Pattern::Frequency::Weekly && pattern.weekDays == 0)
        pattern.weekDays = Pattern::weekDayBit(firstDay.dayOfWeek());
    return pattern;
}

icaltimetype icalTime(const QDate &day, const QTime &time)
{
    // Starting from the null time leaves the zone unset, so libical steps through plain wall-clock
    // times.
    icaltimetype t = icaltime_null_time();
    t.year = day.year();
    t.month = day.month();
    t.day = day.day();
    t.hour = time.hour();
    t.minute = time.minute();
    t.second = time.second();
    return t;
}

qint64 wallClock(const QDateTime &time)
{
    return Recurrence::wallClock(time.date(), time.time());
}

}

SeriesExpander::SeriesExpander(const RecurrencePattern &given, QSet<qint64> removed, const QDateTime &firstStart,
                               const QDateTime &firstFinish)
    : m_removed(std::move(removed)), m_firstStart(firstStart),
      m_duration(std::max<qint64>(0, firstStart.secsTo(firstFinish)))
{
    const Pattern pattern = withExplicitDays(given, firstStart.date());
    // Removed starts come from two places, the set passed in and the pattern itself. Merged as
    // wall-clock keys, they need a single look-up in the walks.
    for (const QDateTime &start : pattern.removed)
        m_removed.insert(wallClock(start));
    m_rule = Recurrence::iterationRule(pattern);
    // The limit is applied in walk by index, because a walk may resume midway, where the iterator
    // cannot know how many came before. 0 means no limit, and a negative count is treated the
    // same.
    if (pattern.end == Pattern::End::AfterCount)
        m_count = std::max(0, pattern.count);
    const QDate first = firstStart.date();
    switch (pattern.frequency) {
    case Pattern::Frequency::Daily:
        // Working days repeat week by week, five in each.
        m_unit = pattern.everyWorkingDay ? Unit::Week : Unit::Day;
        m_length = pattern.everyWorkingDay ? 1 : pattern.interval;
        m_perPeriod = pattern.everyWorkingDay ? 5 : 1;
        break;
    case Pattern::Frequency::Weekly:
        m_unit = Unit::Week;
        m_length = pattern.interval;
        // Monday, Wednesday and Friday give three in each period. withExplicitDays has already
        // filled an empty set.
        m_perPeriod = std::popcount(unsigned(pattern.weekDays));
        break;
    case Pattern::Frequency::Monthly:
        m_unit = Unit::Month;
        m_length = pattern.interval;
        break;
    case Pattern::Frequency::Yearly:
        m_unit = Unit::Year;
        m_length = pattern.interval;
        break;
    }
    // An interval of 0 would make periodsUntil divide by zero.
    m_length = std::max(1, m_length);
    // Periods are counted from the start of the calendar unit, not from the first occurrence: a
    // start on Wednesday anchors its week two days earlier, on Monday. Anchoring months on the 1st
    // also keeps addMonths from shortening a date such as the 31st.
    switch (m_unit) {
    case Unit::Day: m_anchor = first; break;
    case Unit::Week: m_anchor = first.addDays(1 - first.dayOfWeek()); break;
    case Unit::Month: m_anchor = QDate(first.year(), first.month(), 1); break;
    case Unit::Year: m_anchor = QDate(first.year(), 1, 1); break;
    }
    // The first period may begin before the series does, so its share is
    // counted by walking it: a period at most.
    const QDate secondPeriod = periodStart(1);
    // The walk already uses the rule, count and anchor, so this must come last. Removed dates are
    // counted too, since they keep their index. A Monday, Wednesday and Friday series that starts
    // on a Wednesday has two here.
    walk({first, 0}, [&](qint64, const QDate &day, const QTime &) {
        if (day >= secondPeriod)
            return false;
        ++m_inFirstPeriod;
        return true;
    });
}

std::optional<SeriesExpander> SeriesExpander::of(const Appointment &series)
{
    if (series.kind != Appointment::Kind::Pattern)
        return std::nullopt;
    std::optional<Recurrence::ReadSeries> read = Recurrence::readSeries(series.recurrenceInfo, series.start);
    // A rule that cannot be read gives no expander, and the cache then answers with nullptr.
    if (!read)
        return std::nullopt;
    return SeriesExpander(read->pattern, std::move(read->removed), series.start, series.finish);
}

QDate SeriesExpander::periodStart(qint64 period) const
{
    // With an interval of 2 weeks, period 3 starts 6 weeks, or 42 days, after the anchor.
    const qint64 units = period * m_length;
    switch (m_unit) {
    case Unit::Day: return m_anchor.addDays(units);
    case Unit::Week: return m_anchor.addDays(7 * units);
    // addMonths takes an int, so a far period is capped instead of wrapping round.
    case Unit::Month: return m_anchor.addMonths(int(std::min<qint64>(units, INT_MAX)));
    case Unit::Year: return m_anchor.addYears(int(std::min<qint64>(units, INT_MAX)));
    }
    return m_anchor;
}

// How many whole periods lie between the first period's start and `day`.
qint64 SeriesExpander::periodsUntil(const QDate &day) const
{
    qint64 units = 0;
    switch (m_unit) {
    case Unit::Day: units = m_anchor.daysTo(day); break;
    case Unit::Week: units = m_anchor.daysTo(day) / 7; break;
    // From November 2023 to February 2024: 12 + 2 - 11 = 3 months.
    case Unit::Month: units = (qint64(day.year()) - m_anchor.year()) * 12 + day.month() - m_anchor.month(); break;
    case Unit::Year: units = qint64(day.year()) - m_anchor.year(); break;
    }
    // Incomplete periods are dropped: 3 months at an interval of 2 make 1 period.
    return units / m_length;
}

// A period's start before `day`, one period early so that nothing that starts
// on `day` itself is missed; the series' own start when that is no later.
SeriesExpander::Resume SeriesExpander::resumeBefore(const QDate &day) const
{
    const qint64 period = periodsUntil(day) - 1;
    if (period < 1)
        return {m_firstStart.date(), 0};
    // The index is computed without walking. With 2 in the first period and 3 in each later one,
    // period 3 starts at index 2 + 2 * 3 = 8.
    return {periodStart(period), m_inFirstPeriod + (period - 1) * m_perPeriod};
}

bool SeriesExpander::walk(const Resume &resume, const Step &step) const
{
    // All occurrences lie before the resume point; the walk counts as finished because nothing is
    // left to visit.
    if (m_count > 0 && resume.index >= m_count)
        return true;
    const icalrecurrencetype rule = icalrecurrencetype_from_string(m_rule.constData());
    // The resume day is the series' first day or a period start, a whole number of intervals from
    // the anchor, so a rule for every second week stays in its own weeks.
    icalrecur_iterator *it = icalrecur_iterator_new(rule, icalTime(resume.day, m_firstStart.time()));
    if (!it)
        return true;
    qint64 index = resume.index;
    int steps = 0;
    bool finished = true;
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t); t = icalrecur_iterator_next(it)) {
        if (m_count > 0 && index >= m_count)
            break;
        // Giving up is the only case that returns false; reaching the end or being stopped by
        // `step` returns true. lastStartingBy relies on this difference.
        if (++steps > MaxSteps) {
            finished = false;
            break;
        }
        // The index moves on for every date the rule yields, even one the caller skips as removed,
        // so later occurrences keep their numbers.
        if (!step(index++, QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second)))
            break;
    }
    icalrecur_iterator_free(it);
    return finished;
}

SeriesOccurrence SeriesExpander::occurrence(qint64 index, const QDateTime &start) const
{
    // The finish is reckoned in elapsed seconds, so across a daylight-saving change its clock time
    // can differ from the first occurrence's.
    return SeriesOccurrence{int(std::min<qint64>(index, INT_MAX)), start, start.addSecs(m_duration)};
}

QList<SeriesOccurrence> SeriesExpander::between(const QDateTime &from, const QDateTime &to) const
{
    QList<SeriesOccurrence> found;
    // An occurrence that began before `from` may still be running: with a length of 3 days, the
    // search goes back 3 days. MaxLookBackDays caps this for very long ones.
    const QDateTime earliest = from.addSecs(-std::min<qint64>(m_duration, MaxLookBackDays * Recurrence::SecondsPerDay));
    // The wall clock and real time differ by a daylight-saving shift at most:
    // a day's margin each side, and the exact test on what passes.
    const qint64 earliestWall = wallClock(earliest) - Recurrence::SecondsPerDay;
    const qint64 toWall = wallClock(to) + Recurrence::SecondsPerDay;
    walk(resumeBefore(earliest.date()), [&](qint64 index, const QDate &day, const QTime &time) {
        const qint64 wall = Recurrence::wallClock(day, time);
        // Dates come in rising order, so the first one past the end finishes the walk. These
        // whole-number tests spare building a QDateTime for dates that are out of range.
        if (wall >= toWall)
            return false;
        if (wall < earliestWall || m_removed.contains(wall))
            return true;
        const QDateTime start(day, time);
        if (start >= to)
            return false;
        const SeriesOccurrence o = occurrence(index, start);
        // An occurrence within the margins may still miss the range, so this test on real times
        // decides.
        if (Recurrence::overlaps(o.start, o.finish, from, to))
            found.append(o);
        return true;
    });
    return found;
}

bool SeriesExpander::forEachFrom(const QDateTime &from, const std::function<bool(const SeriesOccurrence &)> &visit) const
{
    const qint64 fromWall = wallClock(from) - Recurrence::SecondsPerDay;
    return walk(resumeBefore(from.date()), [&](qint64 index, const QDate &day, const QTime &time) {
        const qint64 wall = Recurrence::wallClock(day, time);
        if (wall < fromWall || m_removed.contains(wall))
            return true;
        const QDateTime start(day, time);
        // A start before `from` is passed over without calling `visit`, and the walk goes on;
        // after that, `visit` ends it by returning false.
        return start < from || visit(occurrence(index, start));
    });
}

std::optional<SeriesOccurrence> SeriesExpander::lastStartingBy(
    const QDateTime &until, const std::function<bool(const SeriesOccurrence &)> &accepted) const
{
    if (until < m_firstStart)
        return std::nullopt;
    // Looks back 1 day, then 2, 4, 8 and so on, so a recent occurrence is found by a short walk
    // even in an old series. The first start bounds the search.
    for (qint64 days = 1;; days *= 2) {
        const QDateTime from = std::max(m_firstStart, until.addDays(-days));
        std::optional<SeriesOccurrence> last;
        const bool crossed = forEachFrom(from, [&](const SeriesOccurrence &o) {
            if (o.start > until)
                return false;
            // Later accepted occurrences overwrite earlier ones, so the latest remains; rejected
            // ones leave the previous find in place.
            if (accepted(o))
                last = o;
            return true;
        });
        // A span the walk could not cross (it stopped at MaxSteps) ends the search.
        if (last || from == m_firstStart || !crossed)
            return last;
    }
}
