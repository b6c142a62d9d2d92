// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/datagrid/DateWindow.h"

// Turns a kind of period and a given day into a half-open pair of dates; the result depends only
// on the arguments.
DateWindow::Range DateWindow::range(Kind kind, const QDate &today, Qt::DayOfWeek firstDayOfWeek)
{
    // Adding 7 keeps the remainder from going negative: Wednesday (3) with weeks from Sunday (7)
    // gives 3 days back.
    const int back = (today.dayOfWeek() - int(firstDayOfWeek) + 7) % 7;
    const QDate weekStart = today.addDays(-back);
    switch (kind) {
    case Kind::Today: return {today, today.addDays(1)};
    case Kind::Tomorrow: return {today.addDays(1), today.addDays(2)};
    case Kind::ThisWeek: return {weekStart, weekStart.addDays(7)};
    case Kind::NextWeek: return {weekStart.addDays(7), weekStart.addDays(14)};
    case Kind::NextMonth: {
        const QDate next = QDate(today.year(), today.month(), 1).addMonths(1);
        return {next, next.addMonths(1)};
    }
    case Kind::Next7Days: return {today, today.addDays(7)};
    case Kind::Next30Days: return {today, today.addDays(30)};
    }
    return {today, today};
}
