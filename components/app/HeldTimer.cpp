// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/app/HeldTimer.h"

#include <QTimer>

// Derives whether one QTimer runs from a switch and a count of holds; each change to either goes
// through update().
HeldTimer::HeldTimer(int intervalMs, QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(intervalMs);
    connect(m_timer, &QTimer::timeout, this, &HeldTimer::timeout);
    update();
}

void HeldTimer::setSwitchedOn(bool on)
{
    m_switchedOn = on;
    update();
}

void HeldTimer::hold()
{
    ++m_holds;
    update();
}

void HeldTimer::release()
{
    // Without this floor a stray release would leave -1, and the next hold would bring it to 0 and
    // start the timer.
    if (m_holds > 0)
        --m_holds;
    update();
}

void HeldTimer::update()
{
    const bool run = m_switchedOn && m_holds == 0;
    // A running timer keeps counting: switching on twice does not restart it.
    if (run && !m_timer->isActive())
        m_timer->start();
    else if (!run)
        m_timer->stop();
}
