// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/appointments/SchedulerModel.h"
#include "components/scheduler/SchedulerViewKind.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

// A scheduler view as its accessibility reads it: what is drawn where, what
// is selected, and selecting a box or a cell. The view implements it; the
// accessibility knows the view only through it, so neither includes the
// other.
class SchedulerSurface
{
public:
    enum class HitKind { None, Appointment, TimeCell, AllDayCell, Day };
    struct Hit
    {
        HitKind kind = HitKind::None;
        int item = -1;  // into items()
        int edge = 0;   // -1 on an appointment's top edge, 1 on its bottom edge
        QDateTime start; // the cell's, or the day's at 00:00
        qint64 resource = 0;
    };
    // An appointment's box as drawn.
    struct Item
    {
        Occurrence occurrence;
        QRect rect;
        qint64 column = -1; // time grid: the column it was laid out in
    };
    // A column of the time grid: one day, for one resource when resources show.
    struct Column
    {
        QDate date;
        qint64 resource = 0;
        QString resourceName;
        int left = 0;
        int width = 0;
    };

    virtual ~SchedulerSurface() = default;

    virtual SchedulerModel *model() const = 0;
    virtual SchedulerViewKind kind() const = 0;
    virtual QList<QDate> shownDays() const = 0;
    virtual int minutesPerRow() const = 0;

    virtual const QList<Item> &items() const = 0;
    virtual const QList<Column> &columns() const = 0;
    virtual int itemOf(qint64 id, const QDateTime &occurrenceStart) const = 0;
    virtual QRect timeCellRect(const QDateTime &start, qint64 resource) const = 0;
    virtual QRect allDayCellRect(const QDate &day, qint64 resource) const = 0;
    virtual Hit hitTest(const QPoint &pos) const = 0;

    virtual QDateTime cellStart() const = 0;
    virtual QDateTime cellFinish() const = 0;
    virtual qint64 cellResource() const = 0;
    virtual bool cellAllDay() const = 0;
    virtual qint64 selectedAppointment() const = 0;
    virtual bool isSelected(qint64 id, const QDateTime &occurrenceStart) const = 0;
    virtual void selectTimeCell(const QDateTime &start, qint64 resource, bool allDay) = 0;
    virtual void selectAppointment(qint64 id, const QDateTime &occurrenceStart) = 0;
};
