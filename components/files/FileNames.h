// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace FileNames {

// `path` with the extension of its file name, if any, replaced by
// `extension` (".xls"); a leading dot of a hidden file is no extension.
QString withExtension(const QString &path, const QString &extension);

}
