// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/scheduler/SchedulerViewKind.h"

#include <QDate>
#include <QList>

// Day arithmetic of a scheduler's selection of days: whole weeks, a month in
// whole weeks, a selection moved to another first day.
namespace DaySelection {

QDate weekStart(const QDate &day, Qt::DayOfWeek firstDayOfWeek);
// Every day from `from` to `to`, both included.
QList<QDate> range(const QDate &from, const QDate &to);
// From the start of the week holding the first day to the end of the week
// holding the last one.
QList<QDate> wholeWeeks(const QList<QDate> &days, Qt::DayOfWeek firstDayOfWeek);
QList<QDate> monthInWholeWeeks(const QDate &day, Qt::DayOfWeek firstDayOfWeek);
// The same days, as many and as far apart, starting at `first`.
QList<QDate> shiftedTo(const QList<QDate> &days, const QDate &first);
// What a view of `kind` shows for the selected `days` (sorted, never empty):
// those days, the week of the first, the month of the first in whole weeks
// (the whole weeks of the days when a week or more is selected), or the
// year, half-year or quarter (`yearMonths`) holding the first.
QList<QDate> shown(SchedulerViewKind kind, const QList<QDate> &days, Qt::DayOfWeek firstDayOfWeek, int yearMonths);

}
