// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/report/ReportEngine.h"

class GraficoCassa;
class ModelloProspetto;
class QWidget;

// "Stampa...": the chart and the table through the report template
// "ProspettoCassa.fr3" of the working directory, in the print preview.
namespace StampaProspetto {

inline const QString FileModello = QStringLiteral("ProspettoCassa.fr3");

// The table's rows with their amounts as amounts.
ReportTable righe(const ModelloProspetto &modello);
// The engine laid out over `dati`, with the chart drawn where the template
// places it.
void prepara(ReportEngine &engine, const GraficoCassa &grafico);

// A missing or faulty template is an Error that names it; nothing prints.
void stampa(QWidget *parent, const ModelloProspetto &modello, const GraficoCassa &grafico,
            const QString &fileModello = FileModello);

}
