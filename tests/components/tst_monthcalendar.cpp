// SPDX-License-Identifier: GPL-3.0-or-later
#include "PinnedClock.h"
#include "components/Clock.h"
#include "components/monthcalendar/MonthCalendar.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QDate nov(int day)
{
    return QDate(2026, 11, day);
}

QList<QDate> days(const QDate &from, const QDate &to)
{
    QList<QDate> result;
    for (QDate day = from; day <= to; day = day.addDays(1))
        result.append(day);
    return result;
}

// Key presses for the data tables: a key and its modifiers.
struct Press
{
    int key;
    Qt::KeyboardModifiers modifiers = {};
};

}

Q_DECLARE_METATYPE(Press)
Q_DECLARE_METATYPE(QList<Press>)

// Today is pinned to Wednesday 18 November 2026, whose month starts on a
// Sunday: in Italian the grid opens on Monday 26 October, in American English
// on Sunday 25 October, a whole week early.
class tst_MonthCalendar : public QObject
{
    Q_OBJECT

    std::optional<PinnedClock> m_clock;

private:
    QLocale m_savedLocale;
    std::unique_ptr<MonthCalendar> m_calendar;

    // Shown at the size of the side panel, in its small font.
    std::unique_ptr<MonthCalendar> makeCalendar(QSize size = QSize(181, 186))
    {
        auto calendar = std::make_unique<MonthCalendar>();
        QFont font = calendar->font();
        font.setPointSize(8);
        calendar->setFont(font);
        calendar->resize(size);
        calendar->show();
        if (!QTest::qWaitForWindowExposed(calendar.get()))
            qWarning("calendar window not exposed");
        return calendar;
    }

    QPoint centreOf(const QDate &day) const
    {
        const QRect cell = m_calendar->dayRect(day);
        if (cell.isNull())
            qWarning("%s is not on the grid", qPrintable(day.toString(Qt::ISODate)));
        return cell.center();
    }

    void click(const QDate &day, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(m_calendar.get(), Qt::LeftButton, modifiers, centreOf(day));
    }

    QToolButton *button(const QString &accessibleName) const
    {
        for (QToolButton *candidate : m_calendar->findChildren<QToolButton *>()) {
            if (candidate->accessibleName() == accessibleName)
                return candidate;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_savedLocale = QLocale();
    }

    void init()
    {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        m_clock.emplace(QDateTime(nov(18), QTime(10, 0)));
        m_calendar = makeCalendar();
    }

    void cleanup()
    {
        m_calendar.reset();
        m_clock.reset();
        QLocale::setDefault(m_savedLocale);
    }

    void startsOnTodaysMonthWithNothingSelected()
    {
        QCOMPARE(m_calendar->today(), nov(18));
        QCOMPARE(m_calendar->shownYear(), 2026);
        QCOMPARE(m_calendar->shownMonth(), 11);
        QVERIFY(m_calendar->selectedDates().isEmpty());
        QVERIFY(!m_calendar->firstSelected().isValid());
        QVERIFY(!m_calendar->lastSelected().isValid());
        QCOMPARE(m_calendar->focusPolicy(), Qt::StrongFocus);
        QCOMPARE(m_calendar->accessibleName(), u"Calendario"_s);
    }

    void clicksWithModifiers_data()
    {
        QTest::addColumn<QList<QDate>>("clicked");
        QTest::addColumn<QList<int>>("modifiers");
        QTest::addColumn<QList<QDate>>("expected");
        QTest::addColumn<int>("signals");

        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        const int shift = Qt::ShiftModifier;
        QTest::newRow("a click replaces the selection")
            << QList{nov(5), nov(12)} << QList{none, none} << QList{nov(12)} << 2;
        QTest::newRow("clicking the selected day again changes nothing")
            << QList{nov(5), nov(5)} << QList{none, none} << QList{nov(5)} << 1;
        QTest::newRow("ctrl adds days")
            << QList{nov(20), nov(5), nov(12)} << QList{none, ctrl, ctrl} << QList{nov(5), nov(12), nov(20)} << 3;
        QTest::newRow("ctrl takes a selected day away")
            << QList{nov(5), nov(12), nov(5)} << QList{none, ctrl, ctrl} << QList{nov(12)} << 3;
        QTest::newRow("shift selects from the anchor")
            << QList{nov(5), nov(9)} << QList{none, shift} << days(nov(5), nov(9)) << 2;
        QTest::newRow("shift backwards") << QList{nov(9), nov(5)} << QList{none, shift} << days(nov(5), nov(9)) << 2;
        QTest::newRow("a second shift keeps the anchor")
            << QList{nov(5), nov(12), nov(7)} << QList{none, shift, shift} << days(nov(5), nov(7)) << 3;
        QTest::newRow("shift across the week and into the greyed days")
            << QList{nov(28), QDate(2026, 12, 2)} << QList{none, shift} << days(nov(28), QDate(2026, 12, 2)) << 2;
        QTest::newRow("shift anchors on the last ctrl-click")
            << QList{nov(5), nov(12), nov(14)} << QList{none, ctrl, shift} << days(nov(12), nov(14)) << 3;
        QTest::newRow("ctrl+shift adds the range to the selection")
            << QList{nov(5), nov(10), nov(12)} << QList{none, ctrl, ctrl | shift}
            << QList{nov(5), nov(10), nov(11), nov(12)} << 3;
        QTest::newRow("shift with nothing before selects the day")
            << QList{nov(9)} << QList{shift} << QList{nov(9)} << 1;
    }
    void clicksWithModifiers()
    {
        QFETCH(QList<QDate>, clicked);
        QFETCH(QList<int>, modifiers);
        QFETCH(QList<QDate>, expected);
        QFETCH(int, signals);

        QSignalSpy spy(m_calendar.get(), &MonthCalendar::selectionChanged);
        for (qsizetype i = 0; i < clicked.size(); ++i)
            click(clicked.at(i), Qt::KeyboardModifiers(modifiers.at(i)));
        QCOMPARE(m_calendar->selectedDates(), expected);
        QCOMPARE(spy.size(), signals);
        QCOMPARE(spy.last().at(0).toDate(), expected.first());
        QCOMPARE(spy.last().at(1).toDate(), expected.last());
    }

    void dragSelectsFromThePressedDay()
    {
        QSignalSpy spy(m_calendar.get(), &MonthCalendar::selectionChanged);
        QTest::mousePress(m_calendar.get(), Qt::LeftButton, {}, centreOf(nov(10)));
        QCOMPARE(m_calendar->selectedDates(), QList{nov(10)});
        QCOMPARE(spy.size(), 1);

        // Moving within the pressed cell is not a change.
        QTest::mouseMove(m_calendar.get(), m_calendar->dayRect(nov(10)).topLeft() + QPoint(1, 1));
        QCOMPARE(spy.size(), 1);

        QTest::mouseMove(m_calendar.get(), centreOf(nov(12)));
        QCOMPARE(m_calendar->selectedDates(), days(nov(10), nov(12)));
        QCOMPARE(spy.size(), 2);
        QTest::mouseMove(m_calendar.get(), centreOf(nov(20)));
        QCOMPARE(m_calendar->selectedDates(), days(nov(10), nov(20)));
        QCOMPARE(spy.size(), 3);

        // Behind the pressed day the range turns round it.
        QTest::mouseMove(m_calendar.get(), centreOf(nov(8)));
        QCOMPARE(m_calendar->selectedDates(), days(nov(8), nov(10)));
        QCOMPARE(spy.size(), 4);
        QCOMPARE(spy.last().at(0).toDate(), nov(8));
        QCOMPARE(spy.last().at(1).toDate(), nov(10));

        // Past the edge of the grid the range stops at the last day shown.
        QTest::mouseMove(m_calendar.get(), QPoint(m_calendar->width() + 40, m_calendar->height() + 40));
        QCOMPARE(m_calendar->lastSelected(), m_calendar->lastShownDay());
        QCOMPARE(m_calendar->firstSelected(), nov(10));
        QCOMPARE(spy.size(), 5);

        QTest::mouseRelease(m_calendar.get(), Qt::LeftButton, {}, centreOf(nov(14)));
        QCOMPARE(spy.size(), 5);
        QCOMPARE(m_calendar->shownMonth(), 11);

        // Once released, the mouse passing over days selects nothing, even
        // when a caller tracks the mouse (for tooltips, say).
        m_calendar->setMouseTracking(true);
        const QPoint over = centreOf(nov(3));
        QMouseEvent hover(QEvent::MouseMove, over, m_calendar->mapToGlobal(over), Qt::NoButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(m_calendar.get(), &hover);
        QCOMPARE(spy.size(), 5);
        QCOMPARE(m_calendar->firstSelected(), nov(10));
    }

    void dragWithModifiers()
    {
        // Ctrl keeps what was selected and adds the dragged range.
        m_calendar->selectOnly(nov(3));
        QTest::mousePress(m_calendar.get(), Qt::LeftButton, Qt::ControlModifier, centreOf(nov(10)));
        QTest::mouseMove(m_calendar.get(), centreOf(nov(12)));
        QTest::mouseRelease(m_calendar.get(), Qt::LeftButton, Qt::ControlModifier, centreOf(nov(12)));
        QCOMPARE(m_calendar->selectedDates(), (QList{nov(3), nov(10), nov(11), nov(12)}));

        // A ctrl-press that takes a day away is not undone by wandering off
        // the day and back.
        QTest::mousePress(m_calendar.get(), Qt::LeftButton, Qt::ControlModifier, centreOf(nov(11)));
        QCOMPARE(m_calendar->selectedDates(), (QList{nov(3), nov(10), nov(12)}));
        QTest::mouseMove(m_calendar.get(), centreOf(nov(12)));
        QTest::mouseMove(m_calendar.get(), centreOf(nov(11)));
        QTest::mouseRelease(m_calendar.get(), Qt::LeftButton, Qt::ControlModifier, centreOf(nov(11)));
        QCOMPARE(m_calendar->selectedDates(), (QList{nov(3), nov(10), nov(12)}));

        // Shift drags the far end of a range from the anchor.
        click(nov(5));
        QTest::mousePress(m_calendar.get(), Qt::LeftButton, Qt::ShiftModifier, centreOf(nov(9)));
        QTest::mouseMove(m_calendar.get(), centreOf(nov(16)));
        QTest::mouseRelease(m_calendar.get(), Qt::LeftButton, Qt::ShiftModifier, centreOf(nov(16)));
        QCOMPARE(m_calendar->selectedDates(), days(nov(5), nov(16)));
    }

    void clickingAGreyedDayShowsItsMonth_data()
    {
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<QDate>("clicked");
        QTest::addColumn<bool>("doubleClick");

        QTest::newRow("previous month") << nov(18) << QDate(2026, 10, 26) << false;
        QTest::newRow("next month") << nov(18) << QDate(2026, 12, 6) << false;
        QTest::newRow("into the next year") << QDate(2026, 12, 15) << QDate(2027, 1, 3) << false;
        QTest::newRow("into the previous year") << QDate(2027, 1, 15) << QDate(2026, 12, 28) << false;
        // The second click lands where another day now lies.
        QTest::newRow("double click, previous month") << nov(18) << QDate(2026, 10, 26) << true;
        QTest::newRow("double click, next year") << QDate(2026, 12, 15) << QDate(2027, 1, 3) << true;
    }
    void clickingAGreyedDayShowsItsMonth()
    {
        QFETCH(QDate, shown);
        QFETCH(QDate, clicked);
        QFETCH(bool, doubleClick);

        m_calendar->showMonth(shown.year(), shown.month());
        QSignalSpy spy(m_calendar.get(), &MonthCalendar::selectionChanged);
        const QPoint pos = centreOf(clicked);
        QTest::mouseClick(m_calendar.get(), Qt::LeftButton, {}, pos);
        if (doubleClick) {
            // As a window system delivers it: the second press comes as a
            // double-click event.
            QTest::mouseDClick(m_calendar.get(), Qt::LeftButton, {}, pos);
            QTest::mouseRelease(m_calendar.get(), Qt::LeftButton, {}, pos);
        }
        QCOMPARE(m_calendar->selectedDates(), QList{clicked});
        QCOMPARE(spy.size(), 1);
        QCOMPARE(m_calendar->shownYear(), clicked.year());
        QCOMPARE(m_calendar->shownMonth(), clicked.month());
    }

    void draggingFromAGreyedDayKeepsTheMonth()
    {
        QTest::mousePress(m_calendar.get(), Qt::LeftButton, {}, centreOf(QDate(2026, 10, 28)));
        QTest::mouseMove(m_calendar.get(), centreOf(nov(3)));
        QTest::mouseRelease(m_calendar.get(), Qt::LeftButton, {}, centreOf(nov(3)));
        QCOMPARE(m_calendar->selectedDates(), days(QDate(2026, 10, 28), nov(3)));
        QCOMPARE(m_calendar->shownMonth(), 11);
    }

    void keyboard_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QList<Press>>("presses");
        QTest::addColumn<QDate>("focus");
        QTest::addColumn<QList<QDate>>("expected");
        QTest::addColumn<int>("signals");

        const auto shift = Qt::ShiftModifier;
        const auto ctrl = Qt::ControlModifier;
        const QDate start = nov(18);
        QTest::newRow("right moves the focus, not the selection")
            << start << QList<Press>{{Qt::Key_Right}} << nov(19) << QList{start} << 0;
        QTest::newRow("left") << start << QList<Press>{{Qt::Key_Left}} << nov(17) << QList{start} << 0;
        QTest::newRow("down a week") << start << QList<Press>{{Qt::Key_Down}} << nov(25) << QList{start} << 0;
        QTest::newRow("up a week") << start << QList<Press>{{Qt::Key_Up}} << nov(11) << QList{start} << 0;
        QTest::newRow("page down a month")
            << start << QList<Press>{{Qt::Key_PageDown}} << QDate(2026, 12, 18) << QList{start} << 0;
        QTest::newRow("page up to a shorter month")
            << QDate(2027, 3, 31) << QList<Press>{{Qt::Key_PageUp}} << QDate(2027, 2, 28)
            << QList{QDate(2027, 3, 31)} << 0;
        QTest::newRow("right over the month end")
            << nov(30) << QList<Press>{{Qt::Key_Right}} << QDate(2026, 12, 1) << QList{nov(30)} << 0;
        QTest::newRow("down over the year end")
            << QDate(2026, 12, 28) << QList<Press>{{Qt::Key_Down}} << QDate(2027, 1, 4)
            << QList{QDate(2026, 12, 28)} << 0;
        QTest::newRow("home and end")
            << start << QList<Press>{{Qt::Key_End}, {Qt::Key_Home}} << nov(1) << QList{start} << 0;

        QTest::newRow("shift+right extends")
            << start << QList<Press>{{Qt::Key_Right, shift}, {Qt::Key_Right, shift}, {Qt::Key_Right, shift}}
            << nov(21) << days(start, nov(21)) << 3;
        QTest::newRow("shift+left after it shrinks")
            << start << QList<Press>{{Qt::Key_Right, shift}, {Qt::Key_Right, shift}, {Qt::Key_Left, shift}}
            << nov(19) << days(start, nov(19)) << 3;
        QTest::newRow("shift+left past the anchor turns round it")
            << start << QList<Press>{{Qt::Key_Right, shift}, {Qt::Key_Left, shift}, {Qt::Key_Left, shift}}
            << nov(17) << days(nov(17), start) << 3;
        QTest::newRow("shift+down extends a week")
            << start << QList<Press>{{Qt::Key_Down, shift}} << nov(25) << days(start, nov(25)) << 1;
        QTest::newRow("shift extends from the anchor, not from the focus")
            << start << QList<Press>{{Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Right, shift}}
            << nov(21) << days(start, nov(21)) << 1;
        QTest::newRow("shift+page down across months")
            << start << QList<Press>{{Qt::Key_PageDown, shift}} << QDate(2026, 12, 18)
            << days(start, QDate(2026, 12, 18)) << 1;

        QTest::newRow("space selects the focus day alone")
            << start << QList<Press>{{Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Space}} << nov(20) << QList{nov(20)}
            << 1;
        QTest::newRow("enter selects the focus day alone")
            << start << QList<Press>{{Qt::Key_Left}, {Qt::Key_Return}} << nov(17) << QList{nov(17)} << 1;
        QTest::newRow("ctrl+space adds the focus day")
            << start << QList<Press>{{Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Space, ctrl}} << nov(20)
            << QList{start, nov(20)} << 1;
        QTest::newRow("ctrl+space takes it away again")
            << start << QList<Press>{{Qt::Key_Right}, {Qt::Key_Space, ctrl}, {Qt::Key_Space, ctrl}} << nov(19)
            << QList{start} << 2;
        QTest::newRow("ctrl+space can empty the selection")
            << start << QList<Press>{{Qt::Key_Space, ctrl}} << start << QList<QDate>{} << 1;
        QTest::newRow("shift anchors on the ctrl+space day")
            << start << QList<Press>{{Qt::Key_Down}, {Qt::Key_Space, ctrl}, {Qt::Key_Right, shift}} << nov(26)
            << days(nov(25), nov(26)) << 2;
    }
    void keyboard()
    {
        QFETCH(QDate, start);
        QFETCH(QList<Press>, presses);
        QFETCH(QDate, focus);
        QFETCH(QList<QDate>, expected);
        QFETCH(int, signals);

        m_calendar->selectOnly(start);
        QSignalSpy spy(m_calendar.get(), &MonthCalendar::selectionChanged);
        for (const Press &press : presses)
            QTest::keyClick(m_calendar.get(), Qt::Key(press.key), press.modifiers);
        QCOMPARE(m_calendar->focusDay(), focus);
        QCOMPARE(m_calendar->selectedDates(), expected);
        QCOMPARE(m_calendar->shownYear(), focus.year());
        QCOMPARE(m_calendar->shownMonth(), focus.month());
        QCOMPARE(spy.size(), signals);
    }

    // After turning pages with the buttons the keyboard carries on in the
    // month shown, not in the one the focus was left in.
    void keyboardAfterTurningPages_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QDate>("focus");

        QTest::newRow("focus left behind") << nov(18) << 2 << QDate(2027, 1, 19);
        QTest::newRow("focus still on the grid, greyed") << nov(30) << 1 << QDate(2026, 12, 1);
        QTest::newRow("day past the end of a short month") << QDate(2026, 12, 31) << 2 << QDate(2027, 3, 1);
    }
    void keyboardAfterTurningPages()
    {
        QFETCH(QDate, start);
        QFETCH(int, pages);
        QFETCH(QDate, focus);

        m_calendar->selectOnly(start);
        QToolButton *next = button(u"Mese successivo"_s);
        QVERIFY(next);
        for (int i = 0; i < pages; ++i)
            QTest::mouseClick(next, Qt::LeftButton);
        QTest::keyClick(m_calendar.get(), Qt::Key_Right);
        QCOMPARE(m_calendar->focusDay(), focus);
        QCOMPARE(m_calendar->shownMonth(), focus.month());
    }

    void selectionCalls()
    {
        QSignalSpy spy(m_calendar.get(), &MonthCalendar::selectionChanged);

        m_calendar->selectOnly(QDate(2027, 3, 5));
        QCOMPARE(m_calendar->shownYear(), 2027);
        QCOMPARE(m_calendar->shownMonth(), 3);
        QCOMPARE(m_calendar->selectedDates(), QList{QDate(2027, 3, 5)});
        QCOMPARE(m_calendar->focusDay(), QDate(2027, 3, 5));
        QCOMPARE(spy.size(), 1);

        // Unchanged selection: no signal, even though the month shown moved.
        m_calendar->showMonth(2026, 11);
        m_calendar->selectOnly(QDate(2027, 3, 5));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(m_calendar->shownMonth(), 3);

        m_calendar->selectRange(QDate(2027, 1, 3), QDate(2026, 12, 28));
        QCOMPARE(m_calendar->selectedDates(), days(QDate(2026, 12, 28), QDate(2027, 1, 3)));
        QCOMPARE(m_calendar->firstSelected(), QDate(2026, 12, 28));
        QCOMPARE(m_calendar->lastSelected(), QDate(2027, 1, 3));
        QCOMPARE(m_calendar->shownYear(), 2027);
        QCOMPARE(m_calendar->shownMonth(), 1);
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.last().at(0).toDate(), QDate(2026, 12, 28));
        QCOMPARE(spy.last().at(1).toDate(), QDate(2027, 1, 3));
        m_calendar->selectRange(QDate(2026, 12, 28), QDate(2027, 1, 3));
        QCOMPARE(spy.size(), 2);

        // Shift after selectRange extends from its `from`.
        click(QDate(2027, 1, 7), Qt::ShiftModifier);
        QCOMPARE(m_calendar->selectedDates(), days(QDate(2026, 12, 28), QDate(2027, 1, 7)));
        QCOMPARE(spy.size(), 3);

        m_calendar->selectRange(nov(2), QDate());
        QVERIFY(m_calendar->selectedDates().isEmpty());
        QCOMPARE(spy.size(), 4);
        QVERIFY(!spy.last().at(0).toDate().isValid());
        QVERIFY(!spy.last().at(1).toDate().isValid());
        m_calendar->clearSelection();
        m_calendar->selectOnly(QDate());
        QCOMPARE(spy.size(), 4);

        // Emptied, Shift has no anchor to extend from.
        click(QDate(2027, 1, 12), Qt::ShiftModifier);
        QCOMPARE(m_calendar->selectedDates(), QList{QDate(2027, 1, 12)});
    }

    void firstDayOfWeekFollowsTheLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QDate>("firstShown");

        const QLocale italian(QLocale::Italian, QLocale::Italy);
        const QLocale american(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("Italian") << italian << 2026 << 11 << QDate(2026, 10, 26);
        QTest::newRow("Italian, month starting on Monday") << italian << 2026 << 6 << QDate(2026, 5, 25);
        QTest::newRow("American, month starting on Sunday") << american << 2026 << 11 << QDate(2026, 10, 25);
        QTest::newRow("American") << american << 2026 << 6 << QDate(2026, 5, 31);
    }
    void firstDayOfWeekFollowsTheLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QDate, firstShown);

        QLocale::setDefault(locale);
        m_calendar = makeCalendar();
        m_calendar->showMonth(year, month);
        QCOMPARE(m_calendar->firstShownDay(), firstShown);
        QCOMPARE(firstShown.dayOfWeek(), int(locale.firstDayOfWeek()));
        QCOMPARE(m_calendar->lastShownDay(), firstShown.addDays(41));

        // The first day of the week heads the leftmost column on every row.
        const QRect firstCell = m_calendar->dayRect(firstShown);
        QCOMPARE(m_calendar->dayAt(QPoint(2, firstCell.center().y())), firstShown);
        const QDate first(year, month, 1);
        const QDate weekStart = first.addDays(-((first.dayOfWeek() - int(locale.firstDayOfWeek()) + 7) % 7));
        QCOMPARE(m_calendar->dayRect(weekStart).left(), firstCell.left());
        // A month starting on that day still shows a week of the one before.
        QCOMPARE(m_calendar->dayRect(first).top() > firstCell.top(), first == weekStart);
    }

    void monthButtonsCrossTheYear()
    {
        QToolButton *previous = button(u"Mese precedente"_s);
        QToolButton *next = button(u"Mese successivo"_s);
        QVERIFY(previous);
        QVERIFY(next);

        m_calendar->selectOnly(QDate(2026, 12, 10));
        QSignalSpy months(m_calendar.get(), &MonthCalendar::shownMonthChanged);
        QSignalSpy selection(m_calendar.get(), &MonthCalendar::selectionChanged);
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(m_calendar->shownYear(), 2027);
        QCOMPARE(m_calendar->shownMonth(), 1);
        QCOMPARE(months.size(), 1);
        QCOMPARE(months.last(), (QVariantList{2027, 1}));

        QTest::mouseClick(previous, Qt::LeftButton);
        QTest::mouseClick(previous, Qt::LeftButton);
        QCOMPARE(m_calendar->shownYear(), 2026);
        QCOMPARE(m_calendar->shownMonth(), 11);
        QCOMPARE(months.size(), 3);
        QCOMPARE(m_calendar->selectedDates(), QList{QDate(2026, 12, 10)});
        QVERIFY(selection.isEmpty());

        m_calendar->showMonth(2026, 13);
        m_calendar->showMonth(2026, 0);
        m_calendar->showMonth(2026, 11);
        QCOMPARE(m_calendar->shownMonth(), 11);
        QCOMPARE(months.size(), 3);
    }

    void describesTheSelection_data()
    {
        QTest::addColumn<QList<QDate>>("selected");
        QTest::addColumn<QString>("description");

        QTest::newRow("nothing") << QList<QDate>{} << u"Nessun giorno selezionato"_s;
        QTest::newRow("one day") << QList{nov(3)} << u"Selezionato il 3/11/2026"_s;
        QTest::newRow("a range") << days(nov(3), nov(10)) << u"Selezionati dal 3/11/2026 al 10/11/2026"_s;
        QTest::newRow("scattered days")
            << QList{nov(3), nov(5), nov(10)} << u"Selezionati 3 giorni tra il 3/11/2026 e il 10/11/2026"_s;
    }
    void describesTheSelection()
    {
        QFETCH(QList<QDate>, selected);
        QFETCH(QString, description);

        m_calendar->selectOnly(nov(20));
        // By hand, so that the description follows user gestures as well.
        if (selected.isEmpty())
            click(nov(20), Qt::ControlModifier);
        else
            click(selected.first());
        for (const QDate &day : selected.mid(1))
            click(day, Qt::ControlModifier);
        QCOMPARE(m_calendar->selectedDates(), selected);
        QCOMPARE(m_calendar->accessibleDescription(), description);
    }

    // Every cell must be hit by a click on any of its pixels, with no gaps
    // or overlaps, at the panel's size and at a larger one.
    void gridCoversTheWidget_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("side panel") << QSize(181, 186);
        QTest::newRow("larger") << QSize(313, 257);
    }
    void gridCoversTheWidget()
    {
        QFETCH(QSize, size);
        m_calendar = makeCalendar(size);

        const QFontMetrics metrics = m_calendar->fontMetrics();
        const QDate first = m_calendar->firstShownDay();
        const int headerBottom = button(u"Mese precedente"_s)->geometry().bottom();
        for (int i = 0; i < 42; ++i) {
            const QDate day = first.addDays(i);
            const QRect cell = m_calendar->dayRect(day);
            QVERIFY(m_calendar->rect().contains(cell));
            QVERIFY(cell.top() > headerBottom);
            QVERIFY2(cell.width() >= metrics.horizontalAdvance(u"28"_s) + 4 && cell.height() >= metrics.height(),
                     "a day number does not fit its cell");
            for (const QPoint corner : {cell.topLeft(), cell.topRight(), cell.bottomLeft(), cell.bottomRight()})
                QCOMPARE(m_calendar->dayAt(corner), day);
            if (i % 7 != 6)
                QCOMPARE(m_calendar->dayRect(day.addDays(1)).left(), cell.right() + 1);
            if (i < 35)
                QCOMPARE(m_calendar->dayRect(day.addDays(7)).top(), cell.bottom() + 1);
        }
        QVERIFY(m_calendar->dayRect(first.addDays(-1)).isNull());
        QVERIFY(m_calendar->dayRect(first.addDays(42)).isNull());
        QVERIFY(!m_calendar->dayAt(QPoint(m_calendar->width() / 2, 2)).isValid());
    }

    // A button under the days (the side panel's "Oggi") takes a strip of its
    // own: every day stays whole and clickable, and the button too.
    void footerWidgetLeavesEveryDayInSight_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("side panel") << QSize(181, 186);
        QTest::newRow("larger") << QSize(313, 257);
    }

    void footerWidgetLeavesEveryDayInSight()
    {
        QFETCH(QSize, size);
        m_calendar = makeCalendar(size);
        auto *today = new QPushButton(u"Oggi"_s);
        today->resize(34, 21);
        const QSize withoutFooter = m_calendar->sizeHint();
        m_calendar->setFooterWidget(today);
        QCOMPARE(today->parentWidget(), m_calendar.get());
        QVERIFY(today->isVisible());
        QCOMPARE(today->size(), QSize(34, 21));
        QVERIFY(m_calendar->rect().contains(today->geometry()));
        QCOMPARE(today->geometry().right(), m_calendar->width() - 3);
        QVERIFY(m_calendar->sizeHint().height() > withoutFooter.height());

        const QFontMetrics metrics = m_calendar->fontMetrics();
        const QDate first = m_calendar->firstShownDay();
        for (int i = 0; i < 42; ++i) {
            const QRect cell = m_calendar->dayRect(first.addDays(i));
            QVERIFY(m_calendar->rect().contains(cell));
            QVERIFY2(!cell.intersects(today->geometry()), qPrintable(first.addDays(i).toString(Qt::ISODate)));
            QVERIFY(cell.height() >= metrics.height());
        }
        const QDate last = m_calendar->lastShownDay();
        click(last);
        QCOMPARE(m_calendar->selectedDates(), QList{last});
        QSignalSpy pressed(today, &QPushButton::clicked);
        QTest::mouseClick(today, Qt::LeftButton);
        QCOMPARE(pressed.count(), 1);

        // Resizing keeps it in its corner; taking it away gives the days the room back.
        m_calendar->resize(size + QSize(40, 30));
        QCOMPARE(today->geometry().bottomRight(), QPoint(m_calendar->width() - 3, m_calendar->height() - 3));
        m_calendar->setFooterWidget(nullptr);
        QVERIFY(!today->isVisible());
        QCOMPARE(m_calendar->dayRect(m_calendar->lastShownDay()).bottom(), m_calendar->height() - 3);
    }

    // Colours come from the palette, so a dark palette stays readable.
    void paintsWithThePalette()
    {
        QPalette dark;
        dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
        dark.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
        dark.setColor(QPalette::Button, QColor(0x30, 0x30, 0x30));
        dark.setColor(QPalette::ButtonText, QColor(0xf0, 0xf0, 0xf0));
        dark.setColor(QPalette::Highlight, QColor(0x30, 0x70, 0xc0));
        dark.setColor(QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
        m_calendar->setPalette(dark);
        m_calendar->selectOnly(nov(10));

        const QImage image = m_calendar->grab().toImage();
        const auto pixel = [this, &image](const QDate &day, QPoint offset) {
            return QColor(image.pixel(m_calendar->dayRect(day).topLeft() + offset));
        };
        QCOMPARE(pixel(nov(10), QPoint(2, 2)), QColor(0x30, 0x70, 0xc0));
        QCOMPARE(pixel(nov(11), QPoint(2, 2)), QColor(0x20, 0x20, 0x20));
        // Today is framed in the highlight colour.
        QCOMPARE(pixel(nov(18), QPoint(1, 1)), QColor(0x30, 0x70, 0xc0));
        QCOMPARE(pixel(nov(18), QPoint(4, 4)), QColor(0x20, 0x20, 0x20));
    }
};

QTEST_MAIN(tst_MonthCalendar)
#include "tst_monthcalendar.moc"
