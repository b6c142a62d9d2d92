// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/Clock.h"

// Pins the program's clock for as long as it lives, so that date rules never
// depend on the day the tests run.
class PinnedClock
{
public:
    // A Wednesday morning: the moment tests start from unless they need another.
    static QDateTime standard() { return QDateTime(QDate(2026, 12, 16), QTime(9, 30)); }

    explicit PinnedClock(const QDateTime &now = standard()) { Clock::setFixedNow(now); }
    ~PinnedClock() { Clock::setFixedNow({}); }
    void moveTo(const QDateTime &now) { Clock::setFixedNow(now); }

    PinnedClock(const PinnedClock &) = delete;
    PinnedClock &operator=(const PinnedClock &) = delete;
};
