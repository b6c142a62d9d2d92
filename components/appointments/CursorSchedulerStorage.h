// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/appointments/SchedulerStorage.h"

#include <functional>

class TableCursor;

// The scheduler's storage over two record-store tables: one row per
// appointment and one per resource. The columns are named by the caller, so
// any table holding these properties will do.
class CursorSchedulerStorage : public SchedulerStorage
{
    Q_OBJECT

public:
    struct AppointmentColumns
    {
        QString id, parentId, kind, start, finish, options, caption, recurrenceIndex, recurrenceInfo, location,
            message, reminderDate, reminderMinutes, resourceId, state, label, actualStart, actualFinish, syncId;
    };
    struct ResourceColumns
    {
        QString id, name;
    };

    CursorSchedulerStorage(TableCursor *appointments, AppointmentColumns appointmentColumns, TableCursor *resources,
                           ResourceColumns resourceColumns, QObject *parent = nullptr);

    QList<Appointment> loadAppointments() const override;
    QList<SchedulerResource> loadResources() const override;
    qint64 insertAppointment(const Appointment &appointment) override;
    void updateAppointment(const Appointment &appointment) override;
    void removeAppointment(qint64 id) override;
    void updateAppointments(const QList<Appointment> &appointments) override;
    void removeAppointments(const QList<qint64> &ids) override;
    void changeAndRemoveAppointments(const QList<Appointment> &changed, const QList<qint64> &removed) override;
    // One transaction; on failure the cursor reads the rows back as the
    // rollback left them.
    void allOrNothing(const std::function<void()> &steps) override;

private:
    Appointment readAppointment(int row) const;
    void writeAppointment(const Appointment &appointment);
    // Positions the appointments' cursor on `id`, or throws.
    void locateAppointment(qint64 id);

    TableCursor *m_appointments;
    AppointmentColumns m_columns;
    TableCursor *m_resources;
    ResourceColumns m_resourceColumns;
};
