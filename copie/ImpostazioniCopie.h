// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/backup/BackupRotation.h"

#include <QString>

class SettingsStore;

// Where the backup copies go and how many are kept: chosen by the user and
// kept with the program's other choices (cxPropertiesStore2), never in the
// archive, whose copies they are.
struct ImpostazioniCopie
{
    // Empty: the folder "Copie di sicurezza" beside the archive.
    QString cartella;
    BackupPolicy rotazione;

    static QString componente() { return QStringLiteral("CopieDiSicurezza"); }
    static QString nomeCartellaPredefinita() { return QStringLiteral("Copie di sicurezza"); }

    // Lists the settings in `store`, which then restores and saves them.
    void registra(SettingsStore &store);

    // The folder the copies of `archivio` go to; `cartellaProgramma` stands
    // in for the archive's folder when the archive is on a server.
    QString cartellaPer(const QString &archivio, const QString &cartellaProgramma) const;

    // The settings as saved in `fileImpostazioni`, for a run without the
    // windows; throws Error when a value saved cannot be taken.
    static ImpostazioniCopie leggi(const QString &fileImpostazioni);

    bool operator==(const ImpostazioniCopie &) const = default;
};
