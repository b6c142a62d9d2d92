// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/appointments/ReminderSchedule.h"

#include "components/Errors.h"
#include "components/appointments/SeriesOccurrences.h"


#include <algorithm>

using namespace Qt::StringLiterals;

ReminderSchedule::ReminderSchedule(QList<Appointment> stored) : m_stored(std::move(stored)) {}

void ReminderSchedule::setAppointments(QList<Appointment> stored)
{
    m_stored = std::move(stored);
    QSet<qint64> series;
    for (const Appointment &a : std::as_const(m_stored))
        if (a.kind == Appointment::Kind::Pattern)
            series.insert(a.id);
    m_cache.keepOnly(series);
}

QDateTime ReminderSchedule::reminderTime(const Appointment &appointment)
{
    if (appointment.reminderDate.isValid())
        return appointment.reminderDate;
    return appointment.start.addSecs(-60LL * appointment.reminderMinutes);
}

QList<DueReminder> ReminderSchedule::due(const QDateTime &now) const
{
    QList<DueReminder> found;
    const QHash<qint64, QSet<int>> ownRows = SeriesOccurrences::withOwnRowBySeries(m_stored);
    for (const Appointment &a : m_stored) {
        if (!a.hasReminder() || a.kind == Appointment::Kind::RemovedOccurrence || reminderTime(a) > now)
            continue;
        // The latest occurrence whose reminder time has come; those with a
        // row of their own carry their own reminder. It is looked for back
        // from now, not forward from the series' start: a series begun years
        // ago costs what one begun last week does.
        const std::optional<std::optional<SeriesOccurrence>> latest = SeriesOccurrences::lastStartingBy(
            a, ownRows.value(a.id), now.addSecs(60LL * a.reminderMinutes), &m_cache);
        // A series whose rule cannot be read reminds as a single appointment.
        if (!latest) {
            found.append({a, reminderTime(a)});
        } else if (*latest) {
            DueReminder reminder{a, reminderTime(a)};
            reminder.appointment.start = (*latest)->start;
            reminder.appointment.finish = (*latest)->finish;
            reminder.appointment.recurrenceIndex = (*latest)->index;
            found.append(reminder);
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const DueReminder &a, const DueReminder &b) { return a.dueAt < b.dueAt; });
    return found;
}

Appointment &ReminderSchedule::storedRow(qint64 id)
{
    const auto row = std::find_if(m_stored.begin(), m_stored.end(), [id](const Appointment &a) { return a.id == id; });
    if (row == m_stored.end())
        throw Error(u"L'appuntamento del promemoria non è più nell'archivio."_s);
    return *row;
}

Appointment ReminderSchedule::dismiss(const DueReminder &reminder)
{
    Appointment &row = storedRow(reminder.appointment.id);
    // The next occurrence the series still has: one moved or deleted on its
    // own has no reminder of the series' to come back with.
    const std::optional<SeriesOccurrence> next =
        SeriesOccurrences::firstAfter(row, m_stored, reminder.appointment.start, &m_cache);
    if (next) {
        row.reminderDate = next->start.addSecs(-60LL * row.reminderMinutes);
    } else {
        row.setOption(Appointment::ReminderOn, false);
        row.reminderDate = {};
    }
    return row;
}

Appointment ReminderSchedule::snooze(const DueReminder &reminder, const QDateTime &now, int minutes)
{
    Appointment &row = storedRow(reminder.appointment.id);
    row.reminderDate = now.addSecs(60LL * minutes);
    return row;
}
