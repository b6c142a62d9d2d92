#include "app/FinestraPrincipale.h"
#include "app/Tempolibrio.h"
#include "components/app/GuardedApplication.h"
#include "components/app/MemoryTuning.h"
#include "components/app/QuitOnSignal.h"
#include "components/app/WindowPlacement.h"
#include "components/dialogs/Guard.h"

int main(int argc, char *argv[])
{
    keepFreedMemoryForReuse();
    GuardedApplication app(argc, argv);
    Q_INIT_RESOURCE(icons);
    QApplication::setApplicationName(QStringLiteral("Tempolibrio"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tempolibrio"));
    impostaLingua();
    impostaCaratteri();
    Tempolibrio program(QCoreApplication::applicationDirPath());
    centreOnScreen(program.HomePage);
    program.HomePage->show();
    quitOnTerminationSignals();
    const int result = app.exec();
    // Only an orderly end gets here: a crash keeps the settings of the last one.
    Guard::run(nullptr, [&] { program.HomePage->salvaImpostazioni(); });
    return result;
}
