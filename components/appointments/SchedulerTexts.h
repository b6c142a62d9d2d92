// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>

// Every caption, menu item, hint and message the scheduler shows comes from
// one table of named texts that the program supplies, so its wording lives in
// one place. A text missing from the table shows as its identifier, which
// makes the gap visible instead of showing nothing.
namespace SchedulerTexts {

using Table = QHash<QString, QString>;

void install(Table table);
QString text(const QString &id);
// The same for the identifiers the scheduler's code names itself.
QString text(const char *id);
// Without the "&" that marks the accelerator, for accessible names and headers.
QString plainText(const char *id);

}
