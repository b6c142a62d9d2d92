// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/ArchivioNuovo.h"

#include "components/Errors.h"
#include "components/recordstore/Connection.h"
#include "store/Schema.h"

#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

void creaArchivioNuovo(const QString &file, const std::function<void(Connection &)> &riempi)
{
    // The scratch file is made as any new file is, not private like a
    // temporary file, so the archive gets the permissions the user's settings
    // give new files.
    QFile scratch;
    for (int attempt = 0; attempt < 100; ++attempt) {
        scratch.setFileName(u"%1.%2.tmp"_s.arg(file).arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0')));
        if (scratch.open(QIODevice::ReadWrite | QIODevice::NewOnly) || !scratch.exists())
            break; // made, or failed for another reason than the name being taken
    }
    if (!scratch.isOpen())
        throw Error(QStringLiteral("Impossibile creare l'archivio «%1»: %2").arg(file, scratch.errorString()));
    scratch.close();
    auto discard = qScopeGuard([&] { scratch.remove(); });
    {
        Connection builder;
        builder.setDataSource(scratch.fileName());
        builder.open(Engine::OpenMode::ExistingOnly);
        Schema::createArchive(builder);
        if (riempi)
            riempi(builder);
        builder.close();
    }
    // rename never replaces an existing file.
    if (!QFile::rename(scratch.fileName(), file))
        throw Error(QStringLiteral("Impossibile creare l'archivio «%1».").arg(file));
    discard.dismiss();
}
