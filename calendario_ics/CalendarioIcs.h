// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calendario_ics/ScadenzeIcs.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class ModuloDati;

// The iCalendar files the program writes from the archive: the deadlines
// alone (the main window's export), or the open deadlines and every
// appointment in one calendar (the command line and the file kept up to
// date). Each is written whole or not at all, and what the file held before
// gives each entry its SEQUENCE (see IcsWriter).
namespace CalendarioIcs {

inline const QString FileScadenze = QStringLiteral("Scadenze.ics");
inline const QString FileAppuntamenti = QStringLiteral("Appuntamenti.ics");

// The open deadlines among the rows the deadline cursor holds now.
QByteArray scadenze(const ModuloDati &data, const ScadenzeIcs::Opzioni &opzioni, const QDateTime &adesso,
                    const QByteArray &precedente = {});

// Every open deadline and every appointment of the archive.
QByteArray tutto(const ModuloDati &data, const ScadenzeIcs::Opzioni &opzioni, const QDateTime &adesso,
                 const QByteArray &precedente = {});

// Writes `file` atomically with what `contenuto` makes of its former content.
void scrivi(const QString &file, const std::function<QByteArray(const QByteArray &precedente)> &contenuto);

}
