#pragma once

#include <QString>

#include <functional>

// Opens a file with the desktop's default application for it. Tests put in
// their own opener to see what would be opened without starting anything.
namespace DefaultApplication {

// A failure to open is not reported: the file is written either way.
void open(const QString &path);

// Empty: the desktop's own.
void setOpener(std::function<void(const QString &path)> opener);

}
