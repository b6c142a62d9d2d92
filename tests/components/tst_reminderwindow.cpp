// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/scheduler/ReminderWindow.h"
#include "components/appointments/SchedulerTexts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds the little that the tests compare. An `index` of 0 or more marks an occurrence of a
// series.
DueReminder due(qint64 id, const QString &caption, const QDateTime &start, int index = -1)
{
    DueReminder r;
    r.appointment.id = id;
    r.appointment.caption = caption;
    r.appointment.start = start;
    r.appointment.recurrenceIndex = index;
    // Due 15 minutes before the start, so 10:00 gives 09:45.
    r.dueAt = start.addSecs(-15 * 60);
    return r;
}

QList<qint64> idsOf(const QList<DueReminder> &reminders)
{
    QList<qint64> ids;
    for (const DueReminder &r : reminders)
        ids << r.appointment.id;
    return ids;
}

}

// The reminder window's wording and what its buttons ask of its owner.
class TestReminderWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReminderWindow> m_window;

    // Finds the label by object name and type, so the names in these tests must match those set in
    // ReminderWindow.
    QString labelText(const char *name) const { return m_window->findChild<QLabel *>(QString::fromLatin1(name))->text(); }
    // The signal handlers have run by the time click() returns, so results can be checked on the
    // next line.
    void click(const char *name) { m_window->findChild<QAbstractButton *>(QString::fromLatin1(name))->click(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Fixes the date format, so 1 March reads 01/03/2027 on a machine with another locale.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        SchedulerTexts::install({
            {u"scxrCaptionReminder"_s, u"1 Reminder"_s},
            {u"scxrCaptionReminders"_s, u"%d Reminders"_s},
            {u"scxrSelected"_s, u"%d reminders are selected"_s},
            {u"scxrStartTime"_s, u"Start time: %s"_s},
            {u"scxrSnoozeButton"_s, u"&Riproponi"_s},
            {u"scxTime5m"_s, u"5 minuti"_s},
            {u"scxTime1h"_s, u"1 ora"_s},
        });
    }

    // Runs before each test function, so a reminder dismissed in one test is back in the next.
    void init()
    {
        m_window = std::make_unique<ReminderWindow>();
        m_window->setReminders({due(1, u"Riunione"_s, QDateTime(QDate(2027, 3, 1), QTime(10, 0))),
                                due(2, u"Dentista"_s, QDateTime(QDate(2027, 3, 1), QTime(11, 30))),
                                due(3, u"Palestra"_s, QDateTime(QDate(2027, 3, 2), QTime(18, 0)), 4)});
        m_window->show();
    }

    void titleAndSelectionTexts()
    {
        QCOMPARE(m_window->windowTitle(), u"3 Reminders"_s);
        QCOMPARE(labelText("labelSubject"), u"Riunione"_s);
        QCOMPARE(labelText("labelStartTime"), u"Start time: 01/03/2027 10:00"_s);
        // These are positions in the list, not ids: 0 and 2 pick ids 1 and 3.
        m_window->selectReminders({0, 2});
        QCOMPARE(labelText("labelSubject"), u"2 reminders are selected"_s);
        // Several reminders have no single start, so the line is left empty.
        QCOMPARE(labelText("labelStartTime"), QString());

        // The new list replaces the old one, and a count of one takes the singular caption.
        m_window->setReminders({due(2, u"Dentista"_s, QDateTime(QDate(2027, 3, 1), QTime(11, 30)))});
        QCOMPARE(m_window->windowTitle(), u"1 Reminder"_s);
    }

    void dismissSnoozeAndOpenAskTheOwner()
    {
        QList<qint64> dismissed;
        QList<qint64> snoozed;
        int snoozeMinutes = 0;
        qint64 opened = 0;
        // Ids pile up over the clicks, so the final lists also show the order.
        connect(m_window.get(), &ReminderWindow::dismissed, this, [&](const QList<DueReminder> &r) { dismissed += idsOf(r); });
        connect(m_window.get(), &ReminderWindow::snoozed, this, [&](const QList<DueReminder> &r, int minutes) {
            snoozed += idsOf(r);
            snoozeMinutes = minutes;
        });
        connect(m_window.get(), &ReminderWindow::openRequested, this, [&](const DueReminder &r) { opened = r.appointment.id; });

        // Nothing was selected by hand: the first reminder is already selected after
        // setReminders().
        click("buttonOpenItem");
        QCOMPARE(opened, 1);
        click("buttonDismiss");
        QCOMPARE(dismissed, QList<qint64>{1});
        // The window drops the dismissed reminder from its own list; the owner is just told.
        QCOMPARE(idsOf(m_window->reminders()), (QList<qint64>{2, 3}));
        QCOMPARE(m_window->windowTitle(), u"2 Reminders"_s);

        auto *lead = m_window->findChild<QComboBox *>(u"comboSnooze"_s);
        QCOMPARE(lead->currentText(), u"5 minuti"_s);
        lead->setCurrentIndex(lead->findText(u"1 ora"_s));
        click("buttonSnooze");
        // The selection has moved on to id 2.
        QCOMPARE(snoozed, QList<qint64>{2});
        QCOMPARE(snoozeMinutes, 60);

        // Id 2 left the list when snoozed, so this reports id 3 alone, and the emptied window
        // hides itself.
        click("buttonDismissAll");
        QCOMPARE(dismissed, (QList<qint64>{1, 3}));
        QVERIFY(m_window->reminders().isEmpty());
        QVERIFY(!m_window->isVisible());
    }
};

// Widgets need a QApplication, which the guiless variant does not create.
QTEST_MAIN(TestReminderWindow)
#include "tst_reminderwindow.moc"
