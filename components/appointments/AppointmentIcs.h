// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/appointments/Appointment.h"

#include <QList>
#include <QString>

#include <functional>

class IcsWriter;

// The scheduler's appointments as iCalendar entries. Timed ones are written
// in the zone `timeZone` (the local times are taken as that zone's wall
// clock), all-day ones as dates; a series with its RRULE and EXDATEs (its
// removed occurrences, whether kept in its rule or as rows of their own), a
// changed occurrence as an entry of its own with the series' UID and a
// RECURRENCE-ID; the reminder as a VALARM, the label as CATEGORIES, the
// "show time as" state as TRANSP and X-MICROSOFT-CDO-BUSYSTATUS.
namespace AppointmentIcs {

struct Options
{
    // Identifies the archive in the UIDs of appointments that came from no
    // other calendar: "<id>@<uidDomain>".
    QString uidDomain;
    QByteArray timeZone = QByteArrayLiteral("Europe/Rome");
    // The caption of a label 1-10; none means no CATEGORIES.
    std::function<QString(int label)> labelCaption;
};

// The UID an appointment row goes out with: the one of the calendar it came
// from (kept in syncId), else one made of its id. Importing the file again
// finds the row by it.
QString uid(const Appointment &appointment, const QString &uidDomain);

// Every appointment of `stored` (rows as read, changed and removed
// occurrences among them). Rows of a series whose rule cannot be read go out
// as single appointments, as the scheduler shows them.
void write(IcsWriter &writer, const QList<Appointment> &stored, const Options &options);

}
