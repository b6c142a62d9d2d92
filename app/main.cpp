#include "app/Scadenze.h"
#include "app/Tempolibrio.h"
#include "components/app/GuardedApplication.h"

int main(int argc, char *argv[])
{
    GuardedApplication app(argc, argv);
    Q_INIT_RESOURCE(icons);
    QApplication::setApplicationName(QStringLiteral("Tempolibrio"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tempolibrio"));
    impostaLingua();
    Tempolibrio program(QCoreApplication::applicationDirPath());
    program.HomePage->show();
    return app.exec();
}
