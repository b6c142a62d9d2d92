// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/scheduler/SchedulerColours.h"

#include "components/appointments/Appointment.h"

#include <array>

namespace SchedulerColours {

QColor labelColor(int label)
{
    // Light shades, so the subject written on them stays readable.
    static const std::array<QRgb, Appointment::LabelCount> colours{
        0xffffff, 0xf4a6a6, 0xa8c8f0, 0xbfe3a6, 0xf7f0a0, 0xf6c98f,
        0xa6e3e0, 0xd7bff0, 0xf0c0dc, 0xc8d0a0, 0xd8d8d8};
    // The range is tested before the cast, since a negative label cast to size_t would become a
    // huge index. Labels out of range, such as -1, get the white of entry 0.
    return QColor(label >= 0 && label < Appointment::LabelCount ? colours[size_t(label)] : colours[0]);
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
    // State 0 and numbers not listed above share white.
    default:
        return QColor(Qt::white);
    }
}

}
