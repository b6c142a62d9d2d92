// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/report/ReportEngine.h"

#include <QColor>
#include <QString>
#include <QVariant>

class GridConditions;
class ModuloDati;
class QWidget;

// Printing the deadline list: the deadlines its conditions let through, in
// order of due date, laid out by the report template "ScadenzeData.fr3" of
// the working directory and shown in the print preview.
namespace StampaScadenze {

inline const QString FileModello = QStringLiteral("ScadenzeData.fr3");

// A copy of the deadline cursor's rows as its filter shows them, every field
// by name with the counterparty's name, sorted by due date, then counterparty
// name, then description. A zero date is no date.
ReportTable copiaScadenze(const ModuloDati *data);

// The amount of a deadline prints red below zero.
QColor coloreImporto(const QVariant &importo, const QColor &colore);
// Dates in the short date format, amounts with a decimal comma.
void preparaMotore(ReportEngine &engine);

// The print command. The template is read anew at each print, from the
// working directory; when it is missing or faulty an Error names it and
// nothing is printed. While the preview is open the deadline cursor is
// filtered by the list's conditions.
void stampa(QWidget *parent, ModuloDati *data, const GridConditions &condizioni,
            const QString &modello = FileModello);

}
