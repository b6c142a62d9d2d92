// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file kept in the working directory, which anyone may edit.
#include "FuzzInput.h"

#include "components/settings/SettingsFile.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QBuffer file;
    file.setData(fuzzBytes(data, size));
    file.open(QIODevice::ReadOnly);
    const SettingsFile::Contents contents = SettingsFile::read(file);
    // Whatever was read can be written back.
    QList<SettingsFile::Section> sections;
    for (auto section = contents.cbegin(); section != contents.cend(); ++section) {
        SettingsFile::Section written{section.key(), {}};
        for (auto value = section->cbegin(); value != section->cend(); ++value)
            written.properties.append({value.key(), *value});
        sections.append(written);
    }
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    SettingsFile::write(out, sections);
    return 0;
}
