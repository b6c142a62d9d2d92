// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/datagrid/GridStyle.h"
#include "components/values/Currency.h"

#include <QDate>

// The colours of the deadline list: settled rows grey in a smaller font,
// open rows due today or earlier purple, amounts below 1 red.
namespace StiliScadenze {

enum class StatoRiga { Normale, Saldata, Scaduta };

// A deadline due today counts as overdue; a settled one is never overdue.
StatoRiga statoRiga(bool saldata, const QDate &data, const QDate &oggi);
// Zero counts too: "below 1", not "below 0".
bool importoEvidenziato(const Currency &importo);

GridStyle cxStyleSaldata();
GridStyle cxStyleScaduto();
GridStyle cxStyleNegativo();
GridStyle cxStyle32(); // the list's content style

std::optional<GridStyle> stileRiga(StatoRiga stato);

}
