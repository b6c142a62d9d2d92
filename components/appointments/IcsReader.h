// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/appointments/Appointment.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Reads the events of an iCalendar file (RFC 5545) with libical, as clients
// write them: any Unicode text, folded lines, a byte-order mark, CR LF or LF,
// zones given by their own VTIMEZONE or by name, in UTC or floating. Times
// come out as local times. What the scheduler cannot keep is reported per
// event, not guessed at.
//
// Bounded for files from anywhere: one larger than MaxFileBytes, one cut off
// before its END:VCALENDAR, or one with more than MaxEvents events is refused
// whole; an event with more than MaxDateLists dates in its EXDATEs and RDATEs
// is skipped. Rules are never expanded here.
namespace IcsReader {

constexpr qsizetype MaxFileBytes = 32 * 1024 * 1024;
constexpr int MaxEvents = 100000;
constexpr int MaxDateLists = 1000;

// One VEVENT in the scheduler's terms.
struct Event
{
    QString uid;
    // Caption, location, message, start, finish, all-day, reminder and its
    // minutes, "show time as"; kind Single. For a series, recurrenceInfo
    // holds its rule and removed occurrences as the scheduler keeps them.
    Appointment appointment;
    QStringList categories;
    QList<QDateTime> extraStarts; // RDATE: occurrences the rule does not give
    QDateTime recurrenceId; // valid for the override of one occurrence
    bool cancelled = false; // STATUS:CANCELLED
    QString skipped; // why the event cannot be taken; empty when it can
};

struct Calendar
{
    QList<Event> events;
    QString error; // why the whole file was refused; empty when it was read
};

Calendar read(QByteArray content);
// The same for a file; one that cannot be opened, or is too large, is
// refused without reading it.
Calendar readFile(const QString &path);

}
