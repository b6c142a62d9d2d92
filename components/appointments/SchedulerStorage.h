// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/appointments/Appointment.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// A person or thing appointments can be booked for.
struct SchedulerResource
{
    qint64 id = 0;
    QString name;
};

// Where the scheduler's appointments and resources live. The model reads and
// writes through this alone, so the views work the same on any store; each
// change is written at once, and a failure throws (the model then stays as
// it was).
class SchedulerStorage : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QList<Appointment> loadAppointments() const = 0;
    virtual QList<SchedulerResource> loadResources() const = 0;
    // Returns the identifier the store gave the new appointment.
    virtual qint64 insertAppointment(const Appointment &appointment) = 0;
    virtual void updateAppointment(const Appointment &appointment) = 0;
    virtual void removeAppointment(qint64 id) = 0;
    // Several rows that belong together (a series, reminders dismissed at
    // once): a store that can keeps these to all or nothing.
    virtual void updateAppointments(const QList<Appointment> &appointments)
    {
        for (const Appointment &a : appointments)
            updateAppointment(a);
    }
    virtual void removeAppointments(const QList<qint64> &ids)
    {
        for (qint64 id : ids)
            removeAppointment(id);
    }
    // A series changed together with its occurrences' rows: some rewritten,
    // some removed, all or none.
    virtual void changeAndRemoveAppointments(const QList<Appointment> &changed, const QList<qint64> &removed)
    {
        updateAppointments(changed);
        removeAppointments(removed);
    }

    // Runs `steps`, writes through this storage, as one batch: a store that
    // can keeps them to all or nothing.
    virtual void allOrNothing(const std::function<void()> &steps) { steps(); }

Q_SIGNALS:
    // The stored rows were read again from outside (a refresh): everything
    // the model holds must be read anew.
    void reloaded();
};
