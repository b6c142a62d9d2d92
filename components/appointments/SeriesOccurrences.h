// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/appointments/Appointment.h"
#include "components/appointments/Recurrence.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <optional>

class SeriesCache;

// What a series shows: the occurrences its rule gives, less the removed ones
// and those that have a row of their own (a changed occurrence, Type 3, or a
// removed one, Type 2, kept as a row) - each occurrence with its original
// start, the one its number stands for. The views, the reminders and their
// dismissal all ask here, so they never disagree about which occurrence
// exists. No widgets: the rows go in as read from the store.
//
// Each question looks only at the range it is about (see SeriesExpander);
// a caller that asks again and again passes a SeriesCache, so that a series
// is read once and a range already asked is not walked again.
namespace SeriesOccurrences {

// The numbers of the occurrences of the series `patternId` that have a row of
// their own among `stored`.
QSet<int> withOwnRow(const QList<Appointment> &stored, qint64 patternId);
// The same for every series at once, by the series' id.
QHash<qint64, QSet<int>> withOwnRowBySeries(const QList<Appointment> &stored);

// The occurrences of the series `series` (a pattern row) that overlap
// [from, to), in order; nullopt when the row is no series whose rule can be
// read (it then shows as a single appointment).
std::optional<QList<SeriesOccurrence>> between(const Appointment &series, const QList<Appointment> &stored,
                                               const QDateTime &from, const QDateTime &to,
                                               SeriesCache *cache = nullptr);

// The first of those occurrences to start after `after`.
std::optional<SeriesOccurrence> firstAfter(const Appointment &series, const QList<Appointment> &stored,
                                           const QDateTime &after, SeriesCache *cache = nullptr);

// The last occurrence of `series` to start at or before `until`, those
// numbered in `ownRows` left out: nullopt when `series` is no series whose
// rule can be read, an empty optional when it has none by then.
std::optional<std::optional<SeriesOccurrence>> lastStartingBy(const Appointment &series, const QSet<int> &ownRows,
                                                              const QDateTime &until, SeriesCache *cache = nullptr);

// What the appointments `stored` (rows as read, patterns with their changed
// and removed occurrences among them) show in [from, to): single ones as they
// are, each occurrence of a pattern as a copy of it (same id and kind, its own
// start, finish and recurrenceIndex), a changed occurrence in place of the one
// it replaces, nothing for a removed one. A pattern whose rule cannot be read
// shows once, as a single appointment, with recurrenceIndex -1.
QList<Appointment> expand(const QList<Appointment> &stored, const QDateTime &from, const QDateTime &to,
                          SeriesCache *cache = nullptr);
// The same without copying the rows: `visit` gets each stored row that shows
// and what it shows as (for a single appointment, its own times and number).
void forEachShown(const QList<Appointment> &stored, const QDateTime &from, const QDateTime &to, SeriesCache *cache,
                  const std::function<void(const Appointment &row, const SeriesOccurrence &shown)> &visit);

// A series whose pattern or start changes keeps each changed or removed
// occurrence on the date it was meant for: its number is found again in the
// new pattern by the original occurrence's date. Those whose date the new
// pattern no longer gives are `lost`.
struct Renumbering
{
    QList<Appointment> kept; // the series' own rows, each with its new number
    QList<Appointment> lost;
};
Renumbering renumber(const Appointment &before, const Appointment &after, const QList<Appointment> &stored);

}
