// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/appointments/Appointment.h"
#include "components/appointments/Recurrence.h"
#include "components/appointments/SeriesCache.h"

#include <QDateTime>
#include <QList>

#include <optional>

// A reminder that has fallen due: the appointment as shown (for a recurring
// one, the occurrence reminded of, with its own start and recurrenceIndex;
// its id is the stored row's) and the time it fell due.
struct DueReminder
{
    Appointment appointment;
    QDateTime dueAt;
};

// Which reminders are due, and what dismissing or snoozing one changes.
//
// What is stored decides everything, so a reminder survives a restart as it
// was left: the reminder is on (option bit 4) and falls due at ReminderDate,
// or, with no ReminderDate, ReminderMinutes before the start. A reminder that
// fell due while the program was not running is due at the next check. For a
// recurring appointment the reminder belongs to its latest occurrence whose
// reminder time has come, so a series missed for a week shows once, for its
// most recent occurrence.
//
// Dismissing turns a single appointment's reminder off, and moves a series'
// ReminderDate to its next occurrence's reminder time (off after the last).
// Snoozing sets ReminderDate to now plus the chosen lead time. Both return
// the stored row as it must be written back; the schedule keeps it too.
class ReminderSchedule
{
public:
    explicit ReminderSchedule(QList<Appointment> stored = {});

    // The rows as read from the archive, changed and removed occurrences included.
    void setAppointments(QList<Appointment> stored);

    // Due at `now`, earliest first.
    QList<DueReminder> due(const QDateTime &now) const;

    Appointment dismiss(const DueReminder &reminder);
    Appointment snooze(const DueReminder &reminder, const QDateTime &now, int minutes);

    // When the reminder of `appointment` falls due as stored.
    static QDateTime reminderTime(const Appointment &appointment);

private:
    Appointment &storedRow(qint64 id);

    QList<Appointment> m_stored;
    // Checked every tick: each series is read once, until its row changes.
    mutable SeriesCache m_cache;
};
