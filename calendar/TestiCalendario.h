// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/appointments/SchedulerTexts.h"

// The calendar's wording: every caption, menu item, hint and message the
// scheduler shows, keyed by the scheduler's identifiers. Kept exactly as the
// program has always shipped it, slips and English entries included, because
// users and their habits know these words.
namespace TestiCalendario {

SchedulerTexts::Table tabella();

// Makes the table the scheduler's texts; called once before the calendar is built.
void installa();

}
