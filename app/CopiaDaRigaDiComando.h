// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

class QTextStream;

// `Tempolibrio --copia-di-sicurezza [CARTELLA]`, for scheduled jobs: one
// checked copy of the archive that Configura.txt names, into CARTELLA or the
// folder chosen in the program, rotated like the program's own copies. Needs
// no display. Prints one line per thing done; the exit status is 0 when the
// copy was made and passed its checks, 1 when it could not be made or failed
// them, 2 for a wrong command.
int copiaDiSicurezzaDaRigaDiComando(const QStringList &argomenti);
// The same with the folder that holds Configura.txt, the settings file and
// the streams given.
int copiaDiSicurezzaDaRigaDiComando(const QStringList &argomenti, const QString &cartellaProgramma,
                                    const QString &fileImpostazioni, QTextStream &out, QTextStream &err);

// Before `--converti-archivio`: a copy of the archive Configura.txt names,
// kept like any copy made before a change of many rows. The conversion
// writes a new archive and changes no existing one, so a copy that cannot be
// made is only told.
void copiaPrimaDellaConversione(QTextStream &out, QTextStream &err);
// The same before any change of many rows made from the command line; false,
// with the reason told, when the copy could not be made. An archive that is
// not a file (a server) or does not exist yet needs none: true.
bool copiaPrimaDiUnaModificaDaRigaDiComando(const QString &motivo, QTextStream &out, QTextStream &err);
