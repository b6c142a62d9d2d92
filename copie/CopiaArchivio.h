// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "copie/CartellaCopie.h"

#include <optional>

// Why a copy is made, as the list of copies shows it.
namespace Motivo {
inline const QString Giornaliera = QStringLiteral("copia giornaliera");
inline const QString Chiusura = QStringLiteral("alla chiusura del programma");
inline const QString Manuale = QStringLiteral("copia manuale");
inline const QString RigaDiComando = QStringLiteral("da riga di comando");
inline const QString Ripristino = QStringLiteral("prima del ripristino");
inline const QString Conversione = QStringLiteral("prima della conversione di un archivio Access");
}

// What one copy needs, gathered on the main thread so that the copy itself
// can run on any.
struct RichiestaCopia
{
    QString archivio;
    QString cartella;
    QString motivo;
    bool primaDiUnaModifica = false;
    BackupPolicy rotazione;
    // The server's password given in this session, if any.
    std::optional<QString> password;
};

// Makes one checked copy of the archive into the folder (created if
// missing), then rotates the folder's copies. A file archive is checked by
// SQLite and by the program's own check of an archive it opens; a server's
// dump by pg_restore. Throws Error with the reason; nothing is left under a
// copy's name then. The copies the rotation deleted go to `eliminate`.
CopiaFatta copiaArchivio(const RichiestaCopia &richiesta, QStringList *eliminate = nullptr);

// Whether `archivio` is something we can copy: an archive on a server, or a
// file of ours (not an Access file about to be converted, not a missing one).
bool archivioCopiabile(const QString &archivio);

// The program's own check of a copied archive file; returns how many
// deadlines it holds. Throws Error.
qint64 verificaCopia(const QString &copia);
