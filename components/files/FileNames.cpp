// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/files/FileNames.h"

#include <QFileInfo>

namespace FileNames {

// Cuts the file name at its last dot and keeps the folder part as written: "a.b/x.tar.gz" with
// ".xls" becomes "a.b/x.tar.xls".
QString withExtension(const QString &path, const QString &extension)
{
    const QFileInfo info(path);
    QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    const QString folder = path.left(path.size() - info.fileName().size());
    return folder + name + extension;
}

}
