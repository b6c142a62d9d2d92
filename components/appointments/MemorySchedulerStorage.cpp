// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/appointments/MemorySchedulerStorage.h"

// Keeps the rows in lists and numbers them from a counter that never goes back. Inserting ignores
// the id passed in and returns the new one; updating or removing an unknown id changes nothing.
void MemorySchedulerStorage::setContents(QList<Appointment> appointments, QList<SchedulerResource> resources)
{
    for (Appointment &a : appointments) {
        if (a.id == 0)
            a.id = m_nextId;
        // With the counter at 1, ids 0 and 7 become 1 and 7, leaving it at 8.
        m_nextId = std::max(m_nextId, a.id + 1);
    }
    m_appointments = std::move(appointments);
    m_resources = std::move(resources);
    Q_EMIT reloaded();
}

qint64 MemorySchedulerStorage::insertAppointment(const Appointment &appointment)
{
    m_appointments.append(appointment);
    m_appointments.last().id = m_nextId;
    return m_nextId++;
}

void MemorySchedulerStorage::updateAppointment(const Appointment &appointment)
{
    for (Appointment &a : m_appointments)
        if (a.id == appointment.id)
            a = appointment;
}

void MemorySchedulerStorage::removeAppointment(qint64 id)
{
    m_appointments.removeIf([id](const Appointment &a) { return a.id == id; });
}
