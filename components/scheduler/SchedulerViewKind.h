// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The four ways the scheduler's view shows its days. Kept apart from the
// view, so that what only names one (the go-to-date dialog) need not
// include the whole view.
enum class SchedulerViewKind { Day, Week, Month, Year };
