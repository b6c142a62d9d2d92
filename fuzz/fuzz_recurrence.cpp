// SPDX-License-Identifier: GPL-3.0-or-later
// The recurrence rule stored with an appointment: any calendar tool that
// shares the archive may have written it.
#include "FuzzInput.h"

#include "components/appointments/Recurrence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString info = QString::fromUtf8(fuzzBytes(data, size));
    const QDateTime firstStart(QDate(2026, 1, 31), QTime(9, 30));
    Recurrence::fromInfo(info, firstStart);
    return 0;
}
