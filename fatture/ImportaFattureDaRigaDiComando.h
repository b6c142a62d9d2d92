// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QStringList>

class ModuloDati;
class QTextStream;

// `Tempolibrio --importa-fatture [--partita-iva CODICE] FILE_O_CARTELLA...`:
// the deadlines of electronic invoices written into the archive that
// Configura.txt names, without a display. One line per deadline written and
// per file or invoice skipped, then a summary. Exits 0 when every file could
// be read, 1 when some could not (the others are imported all the same), 2
// on a usage error or when the firm's code is known neither from the archive
// nor from --partita-iva. `cartellaProgramma` holds Configura.txt.
// `preparaDati`, when given, wires the data module before the archive opens
// (the copy made before the import writes).
int importaFattureDaRigaDiComando(const QStringList &args, const QString &cartellaProgramma, QTextStream &out,
                                  QTextStream &err, const std::function<void(ModuloDati &)> &preparaDati = {});
