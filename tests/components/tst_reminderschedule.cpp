// SPDX-License-Identifier: GPL-3.0-or-later
#include "SchedulerTimes.h"
#include "components/appointments/ReminderSchedule.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// An appointment with its reminder on, due `minutes` before its start.
Appointment reminded(qint64 id, const char *start, int minutes = 15)
{
    Appointment a;
    a.id = id;
    a.caption = u"Appuntamento %1"_s.arg(id);
    a.start = at(start);
    a.finish = a.start.addSecs(3600);
    a.reminderMinutes = minutes;
    a.reminderDate = a.start.addSecs(-60LL * minutes);
    a.setOption(Appointment::ReminderOn, true);
    return a;
}

Appointment series(qint64 id, const char *start, const QString &rule)
{
    Appointment a = reminded(id, start);
    a.kind = Appointment::Kind::Pattern;
    a.recurrenceInfo = rule;
    return a;
}

QStringList described(const QList<DueReminder> &due)
{
    QStringList out;
    for (const DueReminder &r : due)
        out << u"%1@%2"_s.arg(r.appointment.id).arg(r.appointment.start.toString(u"dd HH:mm"_s));
    return out;
}

// Writes a returned row back into `stored`, as the caller does into the archive.
void writeBack(QList<Appointment> &stored, const Appointment &row)
{
    for (Appointment &a : stored)
        if (a.id == row.id)
            a = row;
}

}

// Reminders fall due from what is stored, so dismissing and snoozing must be
// written back and hold across a restart (a new schedule on the same rows).
class TestReminderSchedule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dueOnlyWhenOnAndTimeHasCome()
    {
        Appointment off = reminded(3, "2027-03-01T10:00");
        off.setOption(Appointment::ReminderOn, false);
        Appointment noDate = reminded(4, "2027-03-01T10:10", 10);
        noDate.reminderDate = {};
        const ReminderSchedule schedule({reminded(1, "2027-03-01T10:00"), reminded(2, "2027-03-01T10:20"), off, noDate});

        QCOMPARE(described(schedule.due(at("2027-03-01T09:44"))), QStringList());
        QCOMPARE(described(schedule.due(at("2027-03-01T09:45"))), QStringList{u"1@01 10:00"_s});
        // The one without a ReminderDate falls due ReminderMinutes before its start;
        // earliest due first.
        QCOMPARE(described(schedule.due(at("2027-03-01T10:05"))),
                 (QStringList{u"1@01 10:00"_s, u"4@01 10:10"_s, u"2@01 10:20"_s}));
    }

    void dismissedIsNotShownAgain()
    {
        QList<Appointment> stored{reminded(1, "2027-03-01T10:00"), reminded(2, "2027-03-01T10:00")};
        ReminderSchedule schedule(stored);
        const QList<DueReminder> due = schedule.due(at("2027-03-01T09:50"));
        QCOMPARE(due.size(), 2);
        const Appointment written = schedule.dismiss(due[0]);
        QVERIFY(!written.hasReminder());
        QCOMPARE(described(schedule.due(at("2027-03-01T09:50"))), QStringList{u"2@01 10:00"_s});

        writeBack(stored, written);
        const ReminderSchedule restarted(stored);
        QCOMPARE(described(restarted.due(at("2027-03-02T09:00"))), QStringList{u"2@01 10:00"_s});
    }

    void snoozeSurvivesRestart()
    {
        QList<Appointment> stored{reminded(1, "2027-03-01T10:00")};
        ReminderSchedule schedule(stored);
        const DueReminder due = schedule.due(at("2027-03-01T09:50")).value(0);
        const Appointment written = schedule.snooze(due, at("2027-03-01T09:50"), 10);
        QCOMPARE(written.reminderDate, at("2027-03-01T10:00"));
        QVERIFY(written.hasReminder());
        QVERIFY(schedule.due(at("2027-03-01T09:59")).isEmpty());

        writeBack(stored, written);
        const ReminderSchedule restarted(stored);
        QVERIFY(restarted.due(at("2027-03-01T09:59")).isEmpty());
        QCOMPARE(described(restarted.due(at("2027-03-01T10:00"))), QStringList{u"1@01 10:00"_s});
    }

    // Missed while the program was closed: shown at the next check, and a
    // daily series missed for days shows once, for its latest occurrence;
    // dismissing it moves on to the next occurrence, skipping removed ones.
    void missedSeriesShownOnceThenNextOccurrence()
    {
        QList<Appointment> stored{series(1, "2027-03-01T09:00", u"RRULE:FREQ=DAILY;INTERVAL=1\r\nEXDATE:20270305T090000"_s),
                                  reminded(2, "2027-03-02T12:00")};
        ReminderSchedule schedule(stored);
        const QList<DueReminder> due = schedule.due(at("2027-03-04T08:50"));
        QCOMPARE(described(due), (QStringList{u"1@04 09:00"_s, u"2@02 12:00"_s}));
        QCOMPARE(due[0].appointment.recurrenceIndex, 3);

        for (const DueReminder &r : due)
            writeBack(stored, schedule.dismiss(r));
        const ReminderSchedule restarted(stored);
        QVERIFY(restarted.due(at("2027-03-05T23:00")).isEmpty());
        QCOMPARE(described(restarted.due(at("2027-03-06T08:45"))), QStringList{u"1@06 09:00"_s});
    }

    // An occurrence changed into a row of its own reminds by that row only.
    void changedOccurrenceRemindsByItsOwnRow()
    {
        Appointment changed = reminded(6, "2027-03-03T14:00");
        changed.kind = Appointment::Kind::ChangedOccurrence;
        changed.parentId = 1;
        changed.recurrenceIndex = 2;
        Appointment removed;
        removed.id = 7;
        removed.kind = Appointment::Kind::RemovedOccurrence;
        removed.parentId = 1;
        removed.recurrenceIndex = 1;
        const ReminderSchedule schedule(
            {series(1, "2027-03-01T09:00", u"RRULE:FREQ=DAILY;INTERVAL=1;COUNT=3"_s), changed, removed});
        QCOMPARE(described(schedule.due(at("2027-03-03T13:50"))), (QStringList{u"1@01 09:00"_s, u"6@03 14:00"_s}));
    }

    // The next occurrence deleted or moved alone (a row of its own, with its
    // own reminder): dismissing today's moves on past it, so today's does not
    // come back at the next check.
    void dismissedSkipsOccurrencesWithARowOfTheirOwn_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("deleted") << int(Appointment::Kind::RemovedOccurrence);
        QTest::newRow("moved") << int(Appointment::Kind::ChangedOccurrence);
    }

    void dismissedSkipsOccurrencesWithARowOfTheirOwn()
    {
        QFETCH(int, kind);
        Appointment own = reminded(6, "2027-03-02T15:00");
        own.kind = Appointment::Kind(kind);
        own.parentId = 1;
        own.recurrenceIndex = 1;
        own.setOption(Appointment::ReminderOn, false);
        QList<Appointment> stored{series(1, "2027-03-01T09:00", u"RRULE:FREQ=DAILY;INTERVAL=1;COUNT=5"_s), own};
        ReminderSchedule schedule(stored);
        const DueReminder today = schedule.due(at("2027-03-01T08:50")).value(0);
        QCOMPARE(today.appointment.recurrenceIndex, 0);
        const Appointment written = schedule.dismiss(today);
        QCOMPARE(written.reminderDate, at("2027-03-03T08:45"));

        writeBack(stored, written);
        const ReminderSchedule restarted(stored);
        for (const char *tick : {"2027-03-01T08:51", "2027-03-02T08:45", "2027-03-02T14:50"})
            QVERIFY2(restarted.due(at(tick)).isEmpty(), tick);
        QCOMPARE(described(restarted.due(at("2027-03-03T08:45"))), QStringList{u"1@03 09:00"_s});
    }

    void lastOccurrenceDismissedTurnsReminderOff()
    {
        ReminderSchedule schedule({series(1, "2027-03-01T09:00", u"RRULE:FREQ=DAILY;INTERVAL=1;COUNT=2"_s)});
        const DueReminder due = schedule.due(at("2027-03-02T09:00")).value(0);
        QCOMPARE(due.appointment.recurrenceIndex, 1);
        QVERIFY(!schedule.dismiss(due).hasReminder());
        QVERIFY(schedule.due(at("2027-04-01T00:00")).isEmpty());
    }

    // A series whose rule cannot be read reminds like a single appointment.
    void unreadableSeriesRemindsAsSingle()
    {
        ReminderSchedule schedule({series(1, "2027-03-01T09:00", u"RRULE:FREQ=SOMETIMES"_s)});
        const QList<DueReminder> due = schedule.due(at("2027-03-03T00:00"));
        QCOMPARE(described(due), QStringList{u"1@01 09:00"_s});
        const Appointment written = schedule.dismiss(due[0]);
        QVERIFY(!written.hasReminder());
        QCOMPARE(written.recurrenceInfo, u"RRULE:FREQ=SOMETIMES"_s);
    }

    // A series begun long ago reminds of today's occurrence under its number
    // in the whole series, and dismissing it moves on to the next one that
    // is left: in a series started ten years ago, in one started in year 1
    // with a billion occurrences, and in one with every other date removed
    // for centuries.
    void longSeriesRemindAfterDismissal_data()
    {
        QTest::addColumn<QDateTime>("first");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("dueAgain");

        QTest::newRow("ten years") << at("2017-03-04T09:00") << u"RRULE:FREQ=DAILY;INTERVAL=1"_s << u"05 09:00"_s;
        QTest::newRow("from year 1") << QDateTime(QDate(1, 3, 4), QTime(9, 0))
                                     << u"RRULE:FREQ=DAILY;INTERVAL=1;COUNT=1000000000"_s << u"05 09:00"_s;
        const QDateTime first(QDate(2027, 3, 5).addDays(-200000), QTime(9, 0));
        QStringList lines{u"RRULE:FREQ=DAILY;INTERVAL=1"_s};
        for (int i = 0; i < 100000; ++i)
            lines << u"EXDATE:"_s + first.addDays(2LL * i).toString(u"yyyyMMdd'T'HHmmss"_s);
        lines << u"EXDATE:20270305T090000"_s;
        QTest::newRow("every other date removed") << first << lines.join(u"\r\n"_s) << u"06 09:00"_s;
    }

    void longSeriesRemindAfterDismissal()
    {
        QFETCH(QDateTime, first);
        QFETCH(QString, rule);
        QFETCH(QString, dueAgain);
        Appointment daily = series(1, "2027-03-01T09:00", rule);
        daily.start = first;
        daily.finish = first.addSecs(3600);
        daily.reminderDate = at("2027-03-03T08:45");
        QList<Appointment> stored{daily};
        ReminderSchedule schedule(stored);

        const QList<DueReminder> due = schedule.due(at("2027-03-04T08:50"));
        QCOMPARE(described(due), QStringList{u"1@04 09:00"_s});
        QCOMPARE(due[0].appointment.recurrenceIndex, first.date().daysTo(QDate(2027, 3, 4)));
        writeBack(stored, schedule.dismiss(due[0]));
        const ReminderSchedule restarted(stored);
        const QDateTime next = QDateTime(QDate(2027, 3, dueAgain.left(2).toInt()), QTime(9, 0));
        QVERIFY(restarted.due(next.addSecs(-16 * 60)).isEmpty());
        const QList<DueReminder> again = restarted.due(next.addSecs(-15 * 60));
        QCOMPARE(described(again), QStringList{u"1@"_s + dueAgain});
        QCOMPARE(again[0].appointment.recurrenceIndex, first.date().daysTo(next.date()));
    }
};

QTEST_GUILESS_MAIN(TestReminderSchedule)
#include "tst_reminderschedule.moc"
