// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class CopieDiSicurezza;
class FinestraPrincipale;
class ModuloDati;

// Puts the backup copies into the running program: the entry "Copie di
// sicurezza..." under Strumenti, the last copy's time in the status bar, the
// daily copy whenever an archive opens, the copy at an orderly end, and the
// copy the data module asks for before a change of many rows (a copy that
// fails asks whether to go on). Call it before the archive is first opened.
CopieDiSicurezza *collegaCopieDiSicurezza(FinestraPrincipale *finestra, ModuloDati *dati,
                                          const QString &cartellaProgramma);
