// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/appointments/CursorSchedulerStorage.h"

#include "components/Errors.h"
#include "components/recordstore/Connection.h"
#include "components/recordstore/TableCursor.h"

namespace {

// Maps Appointment objects to table rows and back through two cursors. Loading reads rows by
// number, while writing goes through the appointments cursor's current record: position or append,
// fill the columns, then post, with a cancel if that fails. The batch methods run the single-row
// ones inside allOrNothing(), which adds the transaction. When a cursor is reset, reloaded is
// emitted so that the scheduler reads its data again.
QVariant dateTimeOrNull(const QDateTime &moment)
{
    return moment.isValid() ? QVariant(moment) : QVariant();
}

// In memory id 0 stands for no parent or no resource; the column holds null for it, which
// readAppointment turns back into 0.
QVariant idOrNull(qint64 id)
{
    return id != 0 ? QVariant(id) : QVariant();
}

// A write the store refuses leaves no half-made record pending on the
// shared cursor.
template<typename Write>
void writeOrCancel(TableCursor &cursor, Write &&write)
{
    // The fill step is inside the try as well, since a refused setValue leaves the record just as
    // half-made as a refused post.
    try {
        write();
        cursor.post();
    } catch (...) {
        if (cursor.isEditing())
            cursor.cancel();
        // Passed on so that allOrNothing() sees the failure and does not commit.
        throw;
    }
}

}

// The cursors are held as plain pointers and are not deleted here, so they must outlive this
// storage.
CursorSchedulerStorage::CursorSchedulerStorage(TableCursor *appointments, AppointmentColumns appointmentColumns,
                                               TableCursor *resources, ResourceColumns resourceColumns,
                                               QObject *parent)
    : SchedulerStorage(parent)
    , m_appointments(appointments)
    , m_columns(std::move(appointmentColumns))
    , m_resources(resources)
    , m_resourceColumns(std::move(resourceColumns))
{
    // Our own writes arrive as row signals and the model has already taken
    // them; only a wholesale re-read (refresh, opening) means new data.
    connect(m_appointments, &DataSet::reset, this, &SchedulerStorage::reloaded);
    connect(m_resources, &DataSet::reset, this, &SchedulerStorage::reloaded);
}

QList<Appointment> CursorSchedulerStorage::loadAppointments() const
{
    QList<Appointment> result;
    // A table that is not open gives an empty list, not an error.
    if (!m_appointments->isOpen())
        return result;
    const int count = m_appointments->recordCount();
    result.reserve(count);
    for (int row = 0; row < count; ++row)
        result.append(readAppointment(row));
    return result;
}

QList<SchedulerResource> CursorSchedulerStorage::loadResources() const
{
    QList<SchedulerResource> result;
    if (!m_resources->isOpen())
        return result;
    // The field numbers are looked up once, before the loop, since they are the same for each row.
    const int idField = m_resources->requireField(m_resourceColumns.id);
    const int nameField = m_resources->requireField(m_resourceColumns.name);
    for (int row = 0; row < m_resources->recordCount(); ++row)
        result.append({m_resources->valueAt(row, idField).toLongLong(), m_resources->valueAt(row, nameField).toString()});
    return result;
}

// The reverse of writeAppointment: a column added to one must be added to the other. Null columns
// become 0, an empty text or an invalid date through the QVariant conversions; the two columns
// where that would be wrong are checked for null.
Appointment CursorSchedulerStorage::readAppointment(int row) const
{
    const auto value = [&](const QString &column) { return m_appointments->valueAt(row, m_appointments->requireField(column)); };
    Appointment a;
    a.id = value(m_columns.id).toLongLong();
    a.parentId = value(m_columns.parentId).toLongLong();
    // Clamped before the cast, so a stored 7 is read as 3 and a negative number as 0.
    a.kind = Appointment::Kind(qBound(0, value(m_columns.kind).toInt(), 3));
    a.start = value(m_columns.start).toDateTime();
    a.finish = value(m_columns.finish).toDateTime();
    a.options = value(m_columns.options).toInt();
    a.caption = value(m_columns.caption).toString();
    const QVariant index = value(m_columns.recurrenceIndex);
    // Null must not become 0, because 0 is a valid occurrence number.
    a.recurrenceIndex = index.isNull() ? -1 : index.toInt();
    a.recurrenceInfo = value(m_columns.recurrenceInfo).toString();
    a.location = value(m_columns.location).toString();
    a.message = value(m_columns.message).toString();
    a.reminderDate = value(m_columns.reminderDate).toDateTime();
    const QVariant minutes = value(m_columns.reminderMinutes);
    // A stored 0 is kept as a reminder at the start itself; only null takes the default.
    a.reminderMinutes = minutes.isNull() ? Appointment::DefaultReminderMinutes : minutes.toInt();
    a.resourceId = value(m_columns.resourceId).toLongLong();
    a.state = value(m_columns.state).toInt();
    a.label = value(m_columns.label).toInt();
    a.actualStart = value(m_columns.actualStart).toDateTime();
    a.actualFinish = value(m_columns.actualFinish).toDateTime();
    a.syncId = value(m_columns.syncId).toString();
    return a;
}

// Needs the cursor already in append or edit state, and leaves the post to the caller. The id is
// not written: insertAppointment reads it from the record after the post.
void CursorSchedulerStorage::writeAppointment(const Appointment &a)
{
    TableCursor &c = *m_appointments;
    c.setValue(m_columns.parentId, idOrNull(a.parentId));
    c.setValue(m_columns.kind, int(a.kind));
    c.setValue(m_columns.start, dateTimeOrNull(a.start));
    c.setValue(m_columns.finish, dateTimeOrNull(a.finish));
    c.setValue(m_columns.options, a.options);
    c.setValue(m_columns.caption, a.caption);
    c.setValue(m_columns.recurrenceIndex, a.recurrenceIndex >= 0 ? QVariant(a.recurrenceIndex) : QVariant());
    c.setValue(m_columns.recurrenceInfo, a.recurrenceInfo.isEmpty() ? QVariant() : QVariant(a.recurrenceInfo));
    c.setValue(m_columns.location, a.location);
    c.setValue(m_columns.message, a.message);
    c.setValue(m_columns.reminderDate, dateTimeOrNull(a.reminderDate));
    c.setValue(m_columns.reminderMinutes, a.reminderMinutes);
    c.setValue(m_columns.resourceId, idOrNull(a.resourceId));
    c.setValue(m_columns.state, a.state);
    c.setValue(m_columns.label, a.label);
    // Without an actual start or finish of its own, the row gets the planned one: a 09:30 start is
    // written to both columns.
    c.setValue(m_columns.actualStart, dateTimeOrNull(a.actualStart.isValid() ? a.actualStart : a.start));
    c.setValue(m_columns.actualFinish, dateTimeOrNull(a.actualFinish.isValid() ? a.actualFinish : a.finish));
    c.setValue(m_columns.syncId, a.syncId.isEmpty() ? QVariant() : QVariant(a.syncId));
}

qint64 CursorSchedulerStorage::insertAppointment(const Appointment &appointment)
{
    m_appointments->append();
    writeOrCancel(*m_appointments, [&] { writeAppointment(appointment); });
    // Read only after the post and from the current record, so nothing may move the cursor in
    // between. The id in the passed appointment is ignored.
    return m_appointments->asInteger(m_columns.id);
}

void CursorSchedulerStorage::updateAppointment(const Appointment &appointment)
{
    // Must come before edit(), which acts on the current record. A missing id throws here, before
    // another row can be changed.
    locateAppointment(appointment.id);
    m_appointments->edit();
    writeOrCancel(*m_appointments, [&] { writeAppointment(appointment); });
}

void CursorSchedulerStorage::removeAppointment(qint64 id)
{
    // Throws when the id is not found, so the delete cannot hit whichever row the cursor stood on
    // before.
    locateAppointment(id);
    m_appointments->deleteRecord();
}

void CursorSchedulerStorage::updateAppointments(const QList<Appointment> &appointments)
{
    allOrNothing([&] {
        for (const Appointment &a : appointments)
            updateAppointment(a);
    });
}

void CursorSchedulerStorage::removeAppointments(const QList<qint64> &ids)
{
    allOrNothing([&] {
        for (qint64 id : ids)
            removeAppointment(id);
    });
}

void CursorSchedulerStorage::changeAndRemoveAppointments(const QList<Appointment> &changed,
                                                         const QList<qint64> &removed)
{
    // Changes go before removals: an id in both lists is updated and then deleted, while the other
    // order would fail to locate it.
    allOrNothing([&] {
        for (const Appointment &a : changed)
            updateAppointment(a);
        for (qint64 id : removed)
            removeAppointment(id);
    });
}

void CursorSchedulerStorage::allOrNothing(const std::function<void()> &steps)
{
    try {
        // Declared inside the try block so that, on an exception, it is destroyed before the
        // handler runs. The refresh there then reads the rows after the rollback and not before
        // it.
        Transaction transaction(*m_appointments->connection());
        steps();
        transaction.commit();
    } catch (...) {
        // The rows written before the failure are as they were once the
        // transaction has rolled back; the cursor must show them so again.
        m_appointments->refresh();
        throw;
    }
}

void CursorSchedulerStorage::locateAppointment(qint64 id)
{
    if (!m_appointments->locate(m_columns.id, id))
        throw Error(QStringLiteral("L'appuntamento non è più nell'archivio."));
}
