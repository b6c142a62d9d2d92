// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QList>
#include <QString>

// The calendar of an instalment series: how a due date moves from one
// instalment to the next for each cadence of the Cadenza table, and the text
// columns derived from a due date. Kept apart from the dialog so the date
// rules can be checked on their own.
namespace DateSerie {

// The cadence identifiers the date steps are bound to (Cadenza.IDCadenza).
enum Cadenza : qint64 {
    Giornaliera = 1,
    Settimanale = 2,
    Mensile = 3,
    Bimestrale = 4,
    Trimestrale = 5,
    Semestrale = 6,
    Annuale = 7,
};

// One step of `cadenza` from `data`. Months keep the day, cut to the last day
// of a shorter month; an unknown cadence does not move the date.
QDate passo(const QDate &data, qint64 cadenza);

// Only the cadences counted in months can be pinned to the end of the month.
bool ammetteFineMese(qint64 cadenza);

QDate ultimoGiornoDelMese(const QDate &data);

// The due date of the instalment after the one due on `data`.
QDate successiva(const QDate &data, qint64 cadenza, bool fineMese);

// The due dates of a whole series of `quante` instalments; the first keeps
// `prima` as typed, whatever the end-of-month choice.
QList<QDate> date(const QDate &prima, qint64 cadenza, int quante, bool fineMese);

// Anno and AnnoMese of a deadline due on `data` ("2013", "2013-1").
QString anno(const QDate &data);
QString annoMese(const QDate &data);

}
