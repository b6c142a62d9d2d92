// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The per-user entry that starts a program when the user logs on: on Linux
// an XDG autostart desktop entry, on Windows a value under the current
// user's Run key. The entry is written and removed, never read back.
namespace Autostart {

// Adds or replaces the entry `name` starting `program` (a full path, no
// arguments). Throws Error when it cannot be written.
void add(const QString &name, const QString &program, const QString &displayName);
// Removes the entry `name`; one that does not exist is no error.
void remove(const QString &name);

// Where the entry lives on this system (the desktop entry's path on Linux).
QString entryLocation(const QString &name);

// `program` as a desktop entry's Exec value: quoted when it holds spaces or
// other reserved characters, with the escapes the format asks for.
QString desktopExec(const QString &program);

}
