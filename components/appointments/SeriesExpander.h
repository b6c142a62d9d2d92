// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/appointments/Appointment.h"
#include "components/appointments/Recurrence.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QTime>

#include <functional>
#include <optional>

// A series made ready to be expanded over any range, as often as asked, at a
// cost that depends on the range and not on how long ago the series began.
//
// Every pattern this calendar can show repeats the same number of times in
// each of its periods (N days, weeks, months or years, counted from the one
// holding the first occurrence): a day number past the 28th falls on the
// month's last day, and "the first..fourth, last" kind of day exists in
// every month. So a walk can start at the beginning of any later period,
// with the occurrences before it counted by multiplying instead of walked:
// the numbers stay those a walk from the first occurrence gives, and COUNT
// ends the series where it should.
//
// Limits, so that no row can freeze the calendar: an occurrence that starts
// more than MaxLookBackDays before a range is not looked for in it (a series
// whose occurrences last longer shows each one only that long), and one
// question walks at most MaxSteps dates of the rule (removed ones included);
// past that, the answer is what was found so far.
class SeriesExpander
{
public:
    static constexpr int MaxLookBackDays = 366;
    static constexpr int MaxSteps = 10000;

    // `removed` holds the removed starts as Recurrence::wallClock values;
    // those in `pattern.removed` count as removed too.
    SeriesExpander(const RecurrencePattern &pattern, QSet<qint64> removed, const QDateTime &firstStart,
                   const QDateTime &firstFinish);

    // The expander of a pattern row; nullopt when the row is no series or its
    // rule cannot be read (it then shows as a single appointment).
    static std::optional<SeriesExpander> of(const Appointment &series);

    // The occurrences that overlap [from, to), in order, removed ones left out.
    QList<SeriesOccurrence> between(const QDateTime &from, const QDateTime &to) const;

    // Each occurrence that starts at or after `from`, in order, removed ones
    // left out, until `visit` returns false; false when it stopped at MaxSteps.
    bool forEachFrom(const QDateTime &from, const std::function<bool(const SeriesOccurrence &)> &visit) const;

    // The latest occurrence that starts at or before `until` and that
    // `accepted` takes; found by looking back from `until` over ever wider
    // spans, so a long series costs no more than a short one.
    std::optional<SeriesOccurrence> lastStartingBy(const QDateTime &until,
                                                   const std::function<bool(const SeriesOccurrence &)> &accepted) const;

private:
    enum class Unit { Day, Week, Month, Year };
    // Where a walk begins: a day at the series' time, and the number of the
    // first occurrence from there.
    struct Resume
    {
        QDate day;
        qint64 index = 0;
    };
    using Step = std::function<bool(qint64 index, const QDate &day, const QTime &time)>;

    Resume resumeBefore(const QDate &day) const;
    QDate periodStart(qint64 period) const;
    qint64 periodsUntil(const QDate &day) const;
    // Returns false when it stopped at MaxSteps.
    bool walk(const Resume &resume, const Step &step) const;
    SeriesOccurrence occurrence(qint64 index, const QDateTime &start) const;

    QByteArray m_rule;
    QSet<qint64> m_removed;
    QDateTime m_firstStart;
    qint64 m_duration = 0;
    qint64 m_count = 0; // 0: no COUNT
    Unit m_unit = Unit::Day;
    int m_length = 1; // units a period spans
    int m_perPeriod = 1;
    QDate m_anchor; // the first day of the first period
    qint64 m_inFirstPeriod = 0;
};
