// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/values/Currency.h"

#include <QDate>
#include <QList>

class DataSet;

// The cash-flow outlook: what the open deadlines bring in and take out in
// each of the coming periods, and the bank balance they leave behind. One
// pass over the deadlines already held in memory (the list's own cursor),
// so the figures follow every change the list takes in and cost no trip to
// the archive, on a file or on a server alike.
namespace ProspettoCassa {

enum class Periodo { Mese, Settimana, Trimestre };

// As the main panel's "Visualizza": every deadline, the credits only
// (customers), the debits only (suppliers).
enum class Visualizza { Tutte, Crediti, Debiti };

struct Richiesta
{
    QDate oggi;
    Periodo periodo = Periodo::Mese;
    int orizzonte = 12; // periods, the current one first
    Visualizza visualizza = Visualizza::Tutte;
    // A settled deadline counts at its whole amount, as money that moved in
    // its period; an open one at what is still to pay.
    bool includiSaldate = false;
    Currency saldoIniziale;
};

// One column of the outlook. Pagamenti is a size, like Incassi; the
// period's balance is their difference.
struct Colonna
{
    QDate dal;
    QDate al;
    Currency incassi;
    Currency pagamenti;
    Currency saldoProgressivo;
    bool vuota = true; // no deadline counted here

    Currency saldoPeriodo() const { return incassi - pagamenti; }
};

struct Prospetto
{
    // Open deadlines due before today, however long ago: still to come in or
    // go out, so they weigh on the running balance before the first period.
    // Its `dal` is the oldest such deadline's date (invalid when none).
    Colonna scaduto;
    QList<Colonna> periodi;
};

// The periods' first and last days, the one holding `oggi` first. Weeks run
// Monday to Sunday; quarters start in January, April, July and October.
QList<Colonna> periodi(const QDate &oggi, Periodo periodo, int orizzonte);

// The outlook of the deadline rows `movimenti` holds (visible rows, as read
// with the Movimenti table's columns).
Prospetto calcola(const DataSet &movimenti, const Richiesta &richiesta);

}
