// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/app/ActivationTracker.h"

#include <QEvent>
#include <QWidget>

// Filters the events of watched windows, keeps the latest active one in m_last and emits each
// activation with its predecessor.
ActivationTracker::ActivationTracker(QObject *parent) : QObject(parent) {}

void ActivationTracker::watch(QWidget *window)
{
    window->installEventFilter(this);
}

void ActivationTracker::markActive(QWidget *window)
{
    // Read before m_last is overwritten; it equals `window` when the same window is activated
    // again.
    QWidget *previous = m_last;
    m_last = window;
    Q_EMIT activated(window, previous);
}

bool ActivationTracker::eventFilter(QObject *watched, QEvent *event)
{
    // The cast relies on watch() installing the filter on widgets only.
    auto *window = static_cast<QWidget *>(watched);
    if (event->type() == QEvent::WindowActivate || (event->type() == QEvent::Show && m_last != window))
        markActive(window);
    return QObject::eventFilter(watched, event);
}
