/*
 * Turns an appointment's stored label and state numbers into what is shown for them: a colour, or
 * a text that SchedulerTexts looks up by an id built or picked here. The functions keep no
 * changing state and do not depend on each other. A number out of range still gets an answer:
 * white, the "none" label text, or an empty state text.
 */
#include "components/scheduler/SchedulerLabels.h"

#include "components/scheduler/Appointment.h"
#include "components/scheduler/SchedulerTexts.h"

#include <array>

using namespace Qt::StringLiterals;

namespace SchedulerLabels {

QColor labelColor(int label)
{
    // Light shades, so the subject written on them stays readable.
    static const std::array<QRgb, Appointment::LabelCount> colours{
        0xffffff, 0xf4a6a6, 0xa8c8f0, 0xbfe3a6, 0xf7f0a0, 0xf6c98f,
        0xa6e3e0, 0xd7bff0, 0xf0c0dc, 0xc8d0a0, 0xd8d8d8};
    return QColor(label >= 0 && label < Appointment::LabelCount ? colours[size_t(label)] : colours[0]);
}

QString labelName(int label)
{
    if (label <= 0 || label >= Appointment::LabelCount)
        return SchedulerTexts::text(u"scxEventLabelNone"_s);
    // The text ids count from 0 while the labels that use them start at 1, so label 3 reads
    // scxEventLabel2.
    return SchedulerTexts::text(u"scxEventLabel"_s + QString::number(label - 1));
}

QString stateName(int state)
{
    static const char *const ids[] = {"scxFree", "scxTentative", "scxBusy", "scxOutOfOffice"};
    // The table must hold an entry for each state below Appointment::StateCount, in stored order.
    return state >= 0 && state < Appointment::StateCount ? SchedulerTexts::text(QString::fromLatin1(ids[state])) : QString();
}

QString stateMenuItem(int state)
{
    static const char *const ids[] = {"scxpmFree", "scxpmTentative", "scxpmBusy", "scxpmOutOfOffice"};
    return state >= 0 && state < Appointment::StateCount ? SchedulerTexts::text(QString::fromLatin1(ids[state])) : QString();
}

QColor stateColor(int state)
{
    switch (state) {
    case 1:
        return QColor(0x9ab8e8);
    case 2:
        return QColor(0x2f5fb8);
    case 3:
        return QColor(0x8a3f9e);
    default:
        return QColor(Qt::white);
    }
}

}
