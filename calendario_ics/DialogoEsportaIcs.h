// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calendario_ics/ScadenzeIcs.h"

#include <functional>
#include <optional>

class QWidget;

// The choices of "Esporta in iCalendar..." in the main window: which open
// deadlines, as events or as tasks, and when their reminder rings.
namespace DialogoEsportaIcs {

struct Scelta
{
    bool soloMostrate = true; // those the list's conditions show, else every open deadline
    ScadenzeIcs::Opzioni opzioni;
};

// nullopt when the user cancelled.
std::optional<Scelta> chiedi(QWidget *parent, const Scelta &iniziale);

// Tests answer in place of the user: while set, chiedi() returns what this
// gives without showing anything.
inline std::function<std::optional<Scelta>(const Scelta &iniziale)> rispostaDiProva;

}
