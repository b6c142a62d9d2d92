// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/appointments/IcsReader.h"

#include <QDateTime>
#include <QStringList>

#include <functional>

class SchedulerStorage;

// Brings the events read from an iCalendar file into the scheduler's store,
// all in one transaction: a failure leaves nothing half-written.
//
// An event whose UID is already in the store (kept in syncId, or one of our
// own "<id>@<uidDomain>" UIDs exported earlier) updates that appointment
// instead of adding another; a series brought in again replaces the rows of
// its changed and removed occurrences. An override (RECURRENCE-ID) becomes a
// changed occurrence of its series, a cancelled one a removed occurrence;
// each RDATE a single appointment of its own. A reminder whose time has
// passed is taken as dismissed, so importing a year of past events does not
// ring them all at once.
namespace IcsImport {

struct Options
{
    QString uidDomain;
    // The label (1-10) whose caption is `category`, 0 for none.
    std::function<int(const QString &category)> labelOf;
    QDateTime now;
};

struct Result
{
    QStringList lines; // one per event, written or skipped, in the file's order
    int written = 0;
    int skipped = 0;
};

// Throws Error when the store refuses a write; then nothing was written.
Result apply(SchedulerStorage &storage, const QList<IcsReader::Event> &events, const Options &options);

}
