// SPDX-License-Identifier: GPL-3.0-or-later
#include "copie/Ripristino.h"

#include "components/Errors.h"
#include "components/backup/SqliteBackup.h"
#include "components/recordstore/PostgresAddress.h"
#include "copie/CopieDiSicurezza.h"
#include "store/ModuloDati.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace Ripristino {

namespace {

// The copy, checked again, written beside the archive: the final rename
// stays within one file system, so it is atomic.
QString preparaAccanto(const QString &archivio, const QString &copia)
{
    // The number is padded to eight hexadecimal digits, so 255 gives "000000ff". Starting from the
    // archive's full path keeps the file in the same folder.
    const QString provvisorio = u"%1.ripristino-%2"_s.arg(archivio).arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
    SqliteBackup::copy(copia, provvisorio, [](const QString &f) { verificaCopia(f); });
    return provvisorio;
}

void sostituisci(const QString &archivio, const QString &provvisorio)
{
    // A journal left beside the archive would be played back into the copy.
    for (const QString &resto : QStringList{archivio + u"-journal"_s, archivio + u"-wal"_s})
        if (QFileInfo::exists(resto))
            throw Error(u"Il ripristino non è possibile: accanto all'archivio c'è il file «%1» di una modifica "
                        u"non conclusa. Chiudere gli altri programmi che usano l'archivio e riprovare."_s
                            .arg(QDir::toNativeSeparators(resto)));
    // On POSIX systems std::rename replaces an existing file in one step, whereas QFile::rename
    // refuses when the target exists.
    if (std::rename(QFile::encodeName(provvisorio).constData(), QFile::encodeName(archivio).constData()) != 0)
        throw Error(u"Impossibile sostituire l'archivio «%1»: %2"_s.arg(QDir::toNativeSeparators(archivio),
                                                                          QString::fromLocal8Bit(std::strerror(errno))));
}

}

void ripristina(CopieDiSicurezza &copie, ModuloDati &dati, const QString &copia)
{
    const QString archivio = dati.archivioInUso();
    if (PostgresAddress::isAddress(archivio))
        throw Error(u"Un archivio sul server non si ripristina dal programma: la copia «%1» si rimette "
                    u"sul server con pg_restore."_s.arg(QDir::toNativeSeparators(copia)));
    // Both checks come before the copy of the present archive, so a damaged copy stops the restore
    // before anything has been written.
    SqliteBackup::quickCheck(copia);
    verificaCopia(copia);
    try {
        // `true` marks it as made before a change, so it is kept longer than the rotation says. If
        // it fails, the restore stops with the archive untouched, since its present state would
        // otherwise be lost.
        copie.copiaAdesso(Motivo::Ripristino, true);
    } catch (const Error &e) {
        throw Error(u"Il ripristino non è stato fatto: non è stato possibile copiare prima l'archivio com'è "
                    u"adesso.\n\n%1"_s.arg(e.message()));
    }
    const QString provvisorio = preparaAccanto(archivio, copia);
    try {
        dati.sostituisciArchivio([&] { sostituisci(archivio, provvisorio); });
    } catch (...) {
        // Catches everything, not just Error, so that a failed swap leaves no provisional file
        // behind. After a successful rename that name no longer exists, as the file has become the
        // archive.
        QFile::remove(provvisorio);
        throw;
    }
}

}
