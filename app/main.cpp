#include "app/AvanzamentoConversione.h"
#include "app/EsportaIcsDaRigaDiComando.h"
#include "app/ImportaIcsDaRigaDiComando.h"
#include "app/CopiaDaRigaDiComando.h"
#include "app/FinestraPrincipale.h"
#include "app/Tempolibrio.h"
#include "components/app/GuardedApplication.h"
#include "components/app/LocalTimeZone.h"
#include "components/app/MemoryTuning.h"
#include "components/app/QuitOnSignal.h"
#include "components/app/QuitWhenShown.h"
#include "components/app/WindowPlacement.h"
#include "components/dialogs/Guard.h"
#include "fatture/ImportaFattureDaRigaDiComando.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    if (argc >= 2 && qstrcmp(argv[1], "--converti-archivio") == 0) {
        QCoreApplication app(argc, argv);
        return convertiDaRigaDiComando(QCoreApplication::arguments().mid(2));
    }
    if (argc >= 2 && qstrcmp(argv[1], "--esporta-ics") == 0) return esportaIcsDaRigaDiComando(argc, argv);
    if (argc >= 2 && qstrcmp(argv[1], "--importa-ics") == 0) return importaIcsDaRigaDiComando(argc, argv);
    if (argc >= 2 && qstrcmp(argv[1], "--copia-di-sicurezza") == 0)
        return copiaDiSicurezzaDaRigaDiComando(argc, argv);
    if (argc >= 2 && qstrcmp(argv[1], "--importa-fatture") == 0) {
        QCoreApplication app(argc, argv);
        return importaFattureDaRigaDiComando(QCoreApplication::arguments().mid(2));
    }
    keepFreedMemoryForReuse();
    readLocalTimeZoneOnce();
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
    // For timing a start-up from outside, the whole of it and nothing more.
    if (qEnvironmentVariableIsSet("TEMPOLIBRIO_QUIT_WHEN_SHOWN"))
        quitWhenShown(program.HomePage);
    const int result = app.exec();
    // Only an orderly end gets here: a crash keeps the settings of the last one.
    Guard::run(nullptr, [&] { program.HomePage->salvaImpostazioni(); });
    return result;
}
