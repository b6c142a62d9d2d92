// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/app/DefaultApplication.h"

#include <QDesktopServices>
#include <QUrl>

namespace DefaultApplication {

namespace {

// Opens files through a replaceable opener kept in a function-local static; open() calls it when
// set and otherwise hands the desktop a file URL.
std::function<bool(const QString &)> &opener()
{
    static std::function<bool(const QString &)> o;
    return o;
}

}

bool open(const QString &path)
{
    if (opener())
        return opener()(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void setOpener(std::function<bool(const QString &path)> replacement)
{
    opener() = std::move(replacement);
}

}
