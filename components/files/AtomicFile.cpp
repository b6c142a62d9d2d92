// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/files/AtomicFile.h"

#include "components/Errors.h"

#include <QDir>
#include <QSaveFile>

namespace {

// Lets the caller's writer fill a QSaveFile and commits it only after the writer has returned
// normally. A failed open or commit becomes an Error through fail().
[[noreturn]] void fail(const QString &path, const QString &reason)
{
    throw Error(QStringLiteral("Impossibile scrivere il file «%1»: %2")
                    .arg(QDir::toNativeSeparators(path), reason));
}

}

void writeFileAtomically(const QString &path, const std::function<void(QIODevice &)> &writer)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(path, file.errorString());
    try {
        writer(file);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    // commit() also fails when an earlier write did, so a writer need not check each one.
    if (!file.commit())
        fail(path, file.errorString());
}
