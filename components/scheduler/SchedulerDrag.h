// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/scheduler/AppointmentActions.h"
#include "components/scheduler/SchedulerLayout.h"

#include <QDateTime>
#include <QPoint>
#include <QRect>

// Where the mouse takes what it pressed: an appointment moved (by days only
// when it is drawn in the all-day band or a day cell, by rows in the time
// grid) or stretched at either end, or a run of time cells. Only the
// arithmetic; the view feeds it the mouse and carries out the result.
class SchedulerDrag
{
public:
    enum class Mode { None, Move, ResizeStart, ResizeFinish, Cells };

    // Pressing at `origin` (view coordinates) on what the layout's `hit` says.
    void press(const SchedulerLayout &layout, const SchedulerLayout::Hit &hit, const QPoint &origin);
    // The mouse went to `pos`; false while it has not gone far enough from the
    // press to be a drag, or a drag of nothing.
    bool moveTo(const SchedulerLayout &layout, const QPoint &pos, int scroll, int startDistance);

    Mode mode() const { return m_mode; }
    bool moved() const { return m_moved; }
    // What was pressed, as it was.
    const AppointmentActions::Target &target() const { return m_target; }
    // Where it goes: the appointment's times and resource, or the run of cells.
    QDateTime start() const { return m_start; }
    QDateTime finish() const { return m_finish; }
    qint64 resource() const { return m_resource; }
    // Whether letting go now changes the appointment.
    bool changesAppointment() const;
    // Where the appointment would land, in content coordinates; null when none is dragged.
    QRect preview(const SchedulerLayout &layout) const;

private:
    void moveAcrossDays(const SchedulerLayout &layout, const QPoint &pos);
    void moveInTimeGrid(const SchedulerLayout &layout, const QPoint &pos, int scroll);
    void moveBy(const SchedulerLayout &layout, const QDateTime &onDay, int dy);

    Mode m_mode = Mode::None;
    QPoint m_origin;
    bool m_moved = false;
    bool m_wholeDays = false;
    SchedulerLayout::Hit m_pressed;
    AppointmentActions::Target m_target;
    qint64 m_resourceBefore = 0;
    QDateTime m_start;
    QDateTime m_finish;
    qint64 m_resource = 0;
};
