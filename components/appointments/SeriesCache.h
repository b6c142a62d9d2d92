// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/appointments/Appointment.h"
#include "components/appointments/SeriesExpander.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <utility>

// Each series read once and what it showed in the ranges asked lately, kept
// until its row changes: an entry is known by the row's id and stays only
// while the rule, start and finish are the ones it was made from, so any
// change to them (another copy of the program's included) reads the series
// again. Views ask for the same few ranges over and over (a repaint, a
// refresh that found nothing changed), and each series is then a look-up.
class SeriesCache
{
public:
    // Nullptr when `series` shows as a single appointment.
    const SeriesExpander *expander(const Appointment &series);

    // The occurrences of `series` that overlap [from, to) (removed ones left
    // out, those with a row of their own not); nullptr as for expander().
    const QList<SeriesOccurrence> *between(const Appointment &series, const QDateTime &from, const QDateTime &to);

    // Forgets the series not among `ids`: rows deleted or re-read.
    void keepOnly(const QSet<qint64> &ids);

    qsizetype size() const { return m_entries.size(); }

private:
    // Ranges kept per series: the views' current and previous ranges, with room to spare.
    static constexpr int MaxRanges = 8;

    // A series as read, shared by every cache that holds the same row (the
    // calendar's and the reminders'), so that one with thousands of removed
    // dates is read once.
    struct Read
    {
        QString info;
        QDateTime start;
        QDateTime finish;
        std::optional<SeriesExpander> expander;

        bool isOf(const Appointment &series) const
        {
            return info == series.recurrenceInfo && start == series.start && finish == series.finish;
        }
    };
    static std::shared_ptr<const Read> read(const Appointment &series);

    struct Entry
    {
        std::shared_ptr<const Read> read;
        QHash<std::pair<qint64, qint64>, QList<SeriesOccurrence>> ranges;
    };
    Entry &entry(const Appointment &series);

    QHash<qint64, Entry> m_entries;
};
