// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/appointments/SchedulerModel.h"

#include <QDateTime>

// What the user has picked in a scheduler view: a run of time cells, a day's
// all-day cell, or one appointment - of a series, one occurrence of it.
struct SchedulerSelection
{
    QDateTime cellStart;
    QDateTime cellFinish;
    qint64 cellResource = 0; // none stands for every resource of the day
    bool cellAllDay = false;
    qint64 appointment = 0;
    Occurrence occurrence; // the one picked; its appointment pointer is not kept: rows move

    // Of a series, only the occurrence picked is selected.
    bool isSelected(qint64 id, const QDateTime &occurrenceStart) const
    {
        return id != 0 && id == appointment && (occurrence.recurrenceIndex < 0 || occurrenceStart == occurrence.start);
    }
    bool holdsTimeCell(const QDateTime &start, qint64 resource) const
    {
        return appointment == 0 && !cellAllDay && start >= cellStart && start < cellFinish
               && (cellResource == 0 || resource == cellResource);
    }
    bool holdsAllDayCell(const QDate &day, qint64 resource) const
    {
        return appointment == 0 && cellAllDay && cellStart.date() == day && (cellResource == 0 || resource == cellResource);
    }
    bool holdsDay(const QDate &day) const { return appointment == 0 && cellStart.date() == day; }
};
