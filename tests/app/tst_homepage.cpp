// SPDX-License-Identifier: GPL-3.0-or-later
#include "PinnedClock.h"
#include "ServerDatabase.h"
#include "app/FinestraPrincipale.h"
#include "app/Tempolibrio.h"
#include "calendar/FinestraCalendario.h"
#include "components/app/ActivationTracker.h"
#include "components/app/DayChangeWatcher.h"
#include "components/app/DefaultApplication.h"
#include "components/report/ReportPreview.h"
#include "components/Clock.h"
#include "components/datagrid/DataGridModel.h"
#include "components/datagrid/DataGridView.h"
#include "components/dialogs/FileDialog.h"
#include "components/dialogs/MessageBox.h"
#include "components/dialogs/TextInput.h"
#include "components/recordstore/PostgresAddress.h"
#include "components/Errors.h"
#include "components/helpers/XlsReaders.h"
#include "reminders/FinestraPromemoria.h"
#include "store/ModuloDati.h"
#include "store/Schema.h"

#include "ui_FinestraPrincipale.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

// Start-up order, the activation rules of the main window and its ways out.
class TestHomePage : public QObject
{
    Q_OBJECT

    std::optional<PinnedClock> m_clock;
    // Each test gets its own folder, handed to the program as its directory, so archive,
    // configuration and settings written there vanish with it. It is declared before m_program
    // because members are destroyed in reverse order: the program goes before the folder it works
    // in.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Tempolibrio> m_program;

    // Constructing Tempolibrio is the whole start-up: the archive is opened and failures are
    // reported within this call. Whatever start-up must find (Configura.txt, the settings file,
    // the working directory, the pinned time) has to be in place before. For a restart, reset
    // m_program first: make_unique builds the new object before the assignment destroys the old
    // one.
    void start()
    {
        m_program = std::make_unique<Tempolibrio>(m_dir->path());
    }

    // Writes a header row and one data row, both tab-separated and ended by CRLF, naming `archive`
    // as the file to open. It only has an effect on a start() that comes after it.
    void pointConfigurationAt(const QString &archive)
    {
        QFile f(m_dir->filePath(u"Configura.txt"_s));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(("Database\tPath\r\n" + archive + "\t" + m_dir->path() + "\r\n").toUtf8());
    }

    // Counterparty 1, Rossi, and the deadlines `rows` (the column list and
    // VALUES of an INSERT), read into the list.
    void addDeadlines(const QString &rows)
    {
        // The rows go in over the program's own connection but past its data sets, which were
        // already read at start-up. Hence the two refresh() calls below; without them the list
        // would go on showing what it had.
        QSqlQuery q(m_program->DataModule1->connessione()->database());
        QVERIFY(q.exec(u"INSERT INTO Destinatari (Nome) VALUES ('Rossi')"_s));
        // `rows` is appended to the statement as it is, so it must begin with the column list.
        // Importo counts ten-thousandths: 100000 stands for 10.00, which is how the export test
        // gets -10 from -100000.
        QVERIFY2(q.exec(u"INSERT INTO Movimenti "_s + rows), qPrintable(q.lastError().text()));
        m_program->DataModule1->destinatari()->refresh();
        m_program->DataModule1->movimenti()->refresh();
    }

    // Tells the tracker directly that a window became active, so the tests don't depend on a
    // window manager granting focus. What counts is the window marked before: marking the main
    // window twice running does nothing the second time, while passing through the calendar makes
    // it count as a return.
    void activate(QWidget *window) { m_program->tracker->markActive(window); }

    // The available geometry leaves out space the desktop reserves, such as panels, so it can be
    // smaller than the screen itself.
    static QSize screenRoom() { return QGuiApplication::primaryScreen()->availableGeometry().size(); }

private Q_SLOTS:
    // Qt Test calls this before each test function, and again for each row of a data-driven one,
    // so no row sees the files or boxes of another.
    void init()
    {
        // Registers the icon resources explicitly; this does not happen by itself when a resource
        // collection is linked in from a static library.
        Q_INIT_RESOURCE(icons);
        // In test mode the boxes are recorded for takeShown() and nobody has to press a button. It
        // has to be on before start(), which can already report an error.
        MessageBox::setTestMode(true);
        // Every date in the tests is relative to this day: a deadline of 2026-12-16 is due today,
        // those of 2027 are still to come.
        m_clock.emplace(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
        m_dir = std::make_unique<QTemporaryDir>();
    }

    // Runs after failed tests too. The order matters: the program goes first, while its folder and
    // the pinned clock still exist; QTemporaryDir then deletes the folder from disk.
    void cleanup()
    {
        m_program.reset();
        m_dir.reset();
        m_clock.reset();
        MessageBox::setTestMode(false);
    }

    void startsWithTheArchiveOpenAndWaitsForTheFirstActivation()
    {
        start();
        FinestraPrincipale *home = m_program->HomePage;
        // takeShown() hands over the recorded boxes and empties the record, so a later call
        // reports only what was shown since.
        QVERIFY(MessageBox::takeShown().isEmpty());
        QVERIFY(m_program->DataModule1->movimenti()->isOpen());
        QVERIFY(home->controllaScade()->isOpen());
        QVERIFY(m_program->Calendario->isHidden());
        QVERIFY(m_program->RicordaScadenze->isHidden());
        // This is still the design text. The path of the archive is written here by the activation
        // steps, not by the opening.
        QCOMPARE(home->ui()->cxArchivioAperto->text(), u"Archivio"_s);
        // 1800000 ms is 30 minutes. The combo box two lines down already reads 5 minutes, but its
        // choice has no effect on the timer before the first activation.
        QCOMPARE(home->timerScadenze()->interval(), 1800000);
        QVERIFY(home->timerScadenze()->isActive());
        QCOMPARE(home->ui()->RitandoSegnaScade->currentText(), u"5 Minuti"_s);
        // The main window has not been shown, so isVisible() would be false for every child.
        // isVisibleTo(home) asks whether the button would appear once the window does.
        QVERIFY(!home->ui()->BtnCancellaRicorsivi->isVisibleTo(home));
        QVERIFY(!home->ui()->BtnRicorsivi->isVisibleTo(home));
        QCOMPARE(home->ui()->cxPageControl1->currentIndex(), 0);
    }

    void firstActivationRunsItsStepsOnce()
    {
        start();
        FinestraPrincipale *home = m_program->HomePage;
        activate(home);
        QVERIFY(home->primaAttivazioneFatta());
        // The default archive is Archivio.mdb in the program's folder when no configuration names
        // another.
        QCOMPARE(home->ui()->cxArchivioAperto->text(), m_dir->filePath(u"Archivio.mdb"_s));

        // A dialog of the main window closing, or the program getting the
        // focus back: the last active window of ours is still the main one.
        home->ui()->cxArchivioAperto->setText(u"segno"_s);
        activate(home);
        // The label serves as a probe: the activation steps write the archive's path into it, so
        // the marker text surviving shows that they did not run.
        QCOMPARE(home->ui()->cxArchivioAperto->text(), u"segno"_s);

        // Coming back from the calendar window runs the steps again.
        activate(m_program->Calendario);
        activate(home);
        // The marker is gone, overwritten by the path. What runs once only is the part behind
        // primaAttivazioneFatta(), such as applying the interval; the next test covers that.
        QCOMPARE(home->ui()->cxArchivioAperto->text(), m_dir->filePath(u"Archivio.mdb"_s));
    }

    void theFirstActivationAppliesTheChosenInterval()
    {
        start();
        FinestraPrincipale *home = m_program->HomePage;
        // Entry 4 of the combo box stands for one hour, 3600000 ms, as the timer shows after the
        // activation.
        home->ui()->RitandoSegnaScade->setCurrentIndex(4);
        activate(home);
        QCOMPARE(home->timerScadenze()->interval(), 3600000);
        home->ui()->RitandoSegnaScade->setCurrentIndex(0);
        // The detour through the calendar is needed: activating the main window twice running
        // would skip the steps altogether, and the check below would prove nothing.
        activate(m_program->Calendario);
        activate(home);
        QCOMPARE(home->timerScadenze()->interval(), 3600000); // only on the first activation
    }

    void theListFollowsTheCalendarWhenTheDayTurns()
    {
        // The clock is moved before start() so that the program begins its life on the 16th,
        // thirty seconds before midnight.
        m_clock->moveTo(QDateTime(QDate(2026, 12, 16), QTime(23, 59, 30)));
        start();
        FinestraPrincipale *home = m_program->HomePage;
        addDeadlines(u"(Data, IDDestinatari, Importo, Saldata) VALUES "
                     "('2026-12-16', 1, 10000, 0), ('2026-12-17', 1, 10000, 0), ('2026-12-18', 1, 10000, 0)"_s);
        activate(home);
        // With this box ticked the list keeps the deadlines up to and including today. On the 16th
        // that is one row of the three.
        home->ui()->cxCheckScaduti->setChecked(true);
        QCOMPARE(home->elenco()->model()->shownRows().size(), 1);

        // Nothing changes until the day does.
        home->cambioGiorno()->check();
        QCOMPARE(home->elenco()->model()->shownRows().size(), 1);

        m_clock->moveTo(QDateTime(QDate(2026, 12, 17), QTime(0, 0, 1)));
        // check() is called by hand in place of waiting for the watcher. At one second past
        // midnight the 16th and the 17th qualify and the 18th does not, hence two rows, with no
        // activation in between.
        home->cambioGiorno()->check();
        QCOMPARE(home->elenco()->model()->shownRows().size(), 2);
    }

    void aFirstStartSavesTheDesignValues()
    {
        // The working directory belongs to the whole process, so it must be put back for the tests
        // that follow. A guard does it because a failing QVERIFY or QCOMPARE returns at once and
        // would skip a plain statement at the end.
        const QString former = QDir::currentPath();
        QDir::setCurrent(m_dir->path());
        auto back = qScopeGuard([&] { QDir::setCurrent(former); });
        start();
        // -1 means that no entry is chosen, although the box displays a text. The file must keep
        // that difference, which is why ItemIndex=-1 is expected below.
        QCOMPARE(m_program->HomePage->ui()->RitandoSegnaScade->currentIndex(), -1);
        m_program->HomePage->salvaImpostazioni();
        QFile saved(m_dir->filePath(u"cxPropertiesStore2"_s));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        // The file opens with the UTF-8 byte order mark, then the [Main] section with the format
        // version, then the components. In the literal, the hex escape ends at the bracket; a
        // hexadecimal digit straight after \xBF would be taken as part of it.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF[Main]\r\nVersion=2\r\n\r\n[AvvioAutomatico: TcxPropertiesStoreComponent]"));
        // Each component has its own section, with a lone equals sign before its properties.
        // Booleans and names are quoted, numbers are not, and lines end in CRLF. The fragments
        // spanning two sections also pin which section follows which.
        for (const char *line : {"[cxCheckChiusi: TcxPropertiesStoreComponent]\r\n=\r\nChecked=\"False\"\r\n",
                                 "[cxComboFiltro: TcxPropertiesStoreComponent]\r\n=\r\nItemIndex=0\r\n",
                                 "[cxGrid1DBData: TcxPropertiesStoreComponent]\r\n=\r\nWidth=92\r\n",
                                 "[cxGrid1DBImiporto: TcxPropertiesStoreComponent]\r\n=\r\nWidth=94\r\n",
                                 "[cxGrid1DBNome: TcxPropertiesStoreComponent]\r\n=\r\nWidth=158\r\n",
                                 "WindowState=\"wsNormal\"\r\n\r\n[NumFiltro: TcxPropertiesStoreComponent]\r\n=\r\nItemIndex=0",
                                 "[RitandoSegnaScade: TcxPropertiesStoreComponent]\r\n=\r\nItemIndex=-1\r\n\r\n"})
            QVERIFY2(bytes.contains(line), line);
        // The backup copies' folder (beside the archive) and rotation come last.
        QVERIFY2(bytes.endsWith("[CopieDiSicurezza: TcxPropertiesStoreComponent]\r\n=\r\nCartella=\"\"\r\n"
                                "Ultime=10\r\nGiornaliere=14\r\nMensili=12\r\n\r\n"),
                 bytes.right(160).constData());
    }

    void restoredChoicesFilterTheListBeforeItIsShown()
    {
        const QString former = QDir::currentPath();
        QDir::setCurrent(m_dir->path());
        auto back = qScopeGuard([&] { QDir::setCurrent(former); });
        start();
        // One settled and one open deadline, so that the restored tick on cxCheckChiusi has
        // something to filter: one of the two must be left.
        addDeadlines(u"(Data, IDDestinatari, Importo, Saldata) VALUES "
                     "('2027-01-01', 1, 10000, 1), ('2027-01-02', 1, 10000, 0)"_s);
        m_program->HomePage->ui()->cxCheckChiusi->setChecked(true);
        m_program->HomePage->ui()->RitandoSegnaScade->setCurrentIndex(4);
        // The mark, not whatever autostart entry there is, is what comes back.
        m_program->HomePage->ui()->AvvioAutomatico->setChecked(true);
        m_program->HomePage->setWindowState(Qt::WindowMaximized);
        // The width must differ from the design value of 158, or the check after the restart would
        // pass without anything having been restored.
        m_program->HomePage->elenco()->setColumnWidth(u"cxGrid1DBNome"_s, 201);
        // Saving is an explicit call here and must come before the reset: the second program knows
        // these choices only through the file.
        m_program->HomePage->salvaImpostazioni();
        m_program.reset();

        start();
        FinestraPrincipale *home = m_program->HomePage;
        QVERIFY(home->ui()->cxCheckChiusi->isChecked());
        QVERIFY(home->ui()->AvvioAutomatico->isChecked());
        // The window state is a set of flags, so the maximised bit is tested on its own and others
        // may be set beside it.
        QVERIFY(home->windowState() & Qt::WindowMaximized);
        // No window has been activated yet, so the filtering comes from the restore during
        // start-up.
        QCOMPARE(home->elenco()->model()->shownRows().size(), 1);
        QCOMPARE(home->elenco()->columnWidth(u"cxGrid1DBNome"_s), 201);
        QCOMPARE(home->ui()->RitandoSegnaScade->currentIndex(), 4);
        // The interval is applied at the first activation, not by the restore.
        QCOMPARE(home->timerScadenze()->interval(), 1800000);
        activate(home);
        QCOMPARE(home->timerScadenze()->interval(), 3600000);
        QVERIFY(MessageBox::takeShown().isEmpty());
    }

    void aDamagedSettingsFileIsToldAndStartUpGoesOn()
    {
        const QString former = QDir::currentPath();
        QDir::setCurrent(m_dir->path());
        auto back = qScopeGuard([&] { QDir::setCurrent(former); });
        QFile f(m_dir->filePath(u"cxPropertiesStore2"_s));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Three sections, the middle one giving a text where an index is expected. The first must
        // be applied, the second refused, the third not reached. The plain LF line ends and the
        // absent byte order mark are accepted and are not what the error is about.
        f.write("[cxCheckChiusi: TcxPropertiesStoreComponent]\n=\nChecked=\"True\"\n"
                "[cxComboAccorpa: TcxPropertiesStoreComponent]\n=\nItemIndex=\"Destinatario\"\n"
                "[cxComboFiltro: TcxPropertiesStoreComponent]\n=\nItemIndex=2\n");
        // Closing flushes the buffered bytes to disk; start() reads the file through another
        // handle and could otherwise find it empty.
        f.close();
        start();
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
        QVERIFY(m_program->HomePage->ui()->cxCheckChiusi->isChecked());
        // The file asks for 2, but this section comes after the bad value. Reading stops there, so
        // the combo box keeps its design value 0.
        QCOMPARE(m_program->HomePage->ui()->cxComboFiltro->currentIndex(), 0);
        QVERIFY(m_program->DataModule1->movimenti()->isOpen());
    }

    void theWindowSizeMustFitTheScreen_data()
    {
        QTest::addColumn<QByteArray>("size");
        // A default QSize is -1 by -1 and isValid() is false for it; the test uses that to tell
        // the refused rows from the accepted one.
        QTest::addColumn<QSize>("expected"); // empty: refused and told
        // The file gives the height first while QSize takes the width first, so Height=400 and
        // Width=500 become QSize(500, 400).
        QTest::newRow("fits") << QByteArray("Height=400\nWidth=500\n") << QSize(500, 400);
        QTest::newRow("too high") << QByteArray("Height=100000\nWidth=500\n") << QSize();
        QTest::newRow("too wide") << QByteArray("Height=400\nWidth=100000\n") << QSize();
        // The limit itself, computed from the screen the test runs on: with 1920 pixels available
        // the file asks for 1921. The other two refused rows are far beyond any limit.
        QTest::newRow("one pixel more") << QByteArray("Height=400\nWidth=") + QByteArray::number(screenRoom().width() + 1) + "\n" << QSize();
    }

    void theWindowSizeMustFitTheScreen()
    {
        QFETCH(QByteArray, size);
        QFETCH(QSize, expected);
        const QString former = QDir::currentPath();
        QDir::setCurrent(m_dir->path());
        auto back = qScopeGuard([&] { QDir::setCurrent(former); });
        QFile f(m_dir->filePath(u"cxPropertiesStore2"_s));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The size comes in the first section and the interval in the second. Whether entry 4 has
        // been chosen afterwards thus tells whether reading went on past the size.
        f.write("[HomePage: TcxPropertiesStoreComponent]\n=\n" + size + "WindowState=\"wsNormal\"\n"
                "[RitandoSegnaScade: TcxPropertiesStoreComponent]\n=\nItemIndex=4\n");
        f.close();
        start();
        FinestraPrincipale *home = m_program->HomePage;
        const auto shown = MessageBox::takeShown();
        if (expected.isValid()) {
            QVERIFY(shown.isEmpty());
            // Height, width and state are applied during start-up, without the window ever having
            // been shown.
            QCOMPARE(home->size(), expected);
            QCOMPARE(home->ui()->RitandoSegnaScade->currentIndex(), 4);
            return;
        }
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
        // The message must name the component whose value was refused, so that the user can find
        // the section in the file.
        QVERIFY2(shown[0].text.contains(u"HomePage."_s), qPrintable(shown[0].text));
        // The window keeps a moderate size and takes over neither number of the refused pair, not
        // even the one that would fit.
        QVERIFY(home->width() <= 1026 && home->height() <= 1026);
        QCOMPARE(home->ui()->RitandoSegnaScade->currentIndex(), -1); // after the bad value
        // Saved again at the end, the file is whole once more.
        home->salvaImpostazioni();
        m_program.reset();
        // The first program was destroyed on the line before, so this one reads the file just
        // rewritten. No box means that saving replaced the bad size with one that is accepted.
        start();
        QVERIFY(MessageBox::takeShown().isEmpty());
    }

    void theAutostartCommandFollowsTheMarkAlone()
    {
        // The autostart entry is written below XDG_CONFIG_HOME. Pointing it at a temporary folder
        // keeps the test away from the real desktop settings. The guard is declared after the
        // folder, so the variable is unset before the folder is deleted.
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        auto back = qScopeGuard([] { qunsetenv("XDG_CONFIG_HOME"); });
        const QString entry = config.filePath(u"autostart/Tempolibrio-Corvane.desktop"_s);
        start();
        QAction *avvio = m_program->HomePage->ui()->AvvioAutomatico;
        // True for exactly one box with the success text. Each call empties the record, so it can
        // be asked once per command.
        const auto succeeded = [] {
            const auto shown = MessageBox::takeShown();
            return shown.size() == 1 && shown[0].text == u"Operazione eseguita con successo."_s;
        };

        // The mark starts unticked, so this first trigger adds the entry and ticks it.
        avvio->trigger();
        QVERIFY(succeeded());
        QVERIFY(avvio->isChecked());
        QFile written(entry);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The command to run is the program's name inside the folder given to the constructor, not
        // the path of the test executable.
        QVERIFY(written.readAll().contains(QByteArray("Exec=").append(m_dir->filePath(u"Tempolibrio"_s).toUtf8())));
        written.close();

        // Removed by hand: the mark still decides, and removing is no error.
        QFile::remove(entry);
        avvio->trigger();
        QVERIFY(succeeded());
        QVERIFY(!avvio->isChecked());

        // An entry that cannot be written: told, no success, the mark stays.
        QDir(config.filePath(u"autostart"_s)).removeRecursively();
        // A plain file takes the place of the autostart folder, so the folder cannot be created
        // and the entry cannot be written. This fails even for a user to whom permissions don't
        // apply.
        QFile blocker(config.filePath(u"autostart"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        avvio->trigger();
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
        // The mark was off before the attempt and stays off: it changes only when the entry was
        // really written or removed.
        QVERIFY(!avvio->isChecked());
    }

    void helpOpensTheCompiledFileElseTheHtmlPages()
    {
        QStringList opened;
        bool opens = true;
        // The replacement opener records the path and answers with `opens`, so no viewer is
        // started. It holds references to the two locals above, so it must be removed before they
        // go; the guard, declared later, is destroyed earlier.
        DefaultApplication::setOpener([&](const QString &path) {
            opened << path;
            return opens;
        });
        auto back = qScopeGuard([] { DefaultApplication::setOpener({}); });
        start();
        FinestraPrincipale *home = m_program->HomePage;
        MessageBox::takeShown();
        const QString html = m_dir->filePath(u"help/index.html"_s);
        const QString chm = m_dir->filePath(u"HelpTempolibrio.chm"_s);

        // Neither there: the user is told where it was looked for.
        home->ui()->HelpOnLine1->trigger();
        QVERIFY(opened.isEmpty());
        auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
        QVERIFY2(shown[0].text.startsWith(u"La guida non è stata trovata."_s), qPrintable(shown[0].text));
        // When neither file exists, the message gives the path of the HTML page, written with the
        // separators of the platform.
        QVERIFY2(shown[0].text.contains(u"«%1»"_s.arg(QDir::toNativeSeparators(html))), qPrintable(shown[0].text));

        QVERIFY(QDir(m_dir->path()).mkpath(u"help"_s));
        // Opening a temporary QFile for writing creates an empty file and closes it at the end of
        // the statement. Only its existence matters here.
        QFile(html).open(QIODevice::WriteOnly);
        home->ui()->HelpOnLine1->trigger();
        // The HTML page is still there when the compiled file appears, so the next trigger shows
        // that the compiled one is preferred.
        QFile(chm).open(QIODevice::WriteOnly);
        home->ui()->HelpOnLine1->trigger();
        // One path per trigger, in order: first the page, the only one present then, and after
        // that the compiled file. The trigger that found neither has added nothing.
        QCOMPARE(opened, (QStringList{html, chm}));
        QCOMPARE(home->ui()->HelpOnLine1->shortcut(), QKeySequence(Qt::Key_F1));
        QVERIFY(MessageBox::takeShown().isEmpty());

        // There, but nothing on the desktop opens it.
        opens = false;
        home->ui()->HelpOnLine1->trigger();
        shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        // Both files exist, and the message names the compiled one, the file that was tried.
        QCOMPARE(shown[0].text, u"Impossibile aprire la guida «%1»: il sistema non ha un programma con cui aprirla."_s
                                    .arg(QDir::toNativeSeparators(chm)));
    }

    void theAboutBoxIsModalAndClosesWithOk()
    {
        start();
        QString title, heading, version;
        bool modal = false;
        // trigger() does not return while the modal box is open. The zero timer is therefore
        // queued beforehand and fires inside the box's own event loop, where it can look at the
        // box and press OK.
        QTimer::singleShot(0, this, [&] {
            // If no dialog is up, the lambda leaves at once and `modal` stays false, which the
            // check after the trigger turns into a failure.
            auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!box)
                return;
            modal = box->isModal();
            title = box->windowTitle();
            heading = box->findChild<QLabel *>(u"Titolo"_s)->text();
            version = box->findChild<QLabel *>(u"Versione"_s)->text();
            QCOMPARE(box->size(), QSize(353, 241));
            // The click ends the box's event loop and lets trigger() return. The texts were copied
            // out before, as the box need not exist afterwards.
            box->findChild<QPushButton *>(u"cxButton1"_s)->click();
        });
        m_program->HomePage->ui()->Informazioesulprogramma1->trigger();
        QVERIFY(modal);
        QCOMPARE(title, u"Informazioni sul programma"_s);
        QCOMPARE(heading, u"Tempolibrio Corvane"_s);
        QCOMPARE(version, u"Versione 1.9.0"_s);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void anArchiveThatCannotBeOpenedIsReportedOnceAndTheProgramRuns_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Empty content means that the file is not created at all; the second row creates one that
        // is not an archive.
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("foreign") << QByteArray(5000, '\x42');
    }

    void anArchiveThatCannotBeOpenedIsReportedOnceAndTheProgramRuns()
    {
        QFETCH(QByteArray, content);
        const QString archive = m_dir->filePath(u"Altrove.mdb"_s);
        if (!content.isEmpty()) {
            QFile f(archive);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        // The configuration has to name the archive before start(), the only moment at which this
        // test has it read.
        pointConfigurationAt(archive);
        start();
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().kind, MessageBox::Kind::Error);
        QVERIFY(shown.first().text.contains(archive));
        QVERIFY(!m_program->DataModule1->movimenti()->isOpen());
        // A named archive that cannot be opened is not replaced by a new one under the default
        // name.
        QVERIFY(!QFile::exists(m_dir->filePath(u"Archivio.mdb"_s)));

        // Told once: neither the activations nor the periodic check repeat
        // it; the first check waits for an archive.
        FinestraPrincipale *home = m_program->HomePage;
        activate(home);
        // Without an open archive an activation does not use up the first one; it stays pending
        // until there is something to check.
        QVERIFY(!home->primaAttivazioneFatta());
        activate(m_program->Calendario);
        activate(home);
        // Called directly, this stands for the timer running out, without waiting half an hour.
        home->intervalloTrascorso();
        QVERIFY(MessageBox::takeShown().isEmpty());
        QVERIFY(!home->primaAttivazioneFatta());
        QVERIFY(home->timerScadenze()->isActive());
        QVERIFY(m_program->RicordaScadenze->isHidden());

        // Once the user picks an archive, the next activation runs the first check.
        const QString chosen = m_dir->filePath(u"Buono.mdb"_s);
        {
            // The connection lives in a block of its own, so it is gone before the program opens
            // the same file.
            Connection c;
            c.setDataSource(chosen);
            c.open(Engine::OpenMode::CreateIfMissing);
            // Creating the file is not enough: the tables must be there for the program to accept
            // it as an archive.
            Schema::createArchive(c);
        }
        FileDialog::setTestMode(true);
        // In test mode the file dialog is not displayed and returns this name as the user's
        // choice.
        FileDialog::setNextFileName(chosen);
        home->apriArchivio();
        FileDialog::setTestMode(false);
        QVERIFY(m_program->DataModule1->movimenti()->isOpen());
        QCOMPARE(home->ui()->cxArchivioAperto->text(), chosen);
        // The main window was the last one activated, so the calendar must come in between for the
        // next activation to count.
        activate(m_program->Calendario);
        activate(home);
        QVERIFY(home->primaAttivazioneFatta());
        QVERIFY(MessageBox::takeShown().isEmpty());
    }

    void aServerArchiveIsOpenedByItsAddressAskingItsPasswordOnce()
    {
        QString whyNot;
        // An empty address means that no server is at hand, with the reason in whyNot. The test is
        // then skipped and not failed.
        const QString address = ServerDatabase::freshAddress(&whyNot);
        if (address.isEmpty())
            QSKIP(qPrintable(whyNot));
        const QString user = PostgresAddress::parse(address).user;
        // The same database under another user: only the part up to the @ sign changes, from the
        // given user to tl_password_home, while host and database stay as they are.
        QString asClerk = address;
        asClerk.replace(user + u'@', u"tl_password_home@"_s);
        {
            // The administrator's connection prepares the role and ends with the block, before the
            // program connects as that role.
            Connection admin;
            admin.setDataSource(address);
            admin.open();
            QSqlQuery q(admin.database());
            // The result is deliberately not checked. Roles belong to the whole PostgreSQL server
            // and not to one database, so a fresh database can still meet the role of an earlier
            // run. The ALTER ROLE below sets login and password in both cases.
            q.exec(u"CREATE ROLE tl_password_home IN ROLE tl_password_users"_s); // there from an earlier run otherwise
            QVERIFY2(q.exec(u"ALTER ROLE tl_password_home LOGIN PASSWORD 'riservata'"_s), qPrintable(q.lastError().text()));
            // As owner of the schema, the role may create tables in it, which the program needs to
            // do in a fresh database.
            QVERIFY(q.exec(u"ALTER SCHEMA public OWNER TO tl_password_home"_s));
        }
        start();
        FinestraPrincipale *home = m_program->HomePage;
        TextInput::setTestMode(true);
        // The answers are given out in the order in which the program asks: the address first,
        // then the password.
        TextInput::setNextAnswers({asClerk, u"riservata"_s});
        home->ui()->ApriArchivioServer->trigger();
        const QStringList asked = TextInput::takeAsked();
        TextInput::setTestMode(false);
        QVERIFY2(MessageBox::takeShown().isEmpty(), "no error");
        QCOMPARE(asked.size(), 2); // the address, then the password once for both connections
        // The password question names the address, so the user can see which server it is for.
        QVERIFY(asked.last().contains(asClerk));
        QCOMPARE(home->ui()->cxArchivioAperto->text(), asClerk);
        QVERIFY(m_program->DataModule1->movimenti()->isOpen());
        QFile config(m_dir->filePath(u"Configura.txt"_s));
        QVERIFY(config.open(QIODevice::ReadOnly));
        const QByteArray written = config.readAll();
        QVERIFY(written.contains(asClerk.toUtf8()));
        // The configuration keeps the address for the next start but not the password.
        QVERIFY(!written.contains("riservata"));
    }

    void overdueDeadlinesShowTheReminderAtTheFirstActivation()
    {
        start();
        // Due on the pinned day itself: a deadline counts for the reminder from its own date on,
        // not from the day after.
        addDeadlines(u"(Data, IDDestinatari, Importo) VALUES ('2026-12-16', 1, 100000)"_s);
        m_program->HomePage->ui()->CheckNoScadenze->setChecked(true); // the first check runs anyway
        activate(m_program->HomePage);
        QVERIFY(m_program->RicordaScadenze->isVisible());
    }

    // What the opening found is still the archive's: shown, not read twice.
    void theFirstActivationShowsTheCheckMadeAtOpening()
    {
        start();
        addDeadlines(u"(Data, IDDestinatari, Importo) VALUES ('2026-12-16', 1, 100000)"_s);
        // The rows were added after the first program had made its check. Only a restart makes the
        // opening itself find the overdue deadline.
        m_program.reset();
        start();
        // The spy is attached after start(), so the reading done at the opening is not counted. A
        // reset signal from here on would mean that the activation had read the check's data set
        // again.
        const QSignalSpy readAgain(m_program->HomePage->controllaScade(), &DataSet::reset);
        activate(m_program->HomePage);
        QVERIFY(m_program->RicordaScadenze->isVisible());
        QCOMPARE(readAgain.count(), 0);
    }

    void seriesButtonsFollowTheFocusedDeadline()
    {
        start();
        ModuloDati *data = m_program->DataModule1;
        FinestraPrincipale *home = m_program->HomePage;
        // In a fresh archive the three rows get the keys 1, 2 and 3 in this order. Ricorsivo is
        // NULL, 1 and 0, and both NULL and 0 must count as not belonging to a series.
        addDeadlines(u"(Data, IDDestinatari, Importo, Ricorsivo) VALUES "
                     "('2027-01-01', 1, 10000, NULL), ('2027-01-02', 1, 10000, 1), ('2027-01-03', 1, 10000, 0)"_s);
        // Row 2 is visited twice, so the buttons have to appear, disappear and appear again;
        // showing them once and leaving them would fail at row 3.
        for (const auto &[key, series] : {std::pair{1, false}, {2, true}, {3, false}, {2, true}}) {
            // Moving the current record of the data set is enough; the buttons follow it without a
            // click in the list.
            data->movimenti()->locate(u"TrRowId"_s, key);
            QCOMPARE(home->ui()->BtnRicorsivi->isVisibleTo(home), series);
            QCOMPARE(home->ui()->BtnCancellaRicorsivi->isVisibleTo(home), series);
        }
    }

    void dialogsHoldThePeriodicCheckAndRestoreItByTheSwitch_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("suppressed");
        // Five commands, each with the switch off and on, give ten rows.
        for (const char *command : {"new", "edit", "double click", "add to series", "counterparties"})
            for (const bool suppressed : {false, true})
                QTest::addRow("%s%s", command, suppressed ? ", switch ticked" : "") << QString::fromLatin1(command) << suppressed;
    }

    void dialogsHoldThePeriodicCheckAndRestoreItByTheSwitch()
    {
        QFETCH(QString, command);
        QFETCH(bool, suppressed);
        start();
        FinestraPrincipale *home = m_program->HomePage;
        ModuloDati *data = m_program->DataModule1;
        // The single deadline belongs to a series of one, so that every command has something to
        // work on, adding to a series included.
        addDeadlines(u"(Data, IDDestinatari, Importo, Ricorsivo, TrGrpRow, NumeroScadenze, NumScadenze) "
                     "VALUES ('2027-01-01', 1, 10000, 1, 1, '1', 1)"_s);
        // A check box signals only real changes. Setting it to the wanted value, its opposite and
        // the wanted value again ensures a change into the final state, whatever the box held at
        // first.
        home->ui()->CheckNoScadenze->setChecked(suppressed);
        home->ui()->CheckNoScadenze->setChecked(!suppressed);
        home->ui()->CheckNoScadenze->setChecked(suppressed);
        bool heldWhileOpen = false;
        // Queued before the command because the command blocks in its dialog. Inside the dialog's
        // event loop the lambda notes whether the timer is stopped, then cancels the dialog.
        QTimer::singleShot(0, this, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            // Without a dialog this is false, so a command that opens nothing fails the check
            // below.
            heldWhileOpen = dialog && !home->timerScadenze()->isActive();
            if (auto *d = qobject_cast<QDialog *>(dialog))
                d->reject();
        });
        if (command == u"new")
            home->aggiungiScadenza();
        else if (command == u"edit")
            home->modificaScadenza();
        else if (command == u"double click")
            home->doppioClicElenco();
        else if (command == u"add to series")
            home->aggiungiRataSerie();
        else
            home->mostraAnagrafica();
        QVERIFY(heldWhileOpen);
        // After the dialog the timer follows the switch: it runs again if the switch is off and
        // stays stopped if it is ticked. Restarting it regardless would fail the ticked rows.
        QCOMPARE(home->timerScadenze()->isActive(), !suppressed);
        // Cancelling must take back the record that a command had begun to insert or edit: the
        // data set is browsing again, and the count below is still one.
        QCOMPARE(data->movimenti()->state(), DataSet::State::Browse);
        QCOMPARE(data->movimenti()->recordCount(), 1);
    }

    void aDoubleClickOnAnEmptyListOpensNothing()
    {
        start();
        FinestraPrincipale *home = m_program->HomePage;
        bool opened = false;
        QTimer::singleShot(0, this, [&] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                opened = true;
                d->reject();
            }
        });
        home->doppioClicElenco();
        QVERIFY(!opened);
        // With no dialog there was no event loop to run the queued timer. The short wait lets it
        // fire here, while `opened`, which it refers to, still exists.
        QTest::qWait(1);
    }

    void openingAnotherArchive_data()
    {
        QTest::addColumn<QString>("choice"); // cancel, foreign, archive
        QTest::addColumn<bool>("timerRunning");
        // Three choices, each with the periodic check running and stopped, since opening an
        // archive must leave the timer as it found it.
        for (const bool running : {true, false}) {
            const char *tag = running ? "" : ", timer stopped";
            QTest::addRow("cancelled%s", tag) << u"cancel"_s << running;
            QTest::addRow("a foreign file%s", tag) << u"foreign"_s << running;
            QTest::addRow("another archive%s", tag) << u"archive"_s << running;
        }
    }

    void openingAnotherArchive()
    {
        QFETCH(QString, choice);
        QFETCH(bool, timerRunning);
        start();
        FinestraPrincipale *home = m_program->HomePage;
        ModuloDati *data = m_program->DataModule1;
        addDeadlines(u"(Data, IDDestinatari, Importo) VALUES "
                     "('2027-01-01', 1, 10000), ('2027-02-01', 1, 20000)"_s);
        activate(home);
        // The number is kept for comparison: a refused or cancelled choice must bring back exactly
        // this many rows.
        const int listed = home->elenco()->model()->rowCount();
        QVERIFY(listed > 0);
        const QString config = m_dir->filePath(u"Configura.txt"_s);
        // The test wrote no configuration; the file read here is the one that start-up itself left
        // in the folder.
        QFile before(config);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray formerConfig = before.readAll();
        before.close();
        const QString other = m_dir->filePath(choice == u"foreign" ? u"foto.jpg"_s : u"Secondo.mdb"_s);
        if (choice == u"foreign") {
            QFile f(other);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(3000, 'x'));
        } else if (choice == u"archive") {
            Connection c;
            c.setDataSource(other);
            c.open(Engine::OpenMode::CreateIfMissing);
            Schema::createArchive(c);
        }
        // click() ticks the switch as a user would and so stops the timer before the archive is
        // changed.
        if (!timerRunning)
            home->ui()->CheckNoScadenze->click();
        FileDialog::setTestMode(true);
        // An empty name stands for a dialog that was cancelled.
        FileDialog::setNextFileName(choice == u"cancel" ? QString() : other);
        // Unlike start-up, which reports a bad archive in a box, apriArchivio() lets the Error out
        // to its caller. The checks below then show that the former archive was reopened before it
        // got there.
        if (choice == u"foreign")
            QVERIFY_THROWS_EXCEPTION(Error, home->apriArchivio());
        else
            home->apriArchivio();
        FileDialog::setTestMode(false);
        QCOMPARE(home->timerScadenze()->isActive(), timerRunning);
        QFile after(config);
        QVERIFY(after.open(QIODevice::ReadOnly));
        const QByteArray nowConfig = after.readAll();
        QVERIFY(data->movimenti()->isOpen());
        // Both data sets must be open after every outcome, the failed one included; the list and
        // the check would otherwise have nothing to read.
        QVERIFY(home->controllaScade()->isOpen());
        if (choice == u"archive") {
            QVERIFY(nowConfig.contains(other.toUtf8()));
            QCOMPARE(home->ui()->cxArchivioAperto->text(), other);
            // The new archive has its tables but no deadlines, so rows still listed here would be
            // left over from the former one.
            QCOMPARE(home->elenco()->model()->rowCount(), 0);
        } else {
            // A refused file leaves the archive in use, and its list, as they were.
            QCOMPARE(nowConfig, formerConfig);
            QCOMPARE(home->ui()->cxArchivioAperto->text(), m_dir->filePath(u"Archivio.mdb"_s));
            QCOMPARE(data->connessione()->dataSource(), m_dir->filePath(u"Archivio.mdb"_s));
            QCOMPARE(home->elenco()->model()->rowCount(), listed);
            // Going away and back runs the activation steps once more; they too must find the
            // former archive with its rows.
            activate(m_program->Calendario);
            activate(home);
            QCOMPARE(home->elenco()->model()->rowCount(), listed);
        }
    }

    void hidingWithoutANotificationAreaMinimises()
    {
        start();
        FinestraPrincipale *home = m_program->HomePage;
        // The window must be visible first, or being hidden afterwards would prove nothing.
        home->show();
        home->riduciAIcona();
        // Which branch runs depends on the desktop. With a notification area the window hides and
        // its icon takes over until clicked; without one, hiding would leave the user no way back,
        // so the window is minimised.
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            QVERIFY(home->isHidden());
            QVERIFY(home->iconaTray()->isVisible());
            home->clicIconaTray();
            QVERIFY(home->isVisible());
            QVERIFY(!home->iconaTray()->isVisible());
        } else {
            // Qt counts a minimised window as visible, so both checks hold together.
            QVERIFY(home->isVisible());
            QVERIFY(home->isMinimized());
        }
    }

    void closingEndsFromEveryRoute()
    {
        start();
        FinestraPrincipale *home = m_program->HomePage;
        home->show();
        m_program->Calendario->show();
        home->chiudiProgramma();
        QVERIFY(home->isHidden());
        QVERIFY(MessageBox::takeShown().isEmpty()); // no confirmation
    }
    void exportWritesTheListAsAWorkbookAndOpensIt()
    {
        start();
        addDeadlines(u"(Data, IDDestinatari, Importo) VALUES ('2027-01-16', 1, -100000)"_s);
        FinestraPrincipale *home = m_program->HomePage;
        activate(home);
        // Drops the boxes shown so far, so that the checks below see only those of the export.
        MessageBox::takeShown();
        QStringList opened;
        DefaultApplication::setOpener([&](const QString &path) {
            opened << path;
            return true;
        });
        // Both replacements outlast the test function unless undone, and the opener refers to a
        // local list. The guard undoes them even when a check fails or QSKIP returns early.
        const auto restore = qScopeGuard([] { DefaultApplication::setOpener({}); FileDialog::setTestMode(false); });

        FileDialog::setTestMode(true);
        // A name with another extension is chosen on purpose: Elenco.txt must be written as
        // Elenco.xls, with no file left under the name as typed.
        FileDialog::setNextFileName(m_dir->filePath(u"Elenco.txt"_s));
        QTest::mouseClick(home->ui()->BitBtn10, Qt::LeftButton);
        QVERIFY(MessageBox::takeShown().isEmpty());
        const QString xls = m_dir->filePath(u"Elenco.xls"_s);
        QCOMPARE(opened, QStringList{xls});
        QVERIFY(!QFile::exists(m_dir->filePath(u"Elenco.txt"_s)));
        QString missing;
        const QJsonArray sheets = XlsReaders::readWithXlrd(xls, &missing);
        // `missing` is filled when the reading tool is not available. Only the look into the
        // workbook is skipped then; the checks above have already been made.
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString sheet = QString::fromUtf8(QJsonDocument(sheets).toJson(QJsonDocument::Compact));
        // The amount must arrive as a number with a display format and not as text: -100000
        // ten-thousandths are -10 in the cell.
        QVERIFY2(sheet.contains(u"\"Rossi\""_s) && sheet.contains(u"[\"number\",-10,\"#,##0.00\""_s)
                     && sheet.contains(u"2027-01-16"_s), qPrintable(sheet));

        // Cancelled: nothing written, nothing opened; a folder that is not there: the error box.
        opened.clear();
        // The name given before was used up by the first export, so this dialog returns none and
        // counts as cancelled.
        QTest::mouseClick(home->ui()->BitBtn10, Qt::LeftButton);
        FileDialog::setNextFileName(m_dir->filePath(u"manca/Elenco.xls"_s));
        QTest::mouseClick(home->ui()->BitBtn10, Qt::LeftButton);
        QVERIFY(opened.isEmpty());
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        // One box for the two clicks: the cancelled one is silent, the one into the absent folder
        // is reported.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
    }
    void anotherCopysChangesShowAtF5AndInTheExport()
    {
        start();
        addDeadlines(u"(Data, IDDestinatari, Importo) VALUES ('2027-01-16', 1, -100000)"_s);
        FinestraPrincipale *home = m_program->HomePage;
        activate(home);
        MessageBox::takeShown();
        // Another copy of the program on the same file.
        Connection other;
        // Opens the very file the program has open, over a connection that the program's data sets
        // know nothing about. A change made here shows only once they read again.
        other.setDataSource(m_program->DataModule1->archivioInUso());
        other.open();
        // The update has no WHERE clause and touches all rows; the archive holds just one.
        const auto changeAmount = [&](qint64 units) {
            QSqlQuery q(other.database());
            QVERIFY(q.prepare(u"UPDATE Movimenti SET Importo = ?"_s));
            q.addBindValue(units);
            QVERIFY(q.exec());
        };
        DataGridModel *list = home->elenco()->model();
        const int amount = list->columnIndex(u"cxGrid1DBImiporto"_s);
        // Reads the stored value of the first shown row in ten-thousandths, so the comparison does
        // not depend on how amounts are formatted.
        const auto shown = [&] { return list->rawValue(list->firstShownRow(), amount).value<Currency>().units(); };

        changeAmount(-250000);
        home->aggiornaElenco()->trigger();
        QCOMPARE(shown(), qint64(-250000));

        // This time nothing refreshes the list between the change and the export, so the export
        // has to read the data again itself.
        changeAmount(-370000);
        QStringList opened;
        DefaultApplication::setOpener([&](const QString &path) {
            opened << path;
            return true;
        });
        const auto restore = qScopeGuard([] { DefaultApplication::setOpener({}); FileDialog::setTestMode(false); });
        FileDialog::setTestMode(true);
        FileDialog::setNextFileName(m_dir->filePath(u"Elenco.xls"_s));
        QTest::mouseClick(home->ui()->BitBtn10, Qt::LeftButton);
        // The export brings the list on screen up to date as well, so that the two agree.
        QCOMPARE(shown(), qint64(-370000));
        QString missing;
        const QJsonArray sheets = XlsReaders::readWithXlrd(m_dir->filePath(u"Elenco.xls"_s), &missing);
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString sheet = QString::fromUtf8(QJsonDocument(sheets).toJson(QJsonDocument::Compact));
        // -370000 ten-thousandths are -37. Finding -25 here would mean that the workbook was made
        // from the rows read at the refresh before.
        QVERIFY2(sheet.contains(u"[\"number\",-37,"_s), qPrintable(sheet));
    }

    void printButtonPreviewsTheListOrNamesTheMissingTemplate()
    {
        start();
        addDeadlines(u"(Data, IDDestinatari, Importo, Descrizione) VALUES ('2027-01-16', 1, -100000, 'Affitto')"_s);
        FinestraPrincipale *home = m_program->HomePage;
        activate(home);
        MessageBox::takeShown();
        const QString former = QDir::currentPath();
        QDir::setCurrent(m_dir->path());
        int previews = 0;
        // Takes the place of the preview window, so nothing blocks, and counts the previews asked
        // for. It refers to a local counter and is removed by the guard below.
        ReportPreview::setTestHandler([&](const QString &title, const QPageLayout &, const ReportPreview::Render &) {
            QCOMPARE(title, u"Elenco delle scadenze"_s);
            ++previews;
        });
        auto back = qScopeGuard([&] {
            QDir::setCurrent(former);
            ReportPreview::setTestHandler({});
        });

        // The template is not in the folder yet, so the first click must end in one error naming
        // it and no preview.
        QTest::mouseClick(home->ui()->BitBtn11, Qt::LeftButton);
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
        QVERIFY(shown[0].text.contains(u"«ScadenzeData.fr3»"_s));
        QCOMPARE(previews, 0);

        // The macro is a string literal set by the build and joins the file name at compile time.
        // With the real template in place, the same button must work without a restart.
        QVERIFY(QFile::copy(QStringLiteral(TEMPOLIBRIO_RESOURCES "/ScadenzeData.fr3"), m_dir->filePath(u"ScadenzeData.fr3"_s)));
        QTest::mouseClick(home->ui()->BitBtn11, Qt::LeftButton);
        QVERIFY(MessageBox::takeShown().isEmpty());
        QCOMPARE(previews, 1);
        // Printing must not leave a filter on the data set, which the list on screen uses too.
        QVERIFY(!m_program->DataModule1->movimenti()->isFiltered());
    }
};

// Supplies main(): it creates the application object first, which the tests need for windows and
// screens, then runs the private slots in the order of their declaration. init, cleanup and the
// names ending in _data are not run as tests.
QTEST_MAIN(TestHomePage)
#include "tst_homepage.moc"
