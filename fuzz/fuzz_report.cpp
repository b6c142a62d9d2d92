// SPDX-License-Identifier: GPL-3.0-or-later
// A report template: a file beside the program that a user may replace.
#include "FuzzInput.h"

#include "components/Errors.h"
#include "components/report/ReportTemplate.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QBuffer file;
    file.setData(fuzzBytes(data, size));
    file.open(QIODevice::ReadOnly);
    try {
        const ReportTemplate layout = ReportTemplate::read(file, QStringLiteral("fuzz.fr3"));
        layout.band(ReportBand::Kind::MasterData);
    } catch (const Error &) {
        // Refused with a message: what a damaged template must give.
    }
    return 0;
}
