// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/appointments/SeriesOccurrences.h"

#include "components/appointments/SeriesCache.h"

#include <QHash>

#include <algorithm>
#include <functional>

namespace SeriesOccurrences {

namespace {

// Turns stored appointment rows into what a calendar range shows, and moves a series' own rows to
// new numbers when its rule or start changes. Range questions get occurrences from a SeriesCache,
// the caller's or one made for that single question, then drop the numbers that a changed or
// removed row holds through parentId and recurrenceIndex. Renumbering goes round the cache: it
// walks the old rule to turn numbers into dates, then the new rule to turn those dates back into
// numbers. Nothing here writes to the store, so callers must save what comes back.
bool isOwnRow(const Appointment &a)
{
    return a.kind == Appointment::Kind::ChangedOccurrence || a.kind == Appointment::Kind::RemovedOccurrence;
}

// Gives nullopt both for a row that is no pattern and for a rule Recurrence cannot read; renumber
// treats the two alike.
std::optional<RecurrencePattern> ruleOf(const Appointment &series)
{
    if (series.kind != Appointment::Kind::Pattern)
        return std::nullopt;
    return Recurrence::fromInfo(series.recurrenceInfo, series.start);
}

// The cache a caller without one gets, for one question.
struct CacheOrOwn
{
    // `cache` may point at this object's own member, so a copy would still point into the
    // original. Keep it as a local that outlives each pointer got from the cache.
    explicit CacheOrOwn(SeriesCache *given) : cache(given ? given : &own) {}
    SeriesCache own;
    SeriesCache *cache;
};

QList<SeriesOccurrence> withoutOwnRows(const QList<SeriesOccurrence> &occurrences, const QSet<int> &ownRows)
{
    if (ownRows.isEmpty())
        return occurrences;
    QList<SeriesOccurrence> found;
    for (const SeriesOccurrence &o : occurrences)
        if (!ownRows.contains(o.index))
            found.append(o);
    return found;
}

// Each occurrence's date by its number, for the numbers asked about.
QHash<int, QDate> datesOf(const Appointment &series, const RecurrencePattern &rule, QSet<int> numbers)
{
    // `numbers` is a by-value list of what is still to be found, and the walk ends once it is
    // empty: for {2, 5} it stops at occurrence 5. A number the rule never reaches gets no entry in
    // the result.
    QHash<int, QDate> dates;
    RecurrencePattern all = rule;
    // The numbers asked about include removed occurrences, whose dates are needed too, so the walk
    // must not leave them out.
    all.removed.clear();
    Recurrence::forEach(all, series.start, series.finish, [&](const SeriesOccurrence &o) {
        if (numbers.remove(o.index))
            dates.insert(o.index, o.start.date());
        return !numbers.isEmpty();
    });
    return dates;
}

// Each date's number in the series, for the dates asked about.
QHash<QDate, int> numbersOf(const Appointment &series, const RecurrencePattern &rule, QSet<QDate> dates)
{
    QHash<QDate, int> numbers;
    if (dates.isEmpty())
        return numbers;
    // The early return above is needed here: max_element on an empty set gives the end iterator,
    // which must not be dereferenced.
    const QDate last = *std::max_element(dates.cbegin(), dates.cend());
    RecurrencePattern all = rule;
    all.removed.clear();
    Recurrence::forEach(all, series.start, series.finish, [&](const SeriesOccurrence &o) {
        // Taking the date out of the set makes the first occurrence on a day win if the rule gives
        // several.
        if (dates.remove(o.start.date()))
            numbers.insert(o.start.date(), o.index);
        // Going past the latest date ends the walk even with dates unfound. Asked for 3 and 10
        // March, a rule giving 4 and 11 March stops at the 11th with no match.
        return !dates.isEmpty() && o.start.date() <= last;
    });
    return numbers;
}

}

QSet<int> withOwnRow(const QList<Appointment> &stored, qint64 patternId)
{
    QSet<int> numbers;
    for (const Appointment &a : stored)
        if (a.parentId == patternId && isOwnRow(a))
            numbers.insert(a.recurrenceIndex);
    return numbers;
}

std::optional<QList<SeriesOccurrence>> between(const Appointment &series, const QList<Appointment> &stored,
                                               const QDateTime &from, const QDateTime &to, SeriesCache *cache)
{
    CacheOrOwn c(cache);
    const QList<SeriesOccurrence> *occurrences = c.cache->between(series, from, to);
    if (!occurrences)
        return std::nullopt;
    // The filtered list is returned by value, so it stays valid after a cache made for this one
    // question is gone.
    return withoutOwnRows(*occurrences, withOwnRow(stored, series.id));
}

std::optional<SeriesOccurrence> firstAfter(const Appointment &series, const QList<Appointment> &stored,
                                           const QDateTime &after, SeriesCache *cache)
{
    CacheOrOwn c(cache);
    const SeriesExpander *expander = c.cache->expander(series);
    if (!expander)
        return std::nullopt;
    const QSet<int> ownRows = withOwnRow(stored, series.id);
    std::optional<SeriesOccurrence> next;
    expander->forEachFrom(after, [&](const SeriesOccurrence &o) {
        // forEachFrom also visits an occurrence starting exactly at `after`; the strict comparison
        // drops it, so passing the last result's start moves on to a later one.
        if (o.start > after && !ownRows.contains(o.index))
            next = o;
        return !next;
    });
    return next;
}

QHash<qint64, QSet<int>> withOwnRowBySeries(const QList<Appointment> &stored)
{
    QHash<qint64, QSet<int>> numbers;
    for (const Appointment &a : stored)
        if (isOwnRow(a))
            numbers[a.parentId].insert(a.recurrenceIndex);
    return numbers;
}

std::optional<std::optional<SeriesOccurrence>> lastStartingBy(const Appointment &series, const QSet<int> &ownRows,
                                                              const QDateTime &until, SeriesCache *cache)
{
    CacheOrOwn c(cache);
    const SeriesExpander *expander = c.cache->expander(series);
    if (!expander)
        return std::nullopt;
    // An empty result is still wrapped in a filled outer optional, which lets the caller tell
    // "none by then" from the unreadable rule above.
    return expander->lastStartingBy(until, [&](const SeriesOccurrence &o) { return !ownRows.contains(o.index); });
}

void forEachShown(const QList<Appointment> &stored, const QDateTime &from, const QDateTime &to, SeriesCache *cache,
                  const std::function<void(const Appointment &row, const SeriesOccurrence &shown)> &visit)
{
    CacheOrOwn c(cache);
    const QHash<qint64, QSet<int>> ownRows = withOwnRowBySeries(stored);
    for (const Appointment &a : stored) {
        // A removed row shows nothing itself; its number in `ownRows` is what hides the pattern's
        // occurrence.
        if (a.kind == Appointment::Kind::RemovedOccurrence)
            continue;
        const QList<SeriesOccurrence> *occurrences = c.cache->between(a, from, to);
        if (!occurrences) {
            // Single appointments, changed occurrences and patterns with an unreadable rule end up
            // here, tested by their own times. A changed occurrence moved out of the range is
            // therefore not shown, and its original stays hidden as well.
            if (Recurrence::overlaps(a.start, a.finish, from, to))
                visit(a, {a.kind == Appointment::Kind::Pattern ? -1 : a.recurrenceIndex, a.start, a.finish});
            continue;
        }
        const QSet<int> own = ownRows.value(a.id);
        for (const SeriesOccurrence &o : *occurrences)
            if (!own.contains(o.index))
                visit(a, o);
    }
}

QList<Appointment> expand(const QList<Appointment> &stored, const QDateTime &from, const QDateTime &to,
                          SeriesCache *cache)
{
    QList<Appointment> shown;
    forEachShown(stored, from, to, cache, [&](const Appointment &row, const SeriesOccurrence &o) {
        Appointment occurrence = row;
        occurrence.start = o.start;
        occurrence.finish = o.finish;
        occurrence.recurrenceIndex = o.index;
        shown.append(occurrence);
    });
    return shown;
}

// Matches by date, not by number: if a weekly series starts one week later, the row numbered 3
// keeps its day and becomes number 2. Only the date counts, so a new time of day loses no row.
Renumbering renumber(const Appointment &before, const Appointment &after, const QList<Appointment> &stored)
{
    Renumbering result;
    QList<Appointment> rows;
    for (const Appointment &a : stored)
        if (a.parentId == before.id && isOwnRow(a))
            rows.append(a);
    if (rows.isEmpty())
        return result;
    const std::optional<RecurrencePattern> oldRule = ruleOf(before);
    const std::optional<RecurrencePattern> newRule = ruleOf(after);
    // Without both rules no number can be tied to a date, so all the rows are reported as lost.
    if (!oldRule || !newRule) {
        result.lost = rows;
        return result;
    }
    QSet<int> numbers;
    for (const Appointment &row : std::as_const(rows))
        numbers.insert(row.recurrenceIndex);
    const QHash<int, QDate> dates = datesOf(before, *oldRule, numbers);
    const QList<QDate> dateList = dates.values();
    const QHash<QDate, int> newNumbers = numbersOf(after, *newRule, QSet<QDate>(dateList.begin(), dateList.end()));
    // Each row is a copy: lost ones keep their old number, and only kept ones get a new one.
    for (Appointment row : std::as_const(rows)) {
        const QDate date = dates.value(row.recurrenceIndex);
        // `dates.value` gives an invalid date for a number the old rule never produced, and such a
        // row cannot be placed in the new one.
        if (!date.isValid() || !newNumbers.contains(date)) {
            result.lost.append(row);
            continue;
        }
        row.recurrenceIndex = newNumbers.value(date);
        result.kept.append(row);
    }
    return result;
}

}
