// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Tempolibrio.h"

#include "app/AvanzamentoConversione.h"
#include "app/CollegamentoCopie.h"
#include "app/FinestraPrincipale.h"
#include "calendar/FinestraCalendario.h"
#include "components/Errors.h"
#include "components/app/ActivationTracker.h"
#include "components/dialogs/BusyCursor.h"
#include "components/dialogs/Guard.h"
#include "components/dialogs/MessageBox.h"
#include "components/dialogs/TextInput.h"
#include "reminders/FinestraPromemoria.h"
#include "store/ModuloDati.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "ui_FinestraPrincipale.h"

using namespace Qt::StringLiterals;

// Builds the program's long-lived objects, joins them and opens the archive; the functions at the
// end give the program's folders, language and fonts. The main window comes first, then the
// calendar and the data module, whose questions and messages are connected before the archive is
// opened. The reminder window comes last and shares the main window's overdue query and periodic
// timer. Steps that may fail run each in a Guard of their own, so that the start goes on after
// them.
Tempolibrio::Tempolibrio(const QString &programFolder)
    : Tempolibrio(ProgramFolders(programFolder, u"tempolibrio"_s))
{
}

Tempolibrio::Tempolibrio(const ProgramFolders &cartelle)
    : tracker(new ActivationTracker())
    , HomePage(new FinestraPrincipale())
{
    // Without its folders an installed program's first start has nowhere to
    // write; told, and it goes on as with an archive that cannot be opened.
    Guard::run(nullptr, [&] { cartelle.createFolders(); });
    HomePage->setCartelle(cartelle);
    HomePage->setActivationTracker(tracker);
    Calendario = new FinestraCalendario(HomePage);
    // A widget with a parent is drawn inside it unless it has this flag, which makes the calendar
    // a window of its own.
    Calendario->setWindowFlag(Qt::Window);
    Calendario->setActivationTracker(tracker);
    HomePage->setCalendario(Calendario);

    DataModule1 = new ModuloDati(cartelle.configFolder(), cartelle.dataFolder(), HomePage);
    // These functions must be in place before apriAllAvvio below, since opening an archive may
    // need to tell, ask or request a password.
    DataModule1->informa = [](const QString &testo) { MessageBox::information(nullptr, testo); };
    // Any answer other than Yes counts as a refusal.
    DataModule1->chiedi = [](const QString &domanda) {
        return MessageBox::question(nullptr, domanda) == MessageBox::Answer::Yes;
    };
    // The server's password, when it asks for one: typed, never saved.
    DataModule1->connessione()->askPassword = [this](const QString &indirizzo, const QString &) {
        return TextInput::ask(HomePage, u"Password del server"_s,
                              u"Password per l'archivio «%1»:"_s.arg(indirizzo), {}, true);
    };
    DataModule1->conAvanzamento = [this](const auto &lavoro) { conversioneConAvanzamento(HomePage, lavoro); };
    DataModule1->setOverdueQuery(HomePage->controllaScade());
    HomePage->setDataModule(DataModule1);
    // A saved value that cannot be taken is told; the ones after it are not restored.
    Guard::run(nullptr, [this] { HomePage->ripristinaImpostazioni(); });
    // Kept apart from the settings above, so the list is prepared even when restoring them fails.
    Guard::run(nullptr, [this] { HomePage->preparaElenco(); });
    Calendario->setDataModule(DataModule1);
    Copie = collegaCopieDiSicurezza(HomePage, DataModule1, cartelle.dataFolder());
    Guard::run(nullptr, [this] {
        // Reading a large archive is the longest part of a start.
        const BusyCursor occupato;
        // The cursor object lives inside the guarded function, so an exception destroys it before
        // Guard handles the error.
        DataModule1->apriAllAvvio();
    });

    RicordaScadenze = new FinestraPromemoria(HomePage->controllaScade(), HomePage->controlloPeriodico(), HomePage);
    RicordaScadenze->setDataModule(DataModule1);
    RicordaScadenze->setCartelle(cartelle);
    RicordaScadenze->setActivationTracker(tracker);
    HomePage->setRicordaScadenze(RicordaScadenze);
}

Tempolibrio::~Tempolibrio()
{
    // The tracker was created without a parent and is deleted by hand, after the main window that
    // was registered with it.
    delete HomePage;
    delete tracker;
}

ProgramFolders cartelleDelProgramma()
{
    // Qt knows this path only once an application object exists; for commands, eseguiDaMain
    // creates one first.
    return ProgramFolders(QCoreApplication::applicationDirPath(), u"tempolibrio"_s);
}

QString fileImpostazioniDelProgramma()
{
    return cartelleDelProgramma().settingsFile(FinestraPrincipale::NomeFileImpostazioni);
}

void impostaLingua()
{
    const QLocale system = QLocale::system();
    // With the "C" locale, as under LANG=C, dates and numbers would follow no country's habits, so
    // Italian is used. Any other system locale is kept, while Qt's own texts are still loaded in
    // Italian.
    if (system.language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    // Needs the application object, which owns the translator. If loading fails, Qt's texts stay
    // untranslated.
    auto *translator = new QTranslator(qApp);
    if (translator->load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

void impostaCaratteri()
{
    const QStringList narrowSans{QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                 QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans Condensed")};
    // Qt turns to the substitutes, in the order listed, when the named font is not installed.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), narrowSans);
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), narrowSans);
}
