#include "app/FinestraPrincipale.h"
#include "app/Tempolibrio.h"
#include "components/app/GuardedApplication.h"
#include "components/app/MemoryTuning.h"
#include "components/app/WindowPlacement.h"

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
    return app.exec();
}
