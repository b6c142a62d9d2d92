// SPDX-License-Identifier: GPL-3.0-or-later
#include "PinnedClock.h"
#include "components/appointments/MemorySchedulerStorage.h"
#include "components/appointments/SchedulerModel.h"
#include "components/appointments/SchedulerTexts.h"
#include "components/dialogs/MessageBox.h"
#include "components/scheduler/OccurrenceChoiceDialog.h"
#include "components/scheduler/SchedulerView.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Builds a time in December 2026. The 16th is a Wednesday, so the 14th to the 18th used below fall
// in one Monday-based week.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute));
}

Appointment appointment(qint64 id, const QString &caption, const QDateTime &start, const QDateTime &finish,
                        int options = 0)
{
    Appointment a;
    a.id = id;
    a.caption = caption;
    a.start = start;
    a.finish = finish;
    a.options = options;
    return a;
}

// A day holding a morning, an afternoon and an evening appointment and an all-day one.
QList<Appointment> busyDay()
{
    // The ids matter: the tests look appointments up by them. The all-day one runs from midnight
    // to midnight, so its finish reads the 17th although it fills just the 16th.
    return {appointment(1, u"Mattina"_s, at(16, 9), at(16, 10)), appointment(2, u"Pomeriggio"_s, at(16, 14), at(16, 15)),
            appointment(3, u"Sera"_s, at(16, 20), at(16, 21)),
            appointment(4, u"Ferie"_s, at(16, 0), at(17, 0), Appointment::AllDay)};
}

// A series of three daily occurrences from the 14th, 9:00 to 10:00.
Appointment dailySeries(qint64 id)
{
    Appointment daily = appointment(id, u"Palestra"_s, at(14, 9), at(14, 10));
    daily.kind = Appointment::Kind::Pattern;
    // COUNT=3 gives the 14th, 15th and 16th, numbered from 0, so the occurrence on the 16th has
    // index 2.
    daily.recurrenceInfo = u"RRULE:FREQ=DAILY;INTERVAL=1;COUNT=3"_s;
    return daily;
}

QList<QRect> contentRects(const SchedulerView &view)
{
    QList<QRect> rects;
    for (const SchedulerView::Item &item : view.items())
        rects.append(item.rect);
    return rects;
}

// Gives the first row of that kind, which is unambiguous here because each kind looked up is
// produced once. It returns null when there is none, so callers verify the pointer before reading
// through it.
const Appointment *rowOfKind(const SchedulerModel &model, Appointment::Kind kind)
{
    for (const Appointment &a : model.appointments())
        if (a.kind == kind)
            return &a;
    return nullptr;
}

}

// Each test builds its own storage, model and view, in that order, so that on leaving the test
// they are destroyed in reverse and the view never outlives the model it shows.
class TestSchedulerLayout : public QObject
{
    Q_OBJECT

    std::optional<PinnedClock> m_clock;

private Q_SLOTS:
    void init()
    {
        MessageBox::setTestMode(true);
        // Built anew before each test and each data row, and destroyed by cleanup. The pinned
        // moment lies on the day that holds the busy appointments.
        m_clock.emplace(QDateTime(QDate(2026, 12, 16), QTime(9, 30)));
    }

    void cleanup()
    {
        m_clock.reset();
        MessageBox::setTestMode(false);
    }

    void hitTestingAfterAScroll_data()
    {
        QTest::addColumn<SchedulerViewKind>("kind");
        QTest::addColumn<int>("drawn");
        QTest::newRow("day") << SchedulerViewKind::Day << 4;
        QTest::newRow("week") << SchedulerViewKind::Week << 4;
        QTest::newRow("month") << SchedulerViewKind::Month << 4;
        // The year is expected to draw no boxes, so its loop over items has nothing to check and
        // the busy days are tested instead.
        QTest::newRow("year") << SchedulerViewKind::Year << 0;
    }

    // A scroll moves the picture only: the boxes keep their place in content
    // coordinates and nothing is laid out again, yet every point of the view
    // still finds the box or the cell drawn under it.
    void hitTestingAfterAScroll()
    {
        QFETCH(SchedulerViewKind, kind);
        QFETCH(int, drawn);
        MemorySchedulerStorage storage;
        storage.setContents(busyDay());
        SchedulerModel model(&storage);
        SchedulerView view;
        view.resize(900, 500);
        view.setModel(&model);
        view.setSelectedDays({QDate(2026, 12, 16)});
        view.setKind(kind);
        // Starting from midnight makes the later scroll to noon a real move and gives the
        // rectangles saved below a known starting point.
        view.scrollToTime(QTime(0, 0));
        QCOMPARE(view.items().size(), drawn);
        const QList<QRect> before = contentRects(view);
        // Attached after the setup, so layouts caused by resizing, choosing the kind or the first
        // scroll are not counted.
        QSignalSpy laidOut(&view, &SchedulerView::laidOut);

        view.scrollToTime(QTime(12, 0));
        const bool timeGrid = kind == SchedulerViewKind::Day || kind == SchedulerViewKind::Week;
        // The month and the year have no time axis to move along, so there the offset must not
        // become positive.
        QCOMPARE(view.scrollOffset() > 0, timeGrid);
        QCOMPARE(laidOut.count(), 0);
        QCOMPARE(contentRects(view), before);

        const SchedulerLayout &layout = view.layout();
        for (int i = 0; i < view.items().size(); ++i) {
            QCOMPARE(layout.hitTest(view.items().at(i).rect.center()).item, i);
            const QRect shown = view.itemRect(i);
            // A centre inside the view is not enough in a time grid: a timed box may have slid
            // under the all-day band, which covers it. All-day boxes sit in that band and are
            // exempt from the test against the top of the time area.
            const bool inSight = view.rect().contains(shown.center())
                                 && (!timeGrid || SchedulerLayout::isLongOrAllDay(view.items().at(i).occurrence)
                                     || shown.top() >= view.timeArea().top());
            if (inSight)
                QCOMPARE(view.hitTest(shown.center()).item, i);
            else
                QVERIFY(view.hitTest(shown.center()).item != i);
        }
        if (timeGrid) {
            // The morning is scrolled away under the all-day band; the afternoon shows.
            QVERIFY(view.itemRect(view.itemOf(1)).top() < view.timeArea().top());
            QVERIFY(view.itemRect(view.itemOf(2)).top() >= view.timeArea().top());
            // 16:30 is free, between the appointment ending at 15:00 and the one starting at
            // 20:00, so the point must give an empty cell and not a box.
            const SchedulerView::Hit cell = view.hitTest(view.timeCellRect(at(16, 16, 30)).center());
            QCOMPARE(cell.kind, SchedulerLayout::HitKind::TimeCell);
            QCOMPARE(cell.start, at(16, 16, 30));
            // Adding the scroll offset back to a view point must land on the same cell in content
            // coordinates, which ties the two systems together.
            QCOMPARE(layout.toContent(view.timeCellRect(at(16, 16, 30)).topLeft(), view.scrollOffset()),
                     layout.timeCellRect(at(16, 16, 30)).topLeft());
        } else {
            const SchedulerView::Hit day = view.hitTest(view.dayRect(QDate(2026, 12, 18)).center());
            QCOMPARE(day.kind, SchedulerLayout::HitKind::Day);
            QCOMPARE(day.start, at(18, 0));
        }
        if (kind == SchedulerViewKind::Year) {
            QVERIFY(layout.isBusy(QDate(2026, 12, 16)));
            QVERIFY(!layout.isBusy(QDate(2026, 12, 18)));
        }

        // The counter was still 0 after the scroll, so exactly 1 shows that changing the day does
        // lay out again, and does so once.
        view.setSelectedDays({QDate(2026, 12, 17)});
        QCOMPARE(laidOut.count(), 1);
    }

    // Each action takes what it acts on: an occurrence other than the one
    // selected is moved or deleted alone, and the selection stays as it was.
    void actionsActOnTheOccurrencePassed()
    {
        MemorySchedulerStorage storage;
        storage.setContents({dailySeries(4)});
        SchedulerModel model(&storage);
        SchedulerView view;
        view.resize(900, 500);
        view.setModel(&model);
        view.setKind(SchedulerViewKind::Week);
        const auto target = [&](int day) {
            return AppointmentActions::Target::of(view.items().at(view.itemOf(4, at(day, 9))).occurrence);
        };
        // Both targets are taken before anything changes, so the second one is used after the
        // model has already been altered by the first action.
        const AppointmentActions::Target sixteenth = target(16);
        const AppointmentActions::Target fourteenth = target(14);
        view.selectAppointment(4, at(15, 9));

        // The selection is on the 15th while the 16th is moved from 9:00 to 11:00. An action that
        // followed the selection would record the wrong recurrence index.
        view.actions()->reschedule(sixteenth, at(16, 11), at(16, 12), 0);
        const Appointment *moved = rowOfKind(model, Appointment::Kind::ChangedOccurrence);
        QVERIFY(moved);
        QCOMPARE(moved->parentId, 4);
        QCOMPARE(moved->recurrenceIndex, sixteenth.recurrenceIndex);
        QCOMPARE(moved->start, at(16, 11));

        view.selectAppointment(4, at(15, 9));
        // The answer has to be queued before remove is called, since it settles whether one
        // occurrence or the series goes.
        OccurrenceChoiceDialog::setNextAnswers({OccurrenceChoiceDialog::Choice::Occurrence});
        view.actions()->remove(fourteenth);
        const Appointment *removed = rowOfKind(model, Appointment::Kind::RemovedOccurrence);
        QVERIFY(removed);
        QCOMPARE(removed->recurrenceIndex, fourteenth.recurrenceIndex);
        QCOMPARE(removed->start, at(14, 9));
        QCOMPARE(view.selectedOccurrence().start, at(15, 9));
        // The neighbour on the 15th is still drawn, while -1 means no box is left for the 14th.
        QCOMPARE(view.itemOf(4, at(15, 9)) >= 0, true);
        QCOMPARE(view.itemOf(4, at(14, 9)), -1);
    }

    // A menu opened on one appointment acts on it even when the selection
    // has moved to another by the time an entry is chosen.
    void menuActsOnTheAppointmentItWasOpenedOn()
    {
        MemorySchedulerStorage storage;
        storage.setContents(busyDay());
        SchedulerModel model(&storage);
        SchedulerView view;
        view.resize(900, 500);
        view.setModel(&model);
        // The menu is created for appointment 2 before the selection goes to 3, and the pointer
        // frees it when the test ends.
        std::unique_ptr<QMenu> menu(view.createAppointmentMenu(2));
        view.selectAppointment(3);
        // Delete is taken by position, so the text is checked before triggering; a reordered menu
        // then fails here instead of running another action.
        QAction *remove = menu->actions().last();
        QCOMPARE(remove->text(), SchedulerTexts::text(u"scxpmDelete"_s));
        remove->trigger();
        QCOMPARE(model.rowOf(2), -1);
        QVERIFY(model.rowOf(3) >= 0);
        QCOMPARE(view.selectedAppointment(), 3);
    }
};

// The view and the menu are widgets, so the test needs the full application object that this macro
// sets up.
QTEST_MAIN(TestSchedulerLayout)
#include "tst_schedulerlayout.moc"
