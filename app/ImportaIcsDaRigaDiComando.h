// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

class QTextStream;

// `Tempolibrio --importa-ics FILE`: the events of an iCalendar file become
// appointments of the archive that Configura.txt (in the program's folder)
// names, in one transaction, without a display; one line per appointment
// written or skipped. Exit status 0 when the file was read (and its
// appointments written), 1 when the file or the archive could not be read or
// the archive refused the writing (then nothing was written, and the reason is
// told), 2 for a wrong command.
int importaIcsDaRigaDiComando(const QStringList &argomenti);
int importaIcsDaRigaDiComando(const QStringList &argomenti, const QString &cartellaProgramma, QTextStream &out,
                              QTextStream &err);
