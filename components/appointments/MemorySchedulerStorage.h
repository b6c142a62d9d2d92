// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/appointments/SchedulerStorage.h"

// Appointments and resources kept in memory only: a scheduler whose
// appointments need no archive, and the stand-in for one where tests and
// benchmarks want no files.
class MemorySchedulerStorage : public SchedulerStorage
{
    Q_OBJECT

public:
    using SchedulerStorage::SchedulerStorage;

    // Replaces everything at once, as a re-read from outside would; rows
    // without an identifier get one.
    void setContents(QList<Appointment> appointments, QList<SchedulerResource> resources = {});

    QList<Appointment> loadAppointments() const override { return m_appointments; }
    QList<SchedulerResource> loadResources() const override { return m_resources; }
    qint64 insertAppointment(const Appointment &appointment) override;
    void updateAppointment(const Appointment &appointment) override;
    void removeAppointment(qint64 id) override;

private:
    QList<Appointment> m_appointments;
    QList<SchedulerResource> m_resources;
    qint64 m_nextId = 1;
};
