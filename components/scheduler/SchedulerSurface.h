// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/appointments/SchedulerModel.h"

#include <QDateTime>

class SchedulerLayout;
struct SchedulerSelection;

// A scheduler view as its accessibility reads it: its layout (what is drawn
// where, in content coordinates), how far its rows are scrolled, what is
// selected, and selecting a box or a cell. The view implements it; the
// accessibility knows the view only through it, so neither includes the
// other.
class SchedulerSurface
{
public:
    virtual ~SchedulerSurface() = default;

    virtual SchedulerModel *model() const = 0;
    virtual const SchedulerLayout &layout() const = 0;
    // What SchedulerLayout::toView() and toContent() take.
    virtual int scrollOffset() const = 0;
    virtual const SchedulerSelection &selection() const = 0;
    virtual void selectTimeCell(const QDateTime &start, qint64 resource, bool allDay) = 0;
    virtual void selectAppointment(qint64 id, const QDateTime &occurrenceStart) = 0;
};
