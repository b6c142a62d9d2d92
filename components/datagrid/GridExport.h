// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class DataGridView;
class QIODevice;
class QWidget;

// Takes a grid out to an Excel workbook as the grid shows it: its visible
// columns in their order and widths, every row that passes its conditions,
// each group row with its sum, and a group's rows only while it is open.
// Values keep their types (amounts, dates, booleans stay numbers, dates,
// booleans); looked-up and image columns give the text they stand for.
namespace GridExport {

// Rows written so far and in all; returning false stops the export.
using Progress = std::function<bool(int done, int total)>;

// The file types the save dialog offers; whichever is picked, the file is
// a workbook.
QString saveFilter();

// `chosen` with its extension, if any, replaced by ".xls".
QString xlsFileName(const QString &chosen);

// Throws Error when writing fails or the grid changes under the export, and
// SilentAbort when `progress` stopped it.
void write(const DataGridView &view, const QString &sheetName, QIODevice &device, const Progress &progress = {});

// Writes the file `path` whole or not at all; throws like write().
void writeFile(const DataGridView &view, const QString &sheetName, const QString &path,
               const Progress &progress = {});

// The export command: asks for a file name (offering `suggestedName`), asks
// before replacing an existing workbook the save dialog did not ask about,
// writes it with a progress dialog once it takes a while, and opens it with
// the default application (saying so when none opens it). Returns the file written, or an empty name when
// the user gave up; throws like write().
QString run(const DataGridView &view, QWidget *parent, const QString &suggestedName, const QString &sheetName);

}
