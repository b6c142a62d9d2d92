// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class GraficoCassa;
class ModelloProspetto;
class QIODevice;
class QWidget;

// "Esporta...": the table to a workbook, or the chart to a picture or a
// PDF page, by the extension of the file chosen (else by the type picked in
// the dialog).
namespace EsportaProspetto {

enum class Formato { Xls, Png, Pdf };

QString filtri();
// The format a name and the dialog's chosen type ask for.
Formato formatoPer(const QString &file, const QString &filtroScelto);

void scriviXls(const ModelloProspetto &modello, QIODevice &device);
void scriviPng(const GraficoCassa &grafico, QIODevice &device);
void scriviPdf(const GraficoCassa &grafico, QIODevice &device);

// Asks for the file, writes it whole or not at all and opens it with the
// desktop's program. Returns the file written, empty when the user gave up.
QString esegui(QWidget *parent, const ModelloProspetto &modello, const GraficoCassa &grafico);

}
