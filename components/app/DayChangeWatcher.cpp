// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/app/DayChangeWatcher.h"

#include "components/Clock.h"

#include <QTimer>

#include <algorithm>

// Two timers lead to check(), which compares the clock's day with m_day and emits dayChanged when
// they differ. The midnight timer fires once, so check() sets it again on each run, even when the
// day is the same.
DayChangeWatcher::DayChangeWatcher(QObject *parent)
    : QObject(parent), m_day(Clock::today()), m_midnight(new QTimer(this)), m_poll(new QTimer(this))
{
    m_midnight->setSingleShot(true);
    m_midnight->setTimerType(Qt::PreciseTimer);
    connect(m_midnight, &QTimer::timeout, this, &DayChangeWatcher::check);
    m_poll->setTimerType(Qt::VeryCoarseTimer);
    m_poll->setInterval(PollMs);
    connect(m_poll, &QTimer::timeout, this, &DayChangeWatcher::check);
    m_poll->start();
    armMidnight();
}

void DayChangeWatcher::check()
{
    const QDate today = Clock::today();
    armMidnight();
    if (today == m_day)
        return;
    // Stored before emitting, so a slot that calls check() again does not announce the same day
    // twice.
    m_day = today;
    Q_EMIT dayChanged(today);
}

void DayChangeWatcher::armMidnight()
{
    const QDateTime now = Clock::now();
    const QDateTime midnight = now.date().addDays(1).startOfDay();
    // A second past midnight, so the clock has surely turned when it fires.
    const qint64 wait = std::clamp<qint64>(now.msecsTo(midnight) + 1000, 1000, 24 * 3600 * 1000);
    // At 23:59:50 the wait is 10000 + 1000 = 11000 ms.
    m_midnight->start(int(wait));
}
