// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QTimer;

// A periodic timer with an on/off switch that windows can hold while they
// are up. It runs exactly while it is switched on and nobody holds it. Holds
// are counted, so each window releases only its own: the timer does not run
// again while another window still holds it.
class HeldTimer : public QObject
{
    Q_OBJECT

public:
    explicit HeldTimer(int intervalMs, QObject *parent = nullptr);

    // The timer itself, for its interval and for looking at it; start and
    // stop it only through the switch and the holds.
    QTimer *timer() const { return m_timer; }

    void setSwitchedOn(bool on);
    bool isSwitchedOn() const { return m_switchedOn; }

    void hold();
    void release();
    int holds() const { return m_holds; }

    // Holds the timer for as long as it lives.
    class Hold
    {
    public:
        explicit Hold(HeldTimer *timer) : m_timer(timer) { m_timer->hold(); }
        ~Hold() { m_timer->release(); }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        HeldTimer *m_timer;
    };

Q_SIGNALS:
    void timeout();

private:
    void update();

    QTimer *m_timer;
    bool m_switchedOn = true;
    int m_holds = 0;
};
