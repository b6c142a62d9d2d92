// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/ProspettoCassa.h"

#include <QLocale>
#include <QString>

// The outlook's wording: the periods' names and the amounts as the window,
// the chart, the export and the print show them.
namespace TestiProspetto {

inline const QString Scaduto = QStringLiteral("Scaduto");

// Amounts with a decimal comma and full stops between thousands, whatever
// the system's separators, as the printed list has them.
QLocale localeImporti();
QString importo(Currency valore);
// An axis mark in whole euro: "-1.500 €".
QString euro(double valore);

// "dicembre 2026", "14/12/2026 - 20/12/2026", "4° trimestre 2026"; short:
// "dic 2026", "14/12", "T4 2026".
QString periodo(const ProspettoCassa::Colonna &colonna, ProspettoCassa::Periodo tipo);
QString periodoBreve(const ProspettoCassa::Colonna &colonna, ProspettoCassa::Periodo tipo);

// What hovering a bar tells.
QString riepilogo(const QString &nome, const ProspettoCassa::Colonna &colonna);

}
