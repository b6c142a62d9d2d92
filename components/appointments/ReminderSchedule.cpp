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
    for (const Appointment &a : m_stored) {
        if (!a.hasReminder() || a.kind == Appointment::Kind::RemovedOccurrence || reminderTime(a) > now)
            continue;
        // A series whose rule cannot be read reminds as a single appointment.
        const std::optional<QList<SeriesOccurrence>> candidates = dueCandidates(a, now);
        if (!candidates) {
            found.append({a, reminderTime(a)});
        } else if (const std::optional<DueReminder> occurrence = latestDue(a, *candidates, now)) {
            found.append(*occurrence);
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const DueReminder &a, const DueReminder &b) { return a.dueAt < b.dueAt; });
    return found;
}

// The occurrences of a series that may have fallen due by `now`, those with a
// row of their own left out (they carry their own reminder); nullopt when `a`
// reminds as a single appointment.
std::optional<QList<SeriesOccurrence>> ReminderSchedule::dueCandidates(const Appointment &a, const QDateTime &now) const
{
    const qint64 lead = 60LL * a.reminderMinutes;
    const QDateTime reminded = std::max(reminderTime(a), now);
    return SeriesOccurrences::between(a, m_stored, a.start, reminded.addSecs(lead + 1));
}

// The latest occurrence whose reminder time has come; nullopt when none has.
std::optional<DueReminder> ReminderSchedule::latestDue(const Appointment &pattern,
                                                       const QList<SeriesOccurrence> &candidates, const QDateTime &now)
{
    const qint64 lead = 60LL * pattern.reminderMinutes;
    DueReminder due{pattern, reminderTime(pattern)};
    bool any = false;
    for (const SeriesOccurrence &o : candidates) {
        if (o.start.addSecs(-lead) > now)
            continue;
        due.appointment.start = o.start;
        due.appointment.finish = o.finish;
        due.appointment.recurrenceIndex = o.index;
        any = true;
    }
    return any ? std::optional(due) : std::nullopt;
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
        SeriesOccurrences::firstAfter(row, m_stored, reminder.appointment.start);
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
