// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

// Opens a file with the desktop's default application for it. Tests put in
// their own opener to see what would be opened without starting anything.
namespace DefaultApplication {

// False when the desktop found nothing to open it with: the caller tells the
// user, who would otherwise wait for a window that never comes.
bool open(const QString &path);

// Empty: the desktop's own. The opener says whether it opened the file.
void setOpener(std::function<bool(const QString &path)> opener);

}
