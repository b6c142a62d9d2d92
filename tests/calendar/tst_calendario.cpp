// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveFixture.h"
#include "calendar/FinestraCalendario.h"
#include "components/Errors.h"
#include "components/app/ActivationTracker.h"
#include "components/appointments/SchedulerModel.h"
#include "components/monthcalendar/MonthCalendar.h"
#include "components/dialogs/FileDialog.h"
#include "components/dialogs/MessageBox.h"
#include "components/scheduler/AppointmentDialog.h"
#include "components/scheduler/OccurrenceChoiceDialog.h"
#include "components/scheduler/ReminderWindow.h"
#include "components/scheduler/Scheduler.h"
#include "components/scheduler/SchedulerView.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QStringDecoder>
#include <QLineEdit>
#include <QMenu>
#include <QSqlError>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Drives the calendar window the way a user does, with synthesized clicks, keys, drags and menu
// actions, and checks the outcome in the scheduler view, in the Events table and in the list of
// message boxes shown. Each test starts from a new archive and window built by init, with the time
// set to 10:00 on the Wednesday below. Tests put rows in with SQL and then trigger a refresh,
// because the view knows nothing of them until the window reads the archive again. Table helpers
// turn rows into strings joined by bars, so a failed comparison prints the whole row.
const QDate Today(2026, 12, 16);

QDateTime at(const QDate &day, int hour, int minute = 0)
{
    return QDateTime(day, QTime(hour, minute));
}

// sendEvent delivers synchronously, so the widget has handled the event when this returns.
// `buttons` is the state after the event: a press and the moves pass LeftButton, while the release
// passes NoButton.
void send(QWidget *widget, QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Presses at `from`, moves in two steps and lets go at `to`.
void drag(QWidget *widget, const QPoint &from, const QPoint &to)
{
    send(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // The halfway point is shifted one pixel down, so the widget gets an intermediate move before
    // the final one. From (100, 50) to (100, 90) the moves go to (100, 71) and then (100, 90).
    send(widget, QEvent::MouseMove, (from + to) / 2 + QPoint(0, 1), Qt::LeftButton);
    send(widget, QEvent::MouseMove, to, Qt::LeftButton);
    send(widget, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

}

// The calendar window on a real archive: its view buttons, its return to
// today, edits made in the scheduler landing in Events, and the refresh.
class TestCalendario : public QObject
{
    Q_OBJECT

    std::unique_ptr<ArchiveFixture> m_archive;
    // Declared after the archive, so it is destroyed first by default. The window works on a data
    // module that the fixture owns and must not outlive it.
    std::unique_ptr<FinestraCalendario> m_window;

    // Looked up again at each call, so it follows m_window when a test replaces the window.
    SchedulerView *view() const { return m_window->scheduler()->view(); }

    // Takes the first button whose text equals the caption exactly, searching all descendants of
    // the window. The click goes through QTest, so it needs a button that is enabled and laid out.
    void press(const QString &caption)
    {
        for (QAbstractButton *button : m_window->findChildren<QAbstractButton *>()) {
            if (button->text() == caption) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        // QFAIL returns from this helper only. The calling test is marked as failed but goes on
        // with its next line.
        QFAIL(qPrintable(u"no button "_s + caption));
    }

    // The text must match exactly, including any ampersand of a mnemonic, as in "&Esci". Callers
    // that trigger the result directly rely on the item existing, since the answer is null when
    // nothing matches.
    QAction *menuItem(const QString &text) const
    {
        for (QAction *action : m_window->findChildren<QAction *>())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    // The rows of Events as "caption|start|finish|resource".
    QStringList storedEvents() const
    {
        // Reads through the archive's own connection, so it sees what the window has just written
        // without any refresh.
        QSqlQuery q(m_archive->data->connessione()->database());
        // Ordering by ID keeps the rows in a fixed order, which tests that look at the second or
        // last row depend on. If the query fails, its error text comes back as the single row, so
        // the comparison fails and prints the reason.
        if (!q.exec(u"SELECT Caption, Start, Finish, ResourceID FROM Events ORDER BY ID"_s))
            return {q.lastError().text()};
        QStringList rows;
        // A null resource becomes an empty string, which is why expected rows without a resource
        // end in a bar. The four values are substituted in one pass, so a percent sign in a
        // caption is not taken for a placeholder.
        while (q.next())
            rows << u"%1|%2|%3|%4"_s.arg(q.value(0).toString(), q.value(1).toDateTime().toString(Qt::ISODate),
                                         q.value(2).toDateTime().toString(Qt::ISODate), q.value(3).toString());
        return rows;
    }

    // Gives a point outside the widget when the appointment has no box among the days shown, so
    // the test must bring its day into view first.
    QPoint centreOf(qint64 id) const
    {
        const int item = view()->itemOf(id);
        return item >= 0 ? view()->itemRect(item).center() : QPoint(-1, -1);
    }


    // Runs a statement on the archive and reads it in, as a refresh would.
    void writeEvents(const QString &statement)
    {
        QSqlQuery q(m_archive->data->connessione()->database());
        // A failing statement leaves the helper here, before the refresh, and marks the test as
        // failed with the database's error.
        QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
        menuItem(u"Refresh dati"_s)->trigger();
    }

    // The rows of Events as "type|parent|index|start".
    QStringList storedRows() const
    {
        // Null ParentID and RecurrenceIndex become empty strings, so a series' own row reads
        // "1|||start" while a row for one of its occurrences carries both values.
        QSqlQuery q(m_archive->data->connessione()->database());
        if (!q.exec(u"SELECT Type, ParentID, RecurrenceIndex, Start FROM Events ORDER BY ID"_s))
            return {q.lastError().text()};
        QStringList rows;
        while (q.next())
            rows << u"%1|%2|%3|%4"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                         q.value(3).toDateTime().toString(Qt::ISODate));
        return rows;
    }

    // The starts of the boxes drawn for `caption`, in order.
    QList<QDateTime> shownStarts(const QString &caption) const
    {
        // Collects one entry per box, not per appointment: something drawn in two resource columns
        // gives its start twice.
        QList<QDateTime> starts;
        for (const SchedulerView::Item &item : view()->items())
            if (item.occurrence.appointment->caption == caption)
                starts.append(item.occurrence.start);
        // Sorting frees the tests from the order in which the view keeps its boxes.
        std::sort(starts.begin(), starts.end());
        return starts;
    }

    // Occurrences of a series share the series' id, so the start is needed to tell them apart. An
    // occurrence that was changed has a row and an id of its own, and centreOf finds it.
    QPoint centreOfOccurrence(qint64 id, const QDateTime &start) const
    {
        const int item = view()->itemOf(id, start);
        return item >= 0 ? view()->itemRect(item).center() : QPoint(-1, -1);
    }

    // Runs a statement on the archive's file through a connection of its
    // own, as another copy of the program would.
    void writeAsAnotherCopy(const QString &statement)
    {
        {
            // The connection has its own name, so it stands beside the archive's connection
            // instead of replacing it. The inner block destroys the database handle and the query
            // before removeDatabase runs; Qt warns that the connection is still in use if either
            // is alive at that point.
            QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"altraCopia"_s);
            other.setDatabaseName(m_archive->data->connessione()->database().databaseName());
            QVERIFY(other.open());
            QSqlQuery q(other);
            QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
            other.close();
        }
        QSqlDatabase::removeDatabase(u"altraCopia"_s);
    }

    // Looks at the boxes drawn now, so an appointment outside the days shown counts as absent even
    // when it is loaded.
    bool showsCaption(const QString &caption) const
    {
        for (const SchedulerView::Item &item : view()->items())
            if (item.occurrence.appointment->caption == caption)
                return true;
        return false;
    }

    // Fires the timer's signal by name, because QTimer's timeout is private and cannot be emitted
    // from here. The connected slots run before the call returns, so a test need not wait for the
    // real interval.
    void tick() { QVERIFY(QMetaObject::invokeMethod(m_window->AggiornamentoPeriodico, "timeout")); }

    ReminderWindow *reminders() const { return m_window->promemoriaAppuntamenti(); }

    // Finds the button by its object name, not by its caption. click() needs no mouse position,
    // but does nothing on a disabled button, so a test selects the reminders to act on first.
    void clickReminderButton(const char *name)
    {
        auto *button = reminders()->findChild<QPushButton *>(QString::fromLatin1(name));
        QVERIFY(button);
        button->click();
    }

private Q_SLOTS:
    // QtTest calls this before each test function, and again before each row of a data-driven one,
    // so no row sees what an earlier row wrote.
    void init()
    {
        m_archive = std::make_unique<ArchiveFixture>(at(Today, 10));
        m_window = std::make_unique<FinestraCalendario>();
        m_window->setDataModule(m_archive->data.get());
        m_window->show();
        // Later clicks and drags use pixel positions, so the window must be on screen and laid out
        // before a test starts.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // The window goes first because it still points at the data module inside the archive.
        m_window.reset();
        m_archive.reset();
    }

    void viewButtons_data()
    {
        QTest::addColumn<QList<QDate>>("before");
        QTest::addColumn<int>("kindBefore");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<QDate>>("after");
        QTest::addColumn<int>("kind");
        using K = SchedulerView::Kind;
        // The last day of March is chosen because the month view must reach back to the month's
        // start. March 2026 begins on a Sunday, so its first week starts on Monday 23 February,
        // and its last ends on Sunday 5 April: six whole weeks, 42 days.
        const QList<QDate> march31{QDate(2026, 3, 31)};
        QList<QDate> marchWeeks;
        for (QDate d(2026, 2, 23); d <= QDate(2026, 4, 5); d = d.addDays(1))
            marchWeeks << d;
        const QList<QDate> threeDays{QDate(2026, 12, 9), QDate(2026, 12, 10), QDate(2026, 12, 11)};
        QTest::newRow("Mese from 31 March") << march31 << int(K::Day) << u"Mese"_s << marchWeeks << int(K::Month);
        QTest::newRow("Giorni keeps the first of several days")
            << threeDays << int(K::Month) << u"Giorni"_s << QList<QDate>{threeDays.first()} << int(K::Day);
        // The selection shrinks to one day even though the view then draws the whole week around
        // it; selected days and shown days are separate things.
        QTest::newRow("Settimana keeps the first day") << threeDays << int(K::Day) << u"Settimana"_s
                                                       << QList<QDate>{threeDays.first()} << int(K::Week);
        QTest::newRow("Oggi keeps the view") << marchWeeks << int(K::Month) << u"Oggi"_s << QList<QDate>{Today}
                                             << int(K::Month);
        QTest::newRow("Anno keeps the days") << threeDays << int(K::Week) << u"Anno"_s << threeDays << int(K::Year);
    }

    void viewButtons()
    {
        QFETCH(QList<QDate>, before);
        QFETCH(int, kindBefore);
        QFETCH(QString, button);
        QFETCH(QList<QDate>, after);
        QFETCH(int, kind);
        // Days and kind are set directly on the view, so the button is the one step that goes
        // through the window.
        view()->setSelectedDays(before);
        view()->setKind(SchedulerView::Kind(kindBefore));
        press(button);
        QCOMPARE(view()->selectedDays(), after);
        QCOMPARE(int(view()->kind()), kind);
        // takeShown hands over the boxes recorded so far and empties the list. Comparing it with
        // an empty list proves that nothing was reported to the user.
        QCOMPARE(MessageBox::takeShown(), {});
    }

    // Days picked on the month navigator become the view's days; the
    // navigator stacks five months in a row.
    void navigatorPicksDays()
    {
        Scheduler *scheduler = m_window->scheduler();
        // The window opens on today's month, so five months run from 1 December 2026 to 30 April
        // 2027.
        QCOMPARE(scheduler->navigatorFirstDay(), QDate(2026, 12, 1));
        QCOMPARE(scheduler->navigatorLastDay(), QDate(2027, 4, 30));
        // Months are numbered from 0, so 1 is January 2027.
        scheduler->navigatorMonth(1)->selectRange(QDate(2027, 1, 5), QDate(2027, 1, 7));
        QCOMPARE(view()->selectedDays(), (QList<QDate>{QDate(2027, 1, 5), QDate(2027, 1, 6), QDate(2027, 1, 7)}));
        press(u"Giorni"_s);
        QCOMPARE(view()->selectedDays(), QList<QDate>{QDate(2027, 1, 5)});
        // The selection also travels back: after "Giorni" reduces the view to one day, the
        // navigator's first month reports 5 January, although the range was picked on its second.
        QCOMPARE(scheduler->navigatorMonth(0)->selectedDates(), QList<QDate>{QDate(2027, 1, 5)});
    }

    // The day clicked in the month view, or the day of the appointment
    // picked there, is the one "Giorni" and "Settimana" show.
    void dayAndWeekShowTheDayChosenInTheMonth()
    {
        press(u"Mese"_s);
        QTest::mouseClick(view(), Qt::LeftButton, {}, view()->dayRect(QDate(2026, 12, 22)).center());
        press(u"Giorni"_s);
        QCOMPARE(view()->selectedDays(), QList<QDate>{QDate(2026, 12, 22)});

        press(u"Mese"_s);
        // 2 January can be clicked here because December's month view fills its last week, up to
        // Sunday 3 January. Its week starts on Monday 28 December, so the week view has to cross
        // the year's end.
        QTest::mouseClick(view(), Qt::LeftButton, {}, view()->dayRect(QDate(2027, 1, 2)).center());
        press(u"Settimana"_s);
        QCOMPARE(view()->firstShownDay(), QDate(2026, 12, 28));

        writeEvents(u"INSERT INTO Events (Type, Start, Finish, Options, Caption, State, LabelColor) VALUES "
                    "(0, '2027-01-13T09:00:00', '2027-01-13T10:00:00', 0, 'Banca', 2, 0)"_s);
        press(u"Mese"_s);
        // The row just written is the only one in Events, so the first appointment of the model is
        // the one wanted.
        const qint64 banca = m_window->modello()->appointments().first().id;
        // This click lands on an appointment's box instead of on an empty part of the day. It
        // selects the appointment, and "Giorni" must then take the day from the appointment's
        // start.
        QTest::mouseClick(view(), Qt::LeftButton, {}, centreOf(banca));
        QCOMPARE(view()->selectedAppointment(), banca);
        press(u"Giorni"_s);
        QCOMPARE(view()->selectedDays(), QList<QDate>{QDate(2027, 1, 13)});
    }

    void weekViewShowsTheWeekOfTheFirstDay()
    {
        // 17 December is a Thursday, so the week runs from Monday the 14th to Sunday the 20th.
        view()->setSelectedDays({QDate(2026, 12, 17)});
        press(u"Settimana"_s);
        QCOMPARE(view()->firstShownDay(), QDate(2026, 12, 14));
        QCOMPARE(view()->lastShownDay(), QDate(2026, 12, 20));
    }

    void closeAndExitHide()
    {
        press(u"Chiudi"_s);
        // Closing hides the window and keeps the object alive, so the same window can be shown
        // again for the menu's half of the test.
        QVERIFY(m_window->isHidden());
        m_window->show();
        QAction *exit = menuItem(u"&Esci"_s);
        QVERIFY(exit);
        QCOMPARE(exit->shortcut(), QKeySequence(u"Ctrl+X"_s));
        exit->trigger();
        QVERIFY(m_window->isHidden());
    }

    void activationReturnsToToday_data()
    {
        QTest::addColumn<QList<QDate>>("before");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<QDate>>("after");
        using K = SchedulerView::Kind;
        QTest::newRow("another month, one day") << QList<QDate>{QDate(2027, 2, 10)} << int(K::Day) << QList<QDate>{Today};
        // Two days selected in February become today and the day after: the count is kept and the
        // run starts at today.
        QTest::newRow("several days keep their number")
            << QList<QDate>{QDate(2027, 2, 10), QDate(2027, 2, 11)} << int(K::Day)
            << QList<QDate>{Today, Today.addDays(1)};
        QList<QDate> febWeek, decWeeks;
        for (QDate d(2027, 2, 8); d <= QDate(2027, 2, 14); d = d.addDays(1))
            febWeek << d;
        for (QDate d(2026, 12, 14); d <= QDate(2026, 12, 27); d = d.addDays(1))
            decWeeks << d;
        // Seven days counted from Wednesday the 16th end on Tuesday the 22nd and touch two weeks.
        // The week view widens them to whole weeks, so the selection becomes the fourteen days
        // from the 14th to the 27th.
        QTest::newRow("a week, realigned to whole weeks") << febWeek << int(K::Week) << decWeeks;
        QList<QDate> thisWeek = decWeeks.mid(0, 7);
        // Today lies inside this week, so the seven days stay as they are instead of being counted
        // again from today. The selected cell does go back to today at 8:00 in this case too.
        QTest::newRow("today already selected: nothing moves") << thisWeek << int(K::Week) << thisWeek;
    }

    void activationReturnsToToday()
    {
        QFETCH(QList<QDate>, before);
        QFETCH(int, kind);
        QFETCH(QList<QDate>, after);
        ActivationTracker tracker;
        QWidget other;
        m_window->setActivationTracker(&tracker);
        tracker.watch(&other);
        view()->setKind(SchedulerView::Kind(kind));
        view()->setSelectedDays(before);
        // Puts the cell at 15:00 on a day other than today, so that finding it at 8:00 today
        // afterwards proves that the activation moved it.
        view()->selectTimeCell(at(before.first(), 15), 0);
        // The other window becomes active first, so marking the calendar active is a real change
        // from one window to another.
        tracker.markActive(&other);
        tracker.markActive(m_window.get());
        QCOMPARE(view()->selectedDays(), after);
        QCOMPARE(int(view()->kind()), kind);
        QCOMPARE(view()->cellStart(), at(Today, 8));
        // Zero stands for no resource here, and for no selected appointment in the next check.
        QCOMPARE(view()->cellResource(), 0);
        QCOMPARE(view()->selectedAppointment(), 0);
    }

    // Typing into a cell creates, dragging moves and resizes, Delete
    // removes: each step is in Events at once.
    void editsReachEvents()
    {
        view()->setKind(SchedulerView::Kind::Week);
        view()->setSelectedDays({Today});
        // The drags below work on pixels, so the hours they use are scrolled into view first.
        view()->scrollToTime(QTime(8, 0));
        view()->selectTimeCell(at(Today, 10));
        view()->setFocus();
        // The key that opens the inline editor is also its first character, so the test types "D"
        // here and just "entista" afterwards.
        QTest::keyClick(view(), 'D');
        QVERIFY(view()->inlineEditor());
        QTest::keyClicks(view()->inlineEditor(), u"entista"_s);
        QTest::keyClick(view()->inlineEditor(), Qt::Key_Return);
        // A new appointment takes the half hour of the cell it was typed in, from 10:00 to 10:30,
        // and has no resource.
        QCOMPARE(storedEvents(), QStringList{u"Dentista|2026-12-16T10:00:00|2026-12-16T10:30:00|"_s});
        // The appointment just created stays selected, which is how the test learns its id. Later
        // moves and resizes keep that id.
        const qint64 id = view()->selectedAppointment();
        QVERIFY(id != 0);

        // Typing then Escape leaves nothing behind.
        view()->selectTimeCell(at(Today, 12));
        QTest::keyClick(view(), 'X');
        QTest::keyClick(view()->inlineEditor(), Qt::Key_Escape);
        QCOMPARE(storedEvents().size(), 1);

        // Clicking another cell keeps what was typed, at the cell typed in.
        view()->selectTimeCell(at(Today, 14));
        QTest::keyClick(view(), 'P');
        QTest::keyClicks(view()->inlineEditor(), u"alestra"_s);
        // The click aims at 16:00 while the text was typed at 14:00, so the stored start shows
        // which of the two cells was used.
        QTest::mouseClick(view(), Qt::LeftButton, {}, view()->timeCellRect(at(Today, 16)).center());
        // Polls instead of checking once, as the row may be written after the click has returned,
        // when the event loop runs.
        QTRY_COMPARE(storedEvents().size(), 2);
        QCOMPARE(storedEvents().at(1), u"Palestra|2026-12-16T14:00:00|2026-12-16T14:30:00|"_s);
        QVERIFY(!view()->inlineEditor());
        QSqlQuery palestra(m_archive->data->connessione()->database());
        QVERIFY(palestra.exec(u"SELECT ID FROM Events WHERE Caption = 'Palestra'"_s) && palestra.next());
        // Removes the second appointment directly, so the drags that follow can compare the whole
        // table with a single row.
        view()->deleteAppointment(palestra.value(0).toLongLong());
        QCOMPARE(storedEvents().size(), 1);

        // One row of the grid is half an hour. The next line measures a day's width as the
        // distance between the left edges of two columns.
        const int row = view()->timeCellRect(at(Today, 10)).height();
        const int column = view()->columns().at(1).left - view()->columns().at(0).left;
        // One column right and two rows down means a day and an hour later: from the 16th at 10:00
        // to the 17th at 11:00, still half an hour long.
        drag(view(), centreOf(id), centreOf(id) + QPoint(column, 2 * row));
        QCOMPARE(storedEvents(), QStringList{u"Dentista|2026-12-17T11:00:00|2026-12-17T11:30:00|"_s});

        const QRect box = view()->itemRect(view()->itemOf(id));
        // Grabbing one pixel inside the lower edge resizes instead of moving. Two rows further
        // down the finish goes from 11:30 to 12:30 while the start stays.
        drag(view(), QPoint(box.center().x(), box.bottom() - 1), QPoint(box.center().x(), box.bottom() + 2 * row));
        QCOMPARE(storedEvents(), QStringList{u"Dentista|2026-12-17T11:00:00|2026-12-17T12:30:00|"_s});

        const QRect resized = view()->itemRect(view()->itemOf(id));
        // The upper edge works the same way: one row up brings the start from 11:00 to 10:30 and
        // leaves the finish alone. The box is measured again before each drag because the previous
        // one changed it.
        drag(view(), QPoint(resized.center().x(), resized.top() + 1), QPoint(resized.center().x(), resized.top() - row));
        QCOMPARE(storedEvents(), QStringList{u"Dentista|2026-12-17T10:30:00|2026-12-17T12:30:00|"_s});

        QTest::mouseClick(view(), Qt::LeftButton, {}, centreOf(id));
        QCOMPARE(view()->selectedAppointment(), id);
        QTest::keyClick(view(), Qt::Key_Delete);
        QCOMPARE(storedEvents(), QStringList{});
        QCOMPARE(MessageBox::takeShown(), {});
    }

    // An appointment written off the grid by another tool lands on a row
    // when dragged, keeping its length.
    void dragSnapsToTheGrid()
    {
        // Inserts with its own query instead of writeEvents because it needs lastInsertId
        // afterwards.
        QSqlQuery q(m_archive->data->connessione()->database());
        QVERIFY(q.exec(u"INSERT INTO Events (Type, Start, Finish, Options, Caption, State, LabelColor) VALUES "
                       "(0, '2026-12-16T10:10:00', '2026-12-16T10:50:00', 0, 'Storto', 2, 0)"_s));
        menuItem(u"Refresh dati"_s)->trigger();
        view()->scrollToTime(QTime(8, 0));
        const qint64 id = q.lastInsertId().toLongLong();
        const int row = view()->timeCellRect(at(Today, 10)).height();
        drag(view(), centreOf(id), centreOf(id) + QPoint(0, row));
        // One row down from 10:10 would be 10:40. The start falls back to the row at 10:30, and
        // the finish follows from the length of 40 minutes, giving 11:10.
        QCOMPARE(storedEvents(), QStringList{u"Storto|2026-12-16T10:30:00|2026-12-16T11:10:00|"_s});
    }

    // In the month view an appointment dragged to another day keeps its times.
    void monthDragMovesTheDay()
    {
        view()->selectTimeCell(at(Today, 9));
        QTest::keyClick(view(), 'S');
        QTest::keyClick(view()->inlineEditor(), Qt::Key_Return);
        const qint64 id = view()->selectedAppointment();
        press(u"Mese"_s);
        // Eight days on is Thursday 24 December, in another week of the same month view, so the
        // drag goes both down and across.
        const QPoint target = view()->dayRect(Today.addDays(8)).center();
        drag(view(), centreOf(id), target);
        QCOMPARE(storedEvents(), QStringList{u"S|2026-12-24T09:00:00|2026-12-24T09:30:00|"_s});
    }

    // The show-as state and the label are set from the appointment's menu.
    void menuSetsStateAndLabel()
    {
        view()->selectTimeCell(at(Today, 9));
        QTest::keyClick(view(), 'M');
        QTest::keyClick(view()->inlineEditor(), Qt::Key_Return);
        const qint64 id = view()->selectedAppointment();
        const auto trigger = [&](const QString &submenu, const QString &item) {
            // The menu is built anew for each choice and belongs to the caller, so the smart
            // pointer deletes it on every way out.
            std::unique_ptr<QMenu> menu(view()->createAppointmentMenu(id));
            // Looks for the submenu by its exact text, then for the entry inside it, and returns
            // as soon as the entry has been triggered. The failure below is reached when no pair
            // matched.
            for (QAction *action : menu->actions())
                if (action->menu() && action->text() == submenu)
                    for (QAction *choice : action->menu()->actions())
                        if (choice->text() == item)
                            return choice->trigger();
            QFAIL(qPrintable(submenu + u" / "_s + item));
        };
        trigger(u"Mostra come.."_s, u"&Fuori ufficio"_s);
        trigger(u"&Label"_s, u"Compleanno"_s);
        QSqlQuery q(m_archive->data->connessione()->database());
        QVERIFY(q.exec(u"SELECT State, LabelColor, Type, Options FROM Events"_s) && q.next());
        // "Fuori ufficio" is stored as state 3 and "Compleanno" as label 8. The two checks after
        // them make sure that the menu left Type and Options at 0.
        QCOMPARE(q.value(0).toInt(), 3);
        QCOMPARE(q.value(1).toInt(), 8);
        QCOMPARE(q.value(2).toInt(), 0);
        QCOMPARE(q.value(3).toInt(), 0);
    }

    // A resource column books the appointment for its resource; one without a
    // resource shows in every column.
    void resourcesSplitTheDay()
    {
        QSqlQuery q(m_archive->data->connessione()->database());
        QVERIFY(q.exec(u"INSERT INTO Nominativi (Nome) VALUES ('Furgone'), ('Camion')"_s));
        QVERIFY(q.exec(u"INSERT INTO Events (Type, Start, Finish, Options, Caption, State, LabelColor) VALUES "
                       "(0, '2026-12-16T09:00:00', '2026-12-16T10:00:00', 0, 'Per tutti', 2, 0)"_s));
        menuItem(u"Refresh dati"_s)->trigger();
        view()->setKind(SchedulerView::Kind::Day);
        // Two rows in Nominativi give the day two columns, one for each resource.
        QCOMPARE(view()->columns().size(), 2);
        int shown = 0;
        // Counts boxes, adding one for each match. The appointment has no ResourceID and must come
        // out as 2, once in each column.
        for (const SchedulerView::Item &item : view()->items())
            shown += item.occurrence.appointment->caption == u"Per tutti"_s;
        QCOMPARE(shown, 2);
        // The id comes from the column itself, so the test does not depend on the numbers the
        // table hands out.
        const qint64 camion = view()->columns().at(1).resource;
        view()->selectTimeCell(at(Today, 14), camion);
        QTest::keyClick(view(), 'C');
        QTest::keyClick(view()->inlineEditor(), Qt::Key_Return);
        QCOMPARE(storedEvents().last(), u"C|2026-12-16T14:00:00|2026-12-16T14:30:00|%1"_s.arg(camion));
    }

    // Another copy of the program writes an appointment; the refresh shows
    // it and the view keeps its days, its kind and its selection.
    void refreshShowsOtherWrites()
    {
        view()->setKind(SchedulerView::Kind::Week);
        view()->setSelectedDays({Today});
        view()->selectTimeCell(at(Today, 9));
        QTest::keyClick(view(), 'A');
        QTest::keyClick(view()->inlineEditor(), Qt::Key_Return);
        // Kept for the last check: the reload resets the model, and the view has to find the same
        // appointment again by its id.
        const qint64 mine = view()->selectedAppointment();
        writeAsAnotherCopy(u"INSERT INTO Events (Type, Start, Finish, Options, Caption, State, LabelColor) VALUES "
                           "(0, '2026-12-18T15:00:00', '2026-12-18T16:00:00', 0, 'Da altrove', 2, 3)"_s);
        QCOMPARE(m_window->AggiornamentoPeriodico->interval(), 30000);
        QVERIFY(m_window->AggiornamentoPeriodico->isActive());
        // The model is reset once for each load, so counting resets counts the loads.
        QSignalSpy reloads(m_window->modello(), &QAbstractItemModel::modelReset);
        m_window->aggiornaDalArchivio();
        QCOMPARE(reloads.count(), 1); // both tables read, the scheduler loaded once
        QVERIFY(showsCaption(u"Da altrove"_s));
        QCOMPARE(int(view()->kind()), int(SchedulerView::Kind::Week));
        QCOMPARE(view()->selectedDays(), QList<QDate>{Today});
        QCOMPARE(view()->selectedAppointment(), mine);
    }

    // The periodic refresh loads the scheduler only when rows of Events or
    // Nominativi changed, not at every tick nor when another copy wrote to
    // another table of the same file.
    void refreshLoadsOnlyWhatChanged_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("loads");
        // An empty statement means that no other copy writes, so the second tick must find nothing
        // new.
        QTest::newRow("nothing written") << QString() << 0;
        QTest::newRow("a deadline") << u"INSERT INTO Movimenti (Data, IDDestinatari, Importo) VALUES ('2026-12-20', 1, 100)"_s << 0;
        QTest::newRow("an appointment")
            << u"INSERT INTO Events (Type, Start, Finish, Options, Caption, State, LabelColor) VALUES "
               "(0, '2026-12-16T15:00:00', '2026-12-16T16:00:00', 0, 'Da altrove', 2, 3)"_s
            << 1;
        QTest::newRow("a resource") << u"INSERT INTO Nominativi (Nome) VALUES ('Furgone')"_s << 1;
    }

    void refreshLoadsOnlyWhatChanged()
    {
        QFETCH(QString, statement);
        QFETCH(int, loads);
        QSignalSpy reloads(m_window->modello(), &QAbstractItemModel::modelReset);
        // A first tick with nothing written sets the baseline: opening the window must leave no
        // change still waiting to be loaded.
        tick();
        QCOMPARE(reloads.count(), 0);
        if (!statement.isEmpty())
            writeAsAnotherCopy(statement);
        tick();
        QCOMPARE(reloads.count(), loads);
        // The same change must not be loaded twice, so a further tick leaves the count where it
        // was.
        tick();
        QCOMPARE(reloads.count(), loads);
        QCOMPARE(MessageBox::takeShown(), {});
    }

    // While the window is hidden, what another copy wrote reaches the
    // reminders at the next tick without loading the scheduler, which loads
    // it when the window shows.
    void hiddenRefreshFeedsOnlyTheReminders()
    {
        m_window->hide();
        QSignalSpy reloads(m_window->modello(), &QAbstractItemModel::modelReset);
        // The reminder is due at 10:00, a quarter of an hour before the start, which is exactly
        // the time the archive was set up with. Options holds 4, the bit that dismissing a
        // reminder clears.
        writeAsAnotherCopy(u"INSERT INTO Events (Type, Start, Finish, Options, Caption, State, LabelColor, "
                           "ReminderDate, ReminderMinutes) VALUES (0, '2026-12-16T10:15:00', "
                           "'2026-12-16T11:00:00', 4, 'Banca', 2, 0, '2026-12-16T10:00:00', 15)"_s);
        tick();
        QCOMPARE(reloads.count(), 0);
        QVERIFY(reminders()->isVisible());
        QCOMPARE(reminders()->reminders().size(), 1);
        QCOMPARE(reminders()->reminders().first().appointment.caption, u"Banca"_s);
        // Dismissed while the scheduler is behind, it stays dismissed.
        reminders()->selectReminders({0});
        // The model has not loaded this row yet, so the dismissal has to reach Events without it.
        // The tick that follows reads the table again and would bring the reminder back otherwise.
        clickReminderButton("buttonDismiss");
        tick();
        QVERIFY(!reminders()->isVisible());

        m_window->show();
        // Showing the window makes up for the load put off while it was hidden, and does so once.
        QCOMPARE(reloads.count(), 1);
        view()->setSelectedDays({Today});
        QVERIFY(showsCaption(u"Banca"_s));
        // The row loaded now already carries the dismissal made earlier.
        QVERIFY(!m_window->modello()->appointments().first().hasReminder());
        // Hiding and showing again with nothing new written must not cause another load, so the
        // count stays at 1.
        m_window->hide();
        tick();
        m_window->show();
        QCOMPARE(reloads.count(), 1);
    }

    // Opening the archive closes and opens Events and Nominativi one by one:
    // the scheduler loads once (shown) or not at all until it shows (hidden),
    // and the reminders due at start-up show either way.
    void startUpLoadsOnce_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("calendar shown") << true;
        QTest::newRow("calendar hidden") << false;
    }

    void startUpLoadsOnce()
    {
        QFETCH(bool, shown);
        writeEvents(u"INSERT INTO Events (Type, Start, Finish, Options, Caption, State, LabelColor, ReminderDate, "
                    "ReminderMinutes) VALUES (0, '2026-12-16T10:15:00', '2026-12-16T11:00:00', 4, 'Banca', 2, 0, "
                    "'2026-12-16T10:00:00', 15)"_s);
        // The window from init is closed, as the test needs one that sees an archive being opened
        // from the start. Its row stays in the archive's folder, where the second data module
        // finds it.
        m_window.reset();
        ModuloDati data(m_archive->folder());
        {
            // The inner block ends the window before the data module it points to.
            FinestraCalendario window;
            window.setDataModule(&data);
            if (shown)
                window.show();
            // Created after the window is shown, so that just the loads caused by opening the
            // archive are counted.
            QSignalSpy reloads(window.modello(), &QAbstractItemModel::modelReset);
            data.apriAllAvvio();
            // A shown window loads during the opening itself. A hidden one waits for the show()
            // below, which changes nothing for a window already visible, so both cases then stand
            // at 1.
            QCOMPARE(reloads.count(), shown ? 1 : 0);
            QVERIFY(window.promemoriaAppuntamenti()->isVisible());
            QCOMPARE(window.promemoriaAppuntamenti()->reminders().size(), 1);
            window.show();
            QCOMPARE(reloads.count(), 1);
            QCOMPARE(window.modello()->appointments().size(), 1);
            // Switching to the same archive again: once more, once.
            data.apriArchivio(data.archivioInUso());
            QCOMPARE(reloads.count(), 2);
            QCOMPARE(window.modello()->appointments().size(), 1);
        }
        QCOMPARE(MessageBox::takeShown(), {});
    }

    // A weekly series stored by another tool shows each occurrence in the
    // week and month views; dragging one writes a changed occurrence, deleting
    // one a removed occurrence, and deleting the series takes every row.
    void recurringSeries()
    {
        // Mondays and Wednesdays at 9 from Monday the 14th, ten times.
        writeEvents(u"INSERT INTO Events (Type, Start, Finish, Options, Caption, State, LabelColor, RecurrenceInfo) "
                    "VALUES (1, '2026-12-14T09:00:00', '2026-12-14T10:00:00', 0, 'Palestra', 2, 0, "
                    "'RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,WE;COUNT=10')"_s);
        const qint64 id = m_window->modello()->appointments().first().id;
        press(u"Settimana"_s);
        // The week from the 14th to the 20th holds two occurrences, Monday the 14th and Wednesday
        // the 16th, worked out from the single row stored.
        QCOMPARE(shownStarts(u"Palestra"_s), (QList<QDateTime>{at(Today.addDays(-2), 9), at(Today, 9)}));
        press(u"Mese"_s);
        const QList<QDateTime> month = shownStarts(u"Palestra"_s);
        // These six dates are the part of the ten occurrences that falls in December; the other
        // four come in January.
        for (int day : {14, 16, 21, 23, 28, 30})
            QVERIFY2(month.contains(at(QDate(2026, 12, day), 9)), qPrintable(QString::number(day)));
        // The 9th is a Wednesday too, but comes before the start of the series, so the rule must
        // not be applied backwards.
        QVERIFY(!month.contains(at(QDate(2026, 12, 9), 9)));

        view()->setSelectedDays({Today});
        view()->setKind(SchedulerView::Kind::Week);
        view()->scrollToTime(QTime(8, 0));
        const int row = view()->timeCellRect(at(Today, 10)).height();
        drag(view(), centreOfOccurrence(id, at(Today, 9)), centreOfOccurrence(id, at(Today, 9)) + QPoint(0, row));
        const QString parent = QString::number(id);
        // The series' row stays as it was. The dragged occurrence gets a row of Type 3 with the
        // series as parent and index 1, since occurrences are counted from 0 and the 16th is the
        // second one.
        QCOMPARE(storedRows(), (QStringList{u"1|||2026-12-14T09:00:00"_s, u"3|%1|1|2026-12-16T09:30:00"_s.arg(parent)}));
        // The changed occurrence takes the place of the one at 9:00 instead of being drawn beside
        // it.
        QCOMPARE(shownStarts(u"Palestra"_s), (QList<QDateTime>{at(Today.addDays(-2), 9), at(Today, 9, 30)}));

        // The answer is queued before the Delete key is pressed, because the question whether one
        // occurrence or the whole series is meant comes up while that key is being handled.
        OccurrenceChoiceDialog::setNextAnswers({OccurrenceChoiceDialog::Choice::Occurrence});
        QTest::mouseClick(view(), Qt::LeftButton, {}, centreOfOccurrence(id, at(Today.addDays(-2), 9)));
        QTest::keyClick(view(), Qt::Key_Delete);
        // Deleting one occurrence adds a row instead of removing one: Type 2 with index 0 marks
        // the 14th as taken out of the series.
        QCOMPARE(storedRows().last(), u"2|%1|0|2026-12-14T09:00:00"_s.arg(parent));
        QCOMPARE(shownStarts(u"Palestra"_s), QList<QDateTime>{at(Today, 9, 30)});

        // From the changed occurrence, the whole series goes.
        OccurrenceChoiceDialog::setNextAnswers({OccurrenceChoiceDialog::Choice::Series});
        // The one box left in this week is the changed occurrence, which has an id of its own.
        // Deleting the series from it must find the parent and remove all three rows.
        const qint64 changed = view()->items().first().occurrence.appointment->id;
        QTest::mouseClick(view(), Qt::LeftButton, {}, centreOf(changed));
        QTest::keyClick(view(), Qt::Key_Delete);
        QCOMPARE(storedRows(), QStringList{});
        QCOMPARE(MessageBox::takeShown(), {});
    }

    // Series Monday/Wednesday x5 from the 14th with 21/12 moved to 12:00 and
    // 23/12 deleted, opened as a whole from its first occurrence; `change`
    // edits it in its dialog and saves.
    qint64 openSeriesWithExceptions(const std::function<void(AppointmentDialog *)> &change)
    {
        writeEvents(u"INSERT INTO Events (Type, Start, Finish, Options, Caption, State, LabelColor, RecurrenceInfo) "
                    "VALUES (1, '2026-12-14T09:00:00', '2026-12-14T10:00:00', 0, 'Corso', 2, 0, "
                    "'RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,WE;COUNT=5')"_s);
        // Taken while the series is the only row, before its exceptions are written with this id
        // as their parent.
        const qint64 id = m_window->modello()->appointments().first().id;
        // The occurrences are 14, 16, 21, 23 and 28 December, numbered from 0. So 21 December is
        // index 2, stored as changed, and 23 December is index 3, stored as removed.
        writeEvents(u"INSERT INTO Events (Type, ParentID, RecurrenceIndex, Start, Finish, Options, Caption, State, "
                    "LabelColor) VALUES (3, %1, 2, '2026-12-21T12:00:00', '2026-12-21T13:00:00', 0, 'Corso', 2, 0), "
                    "(2, %1, 3, '2026-12-23T09:00:00', '2026-12-23T10:00:00', 0, 'Corso', 2, 0)"_s.arg(id));
        press(u"Mese"_s);
        view()->selectAppointment(id, at(QDate(2026, 12, 14), 9));
        OccurrenceChoiceDialog::setNextAnswers({OccurrenceChoiceDialog::Choice::Series});
        // openAppointment blocks while its modal dialog is open. The timer has to be armed before
        // that call, so that it fires inside the dialog's own event loop, where the dialog is the
        // active modal widget.
        QTimer::singleShot(0, this, [change] {
            auto *dialog = qobject_cast<AppointmentDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            change(dialog);
            dialog->save();
        });
        // Returns once the dialog has closed, so the callers can read the stored rows straight
        // away.
        view()->openAppointment(id);
        return id;
    }

    // QtTest runs private slots without parameters as tests. This helper and the one above stand
    // in the same section but take parameters, so they are not run by themselves.
    static void setRule(AppointmentDialog *dialog, int weekDays)
    {
        // The weekdays are the one thing that varies: the count stays at five and the times stay
        // those of the 14th. Fields not set here keep the defaults of RecurrencePattern.
        RecurrencePattern pattern;
        pattern.weekDays = weekDays;
        pattern.end = RecurrencePattern::End::AfterCount;
        pattern.count = 5;
        dialog->setRecurrence(pattern, at(QDate(2026, 12, 14), 9), at(QDate(2026, 12, 14), 10));
    }

    // A series' new pattern keeps its moved and deleted occurrences on their
    // dates, under the numbers those dates now have.
    void changedPatternKeepsExceptionsOnTheirDates()
    {
        using P = RecurrencePattern;
        // With Friday added, the five occurrences are 14, 16, 18, 21 and 23 December. The 21st
        // moves from index 2 to 3 and the 23rd from 3 to 4, and the stored rows must be renumbered
        // to match.
        const qint64 id = openSeriesWithExceptions(
            [](AppointmentDialog *d) { setRule(d, P::weekDayBit(1) | P::weekDayBit(3) | P::weekDayBit(5)); });
        const QString parent = QString::number(id);
        QCOMPARE(storedRows(), (QStringList{u"1|||2026-12-14T09:00:00"_s, u"3|%1|3|2026-12-21T12:00:00"_s.arg(parent),
                                            u"2|%1|4|2026-12-23T09:00:00"_s.arg(parent)}));
        // The 23rd is missing because its removal still holds, and the 28th because the fifth
        // occurrence is now the 23rd.
        QCOMPARE(shownStarts(u"Corso"_s),
                 (QList<QDateTime>{at(QDate(2026, 12, 14), 9), at(QDate(2026, 12, 16), 9), at(QDate(2026, 12, 18), 9),
                                   at(QDate(2026, 12, 21), 12)}));
        QCOMPARE(MessageBox::takeShown(), {});
    }

    // A pattern that no longer gives an exception's date asks first; no
    // keeps everything as it was, yes drops it with the change.
    void changedPatternAsksBeforeDroppingExceptions()
    {
        using P = RecurrencePattern;
        // Queued before the dialog opens, since the question comes up while the dialog is saving.
        MessageBox::setNextAnswers({MessageBox::Answer::No});
        // Mondays alone give 14, 21 and 28 December, then 4 and 11 January. The 23rd is no longer
        // among them, so the row that marks it as removed has no date left to refer to.
        const qint64 id = openSeriesWithExceptions([](AppointmentDialog *d) { setRule(d, P::weekDayBit(1)); });
        const QString parent = QString::number(id);
        const QStringList before{u"1|||2026-12-14T09:00:00"_s, u"3|%1|2|2026-12-21T12:00:00"_s.arg(parent),
                                 u"2|%1|3|2026-12-23T09:00:00"_s.arg(parent)};
        QCOMPARE(storedRows(), before);
        // value(0) gives an empty entry when no box was shown, so the comparison fails cleanly
        // instead of reading past the end of the list.
        QCOMPARE(MessageBox::takeShown().value(0).text,
                 u"Any exceptions associated with this recurring event will be lost. Is this OK?"_s);

        MessageBox::setNextAnswers({MessageBox::Answer::Yes});
        view()->selectAppointment(id, at(QDate(2026, 12, 14), 9));
        OccurrenceChoiceDialog::setNextAnswers({OccurrenceChoiceDialog::Choice::Series});
        QTimer::singleShot(0, this, [] {
            auto *dialog = qobject_cast<AppointmentDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            setRule(dialog, P::weekDayBit(1));
            dialog->save();
        });
        view()->openAppointment(id);
        // Only the exception without a date is dropped. The one on the 21st survives and goes from
        // index 2 to 1, as the 21st is now the second occurrence.
        QCOMPARE(storedRows(), (QStringList{u"1|||2026-12-14T09:00:00"_s, u"3|%1|1|2026-12-21T12:00:00"_s.arg(parent)}));
        // The earlier takeShown emptied the list, so this counts the question of the second
        // attempt alone.
        QCOMPARE(MessageBox::takeShown().size(), 1);
    }

    // In the all-day band a drag moves whole days, whatever its height.
    void allDayBandDragMovesWholeDays_data()
    {
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all-day") << u"(0, '2026-12-16T00:00:00', '2026-12-17T00:00:00', 1, 'Ferie', 2, 0)"_s
                                 << u"Ferie|2026-12-17T00:00:00|2026-12-18T00:00:00|"_s;
        // This one is not stored as all-day, since its Options are 0. It lasts 26 hours, and its
        // drag must behave like that of the all-day appointment above.
        QTest::newRow("over two days") << u"(0, '2026-12-16T10:00:00', '2026-12-17T12:00:00', 0, 'Fiera', 2, 0)"_s
                                       << u"Fiera|2026-12-17T10:00:00|2026-12-18T12:00:00|"_s;
    }

    void allDayBandDragMovesWholeDays()
    {
        QFETCH(QString, values);
        QFETCH(QString, expected);
        writeEvents(u"INSERT INTO Events (Type, Start, Finish, Options, Caption, State, LabelColor) VALUES "_s + values);
        press(u"Settimana"_s);
        const qint64 id = m_window->modello()->appointments().first().id;
        const QRect box = view()->itemRect(view()->itemOf(id));
        const int column = view()->columns().at(1).left - view()->columns().at(0).left;
        const int row = view()->timeCellRect(at(Today, 10)).height();
        // Grabs the box in the middle of its first day. The centre of a box two days wide would
        // lie on the border between two columns.
        const QPoint from(box.left() + column / 2, box.center().y());
        // Moves one column right and one row down. In the hourly grid that row would add half an
        // hour, so unchanged times in the result show that the height was ignored.
        drag(view(), from, from + QPoint(column, row));
        QCOMPARE(storedEvents(), QStringList{expected});
    }

    // A subject typed into a cell stops at what the archive takes, as the
    // dialog's does; a text too long is refused by the name the user knows.
    void longSubjectTypedIntoACell()
    {
        press(u"Giorni"_s);
        view()->selectTimeCell(at(Today, 10));
        view()->setFocus();
        QTest::keyClick(view(), 'L');
        // With the "L" that opened the editor, 300 characters are typed. The editor stops at 255,
        // so the stored text is the "L" and 254 of the 299 letters that followed.
        QTest::keyClicks(view()->inlineEditor(), QString(299, u'x'));
        QTest::keyClick(view()->inlineEditor(), Qt::Key_Return);
        QCOMPARE(MessageBox::takeShown(), {});
        QCOMPARE(storedEvents(), QStringList{u"L%1|2026-12-16T10:00:00|2026-12-16T10:30:00|"_s.arg(QString(254, u'x'))});

        Appointment longer = m_window->modello()->appointments().first();
        longer.caption = QString(300, u'y');
        try {
            // Goes straight to the model, past the limit of the inline editor, so the length has
            // to be refused there with an exception. The line after it is reached when nothing was
            // thrown.
            m_window->modello()->changeAppointment(longer);
            QFAIL("a caption of 300 characters was written");
        } catch (const Error &e) {
            QCOMPARE(e.message(), u"Il testo di «Oggetto» è troppo lungo: 300 caratteri, al massimo 255."_s);
        }
    }

    // A rule no calendar can read shows the appointment once, and the
    // stored text is never rewritten.
    void unreadableRuleShowsOnce_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::newRow("unknown frequency") << u"RRULE:FREQ=MAI"_s;
        // The date is well formed but does not exist, since February 2027 has 28 days.
        QTest::newRow("end date no calendar has") << u"RRULE:FREQ=DAILY;UNTIL=20270231T235959"_s;
        QTest::newRow("interval out of range") << u"RRULE:FREQ=DAILY;INTERVAL=65537"_s;
    }

    void unreadableRuleShowsOnce()
    {
        QFETCH(QString, rule);
        QSqlQuery q(m_archive->data->connessione()->database());
        q.prepare(u"INSERT INTO Events (Type, Start, Finish, Options, Caption, State, LabelColor, RecurrenceInfo) "
                  "VALUES (1, '2026-12-16T11:00:00', '2026-12-16T12:00:00', 0, 'Strano', 2, 0, :rule)"_s);
        // Bound as a value, so the rule is stored character for character and can be compared with
        // itself at the end.
        q.bindValue(u":rule"_s, rule);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        menuItem(u"Refresh dati"_s)->trigger();
        press(u"Settimana"_s);
        QCOMPARE(shownStarts(u"Strano"_s), QList<QDateTime>{at(Today, 11)});
        const qint64 id = m_window->modello()->appointments().first().id;
        // Changing the label and then dragging makes the model write the row twice, and either
        // write could replace the rule's text.
        view()->setAppointmentLabel(id, 3);
        drag(view(), centreOf(id), centreOf(id) + QPoint(0, view()->timeCellRect(at(Today, 10)).height()));
        QVERIFY(q.exec(u"SELECT RecurrenceInfo, Start FROM Events"_s) && q.next());
        QCOMPARE(q.value(0).toString(), rule);
        // The drag by one row moves the stored row itself from 11:00 to 11:30.
        QCOMPARE(q.value(1).toDateTime(), at(Today, 11, 30));
    }

    // A due reminder shows (also with the calendar hidden); dismissed, it is
    // off in Events and the next check does not bring it back.
    void reminderDismissed()
    {
        m_window->hide();
        writeEvents(u"INSERT INTO Events (Type, Start, Finish, Options, Caption, State, LabelColor, ReminderDate, "
                    "ReminderMinutes) VALUES (0, '2026-12-16T10:15:00', '2026-12-16T11:00:00', 4, 'Banca', 2, 0, "
                    "'2026-12-16T10:00:00', 15)"_s);
        QVERIFY(reminders()->isVisible());
        QCOMPARE(reminders()->reminders().size(), 1);
        QCOMPARE(reminders()->reminders().first().appointment.caption, u"Banca"_s);
        // The buttons of the reminder window act on the selected entries, so the one reminder is
        // selected by its position first.
        reminders()->selectReminders({0});
        clickReminderButton("buttonDismiss");
        QVERIFY(!reminders()->isVisible());
        QSqlQuery q(m_archive->data->connessione()->database());
        QVERIFY(q.exec(u"SELECT Options FROM Events"_s) && q.next());
        // Only the reminder's bit is looked at, so other options stored in the same number do not
        // matter here.
        QCOMPARE(q.value(0).toInt() & 4, 0);
        // A minute later the reminder would still be due if it had merely been hidden, so this
        // check depends on what was written to Events.
        m_archive->clock.moveTo(at(Today, 10, 1));
        QVERIFY(QMetaObject::invokeMethod(m_window->AggiornamentoPeriodico, "timeout"));
        QVERIFY(!reminders()->isVisible());
        QCOMPARE(MessageBox::takeShown(), {});
    }

    // Snoozing writes ReminderDate, so a restarted program shows the reminder
    // again at the snoozed time and not before.
    void reminderSnoozedAcrossARestart()
    {
        writeEvents(u"INSERT INTO Events (Type, Start, Finish, Options, Caption, State, LabelColor, ReminderDate, "
                    "ReminderMinutes) VALUES (0, '2026-12-16T10:15:00', '2026-12-16T11:00:00', 4, 'Posta', 2, 0, "
                    "'2026-12-16T10:00:00', 15)"_s);
        QVERIFY(reminders()->isVisible());
        reminders()->selectReminders({0});
        clickReminderButton("buttonSnooze");
        QSqlQuery q(m_archive->data->connessione()->database());
        QVERIFY(q.exec(u"SELECT ReminderDate FROM Events"_s) && q.next());
        // The new time is 10:00 plus the default snooze, and it has to be in the table because the
        // next window knows nothing of this one.
        QCOMPARE(q.value(0).toDateTime(), at(Today, 10, ReminderWindow::DefaultSnoozeMinutes));

        // Destroying the window and building another on the same archive stands in for the
        // restart. The clock moves in between, so the new window starts at 10:04, a minute before
        // the snoozed time.
        m_window.reset();
        m_archive->clock.moveTo(at(Today, 10, 4));
        m_window = std::make_unique<FinestraCalendario>();
        m_window->setDataModule(m_archive->data.get());
        QVERIFY(!reminders()->isVisible());
        m_archive->clock.moveTo(at(Today, 10, 5));
        // Runs the check directly instead of waiting for the timer. The new window is not shown in
        // this test, and the reminder has to appear all the same.
        m_window->controllaPromemoria();
        QVERIFY(reminders()->isVisible());
        QCOMPARE(reminders()->reminders().first().appointment.caption, u"Posta"_s);
    }

    // "Esporta" > "Text" with the name "Organizer" writes Organizer.txt with
    // the occurrences of the navigator's months, a series' included.
    void exportText()
    {
        // Two Mondays, 14 and 21 December, both within the navigator's months, so one stored row
        // must give two exported events.
        writeEvents(u"INSERT INTO Events (Type, Start, Finish, Options, Caption, State, LabelColor, RecurrenceInfo) "
                    "VALUES (1, '2026-12-14T09:00:00', '2026-12-14T10:00:00', 0, 'Palestra', 2, 0, "
                    "'RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO;COUNT=2')"_s);
        FileDialog::setTestMode(true);
        // File names are queued, and each save dialog takes the next one. This name has no
        // extension, so the export has to add the one that belongs to the format.
        FileDialog::setNextFileName(m_archive->file(u"Organizer"_s));
        QAction *text = menuItem(u"Text"_s);
        QVERIFY(text && text->isEnabled());
        text->trigger();
        QCOMPARE(FileDialog::lastSelectedFilter(), u"Testo (*.txt)"_s);
        FileDialog::setTestMode(false);
        QCOMPARE(MessageBox::takeShown(), {});
        QVERIFY(!QFile::exists(m_archive->file(u"Organizer"_s)));
        QFile file(m_archive->file(u"Organizer.txt"_s));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file starts with the byte order mark of little-endian UTF-16. The decoding below
        // skips those two bytes.
        QVERIFY(bytes.startsWith("\xFF\xFE"));
        QStringDecoder decode(QStringDecoder::Utf16LE);
        const QStringList lines = QString(decode(bytes.mid(2))).split(u"\r\n"_s);
        QCOMPARE(lines.first().trimmed(), u"Event 0"_s);
        QVERIFY2(lines.at(1).startsWith(u"Oggetto "_s) && lines.at(1).trimmed().endsWith(u" Palestra"_s),
                 qPrintable(lines.at(1)));
        // Counts the heading lines, one for each exported occurrence.
        QCOMPARE(lines.filter(u"Event "_s).size(), 2);

        // The save dialog asked about "Organizer", not about the text file
        // that already exists: it is asked about, and kept when the answer is no.
        FileDialog::setTestMode(true);
        // Two names are queued because two exports follow, Excel first and then Text.
        FileDialog::setNextFileName(m_archive->file(u"Organizer"_s));
        FileDialog::setNextFileName(m_archive->file(u"Organizer"_s));
        // The one answer queued is meant for the text file. Organizer.xls does not exist yet, so
        // the Excel export has nothing to ask.
        MessageBox::setNextAnswers({MessageBox::Answer::No});
        menuItem(u"Excel"_s)->trigger();
        QCOMPARE(FileDialog::lastSelectedFilter(), u"Excel (*.xls)"_s);
        menuItem(u"Text"_s)->trigger();
        FileDialog::setTestMode(false);
        QVERIFY(QFile::exists(m_archive->file(u"Organizer.xls"_s)));
        file.close();
        // Opened again to read from the beginning. Equal bytes show that answering no left the
        // first export untouched.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().kind, MessageBox::Kind::Question);
    }

    // A refresh that fails is told in the error box and the timer goes on.
    void failingRefreshIsReported()
    {
        QSqlQuery q(m_archive->data->connessione()->database());
        // Dropping the table makes the next read of Events fail, which gives the refresh a real
        // database error to report.
        QVERIFY(q.exec(u"DROP TABLE Events"_s));
        menuItem(u"Refresh dati"_s)->trigger();
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().kind, MessageBox::Kind::Error);
        // The timer has to survive the failure, or a single error would end the periodic refresh
        // for as long as the window lives.
        QVERIFY(m_window->AggiornamentoPeriodico->isActive());
    }
};

// Supplies main with the application object that widgets need, then runs the test slots of the
// class. The moc file is included after it because the class with Q_OBJECT is defined in this
// source and not in a header.
QTEST_MAIN(TestCalendario)
#include "tst_calendario.moc"
