// SPDX-License-Identifier: GPL-3.0-or-later
// The server address the user types, also read back from Configura.txt.
#include "FuzzInput.h"

#include "components/Errors.h"
#include "components/recordstore/PostgresAddress.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzzBytes(data, size));
    if (!PostgresAddress::isAddress(text))
        return 0;
    try {
        const PostgresAddress address = PostgresAddress::parse(text);
        // Qt's driver hands the options to libpq as they are, and libpq
        // splits its settings at any white space: one inside a value would
        // smuggle in a setting (a password, another host) the check never saw.
        for (const QChar c : address.connectOptions)
            if (c.isSpace() || c.category() == QChar::Other_Control)
                std::abort();
    } catch (const Error &) {
    }
    return 0;
}
