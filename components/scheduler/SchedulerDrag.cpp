// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/scheduler/SchedulerDrag.h"

#include <algorithm>
#include <cmath>

using HitKind = SchedulerLayout::HitKind;

// Starts afresh: state left from the previous drag is cleared first, so a press on nothing
// draggable leaves the mode at None and moveTo() then returns false.
void SchedulerDrag::press(const SchedulerLayout &layout, const SchedulerLayout::Hit &hit, const QPoint &origin)
{
    *this = {};
    m_origin = origin;
    m_pressed = hit;
    if (hit.kind == HitKind::TimeCell) {
        m_mode = Mode::Cells;
        return;
    }
    if (hit.kind != HitKind::Appointment || layout.kind() == SchedulerViewKind::Year)
        return;
    const Occurrence &o = layout.items().at(hit.item).occurrence;
    // The target keeps the appointment as it was pressed. Each later position is worked out from
    // it, not from the last position, so mouse moves do not add up.
    m_target = AppointmentActions::Target::of(o);
    m_start = o.start;
    m_finish = o.finish;
    m_resource = m_resourceBefore = o.appointment->resourceId;
    m_wholeDays = !layout.isTimeGrid() || SchedulerLayout::isLongOrAllDay(o);
    // The hit test sets an edge only on timed boxes of the time grid, so in the month view and the
    // all-day band this comes out as Move.
    m_mode = hit.edge < 0 ? Mode::ResizeStart : hit.edge > 0 ? Mode::ResizeFinish : Mode::Move;
}

bool SchedulerDrag::moveTo(const SchedulerLayout &layout, const QPoint &pos, int scroll, int startDistance)
{
    if (m_mode == Mode::None)
        return false;
    // The distance counts only until it is first passed; after that, coming back near the press is
    // still a drag.
    if (!m_moved && (pos - m_origin).manhattanLength() < startDistance)
        return false;
    m_moved = true;
    if (layout.isTimeGrid())
        moveInTimeGrid(layout, pos, scroll);
    else
        moveAcrossDays(layout, pos);
    return true;
}

void SchedulerDrag::moveAcrossDays(const SchedulerLayout &layout, const QPoint &pos)
{
    const QDate origin = layout.dayAt(m_origin);
    const QDate target = layout.dayAt(pos);
    // When either point is off the day cells, the last valid position stays. Pressed on the 3rd
    // with the mouse on the 5th, both ends shift by two days and keep their times.
    if (m_mode == Mode::Move && origin.isValid() && target.isValid()) {
        m_start = m_target.start.addDays(origin.daysTo(target));
        m_finish = m_target.finish.addDays(origin.daysTo(target));
    }
}

void SchedulerDrag::moveInTimeGrid(const SchedulerLayout &layout, const QPoint &pos, int scroll)
{
    const int right = layout.frame().size.width() - layout.frame().scrollBarWidth - 1;
    // Over the ruler or past the last column the nearest column is used. The inner max keeps the
    // upper bound from falling below the lower one in a very narrow view, which std::clamp does
    // not allow.
    const int c = layout.columnAt(std::clamp(pos.x(), layout.rulerWidth(), std::max(layout.rulerWidth(), right)));
    if (c < 0)
        return;
    const SchedulerLayout::Column &column = layout.columns().at(c);
    // The layout works in content coordinates, so the scroll offset is added to the view's y.
    const QDateTime here(column.date, layout.timeAt(pos.y() + scroll));
    const int step = layout.minutesPerRow() * 60;
    const QDateTime pressed = m_pressed.start;
    switch (m_mode) {
    case Mode::Cells:
        // A run of cells stays within the day it started on.
        if (here.date() == pressed.date()) {
            m_start = std::min(pressed, here);
            // Both end rows are included: pressed at 10:00 and dragged up to 9:00 with 30-minute
            // rows, the run is 9:00 to 10:30.
            m_finish = std::max(pressed, here).addSecs(step);
        }
        break;
    case Mode::Move: {
        const int pressedColumn = layout.columnAt(m_origin.x());
        const QDate pressedDate = pressedColumn >= 0 ? layout.columns().at(pressedColumn).date : column.date;
        // Without resource columns the appointment keeps the resource it had.
        if (!layout.frame().resources.isEmpty())
            m_resource = column.resource;
        moveBy(layout, m_target.start.addDays(pressedDate.daysTo(column.date)), pos.y() - m_origin.y());
        break;
    }
    case Mode::ResizeStart:
        // At least one row is left before the original finish: with 30-minute rows, an appointment
        // ending at 11:00 cannot start after 10:30.
        m_start = std::min(here, m_target.finish.addSecs(-step));
        break;
    case Mode::ResizeFinish:
        // The row under the mouse is taken in whole, so pointing at the 11:00 row with 30-minute
        // rows gives a finish of 11:30.
        m_finish = std::max(here.addSecs(step), m_target.start.addSecs(step));
        break;
    case Mode::None:
        break;
    }
}

void SchedulerDrag::moveBy(const SchedulerLayout &layout, const QDateTime &onDay, int dy)
{
    const qint64 seconds = m_target.start.secsTo(m_target.finish);
    if (m_wholeDays) {
        // Up and down in the all-day band means nothing: the days move, the times stay.
        m_start = onDay;
        m_finish = onDay.addSecs(seconds);
        return;
    }
    const int minutesPerRow = layout.minutesPerRow();
    // Rounds to the nearest row: with rows 22 pixels high, 30 pixels down is one row and 33 is
    // two.
    const int rows = int(std::lround(double(dy) / std::max(1, layout.rowHeight())));
    const QDateTime moved = onDay.addSecs(qint64(rows) * minutesPerRow * 60);
    // An appointment that started between two rows lands on the nearest one.
    const int minutes = moved.time().hour() * 60 + moved.time().minute();
    // With 30-minute rows, a 10:10 start dragged one row down is 10:40, or 640 minutes, and snaps
    // to 630, which is 10:30. The result can be 1440, which the next line turns into 00:00 of the
    // following day.
    const int snapped = (minutes + minutesPerRow / 2) / minutesPerRow * minutesPerRow;
    m_start = QDateTime(moved.date(), QTime(0, 0)).addSecs(qint64(snapped) * 60);
    m_finish = m_start.addSecs(seconds);
}

bool SchedulerDrag::changesAppointment() const
{
    const bool appointmentDrag = m_mode == Mode::Move || m_mode == Mode::ResizeStart || m_mode == Mode::ResizeFinish;
    // Dragging something back to where it was counts as no change.
    return m_moved && appointmentDrag
           && (m_start != m_target.start || m_finish != m_target.finish || m_resource != m_resourceBefore);
}

QRect SchedulerDrag::preview(const SchedulerLayout &layout) const
{
    if (!m_moved || m_mode == Mode::None || m_mode == Mode::Cells)
        return {};
    if (!layout.isTimeGrid())
        return layout.dayRect(m_start.date());
    if (m_wholeDays)
        return layout.allDayCellRect(m_start.date(), m_resource);
    // The box lies in the column of the start day only, even when the finish is on the next day.
    return layout.boxFor(m_start, m_finish, m_resource);
}
