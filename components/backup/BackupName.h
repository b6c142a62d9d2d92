// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The names backup copies get: "<base>-yyyyMMdd-HHmmss<suffix>", such as
// "Archivio-20261217-093000.mdb". A name is only ever recognised as a copy
// when it matches exactly, so files that merely sit in the same folder are
// never taken for copies (and never deleted by a rotation).
namespace BackupName {

QString make(const QString &base, const QDateTime &made, const QString &suffix);

// When the copy named `fileName` was made, if the name is one of `base`'s
// copies with `suffix`.
std::optional<QDateTime> parse(const QString &fileName, const QString &base, const QString &suffix);

// The name a copy is written under until it has passed its checks: never a
// copy's name, unique to the process and the moment.
QString temporary(const QString &finalName);

// Whether `fileName` is a temporary name of one of `base`'s copies, left by a
// copy that was cut off.
bool isTemporary(const QString &fileName, const QString &base, const QString &suffix);

}
