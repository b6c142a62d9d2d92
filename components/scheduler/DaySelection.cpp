// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/scheduler/DaySelection.h"

namespace DaySelection {

// Works out which dates a scheduler view covers from the days selected, using plain date
// arithmetic without stored state. shown() picks the rule for the view kind, and the week and
// month rules build on weekStart(), which steps back 0 to 6 days: for a Wednesday with weeks from
// Sunday, (3 - 7 + 7) % 7 is 3 days.
QDate weekStart(const QDate &day, Qt::DayOfWeek firstDayOfWeek)
{
    return day.addDays(-((day.dayOfWeek() - firstDayOfWeek + 7) % 7));
}

// Both ends are included; the list is empty when from is after to.
QList<QDate> range(const QDate &from, const QDate &to)
{
    QList<QDate> days;
    for (QDate d = from; d <= to; d = d.addDays(1))
        days.append(d);
    return days;
}

QList<QDate> wholeWeeks(const QList<QDate> &days, Qt::DayOfWeek firstDayOfWeek)
{
    if (days.isEmpty())
        return {};
    // Only the first and last day count, so the list must be in order, and gaps are filled.
    return range(weekStart(days.first(), firstDayOfWeek), weekStart(days.last(), firstDayOfWeek).addDays(6));
}

QList<QDate> monthInWholeWeeks(const QDate &day, Qt::DayOfWeek firstDayOfWeek)
{
    const QDate first(day.year(), day.month(), 1);
    return wholeWeeks({first, first.addMonths(1).addDays(-1)}, firstDayOfWeek);
}

QList<QDate> shiftedTo(const QList<QDate> &days, const QDate &first)
{
    if (days.isEmpty())
        return {first};
    // One offset for all days keeps the gaps: 3 and 5 March moved to 10 March become 10 and 12
    // March.
    const qint64 offset = days.first().daysTo(first);
    QList<QDate> moved;
    moved.reserve(days.size());
    for (const QDate &d : days)
        moved.append(d.addDays(offset));
    return moved;
}

QList<QDate> shown(SchedulerViewKind kind, const QList<QDate> &days, Qt::DayOfWeek firstDayOfWeek, int yearMonths)
{
    // The list must not be empty.
    const QDate first = days.first();
    switch (kind) {
    case SchedulerViewKind::Day:
        return days;
    case SchedulerViewKind::Week:
        return wholeWeeks({first}, firstDayOfWeek);
    case SchedulerViewKind::Month:
        return days.size() >= 7 ? wholeWeeks(days, firstDayOfWeek) : monthInWholeWeeks(first, firstDayOfWeek);
    case SchedulerViewKind::Year: {
        // Integer division finds the block of months: August with yearMonths 3 gives 7 / 3 * 3 + 1
        // = 7, so July to September.
        const QDate from(first.year(), (first.month() - 1) / yearMonths * yearMonths + 1, 1);
        return range(from, from.addMonths(yearMonths).addDays(-1));
    }
    }
    return days;
}

}
