// SPDX-License-Identifier: GPL-3.0-or-later
// The recurrence rule stored with an appointment: any calendar tool that
// shares the archive may have written it.
#include "FuzzInput.h"

#include "components/appointments/Recurrence.h"
#include "components/appointments/SeriesExpander.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString info = QString::fromUtf8(fuzzBytes(data, size));
    const QDateTime firstStart(QDate(2026, 1, 31), QTime(9, 30));
    Recurrence::fromInfo(info, firstStart);
    // Whatever the rule, a view's expansion ends: some years into the series.
    Appointment series;
    series.kind = Appointment::Kind::Pattern;
    series.recurrenceInfo = info;
    series.start = firstStart;
    series.finish = firstStart.addSecs(3600);
    if (const std::optional<SeriesExpander> expander = SeriesExpander::of(series))
        expander->between(QDateTime(QDate(2031, 5, 1), QTime(0, 0)), QDateTime(QDate(2031, 6, 12), QTime(0, 0)));
    return 0;
}
