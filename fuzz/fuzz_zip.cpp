// SPDX-License-Identifier: GPL-3.0-or-later
// A .zip of invoices, read in memory under its limits, every entry inflated.
#include "FuzzInput.h"

#include "components/Errors.h"
#include "components/archives/ZipReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        ZipLimits limits;
        limits.maxEntrySize = 4 * 1024 * 1024;
        limits.maxTotalSize = 16 * 1024 * 1024;
        ZipReader zip(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), limits);
        for (int i = 0; i < zip.names().size(); ++i) {
            try {
                zip.read(i);
            } catch (const Error &) {
            }
        }
    } catch (const Error &) {
    }
    return 0;
}
