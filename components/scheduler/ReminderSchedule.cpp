/*
 * Works out which reminders of a list of appointments have come due, and updates the list when one
 * is dismissed or snoozed. due() yields at most one entry for each row, for a readable series the
 * latest occurrence that has come. dismiss() and snooze() find the row again by the id in that
 * entry, so it must still be in the list. Both steer later calls of due() through the row's
 * reminderDate, and return a copy of the changed row.
 */
#include "components/scheduler/ReminderSchedule.h"

#include "components/Errors.h"
#include "components/scheduler/Recurrence.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

ReminderSchedule::ReminderSchedule(QList<Appointment> stored) : m_stored(std::move(stored)) {}

void ReminderSchedule::setAppointments(QList<Appointment> stored)
{
    m_stored = std::move(stored);
}

// A date set by a snooze or a dismissal wins over the lead time. Without one, 15 minutes before a
// 09:00 start gives 08:45.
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
        const std::optional<RecurrencePattern> rule = a.kind == Appointment::Kind::Pattern
                                                          ? Recurrence::fromInfo(a.recurrenceInfo, a.start)
                                                          : std::nullopt;
        if (!rule) {
            found.append({a, reminderTime(a)});
        } else if (const std::optional<DueReminder> occurrence = dueOccurrence(a, *rule, now)) {
            found.append(*occurrence);
        }
    }
    // Stable, so reminders due at the same moment keep the order of the stored list.
    std::stable_sort(found.begin(), found.end(),
                     [](const DueReminder &a, const DueReminder &b) { return a.dueAt < b.dueAt; });
    return found;
}

// The latest occurrence whose reminder time has come, leaving out those with
// a row of their own (they carry their own reminder); nullopt when none has.
std::optional<DueReminder> ReminderSchedule::dueOccurrence(const Appointment &pattern, const RecurrencePattern &rule,
                                                           const QDateTime &now) const
{
    QSet<int> ownRows;
    for (const Appointment &a : m_stored)
        if (a.parentId == pattern.id
            && (a.kind == Appointment::Kind::ChangedOccurrence || a.kind == Appointment::Kind::RemovedOccurrence))
            ownRows.insert(a.recurrenceIndex);

    const qint64 lead = 60LL * pattern.reminderMinutes;
    const QDateTime reminded = std::max(reminderTime(pattern), now);
    // The range ends one second past now plus the lead. At 08:45 with 15 minutes of lead it
    // reaches 09:00:01, so a 09:00 occurrence is inside even if the end itself is excluded.
    const QList<SeriesOccurrence> candidates =
        Recurrence::occurrences(rule, pattern.start, pattern.finish, pattern.start, reminded.addSecs(lead + 1));
    DueReminder due{pattern, reminderTime(pattern)};
    bool any = false;
    for (const SeriesOccurrence &o : candidates) {
        if (ownRows.contains(o.index) || o.start.addSecs(-lead) > now)
            continue;
        // Each match overwrites the one before, so the last candidate is the one reported.
        due.appointment.start = o.start;
        due.appointment.finish = o.finish;
        due.appointment.recurrenceIndex = o.index;
        any = true;
    }
    return any ? std::optional(due) : std::nullopt;
}

// The reference points into m_stored and is valid only until that list is replaced.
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
    std::optional<SeriesOccurrence> next;
    if (row.kind == Appointment::Kind::Pattern) {
        // Continues from the occurrence that was shown, not from the current time.
        if (const std::optional<RecurrencePattern> rule = Recurrence::fromInfo(row.recurrenceInfo, row.start))
            next = Recurrence::nextOccurrence(*rule, row.start, row.finish, reminder.appointment.start);
    }
    if (next) {
        row.reminderDate = next->start.addSecs(-60LL * row.reminderMinutes);
    } else {
        // Reached by single appointments, finished series and series whose rule cannot be read.
        row.setOption(Appointment::ReminderOn, false);
        row.reminderDate = {};
    }
    return row;
}

Appointment ReminderSchedule::snooze(const DueReminder &reminder, const QDateTime &now, int minutes)
{
    Appointment &row = storedRow(reminder.appointment.id);
    // Counted from now, not from the appointment's start.
    row.reminderDate = now.addSecs(60LL * minutes);
    return row;
}
