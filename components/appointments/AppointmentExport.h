// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/appointments/Appointment.h"

#include <QList>
#include <QString>

#include <functional>

class QIODevice;

// Takes appointments out to a file as two columns, caption and value: per
// appointment a heading row "Event N" (N counting from 0), ten rows (subject,
// place, description, all-day, start, end, show-as state, reminder on,
// reminder date, label), then an empty row. The captions and the state and
// yes/no values are the scheduler's named texts (SchedulerTexts).
//
// In the workbook dates stay dates; in the text file, and for reading them
// here, they are written as the rest of the program shows them: the locale's
// short date with the year in full and the time ("16/12/2026 09:30" in Italy).
// In the workbook the heading spans both columns; in the text file it stands
// in the first.
namespace AppointmentExport {

enum class Format { Excel, Text };

// The caption of a label (1-10), SchedulerLabels::labelName for the
// scheduler's own; label 0, none, is always written empty.
using LabelCaption = std::function<QString(int label)>;

// `chosen` with its extension replaced by ".xls" or ".txt".
QString fileName(const QString &chosen, Format format);

// An Excel 97-2003 workbook with one sheet named `sheetName`.
void writeExcel(const QList<Appointment> &appointments, const LabelCaption &labelCaption, const QString &sheetName,
                QIODevice &device);

// UTF-16 little-endian with a byte-order mark, lines ending CR LF, each cell
// followed by spaces up to the width of its column's widest cell plus two.
void writeText(const QList<Appointment> &appointments, const LabelCaption &labelCaption, QIODevice &device);

// Writes fileName(chosen, format) whole or not at all and returns that name;
// throws Error when writing fails.
QString writeFile(const QList<Appointment> &appointments, const LabelCaption &labelCaption, const QString &chosen,
                  Format format);

}
