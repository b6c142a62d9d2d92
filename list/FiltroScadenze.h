// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/datagrid/GridConditions.h"

#include <QDate>
#include <QLocale>

// The rules of the "Filtro" panel, away from its widgets: from what the panel
// shows and today's date to the deadline list's conditions and grouping.
namespace FiltroScadenze {

// Columns of the deadline list the conditions and groupings name.
inline const QString ColonnaSaldata = QStringLiteral("cxGrid1DBSaldata");
inline const QString ColonnaData = QStringLiteral("cxGrid1DBData");
inline const QString ColonnaTipo = QStringLiteral("cxGrid1DBTipoScadenza");
inline const QString ColonnaNome = QStringLiteral("cxGrid1DBNome");
inline const QString ColonnaAnnoMese = QStringLiteral("cxGrid1DBAnnoMese");
inline const QString ColonnaAnno = QStringLiteral("cxGrid1DBAnno");

// What the side panel shows: the boxes, the choices and the days picked.
struct StatoPannello
{
    bool nonChiusi = false;   // cxCheckChiusi
    bool soloChiusi = false;  // cxCheckSoloChiusi
    bool soloScaduti = false; // cxCheckScaduti
    int visualizza = 0;       // cxComboFiltro: 0 all, 1 credits, 2 debits, 3 nothing
    int periodo = 0;          // NumFiltro: 0 all, 1..7 a date window
    bool calendario = false;  // cxCheckCalendario
    QDate primoGiorno;        // earliest day picked on the calendar
    QDate ultimoGiorno;       // latest day picked on the calendar
};

// The items the panel adds, in order; the calendar range, when on, takes the
// place of the period choice.
QList<GridCondition> condizioni(const StatoPannello &stato, const QDate &oggi, const QLocale &locale = QLocale());

// The column that groups the list for an item of cxComboAccorpa (empty: none).
QString colonnaAccorpamento(int indice);
// Every column a grouping may use, so a regroup can clear them all first.
QStringList colonneAccorpabili();

// "2026-3" → a key that puts 2026-10 after 2026-9.
QVariant chiaveAnnoMese(const QVariant &annoMese);

}
