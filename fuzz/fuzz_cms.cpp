// SPDX-License-Identifier: GPL-3.0-or-later
// A signed envelope (.p7m), DER or base64: its content taken out.
#include "FuzzInput.h"

#include "components/Errors.h"
#include "components/signed/CmsContent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        CmsContent::extract(fuzzBytes(data, size));
    } catch (const Error &) {
    }
    return 0;
}
