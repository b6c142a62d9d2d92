// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The eleven labels and four show-as states an appointment can carry, by
// their stored index, with the names looked up in the scheduler's texts.
// Their colours are the views' business (SchedulerColours).
namespace SchedulerLabels {

QString labelName(int label);     // the dialog's and menu's item
int labelOf(const QString &name); // the label so named (any case), 0 for none
QString stateName(int state);     // the dialog's item
QString stateMenuItem(int state); // the context menu's item, with its accelerator

}
