// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class QIODevice;

// Writes `path` through a temporary file that replaces it only once `writer`
// has filled it completely, so a crash, a full disk or a failing writer never
// leaves half a file: the old content stays as it was and nothing new is left
// behind.
//
// Failing to create, write or commit throws Error naming the file and the
// system's reason. An exception thrown by `writer` itself is passed on as it
// is, after the temporary file has been discarded.
void writeFileAtomically(const QString &path, const std::function<void(QIODevice &)> &writer);
