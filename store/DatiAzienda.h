// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/values/Currency.h"

#include <QString>

class Connection;

// The firm's own data, kept in the archive so that every PC of an office
// shares it: its name and codes (to tell which side of an invoice it is on)
// and what is in the bank today (where the cash-flow outlook starts).
struct DatiAzienda
{
    QString ragioneSociale;
    QString partitaIva;
    QString codiceFiscale;
    Currency saldoIniziale;

    bool haCodice() const { return !partitaIva.trimmed().isEmpty() || !codiceFiscale.trimmed().isEmpty(); }

    // Nothing stored, or an archive without the table (one that can only be
    // read and was made by an older copy), reads as empty data.
    static DatiAzienda leggi(Connection &connection);

    // Each writes only its own fields, so a name saved on one PC and a
    // balance saved on another do not undo each other. A clear Error when
    // the archive cannot take them.
    void scriviAnagrafica(Connection &connection) const;
    void scriviSaldoIniziale(Connection &connection) const;
};
