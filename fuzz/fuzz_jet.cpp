// SPDX-License-Identifier: GPL-3.0-or-later
// The Access file given to the conversion or found at start-up: only
// opening it (its header and list of tables), not reading its tables.
#include "FuzzInput.h"

#include "components/Errors.h"
#include "components/jet/JetReader.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

// The reader takes a path: one scratch file per fuzzing process.
const QString &scratchPath()
{
    static const QString path = QDir::temp().filePath(QStringLiteral("fuzz-jet-%1.mdb").arg(getpid()));
    return path;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile file(scratchPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(fuzzBytes(data, size));
    }
    try {
        JetReader reader(scratchPath());
        reader.tableNames();
    } catch (const Error &) {
    }
    QFile::remove(scratchPath());
    return 0;
}
