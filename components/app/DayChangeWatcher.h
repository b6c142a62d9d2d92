// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QObject>

class QTimer;

// Tells when the calendar day changes while the program runs. A program that
// lives for days in the notification area would otherwise keep judging
// "today" by the day its conditions were last applied. A timer is set for
// the next midnight; a slow poll catches the day changing while the machine
// was suspended, when timers do not run on time.
class DayChangeWatcher : public QObject
{
    Q_OBJECT

public:
    explicit DayChangeWatcher(QObject *parent = nullptr);

    QDate knownDay() const { return m_day; }

    // How often the day is looked at besides midnight.
    static constexpr int PollMs = 60000;

public Q_SLOTS:
    // Looks at the clock now: emits dayChanged when the day is not the one
    // last seen, and sets the timer for the next midnight.
    void check();

Q_SIGNALS:
    void dayChanged(const QDate &today);

private:
    void armMidnight();

    QDate m_day;
    QTimer *m_midnight;
    QTimer *m_poll;
};
