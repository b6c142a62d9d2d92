// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/app/ActivationTracker.h"
#include "components/app/HeldTimer.h"
#include "reminders/FinestraPromemoria.h"

#include "ui_FinestraPromemoria.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

// The reminder window's own timers, alarm and ways to close.
class TestRicordaScadenze : public QObject
{
    Q_OBJECT

    HeldTimer m_controllo{1800000};
    // Bound to the timer inside m_controllo, which therefore has to be declared before it.
    QTimer &m_timerScadenze = *m_controllo.timer();
    ActivationTracker m_tracker;
    QWidget m_mainWindow;
    // Rebuilt for each test. It uses m_controllo and m_tracker, so it is declared after them and
    // destroyed before them.
    std::unique_ptr<FinestraPromemoria> m_window;
    QStringList m_played;
    QTemporaryDir m_workDir;
    QString m_formerDir;

private Q_SLOTS:
    // The alarm file is looked for in the current folder, so the tests run in a temporary one
    // where they can create and remove it.
    void initTestCase()
    {
        m_formerDir = QDir::currentPath();
        QDir::setCurrent(m_workDir.path());
        m_tracker.watch(&m_mainWindow);
    }

    // Leaves the temporary folder before it is deleted along with the test object.
    void cleanupTestCase() { QDir::setCurrent(m_formerDir); }

    void init()
    {
        // An earlier test may have left the switch off.
        m_controllo.setSwitchedOn(true);
        m_played.clear();
        // Each test starts without the sound file; one that needs it creates it.
        QFile::remove(FinestraPromemoria::alarmFileName());
        m_window = std::make_unique<FinestraPromemoria>(nullptr, &m_controllo);
        m_window->setActivationTracker(&m_tracker);
        m_window->setAlarmPlayer([this](const QString &file) { m_played << file; });
        // Starts from another active window, so that a later activation of the reminder counts as
        // a change.
        m_tracker.markActive(&m_mainWindow);
    }

    void cleanup() { m_window.reset(); }

    void isAStayOnTopWindowOfTheRightSize()
    {
        QCOMPARE(m_window->windowTitle(), u"Movimenti Scaduti"_s);
        QVERIFY(m_window->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(m_window->size(), QSize(556, 263));
        QCOMPARE(m_window->ui->BitBtn1->text(), u"Chiudi"_s);
        QVERIFY(m_window->ChiusuraAutomatica->isActive()); // counting from creation
        QCOMPARE(m_window->ChiusuraAutomatica->interval(), 35000);
    }

    void showingPlaysTheAlarmAndHoldsThePeriodicCheck()
    {
        // An empty file will do, since the player is replaced and only the file's presence
        // matters.
        QFile alarm(FinestraPromemoria::alarmFileName());
        QVERIFY(alarm.open(QIODevice::WriteOnly));
        alarm.close();
        m_window->show();
        // The player gets an absolute path, though the file is looked up by a bare name.
        QCOMPARE(m_played, QStringList{QDir::current().absoluteFilePath(FinestraPromemoria::alarmFileName())});
        QVERIFY(!m_timerScadenze.isActive());
        // Coming back from another window of ours plays it again.
        m_tracker.markActive(&m_mainWindow);
        m_tracker.markActive(m_window.get());
        // One play for showing the window and one for coming back to it.
        QCOMPARE(m_played.size(), 2);
    }

    // The missing sound must not affect the rest: the periodic check is still held and the
    // auto-close still counts.
    void withoutTheSoundFileTheWindowIsSilent()
    {
        m_window->show();
        QVERIFY(m_played.isEmpty());
        QVERIFY(!m_timerScadenze.isActive());
        QVERIFY(m_window->ChiusuraAutomatica->isActive());
    }

    // Three ways to close, each with the switch on and off. The close box alone leaves the
    // auto-close timer running, hence the false in its rows.
    void everyCloseRestoresThePeriodicCheckByTheSwitch_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("suppressed");
        QTest::addColumn<bool>("timer1Stopped");
        for (const bool suppressed : {false, true}) {
            const char *tag = suppressed ? " with the switch ticked" : "";
            QTest::addRow("Chiudi%s", tag) << u"button"_s << suppressed << true;
            QTest::addRow("auto-close%s", tag) << u"timer"_s << suppressed << true;
            QTest::addRow("close box%s", tag) << u"box"_s << suppressed << false;
        }
    }

    void everyCloseRestoresThePeriodicCheckByTheSwitch()
    {
        QFETCH(QString, how);
        QFETCH(bool, suppressed);
        QFETCH(bool, timer1Stopped);
        m_window->show();
        QVERIFY(!m_timerScadenze.isActive());
        // Changed while the window holds the check, so closing must go by the switch's present
        // state and not by the one at opening.
        m_controllo.setSwitchedOn(!suppressed);
        if (how == u"button")
            QTest::mouseClick(m_window->ui->BitBtn1, Qt::LeftButton);
        else if (how == u"timer")
            m_window->chiusuraAutomaticaScaduta();
        else
            m_window->close();
        QVERIFY(m_window->isHidden());
        QCOMPARE(m_timerScadenze.isActive(), !suppressed);
        QCOMPARE(!m_window->ChiusuraAutomatica->isActive(), timer1Stopped);
    }

    // Holds add up. The dialog's and the window's make two, closing takes away one, and the timer
    // must stay stopped until the dialog releases the other.
    void closingReleasesOnlyTheWindowsOwnHold()
    {
        // A deadline dialog holds the check while the reminder comes and goes.
        m_controllo.hold();
        m_window->show();
        m_window->chiusuraAutomaticaScaduta();
        QVERIFY(!m_timerScadenze.isActive());
        // The auto-close tick of a window that is not shown holds nothing either.
        m_window->chiusuraAutomaticaScaduta();
        // Had the second tick released a hold too, the dialog's would be gone and the timer would
        // run.
        QVERIFY(!m_timerScadenze.isActive());
        m_controllo.release();
        QVERIFY(m_timerScadenze.isActive());
    }
};

QTEST_MAIN(TestRicordaScadenze)
#include "tst_ricordascadenze.moc"
