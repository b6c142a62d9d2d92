// SPDX-License-Identifier: GPL-3.0-or-later
#include "PinnedClock.h"
#include "components/Errors.h"
#include "components/appointments/MemorySchedulerStorage.h"
#include "components/appointments/SchedulerModel.h"
#include "components/appointments/SchedulerTexts.h"
#include "components/dialogs/MessageBox.h"
#include "components/scheduler/AppointmentDialog.h"
#include "components/scheduler/DaySelection.h"
#include "components/scheduler/SchedulerView.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// A store that can be made to refuse writes, as a read-only archive does.
class RefusingStorage : public MemorySchedulerStorage
{
public:
    // While true, adding, changing and removing throw; reading and setContents go on working, so a
    // test can look at what is stored after a refusal.
    bool refuse = false;

    qint64 insertAppointment(const Appointment &a) override
    {
        // The check comes before the call to the base class, so a refused write leaves the stored
        // appointments untouched.
        check();
        return MemorySchedulerStorage::insertAppointment(a);
    }
    void updateAppointment(const Appointment &a) override
    {
        check();
        MemorySchedulerStorage::updateAppointment(a);
    }
    void removeAppointment(qint64 id) override
    {
        check();
        MemorySchedulerStorage::removeAppointment(id);
    }

private:
    // Throws the Error that the model and the view must cope with; the three writes above share
    // it, so they fail alike.
    void check() const
    {
        if (refuse)
            throw Error(u"archivio in sola lettura"_s);
    }
};

// A moment of December 2026. The 14th is a Monday and the 16th, the day the clock is pinned to, a
// Wednesday; the recurrence rules below depend on these weekdays.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute));
}

// Accepts the next modal dialog as its OK button would, once it shows.
void acceptNextDialog()
{
    // A timer of zero fires when an event loop next runs, which is the dialog's own once it is
    // open. So this must be called before the call that opens the dialog and blocks. If no modal
    // dialog is active at that moment, nothing happens.
    QTimer::singleShot(0, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->accept();
    });
}

// Sets only the caption, the times and the options; the id, the kind, the resource and the
// recurrence stay at their defaults, and tests that depend on them set them afterwards.
Appointment appointment(const QString &caption, const QDateTime &start, const QDateTime &finish, int options = 0)
{
    Appointment a;
    a.caption = caption;
    a.start = start;
    a.finish = finish;
    a.options = options;
    return a;
}

}

// Tests the scheduler from the storage up: first the model over a storage held in memory, then the
// dialog and the view on top of such a model. Qt Test calls init and cleanup around each test and
// each of its data rows, so a pinned clock or a message box in test mode does not outlive the case
// that needed it.
class TestScheduler : public QObject
{
    Q_OBJECT

    std::optional<PinnedClock> m_clock;

private Q_SLOTS:
    void init()
    {
        MessageBox::setTestMode(true);
        // Today becomes Wednesday 16 December 2026, 9:30. Tests that build a view without choosing
        // days, such as accessibleChildren and monthCellOverflow, expect it to show this date.
        m_clock.emplace(QDateTime(QDate(2026, 12, 16), QTime(9, 30)));
    }

    void cleanup()
    {
        // Destroying the pinned clock ends its effect; the next init makes a new one.
        m_clock.reset();
        MessageBox::setTestMode(false);
    }

    // Adds, changes, removals and re-reads keep the model consistent, and a
    // write the storage refuses leaves the rows as they were.
    void modelFollowsTheStorage()
    {
        RefusingStorage storage;
        storage.setContents({appointment(u"Esistente"_s, at(15, 9), at(15, 10))});
        SchedulerModel model(&storage);
        // Listens to the model's signals through the whole test and reports a broken row or index
        // rule as a test failure. It is declared after the model, so it is destroyed first.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

        const qint64 id = model.addAppointment(appointment(u"Nuovo"_s, at(16, 9), at(16, 10)));
        QCOMPARE(model.rowCount(), 2);
        // Rows can move, so the appointment is found again by the id that adding it returned.
        Appointment changed = model.appointment(model.rowOf(id));
        changed.caption = u"Cambiato"_s;
        model.changeAppointment(changed);
        QCOMPARE(storage.loadAppointments().last().caption, u"Cambiato"_s);
        QCOMPARE(model.index(model.rowOf(id), SchedulerModel::CaptionColumn).data().toString(), u"Cambiato"_s);

        storage.refuse = true;
        // The error must reach the caller and the row count must stay at 2. A model that changed
        // its rows before writing would fail here.
        QVERIFY_THROWS_EXCEPTION(Error, model.addAppointment(appointment(u"Rifiutato"_s, at(16, 11), at(16, 12))));
        QVERIFY_THROWS_EXCEPTION(Error, model.removeAppointment(id));
        QCOMPARE(model.rowCount(), 2);
        storage.refuse = false;

        model.removeAppointment(id);
        QCOMPARE(model.rowCount(), 1);
        QList<Appointment> fromOutside = storage.loadAppointments();
        fromOutside.append(appointment(u"Da fuori"_s, at(17, 9), at(17, 10)));
        // The contents are replaced behind the model's back, and no reload is asked of it: the
        // second row must appear because the model follows its storage.
        storage.setContents(fromOutside);
        QCOMPARE(model.rowCount(), 2);
    }

    void occurrencesOfADay_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("finish");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("shown");
        // The day looked at is the 16th, and an appointment's finish does not belong to it: one
        // ending at 0:00 on the 16th is out, and so is one starting at 0:00 on the 17th. An
        // appointment without length at 0:00 on the 16th still shows, although it finishes at the
        // very start of the day.
        QTest::newRow("within the day") << at(16, 9) << at(16, 10) << 0 << true;
        QTest::newRow("ends at midnight the day before") << at(15, 22) << at(16, 0) << 0 << false;
        QTest::newRow("starts at midnight after") << at(17, 0) << at(17, 1) << 0 << false;
        QTest::newRow("spans the day") << at(14, 9) << at(18, 9) << 0 << true;
        QTest::newRow("no length, at the day's start") << at(16, 0) << at(16, 0) << 0 << true;
        QTest::newRow("changed occurrence") << at(16, 9) << at(16, 10) << 3 << true;
        // Same times as the first case, so the kind alone keeps it from being shown.
        QTest::newRow("removed occurrence") << at(16, 9) << at(16, 10) << 2 << false;
    }

    void occurrencesOfADay()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, finish);
        QFETCH(int, kind);
        QFETCH(bool, shown);
        MemorySchedulerStorage storage;
        Appointment a = appointment(u"A"_s, start, finish);
        a.kind = Appointment::Kind(kind);
        storage.setContents({a});
        SchedulerModel model(&storage);
        const QDate day(2026, 12, 16);
        // Both ends of the range are included, so the same day given twice means that one day.
        // busyDays must agree with occurrencesBetween on what counts.
        QCOMPARE(model.occurrencesBetween(day, day).size(), shown ? 1 : 0);
        QCOMPARE(model.busyDays(day, day).count(day) > 0, shown);
    }

    // A series shows each occurrence pointing at its pattern; a changed
    // occurrence takes its place, a removed one leaves a gap. Removing the
    // series takes its occurrence rows too, or nothing when refused.
    void seriesOccurrences()
    {
        RefusingStorage storage;
        Appointment pattern = appointment(u"Ogni giorno"_s, at(14, 9), at(14, 10));
        pattern.id = 10;
        pattern.kind = Appointment::Kind::Pattern;
        // Five daily occurrences from the 14th, numbered from 0: index 2 falls on the 16th and
        // index 3 on the 17th, the two replaced by the rows below.
        pattern.recurrenceInfo = u"RRULE:FREQ=DAILY;INTERVAL=1;COUNT=5"_s;
        Appointment changed = appointment(u"Spostato"_s, at(16, 11), at(16, 12));
        changed.id = 11;
        changed.kind = Appointment::Kind::ChangedOccurrence;
        changed.parentId = 10;
        // The index, not the date, ties this row to its place in the series; its time has moved
        // from 9:00 to 11:00.
        changed.recurrenceIndex = 2;
        Appointment removed = appointment(QString(), at(17, 9), at(17, 10));
        removed.id = 12;
        removed.kind = Appointment::Kind::RemovedOccurrence;
        removed.parentId = 10;
        removed.recurrenceIndex = 3;
        Appointment other = appointment(u"Altro"_s, at(15, 14), at(15, 15));
        other.id = 13;
        storage.setContents({pattern, changed, removed, other});
        SchedulerModel model(&storage);

        QStringList shown;
        // Each line gives caption, start, id and index. Plain occurrences carry the pattern's id
        // 10, the changed one its own id 11, and an appointment outside the series the index -1.
        // The list comes ordered by start, with nothing on the 17th.
        for (const Occurrence &o : model.occurrencesBetween(QDate(2026, 12, 13), QDate(2026, 12, 20)))
            shown << u"%1 %2 %3 #%4"_s.arg(o.appointment->caption, o.start.toString(u"dd hh:mm"_s))
                         .arg(o.appointment->id)
                         .arg(o.recurrenceIndex);
        QCOMPARE(shown, (QStringList{u"Ogni giorno 14 09:00 10 #0"_s, u"Ogni giorno 15 09:00 10 #1"_s,
                                     u"Altro 15 14:00 13 #-1"_s, u"Spostato 16 11:00 11 #2"_s,
                                     u"Ogni giorno 18 09:00 10 #4"_s}));
        // The removed occurrence is the only row on the 17th, so the day must not count as busy.
        QCOMPARE(model.busyDays(QDate(2026, 12, 17), QDate(2026, 12, 17)).size(), 0u);

        storage.refuse = true;
        // Four rows must be left after the refusal: the series goes as a whole or not at all.
        QVERIFY_THROWS_EXCEPTION(Error, model.removeSeries(10));
        QCOMPARE(model.rowCount(), 4);
        storage.refuse = false;
        model.removeSeries(10);
        QCOMPARE(storage.loadAppointments(), QList<Appointment>{other});
        QCOMPARE(model.rowCount(), 1);
    }

    // The recurrence chosen makes the appointment a pattern with its rule
    // and the first occurrence's times; an occurrence of a series has no
    // recurrence of its own to edit.
    void appointmentDialogRecurrence()
    {
        const Appointment single = appointment(u"Riunione"_s, at(16, 9), at(16, 10));
        AppointmentDialog dialog(single, true, {});
        RecurrencePattern weekly;
        // Wednesday and Friday are joined as bits. The start set below is on a Wednesday, so it is
        // itself a day of the rule.
        weekly.weekDays = RecurrencePattern::weekDayBit(Qt::Wednesday) | RecurrencePattern::weekDayBit(Qt::Friday);
        weekly.end = RecurrencePattern::End::AfterCount;
        weekly.count = 4;
        dialog.setRecurrence(weekly, at(16, 14), at(16, 15));
        const Appointment a = dialog.appointment();
        QCOMPARE(a.kind, Appointment::Kind::Pattern);
        QCOMPARE(a.recurrenceInfo, Recurrence::toInfo(weekly));
        // Reading the rule back needs the start as well, and must give a pattern equal to the one
        // that was set.
        QCOMPARE(Recurrence::fromInfo(a.recurrenceInfo, a.start), std::optional<RecurrencePattern>(weekly));
        QCOMPARE(a.start, at(16, 14));
        QCOMPARE(a.finish, at(16, 15));
        QVERIFY(dialog.isModified());
        auto *button = dialog.findChild<QPushButton *>(u"RecurrenceButton"_s);
        QVERIFY(button && button->isEnabled());

        // Only the kind differs from the plain appointment used above, so it is the kind that
        // disables the button.
        Appointment occurrence = single;
        occurrence.kind = Appointment::Kind::ChangedOccurrence;
        AppointmentDialog ofSeries(occurrence, false, {});
        QVERIFY(!ofSeries.findChild<QPushButton *>(u"RecurrenceButton"_s)->isEnabled());
    }

    // An all-day appointment keeps its days through the recurrence dialog.
    void allDayKeepsItsDaysThroughRecurrence_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("finish");
        QTest::addColumn<QString>("rule");
        // An all-day appointment ends at midnight after its last day: Monday alone runs from the
        // 14th at 0:00 to the 15th at 0:00. Two days end on the 16th and must not shrink to one.
        QTest::newRow("Monday, weekly") << at(14, 0) << at(15, 0) << u"RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO"_s;
        QTest::newRow("two days, weekly") << at(14, 0) << at(16, 0) << u"RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO"_s;
        // Of the 28th and 29th, BYSETPOS=-1 takes the last that exists in the year: the 29th in a
        // leap year such as 2028, the 28th in the others. The series so keeps an occurrence in
        // every year.
        QTest::newRow("29 February, yearly")
            << QDateTime(QDate(2028, 2, 29), QTime(0, 0)) << QDateTime(QDate(2028, 3, 1), QTime(0, 0))
            << u"RRULE:FREQ=YEARLY;INTERVAL=1;BYMONTH=2;BYMONTHDAY=28,29;BYSETPOS=-1"_s;
    }

    void allDayKeepsItsDaysThroughRecurrence()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, finish);
        QFETCH(QString, rule);
        Appointment market = appointment(u"Mercato"_s, start, finish, Appointment::AllDay);
        // The yearly case starts as a series, and its rule must come through the dialog unchanged.
        // The weekly ones start as single appointments, and accepting the dialog as it opens must
        // give them the weekly rule of their day.
        if (rule.contains(u"YEARLY"_s)) {
            market.kind = Appointment::Kind::Pattern;
            market.recurrenceInfo = rule;
        }
        AppointmentDialog dialog(market, true, {});
        // Must come before editRecurrence, which does not return until its dialog has been closed.
        acceptNextDialog();
        QVERIFY(dialog.editRecurrence());
        const Appointment a = dialog.appointment();
        QCOMPARE(a.recurrenceInfo, rule);
        QCOMPARE(a.start, start);
        QCOMPARE(a.finish, finish);
        QVERIFY(a.isAllDay());
    }

    // An occurrence opened alone is not in conflict with its own series; it
    // is with another appointment. The notice keeps the fields where they are.
    void occurrenceOpenedAloneConflictsOnlyWithOthers()
    {
        MemorySchedulerStorage storage;
        Appointment weekly = appointment(u"Palestra"_s, at(14, 9), at(14, 10));
        weekly.id = 10;
        weekly.kind = Appointment::Kind::Pattern;
        // Mondays and Wednesdays from the 14th: index 0 is the 14th, 1 the 16th, 2 the 21st and 3
        // the 23rd. The cases below are placed by these numbers.
        weekly.recurrenceInfo = u"RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,WE"_s;
        Appointment dentist = appointment(u"Dentista"_s, at(21, 9, 30), at(21, 10, 30));
        dentist.id = 11;
        storage.setContents({weekly, dentist});
        SchedulerModel model(&storage);

        // Built as an occurrence opened by itself: no id yet, no rule of its own, and tied to the
        // series by parent and index.
        Appointment occurrence = weekly;
        occurrence.id = 0;
        occurrence.parentId = 10;
        occurrence.kind = Appointment::Kind::ChangedOccurrence;
        occurrence.recurrenceInfo.clear();
        occurrence.recurrenceIndex = 1;
        occurrence.start = at(16, 9);
        occurrence.finish = at(16, 10);
        QVERIFY(!model.overlapsAnother(occurrence));
        occurrence.start = at(16, 9, 30); // moved, still over its own place only
        occurrence.finish = at(16, 10, 30);
        QVERIFY(!model.overlapsAnother(occurrence));
        // The series has its own place here too, which does not count; the dentist, from 9:30 to
        // 10:30, overlaps the hour from 9:00 and does.
        occurrence.recurrenceIndex = 2; // 21/12, where the dentist is
        occurrence.start = at(21, 9);
        occurrence.finish = at(21, 10);
        QVERIFY(model.overlapsAnother(occurrence));
        // The 14th at 9:00 is the place of index 0, and this occurrence has index 1. A series' own
        // place is excused by its index, so another place of the same series does conflict.
        occurrence.recurrenceIndex = 1; // moved onto the series' next occurrence
        occurrence.start = at(14, 9);
        occurrence.finish = at(14, 10);
        QVERIFY(model.overlapsAnother(occurrence));

        AppointmentDialog dialog(appointment(u"Riunione"_s, at(16, 10), at(16, 11)), false, {});
        dialog.resize(560, 400);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *subject = dialog.findChild<QLineEdit *>();
        // The position is taken before the notice appears and compared after pending events have
        // run, so a layout that pushed the field down would be caught.
        const QPoint before = subject->mapTo(&dialog, QPoint(0, 0));
        // A check that reports a conflict for whatever it is given; the notice must show without
        // any field being edited.
        dialog.setConflictCheck([](const Appointment &) { return true; });
        QVERIFY(dialog.showsConflict());
        QCoreApplication::processEvents();
        QCOMPARE(subject->mapTo(&dialog, QPoint(0, 0)), before);
    }

    void overlaps_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("finish");
        QTest::addColumn<qint64>("resource");
        QTest::addColumn<bool>("conflict");
        // Booked: 9:00-10:00 for resource 1.
        QTest::newRow("same time, same resource") << at(16, 9, 30) << at(16, 10, 30) << qint64(1) << true;
        // Resource 0 means none is chosen, and that conflicts with a booking for resource 1; two
        // different resources do not conflict with each other.
        QTest::newRow("same time, no resource") << at(16, 9) << at(16, 10) << qint64(0) << true;
        QTest::newRow("same time, another resource") << at(16, 9) << at(16, 10) << qint64(2) << false;
        // The booking ends at 10:00 and this one starts then: touching ends are no overlap.
        QTest::newRow("starts as it ends") << at(16, 10) << at(16, 11) << qint64(1) << false;
        QTest::newRow("spans it from the day before") << at(15, 20) << at(17, 8) << qint64(1) << true;
    }

    void overlaps()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, finish);
        QFETCH(qint64, resource);
        QFETCH(bool, conflict);
        MemorySchedulerStorage storage;
        Appointment booked = appointment(u"Prenotato"_s, at(16, 9), at(16, 10));
        booked.resourceId = 1;
        storage.setContents({booked});
        SchedulerModel model(&storage);
        Appointment edited = appointment(u"Nuovo"_s, start, finish);
        edited.resourceId = resource;
        QCOMPARE(model.overlapsAnother(edited), conflict);
        // An appointment never conflicts with itself.
        QVERIFY(!model.overlapsAnother(model.appointment(0)));
    }

    void daySelections_data()
    {
        QTest::addColumn<QList<QDate>>("result");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<int>("count");
        // 1 March 2026 is a Sunday, so the first week reaches back to Monday 23 February, and the
        // last runs on to Sunday 5 April: 6 + 31 + 5 = 42 days.
        QTest::newRow("March from the 31st in whole weeks")
            << DaySelection::monthInWholeWeeks(QDate(2026, 3, 31), Qt::Monday) << QDate(2026, 2, 23)
            << QDate(2026, 4, 5) << 42;
        // 1 June 2026 is a Monday, so no week is added in front: 30 days of June and 5 of July
        // make 35.
        QTest::newRow("a month starting on the week's first day")
            << DaySelection::monthInWholeWeeks(QDate(2026, 6, 10), Qt::Monday) << QDate(2026, 6, 1)
            << QDate(2026, 7, 5) << 35;
        QTest::newRow("Sunday-first weeks")
            << DaySelection::wholeWeeks({QDate(2026, 12, 16)}, Qt::Sunday) << QDate(2026, 12, 13)
            << QDate(2026, 12, 19) << 7;
        // The first day moves to the new date and the others keep their distance from it: two days
        // after 30 December is 1 January. The count of 2 shows that the day between was not filled
        // in.
        QTest::newRow("shifted across a year, gaps kept")
            << DaySelection::shiftedTo({QDate(2027, 2, 10), QDate(2027, 2, 12)}, QDate(2026, 12, 30))
            << QDate(2026, 12, 30) << QDate(2027, 1, 1) << 2;
    }

    void daySelections()
    {
        QFETCH(QList<QDate>, result);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(int, count);
        QCOMPARE(result.first(), first);
        QCOMPARE(result.last(), last);
        QCOMPARE(result.size(), count);
    }

    // Overlapping appointments share their column side by side; one after
    // them takes the whole width again; all-day ones go to the band on top.
    void dayViewLayout()
    {
        MemorySchedulerStorage storage;
        // No ids are set, and the test takes them to be 1 to 4 in list order. itemOf turns an id
        // into the number of the drawn item, which itemRect takes.
        storage.setContents({appointment(u"Uno"_s, at(16, 9), at(16, 10)),
                             appointment(u"Due"_s, at(16, 9, 30), at(16, 10, 30)),
                             appointment(u"Tre"_s, at(16, 11), at(16, 12)),
                             appointment(u"Ferie"_s, at(16, 0), at(17, 0), Appointment::AllDay)});
        SchedulerModel model(&storage);
        SchedulerView view;
        view.resize(600, 500);
        view.setModel(&model);
        view.setSelectedDays({QDate(2026, 12, 16)});
        // Brings the morning into view, so that the appointments from 9:00 to 12:00 have places
        // that can be measured and clicked.
        view.scrollToTime(QTime(8, 0));
        const QRect one = view.itemRect(view.itemOf(1));
        const QRect two = view.itemRect(view.itemOf(2));
        const QRect three = view.itemRect(view.itemOf(3));
        const QRect allDay = view.itemRect(view.itemOf(4));
        QVERIFY(!one.intersects(two));
        // The box starts one pixel below the top of its time cell.
        QCOMPARE(one.top(), view.timeCellRect(at(16, 9)).top() + 1);
        QVERIFY(two.left() > one.left());
        // Uno and Due split the column in two, so Tre should be about twice as wide as either;
        // half as wide again is asked for, which leaves room for margins.
        QVERIFY(three.width() > one.width() * 3 / 2);
        QVERIFY(allDay.bottom() < view.timeArea().top());
        QCOMPARE(view.hitTest(two.center()).item, view.itemOf(2));
    }

    // A day with more appointments than its month cell holds shows what fits
    // and counts the rest.
    void monthCellOverflow()
    {
        MemorySchedulerStorage storage;
        QList<Appointment> busyDay;
        // Twelve appointments of an hour, one after another from 8:00 to 20:00, so that none
        // leaves the day.
        for (int i = 0; i < 12; ++i)
            busyDay.append(appointment(u"Impegno %1"_s.arg(i), at(16, 8 + i), at(16, 9 + i)));
        storage.setContents(busyDay);
        SchedulerModel model(&storage);
        SchedulerView view;
        view.resize(700, 500);
        view.setModel(&model);
        view.setKind(SchedulerView::Kind::Month);
        const QDate day(2026, 12, 16);
        int drawn = 0;
        // Counts the items drawn wholly inside the day's cell. With the hidden ones they must make
        // twelve, so none is lost or counted twice.
        for (const SchedulerView::Item &item : view.items())
            drawn += view.dayRect(day).contains(item.rect) ? 1 : 0;
        QVERIFY(view.hiddenCount(day) > 0);
        QCOMPARE(drawn + view.hiddenCount(day), 12);
        // 1 December 2026 is a Tuesday and the 31st a Thursday, so whole weeks from Monday run
        // from 30 November to 3 January.
        QCOMPARE(view.firstShownDay(), QDate(2026, 11, 30));
        QCOMPARE(view.lastShownDay(), QDate(2027, 1, 3));
    }

    void yearSpans_data()
    {
        QTest::addColumn<int>("months");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        // Spans are fixed parts of the calendar year. With 20 November selected, six months mean
        // July to December and three mean October to December, not the months counted from the
        // selected one.
        QTest::newRow("full year") << 12 << QDate(2026, 1, 1) << QDate(2026, 12, 31);
        QTest::newRow("half-year") << 6 << QDate(2026, 7, 1) << QDate(2026, 12, 31);
        QTest::newRow("quarter") << 3 << QDate(2026, 10, 1) << QDate(2026, 12, 31);
    }

    // The year view shows the span holding the first selected day, each of its
    // days on screen and none beyond.
    void yearSpans()
    {
        QFETCH(int, months);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        MemorySchedulerStorage storage;
        SchedulerModel model(&storage);
        SchedulerView view;
        view.resize(900, 600);
        view.setModel(&model);
        // A day other than the pinned one, so the span must come from the selection.
        view.setSelectedDays({QDate(2026, 11, 20)});
        view.setKind(SchedulerView::Kind::Year);
        view.setYearMonths(months);
        QCOMPARE(view.firstShownDay(), first);
        QCOMPARE(view.lastShownDay(), last);
        QVERIFY(view.rect().contains(view.dayRect(first)));
        QVERIFY(view.rect().contains(view.dayRect(last)));
        // A day outside the span has no rectangle, and a null one says so; dayAt must lead back
        // from a rectangle to its day.
        QVERIFY(view.dayRect(first.addDays(-1)).isNull());
        QCOMPARE(view.dayAt(view.dayRect(last).center()), last);
    }

    // Every drawn appointment and time cell is reachable by name, and
    // pressing a cell selects it.
    void accessibleChildren()
    {
        MemorySchedulerStorage storage;
        Appointment booked = appointment(u"Dentista"_s, at(16, 10), at(16, 11));
        booked.id = 7;
        storage.setContents({booked});
        SchedulerModel model(&storage);
        SchedulerView view;
        view.resize(600, 500);
        view.setModel(&model);
        QAccessibleInterface *surface = QAccessible::queryAccessibleInterface(&view);
        QVERIFY(surface);
        QAccessibleInterface *dentist = nullptr;
        QAccessibleInterface *cell = nullptr;
        // Children are found by what a screen reader is told, not by position: the appointment by
        // its caption, the time cell by its role and the hour that ends its name.
        for (int i = 0; i < surface->childCount(); ++i) {
            QAccessibleInterface *child = surface->child(i);
            if (child->text(QAccessible::Name) == u"Dentista"_s)
                dentist = child;
            if (child->role() == QAccessible::Cell && child->text(QAccessible::Name).endsWith(u"14:30"_s))
                cell = child;
        }
        QVERIFY(dentist);
        QVERIFY(dentist->text(QAccessible::Description).contains(u"10:00 - 11:00"_s));
        QVERIFY(cell);
        // A child's index must lead back to the same child, for cells and appointments alike.
        QCOMPARE(surface->child(surface->indexOfChild(cell)), cell);
        QCOMPARE(surface->child(surface->indexOfChild(dentist)), dentist);
        // Accessible rectangles are in screen coordinates, and childAt expects them so; no
        // conversion is needed between the two.
        QCOMPARE(surface->childAt(dentist->rect().center().x(), dentist->rect().center().y()), dentist);
        // Pressing goes through the accessible action, without a mouse event, and must select in
        // the view itself.
        cell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(view.cellStart(), at(16, 14, 30));
        dentist->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(view.selectedAppointment(), 7);
    }

    // Of a series, a screen reader hears as selected only the occurrence
    // picked, as the view draws it.
    void accessibleSelectionIsTheOccurrencePicked()
    {
        MemorySchedulerStorage storage;
        Appointment daily = appointment(u"Palestra"_s, at(14, 9), at(14, 10));
        daily.id = 4;
        daily.kind = Appointment::Kind::Pattern;
        daily.recurrenceInfo = u"RRULE:FREQ=DAILY;INTERVAL=1;COUNT=3"_s;
        storage.setContents({daily});
        SchedulerModel model(&storage);
        SchedulerView view;
        view.resize(800, 500);
        view.setModel(&model);
        view.setKind(SchedulerView::Kind::Week);
        // The three occurrences share id 4, so the start is needed to say which one is meant.
        view.selectAppointment(4, at(15, 9));
        QAccessibleInterface *surface = QAccessible::queryAccessibleInterface(&view);
        QList<int> selected;
        int occurrences = 0;
        for (int i = 0; i < surface->childCount(); ++i) {
            QAccessibleInterface *child = surface->child(i);
            if (child->text(QAccessible::Name) != u"Palestra"_s)
                continue;
            ++occurrences;
            if (child->state().selected)
                selected << i;
        }
        // The week of the 16th holds all three days of the series, the 14th to the 16th. The
        // numbers gathered in the loop are child indexes, and the one selected must equal the item
        // number of the occurrence on the 15th.
        QCOMPARE(occurrences, 3);
        QCOMPARE(selected, QList<int>{view.itemOf(4, at(15, 9))});
    }

    // An appointment of a minute just before another, or of a quarter of an
    // hour, is drawn a line high beside its neighbour, where it can be seen
    // and clicked.
    void shortAppointmentsStayVisible()
    {
        MemorySchedulerStorage storage;
        // The call ends at 8:30, just when the meeting starts, so the two do not overlap in time.
        // Drawn a line high, though, the call would reach into the meeting, so the two must be
        // laid out side by side. The coffee has no neighbour and keeps the full width.
        storage.setContents({appointment(u"Telefonata"_s, at(16, 8, 29), at(16, 8, 30)),
                             appointment(u"Riunione"_s, at(16, 8, 30), at(16, 9, 30)),
                             appointment(u"Caffè"_s, at(16, 11), at(16, 11, 15))});
        SchedulerModel model(&storage);
        SchedulerView view;
        view.resize(600, 500);
        view.setModel(&model);
        view.setSelectedDays({QDate(2026, 12, 16)});
        view.scrollToTime(QTime(7, 0));
        // The least height wanted is that of a line in the view's own font, so it follows the font
        // and not a fixed number of pixels.
        const int line = view.fontMetrics().height();
        const QRect call = view.itemRect(view.itemOf(1));
        const QRect meeting = view.itemRect(view.itemOf(2));
        const QRect coffee = view.itemRect(view.itemOf(3));
        QVERIFY(!call.intersects(meeting));
        for (const QRect &box : {call, coffee})
            QVERIFY2(box.height() >= line, qPrintable(QString::number(box.height())));
        QCOMPARE(view.hitTest(call.center()).item, view.itemOf(1));
        QCOMPARE(view.hitTest(meeting.center()).item, view.itemOf(2));
        QVERIFY(coffee.width() > meeting.width() * 3 / 2);
    }

    // A cell's text the store refuses stays in the cell's editor, to be
    // saved once the store takes it.
    void refusedTypingKeepsTheText()
    {
        RefusingStorage storage;
        SchedulerModel model(&storage);
        SchedulerView view;
        view.resize(600, 500);
        view.setModel(&model);
        view.show();
        // The window must be on screen before the inline editor is opened and keys are sent to it.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.selectTimeCell(at(16, 10));
        // Opens the editor on the selected cell with this text already in it, as if typed there.
        view.beginTyping(u"Dentista"_s);
        storage.refuse = true;
        QTest::keyClick(view.inlineEditor(), Qt::Key_Return);
        // The refusal must be told exactly once, and the editor must still be there to receive the
        // next Return.
        QCOMPARE(MessageBox::takeShown().size(), 1);
        QVERIFY(view.inlineEditor());
        QCOMPARE(view.inlineEditor()->text(), u"Dentista"_s);
        QCOMPARE(view.inlineEditor()->maxLength(), Appointment::MaxTextLength);
        storage.refuse = false;
        view.selectTimeCell(at(16, 14)); // elsewhere meanwhile: the text still belongs to its cell
        QTest::keyClick(view.inlineEditor(), Qt::Key_Return);
        QVERIFY(!view.inlineEditor());
        // The storage began empty, so the saved appointment is the first. With nothing saved,
        // value(0) gives a default appointment, and the test fails on the comparison. The start
        // must be the cell typed in, 10:00, and not 14:00, selected since.
        QCOMPARE(storage.loadAppointments().value(0).caption, u"Dentista"_s);
        QCOMPARE(storage.loadAppointments().value(0).start, at(16, 10));
    }

    // A new appointment starts with its reminder off and 15 minutes preset;
    // an end before the start is refused; leaving with changes asks first.
    void appointmentDialog()
    {
        // Installs the texts that the title and the preset reminder time are checked against.
        SchedulerTexts::install({{u"scxEvent"_s, u"Evento"_s}, {u"scxUntitled"_s, u"Senza titolo"_s},
                                 {u"scxTime15m"_s, u"15 minuti"_s}});
        AppointmentDialog dialog(appointment(QString(), at(16, 10), at(16, 11)), true, {{3, u"Sala"_s}});
        QCOMPARE(dialog.windowTitle(), u"Evento - Senza titolo"_s);
        QCOMPARE(dialog.findChild<QCheckBox *>()->isChecked(), false);
        const auto combos = dialog.findChildren<QComboBox *>();
        // The lead time is recognised as the combo box that can be typed in.
        const auto lead = std::find_if(combos.begin(), combos.end(), [](QComboBox *c) { return c->isEditable(); });
        QCOMPARE((*lead)->currentText(), u"15 minuti"_s);
        QVERIFY(!dialog.isModified());
        QVERIFY(!dialog.appointment().hasReminder());

        // Reports a conflict for a start before 10:30. The dialog starts at 10:00, so the notice
        // shows; moving the start to 10:30 must run the check again and clear it.
        dialog.setConflictCheck([](const Appointment &a) { return a.start.time() < QTime(10, 30); });
        QVERIFY(dialog.showsConflict());
        dialog.findChildren<QTimeEdit *>().at(0)->setTime(QTime(10, 30));
        QVERIFY(!dialog.showsConflict());

        auto *subject = dialog.findChild<QLineEdit *>();
        subject->setText(u"Riunione"_s);
        QCOMPARE(dialog.windowTitle(), u"Evento - Riunione"_s);
        const auto times = dialog.findChildren<QTimeEdit *>();
        // The second time field is the end. At 9:00 it falls before the start of 10:30, so saving
        // must fail, say why, and leave the dialog unaccepted.
        times.at(1)->setTime(QTime(9, 0));
        QVERIFY(!dialog.save());
        QCOMPARE(MessageBox::takeShown().first().text, SchedulerTexts::text(u"scxWrongTimeBounds"_s));
        QVERIFY(dialog.result() != QDialog::Accepted);

        dialog.show();
        // The answer is lined up before reject, which asks its question during the call. Cancel
        // keeps the dialog open; No, further down, closes it without accepting.
        MessageBox::setNextAnswers({MessageBox::Answer::Cancel});
        dialog.reject();
        QVERIFY(dialog.isVisible());
        QCOMPARE(MessageBox::takeShown().first().text, SchedulerTexts::text(u"scxExitConfirmation"_s));
        MessageBox::setNextAnswers({MessageBox::Answer::No});
        dialog.reject();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
};

// The dialogs and views need a QApplication, which this macro creates in a program built with Qt
// Widgets.
QTEST_MAIN(TestScheduler)
#include "tst_scheduler.moc"
