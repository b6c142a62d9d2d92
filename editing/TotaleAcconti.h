// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class ModuloDati;

// The deadline's total of partial payments (Movimenti.TotaleAcconto) kept
// equal to its rows in Acconti.
namespace TotaleAcconti {

// Writes the total of the current deadline of the shared cursor, added up
// from the archive's rows in the same transaction that writes it: a copy of
// the payments read earlier misses what another PC added meanwhile.
void aggiorna(ModuloDati &data);

}
