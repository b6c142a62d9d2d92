// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/appointments/SchedulerLabels.h"

#include "components/appointments/Appointment.h"
#include "components/appointments/SchedulerTexts.h"

using namespace Qt::StringLiterals;

namespace SchedulerLabels {

// Translates stored label and state indexes into the scheduler's texts, and a label's text back
// into its index. Label text identifiers count one lower than the labels, so label 1 looks up
// "scxEventLabel0". Label 0 and labels out of range share the "none" text, while a state out of
// range gives an empty string.
QString labelName(int label)
{
    if (label <= 0 || label >= Appointment::LabelCount)
        return SchedulerTexts::text(u"scxEventLabelNone"_s);
    return SchedulerTexts::text(u"scxEventLabel"_s + QString::number(label - 1));
}

int labelOf(const QString &name)
{
    // Matches against the installed texts, so the answer depends on the wording in use; if two
    // labels share a text, the lower index wins.
    for (int label = 1; label < Appointment::LabelCount; ++label)
        if (labelName(label).compare(name, Qt::CaseInsensitive) == 0)
            return label;
    return 0;
}

QString stateName(int state)
{
    // The position in this array is the stored state, so the order must not change.
    static const char *const ids[] = {"scxFree", "scxTentative", "scxBusy", "scxOutOfOffice"};
    return state >= 0 && state < Appointment::StateCount ? SchedulerTexts::text(QString::fromLatin1(ids[state])) : QString();
}

QString stateMenuItem(int state)
{
    static const char *const ids[] = {"scxpmFree", "scxpmTentative", "scxpmBusy", "scxpmOutOfOffice"};
    return state >= 0 && state < Appointment::StateCount ? SchedulerTexts::text(QString::fromLatin1(ids[state])) : QString();
}

}
