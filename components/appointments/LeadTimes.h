// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <optional>

// Lengths of time as the scheduler offers, shows and reads them: a
// reminder's lead time, a snooze, an occurrence's duration. The words are the
// scheduler's named texts (scxTime..., scxSuffix...).
namespace LeadTimes {

struct Choice
{
    int minutes = 0;
    QString text;
};

// Every length the texts name, shortest first: "0 minuti" to "2 settimane".
QList<Choice> choices();

// The named text for `minutes` when there is one, otherwise the number in
// the largest unit that divides it with the texts' unit word ("90 minuti").
QString text(int minutes);

// A length as typed: a number and a unit word in any case ("2 ore",
// "1 Giorno", "45minuti"), or a bare number of minutes; nullopt otherwise.
std::optional<int> parse(const QString &typed);

}
