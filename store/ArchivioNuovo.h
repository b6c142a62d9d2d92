// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class Connection;

// Makes a new archive at `file`, which must not exist: built aside, filled by
// `riempi` and moved into place complete, so a failure half-way (or an
// exception from `riempi`) never leaves a file under the real name.
void creaArchivioNuovo(const QString &file, const std::function<void(Connection &)> &riempi = {});
