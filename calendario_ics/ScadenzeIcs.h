// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>
#include <QTime>

class Currency;
class IcsWriter;
class TableCursor;

// The open deadlines as iCalendar entries: an all-day VEVENT on the due date
// (Google's calendar ignores VTODO), or on request a VTODO due that day;
// "Incasso: NOME – 1.234,56 €" or "Pagamento: ..." with what is left to pay,
// the description, document and note, the kind as CATEGORIES, and a display
// alarm the chosen days before at the chosen time.
namespace ScadenzeIcs {

struct Opzioni
{
    bool comeAttivita = false; // VTODO with DUE instead of VEVENT
    int giorniPreavviso = 1;
    QTime oraPromemoria = QTime(9, 0);

    bool operator==(const Opzioni &) const = default;
};

// "Incasso: Rossi – 1.234,56 €": `tipo` 1 is a payment, anything else a
// collection; `residuo` with its sign dropped, in `locale`'s separators.
QString titolo(int tipo, const QString &nome, Currency residuo, const QLocale &locale = QLocale());

// Every open deadline among the rows `movimenti` holds now (filtered or
// not), as an entry with the UID "scadenza-<TrRowId>@<dominio>".
void scrivi(IcsWriter &writer, const TableCursor &movimenti, const Opzioni &opzioni, const QString &dominio);

}
