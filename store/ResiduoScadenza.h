// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/values/Currency.h"

#include <QtGlobal>

#include <optional>

// What a deadline still asks for and which way it goes. A debit is kept
// negative and a credit positive, but an archive made elsewhere may hold
// either sign: the kind (TipoScadenza) decides the direction, the amount
// only its size. A deadline of no kind goes the way its sign says.
namespace ResiduoScadenza {

inline constexpr qint64 TipoDebito = 1;

inline bool debito(qint64 tipoScadenza)
{
    return tipoScadenza == TipoDebito;
}

inline bool debito(std::optional<qint64> tipoScadenza, Currency importo)
{
    return tipoScadenza ? debito(*tipoScadenza) : importo < Currency();
}

// The amount less what was paid on account; never below zero, since a
// payment beyond the amount (accepted after a question) leaves nothing to
// pay rather than something owed the other way.
inline Currency residuo(Currency importo, Currency acconti)
{
    const Currency resta = importo.abs() - acconti;
    return resta < Currency() ? Currency() : resta;
}

}
