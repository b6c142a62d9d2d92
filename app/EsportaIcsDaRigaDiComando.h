// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

class QTextStream;

// `Tempolibrio --esporta-ics FILE`: the open deadlines and the appointments
// of the archive that Configura.txt (in the program's folder) names, into one
// iCalendar file, without a display. Exit status 0 when the file was
// written, 1 when the archive could not be read or the file not written, 2
// for a wrong command.
int esportaIcsDaRigaDiComando(const QStringList &argomenti);
int esportaIcsDaRigaDiComando(const QStringList &argomenti, const QString &cartellaProgramma, QTextStream &out,
                              QTextStream &err);
