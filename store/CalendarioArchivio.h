// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/appointments/CursorSchedulerStorage.h"

#include <QString>

// What the calendar's tables and the iCalendar files share about the
// archive: the columns of Events under the scheduler's names, and the
// archive's part of the UIDs written out.
namespace CalendarioArchivio {

// Events names its columns as the scheduler's properties.
CursorSchedulerStorage::AppointmentColumns colonneEvents();
CursorSchedulerStorage::ResourceColumns colonneNominativi();

// "<hash>.tempolibrio" from the archive's name (its file or server address):
// the archive keeps no identity of its own, and the name the configuration
// holds is what tells two archives apart on one PC. A deadline's and an
// appointment's row keys are unique only within one archive, so two
// archives exported into one calendar must not share UIDs.
QString dominioUid(const QString &archivio);

}
