// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>

// The moving date intervals a list can be narrowed to ("scadenze di oggi",
// "della settimana prossima"...). They are worked out from today each time
// conditions are applied, so a list left open overnight moves on with the
// calendar.
class DateWindow
{
public:
    enum class Kind { Today, Tomorrow, ThisWeek, NextWeek, NextMonth, Next7Days, Next30Days };

    // Half-open: `from` belongs to the interval, `to` does not.
    struct Range
    {
        QDate from;
        QDate to;

        bool operator==(const Range &) const = default;
    };

    // Weeks start on the latest day not after `today` that falls on
    // `firstDayOfWeek`.
    static Range range(Kind kind, const QDate &today, Qt::DayOfWeek firstDayOfWeek);
};
