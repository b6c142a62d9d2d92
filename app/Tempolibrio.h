// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/files/ProgramFolders.h"

#include <QString>

class ActivationTracker;
class CopieDiSicurezza;
class FinestraCalendario;
class ModuloDati;
class FinestraPrincipale;
class FinestraPromemoria;

// The four long-lived objects of a run, created in the order that lets each
// cross-reference resolve: the main window holds the overdue query that the
// data module opens, and the reminder window reads that query.
struct Tempolibrio
{
    // Never throws: an archive that cannot be opened is reported and the
    // program goes on with the tables closed.
    explicit Tempolibrio(const ProgramFolders &cartelle);
    // A program in `programFolder`, as if it were started from there.
    explicit Tempolibrio(const QString &programFolder);
    ~Tempolibrio();

    ActivationTracker *tracker;
    FinestraPrincipale *HomePage;
    FinestraCalendario *Calendario;
    ModuloDati *DataModule1;
    FinestraPromemoria *RicordaScadenze;
    CopieDiSicurezza *Copie;

    Tempolibrio(const Tempolibrio &) = delete;
    Tempolibrio &operator=(const Tempolibrio &) = delete;
};

// The folders of the program as started: beside it, or the user's own when
// it is installed. The commands of the command line work on the same files.
ProgramFolders cartelleDelProgramma();
// The settings file ("cxPropertiesStore2") of the program as started.
QString fileImpostazioniDelProgramma();

// Italian texts for Qt's own dialogs, and Italian number and date formats
// when the system names no locale.
void impostaLingua();

// The windows name the classic Windows faces; elsewhere they fall back to
// faces of the same width, so captions fit where they were laid out.
void impostaCaratteri();
