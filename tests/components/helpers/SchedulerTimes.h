// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/appointments/Recurrence.h"

#include <QDateTime>
#include <QMetaType>

Q_DECLARE_METATYPE(RecurrencePattern)

// A local date-time written as in ISO 8601 ("2027-03-01T09:00"), so that the
// scheduler tests read like the calendar they describe.
inline QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}
