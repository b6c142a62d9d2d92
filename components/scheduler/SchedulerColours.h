// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

// The colours the views and the dialog paint an appointment's label and
// show-as state in, by their stored index (names in SchedulerLabels).
namespace SchedulerColours {

QColor labelColor(int label);
QColor stateColor(int state);

}
