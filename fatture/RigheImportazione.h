// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fatture/ImportazioneFatture.h"

// The words of an import's rows, the same on the command line and in the
// preview window.
namespace RigheImportazione {

QString documento(const RigaAnteprima &riga);
QString importo(const Currency &importo);
QString controparte(const RigaAnteprima &riga);
// What is said of a deadline beside its amount: instalment, missing terms.
QString dettagli(const RigaAnteprima &riga);
QString riga(const RigaAnteprima &riga);
QString riepilogo(const QList<RigaAnteprima> &righe, int scritte);

}
