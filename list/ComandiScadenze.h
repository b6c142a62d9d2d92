// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;
class ModuloDati;

// The list's commands that change deadlines without a dialog of their own.
// Each acts on the deadline cursor's current record, the list's focused row.
namespace ComandiScadenze {

// False, after telling the user, when the deadline table has no rows at all.
bool guardia(QWidget *parent, ModuloDati *data);

// Settles an open deadline with today's date, or reopens a settled one.
void cambiaStato(QWidget *parent, ModuloDati *data);

// After a question; the deadline's partial payments go with it.
void cancellaScadenza(QWidget *parent, ModuloDati *data);

// After a question, every instalment of the current deadline's series. Their
// partial payments stay, as with any deletion made by statement.
void cancellaSerie(QWidget *parent, ModuloDati *data);

}
