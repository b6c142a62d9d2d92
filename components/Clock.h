// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QDateTime>

// The one source of "today" and "now", so that date rules and timers can be
// driven to any day in tests.
namespace Clock {
QDate today();
QDateTime now();
// Tests pin the clock to a fixed moment; an invalid QDateTime unpins it.
void setFixedNow(const QDateTime &moment);
}
