// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FinestraPrincipale.h"
#include "app/RigaDiComando.h"
#include "app/Tempolibrio.h"
#include "components/app/GuardedApplication.h"
#include "components/app/LocalTimeZone.h"
#include "components/app/MemoryTuning.h"
#include "components/app/QuitOnSignal.h"
#include "components/app/QuitWhenShown.h"
#include "components/app/WindowPlacement.h"
#include "components/dialogs/Guard.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    if (const auto esito = RigaDiComando::eseguiDaMain(argc, argv))
        return *esito;
    keepFreedMemoryForReuse();
    readLocalTimeZoneOnce();
    GuardedApplication app(argc, argv);
    if (const auto esito = RigaDiComando::rifiutaAvanzati(app.arguments().mid(1)))
        return *esito;
    Q_INIT_RESOURCE(icons);
    QApplication::setApplicationName(QStringLiteral("Tempolibrio"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tempolibrio"));
    impostaLingua();
    impostaCaratteri();
    Tempolibrio program(cartelleDelProgramma());
    centreOnScreen(program.HomePage);
    program.HomePage->show();
    quitOnTerminationSignals();
    // For timing a start-up from outside, the whole of it and nothing more.
    if (qEnvironmentVariableIsSet("TEMPOLIBRIO_QUIT_WHEN_SHOWN"))
        quitWhenShown(program.HomePage);
    const int result = app.exec();
    // Only an orderly end gets here: a crash keeps the settings of the last one.
    Guard::run(nullptr, [&] { program.HomePage->salvaImpostazioni(); });
    return result;
}
