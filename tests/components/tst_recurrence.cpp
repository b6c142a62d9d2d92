// SPDX-License-Identifier: GPL-3.0-or-later
#include "SchedulerTimes.h"
#include "components/appointments/Recurrence.h"
#include "components/appointments/SeriesOccurrences.h"

#include <QTest>

using namespace Qt::StringLiterals;
using P = RecurrencePattern;

// Patterns are written with designated initializers naming only what differs
// from the defaults; GCC 12 warns about the members left to their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Occurrences as "index@start" so that a failure shows the whole series.
QStringList described(const QList<SeriesOccurrence> &occurrences)
{
    QStringList out;
    // The number printed is the occurrence's own index, not its place in the list, so a gap left
    // by a removed date stays visible: 0, 2, 3 rather than 0, 1, 2. Seconds are left out of the
    // text.
    for (const SeriesOccurrence &o : occurrences)
        out << u"%1@%2"_s.arg(o.index).arg(o.start.toString(u"yyyy-MM-ddTHH:mm"_s));
    return out;
}

// Builds the weekDays mask from day numbers that start at Monday = 1, so days({1, 3}) is the mask
// written as BYDAY=MO,WE. The bits are joined with OR: order and duplicates make no difference,
// and an empty list gives 0.
int days(std::initializer_list<int> weekDays)
{
    int mask = 0;
    for (int day : weekDays)
        mask |= P::weekDayBit(day);
    return mask;
}

// Fills in just the fields the tests share. The recurrence rule, parentId and recurrenceIndex keep
// their defaults, so a caller building a series or one of its exceptions has to set them
// afterwards.
Appointment appointment(qint64 id, Appointment::Kind kind, const char *start, const char *finish)
{
    Appointment a;
    a.id = id;
    a.kind = kind;
    a.start = at(start);
    a.finish = at(finish);
    a.caption = u"Riunione"_s;
    return a;
}

}

// Recurring appointments: the dialog's state, the rule kept in the archive
// and the occurrences shown must agree in both directions.
class TestRecurrence : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row serves both directions: the pattern must produce the rule text, and the text must
    // produce the pattern and its occurrences. An occurrence belongs to the range when it overlaps
    // it, so one that begins before "from" can still be expected, while one that begins exactly at
    // "to" is not.
    void roundTrip_data()
    {
        // The values streamed into a row must follow the order and the types of these columns, and
        // roundTrip() fetches them by the same names.
        QTest::addColumn<RecurrencePattern>("pattern");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("finish");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<QStringList>("expected");

        // 4 January 2027 is a Monday. Two days a week for ten occurrences takes five weeks and
        // ends on Wednesday 3 February; the range runs on to 2028, so it is the count that stops
        // the series.
        QTest::newRow("weekly on two days, ten times")
            << P{.frequency = P::Frequency::Weekly, .weekDays = days({1, 3}), .end = P::End::AfterCount, .count = 10}
            << at("2027-01-04T09:00") << at("2027-01-04T10:00")
            << u"RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,WE;COUNT=10"_s << at("2027-01-01T00:00")
            << at("2028-01-01T00:00")
            << QStringList{u"0@2027-01-04T09:00"_s, u"1@2027-01-06T09:00"_s, u"2@2027-01-11T09:00"_s,
                           u"3@2027-01-13T09:00"_s, u"4@2027-01-18T09:00"_s, u"5@2027-01-20T09:00"_s,
                           u"6@2027-01-25T09:00"_s, u"7@2027-01-27T09:00"_s, u"8@2027-02-01T09:00"_s,
                           u"9@2027-02-03T09:00"_s};
        // The first occurrence runs past midnight into the range, so it shows.
        QTest::newRow("every three days, overlapping the range's start")
            << P{.frequency = P::Frequency::Daily, .interval = 3} << at("2027-01-30T23:00") << at("2027-01-31T01:00")
            << u"RRULE:FREQ=DAILY;INTERVAL=3"_s << at("2027-01-31T00:00") << at("2027-02-05T00:00")
            << QStringList{u"0@2027-01-30T23:00"_s, u"1@2027-02-02T23:00"_s};
        // 8 January 2027 is a Friday, so the next occurrence is Monday the 11th. The end date is
        // inclusive: it is written as 23:59:59 of the 12th, which keeps the 08:30 occurrence of
        // that day.
        QTest::newRow("every working day until a date")
            << P{.frequency = P::Frequency::Daily, .everyWorkingDay = true, .end = P::End::ByDate,
                 .until = QDate(2027, 1, 12)}
            << at("2027-01-08T08:30") << at("2027-01-08T09:00")
            << u"RRULE:FREQ=DAILY;INTERVAL=1;BYDAY=MO,TU,WE,TH,FR;UNTIL=20270112T235959"_s << at("2027-01-01T00:00")
            << at("2027-12-31T00:00")
            << QStringList{u"0@2027-01-08T08:30"_s, u"1@2027-01-11T08:30"_s, u"2@2027-01-12T08:30"_s};
        // The rule offers days 28 to 31 and BYSETPOS=-1 takes the last one the month has: 28 in
        // February, 30 in April. BYMONTHDAY=31 alone would mean skipping those months. The day
        // wanted stays 31, so March goes back to the 31st after February's 28th.
        QTest::newRow("the 31st falls on the last day of shorter months")
            << P{.frequency = P::Frequency::Monthly, .dayOfMonth = 31, .end = P::End::AfterCount, .count = 5}
            << at("2027-01-31T12:00") << at("2027-01-31T13:00")
            << u"RRULE:FREQ=MONTHLY;INTERVAL=1;BYMONTHDAY=28,29,30,31;BYSETPOS=-1;COUNT=5"_s
            << at("2027-01-01T00:00") << at("2028-01-01T00:00")
            << QStringList{u"0@2027-01-31T12:00"_s, u"1@2027-02-28T12:00"_s, u"2@2027-03-31T12:00"_s,
                           u"3@2027-04-30T12:00"_s, u"4@2027-05-31T12:00"_s};
        // Numbers count from the start of the series, not of the range: 15 January is 0 although
        // it lies before the range, so the first one shown is 1. The occurrence of 15 July at
        // 10:00 begins exactly where the range ends and is left out. Start and finish are equal
        // here, so occurrences of no length must show too.
        QTest::newRow("day 15 every two months")
            << P{.frequency = P::Frequency::Monthly, .interval = 2, .dayOfMonth = 15} << at("2027-01-15T10:00")
            << at("2027-01-15T10:00") << u"RRULE:FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=15"_s << at("2027-03-01T00:00")
            << at("2027-07-15T10:00") << QStringList{u"1@2027-03-15T10:00"_s, u"2@2027-05-15T10:00"_s};
        // A single weekday carries its position in BYDAY itself, as -1FR. The step is counted in
        // months and not in weeks: from 29 January to 26 March is 8 weeks, from 26 March to 28 May
        // is 9.
        QTest::newRow("last Friday every two months")
            << P{.frequency = P::Frequency::Monthly, .interval = 2, .byPosition = true, .position = P::LastPosition,
                 .dayKind = P::DayKind::Friday}
            << at("2027-01-29T18:00") << at("2027-01-29T19:00") << u"RRULE:FREQ=MONTHLY;INTERVAL=2;BYDAY=-1FR"_s
            << at("2027-01-01T00:00") << at("2027-08-01T00:00")
            << QStringList{u"0@2027-01-29T18:00"_s, u"1@2027-03-26T18:00"_s, u"2@2027-05-28T18:00"_s,
                           u"3@2027-07-30T18:00"_s};
        // "Working day" stands for five weekdays, so the position cannot be a prefix as in -1FR,
        // which would mean the last of each weekday; BYSETPOS=-1 picks the last day of the whole
        // set. 28 February 2027 is a Sunday, which gives Friday the 26th.
        QTest::newRow("last working day of the month")
            << P{.frequency = P::Frequency::Monthly, .byPosition = true, .position = P::LastPosition,
                 .dayKind = P::DayKind::WorkingDay, .end = P::End::AfterCount, .count = 5}
            << at("2027-01-29T17:00") << at("2027-01-29T17:30")
            << u"RRULE:FREQ=MONTHLY;INTERVAL=1;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1;COUNT=5"_s << at("2027-01-01T00:00")
            << at("2028-01-01T00:00")
            << QStringList{u"0@2027-01-29T17:00"_s, u"1@2027-02-26T17:00"_s, u"2@2027-03-31T17:00"_s,
                           u"3@2027-04-30T17:00"_s, u"4@2027-05-31T17:00"_s};
        // The same form counted from the front: the earliest Saturday or Sunday of the month. In
        // these three months that is the Saturday, on 2 January, 6 February and 6 March.
        QTest::newRow("first weekend day of the month")
            << P{.frequency = P::Frequency::Monthly, .byPosition = true, .position = 1,
                 .dayKind = P::DayKind::WeekendDay, .end = P::End::AfterCount, .count = 3}
            << at("2027-01-02T10:00") << at("2027-01-02T11:00")
            << u"RRULE:FREQ=MONTHLY;INTERVAL=1;BYDAY=SA,SU;BYSETPOS=1;COUNT=3"_s << at("2027-01-01T00:00")
            << at("2028-01-01T00:00")
            << QStringList{u"0@2027-01-02T10:00"_s, u"1@2027-02-06T10:00"_s, u"2@2027-03-06T10:00"_s};
        // Days 28 and 29 with BYSETPOS=-1 give the last of the two that exists, so the series
        // returns to the 29th in 2032 after three years on the 28th. There is no end in the rule;
        // the range stops it after five. The finish at the next midnight makes each one a full
        // day.
        QTest::newRow("29 February, on the 28th in common years")
            << P{.frequency = P::Frequency::Yearly, .dayOfMonth = 29, .month = 2} << at("2028-02-29T00:00")
            << at("2028-03-01T00:00") << u"RRULE:FREQ=YEARLY;INTERVAL=1;BYMONTH=2;BYMONTHDAY=28,29;BYSETPOS=-1"_s
            << at("2028-01-01T00:00") << at("2033-01-01T00:00")
            << QStringList{u"0@2028-02-29T00:00"_s, u"1@2029-02-28T00:00"_s, u"2@2030-02-28T00:00"_s,
                           u"3@2031-02-28T00:00"_s, u"4@2032-02-29T00:00"_s};
        // The end date is the day of the last occurrence, 13 May 2029, and that occurrence at noon
        // still counts because the limit is the end of the day.
        QTest::newRow("second Sunday of May")
            << P{.frequency = P::Frequency::Yearly, .byPosition = true, .month = 5, .position = 2,
                 .dayKind = P::DayKind::Sunday, .end = P::End::ByDate, .until = QDate(2029, 5, 13)}
            << at("2027-05-09T12:00") << at("2027-05-09T15:00")
            << u"RRULE:FREQ=YEARLY;INTERVAL=1;BYMONTH=5;BYDAY=2SU;UNTIL=20290513T235959"_s << at("2027-01-01T00:00")
            << at("2040-01-01T00:00")
            << QStringList{u"0@2027-05-09T12:00"_s, u"1@2028-05-14T12:00"_s, u"2@2029-05-13T12:00"_s};
        // A removed occurrence keeps its number, so the later ones keep theirs.
        QTest::newRow("every two weeks with an occurrence removed")
            << P{.frequency = P::Frequency::Weekly, .interval = 2, .weekDays = days({2, 4}),
                 .removed = {at("2027-01-07T09:00")}}
            << at("2027-01-05T09:00") << at("2027-01-05T09:30")
            << u"RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH\r\nEXDATE:20270107T090000"_s << at("2027-01-01T00:00")
            << at("2027-01-22T00:00")
            << QStringList{u"0@2027-01-05T09:00"_s, u"2@2027-01-19T09:00"_s, u"3@2027-01-21T09:00"_s};
    }

    // Follows the rule through text and back: write the pattern, read the expected text, then
    // compute occurrences from what was read. A mistake in the reader therefore shows up in the
    // dates as well as in the comparison of patterns.
    void roundTrip()
    {
        QFETCH(RecurrencePattern, pattern);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, finish);
        QFETCH(QString, info);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(QStringList, expected);

        QCOMPARE(Recurrence::toInfo(pattern), info);
        // The start goes along with the text because a rule may leave out its weekday, day or
        // month, which are then taken from the start.
        const std::optional<RecurrencePattern> read = Recurrence::fromInfo(info, start);
        QVERIFY(read);
        QVERIFY(*read == pattern);
        // Uses the pattern that was read, not the one in the row, so the dates are checked against
        // what the stored text means.
        const QList<SeriesOccurrence> found = Recurrence::occurrences(*read, start, finish, from, to);
        QCOMPARE(described(found), expected);
        // Each occurrence lasts as long as the first: 7200 seconds for the one from 23:00 to
        // 01:00, 0 where start and finish are equal.
        for (const SeriesOccurrence &o : found)
            QCOMPARE(o.start.secsTo(o.finish), start.secsTo(finish));
    }

    // Rules written by other calendar tools, in other spellings of the same thing.
    void readsOtherSpellings_data()
    {
        QTest::addColumn<QString>("info");
        // The form toInfo() writes: FREQ first, then INTERVAL even when it is 1, the days, and the
        // end last.
        QTest::addColumn<QString>("canonical");

        QTest::newRow("no interval, parts in another order")
            << u"RRULE:COUNT=3;BYDAY=FR;FREQ=WEEKLY"_s << u"RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=FR;COUNT=3"_s;
        // With a single weekday, BYDAY=FR;BYSETPOS=-1 and BYDAY=-1FR name the same day, so both
        // must end in one pattern and be written back the short way.
        QTest::newRow("last Friday as a set position")
            << u"RRULE:FREQ=MONTHLY;BYDAY=FR;BYSETPOS=-1"_s << u"RRULE:FREQ=MONTHLY;INTERVAL=1;BYDAY=-1FR"_s;
        QTest::newRow("weekly without days repeats the start's weekday")
            << u"RRULE:FREQ=WEEKLY;INTERVAL=2"_s << u"RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=WE"_s;
        // The start is 17 March 2027, which supplies both missing parts: BYMONTH=3 and
        // BYMONTHDAY=17.
        QTest::newRow("yearly without month or day takes the start's")
            << u"RRULE:FREQ=YEARLY"_s << u"RRULE:FREQ=YEARLY;INTERVAL=1;BYMONTH=3;BYMONTHDAY=17"_s;
        // Reading accepts bare line feeds, a trailing one and several dates after one EXDATE;
        // writing puts each removed date on a line of its own, separated by CR LF.
        QTest::newRow("line feeds only, several removed dates on one line")
            << u"RRULE:FREQ=DAILY\nEXDATE:20270318T090000,20270319T090000\n"_s
            << u"RRULE:FREQ=DAILY;INTERVAL=1\r\nEXDATE:20270318T090000\r\nEXDATE:20270319T090000"_s;
    }

    // Compares the rewritten text rather than a pattern, so it relies on toInfo(), which
    // roundTrip() checks by itself.
    void readsOtherSpellings()
    {
        QFETCH(QString, info);
        QFETCH(QString, canonical);
        const QDateTime start = at("2027-03-17T09:00"); // a Wednesday
        const std::optional<RecurrencePattern> read = Recurrence::fromInfo(info, start);
        QVERIFY(read);
        QCOMPARE(Recurrence::toInfo(*read), canonical);
    }

    // Each row must make fromInfo() give nothing at all. A rule understood only in part would show
    // occurrences on dates its writer did not mean, so one bad part refuses the whole text.
    void unreadableRuleShowsAsSingle_data()
    {
        QTest::addColumn<QString>("info");
        QTest::newRow("empty") << QString();
        QTest::newRow("not a rule") << u"ogni lunedì"_s;
        QTest::newRow("unknown frequency") << u"RRULE:FREQ=FORTNIGHTLY"_s;
        QTest::newRow("hourly") << u"RRULE:FREQ=HOURLY;INTERVAL=2"_s;
        // BYHOUR is a valid part of the iCalendar standard, but it changes when occurrences
        // happen, so it may not be skipped as if it were not there.
        QTest::newRow("unknown part") << u"RRULE:FREQ=DAILY;BYHOUR=9"_s;
        QTest::newRow("bad weekday") << u"RRULE:FREQ=WEEKLY;BYDAY=XX"_s;
        // The pattern holds one day of the month, so two independent days cannot be kept. The list
        // 28,29,30,31 is readable because BYSETPOS=-1 reduces it to one.
        QTest::newRow("two days of the month") << u"RRULE:FREQ=MONTHLY;BYMONTHDAY=1,15"_s;
        // Some months have no fifth Friday, so this position is not the same as the last one and
        // must not be read as such.
        QTest::newRow("fifth Friday") << u"RRULE:FREQ=MONTHLY;BYDAY=5FR"_s;
        QTest::newRow("bad removed date") << u"RRULE:FREQ=DAILY\r\nEXDATE:domani"_s;
        QTest::newRow("foreign line") << u"RRULE:FREQ=DAILY\r\nDTSTART:20270101T090000"_s;
        // Removed dates need a rule to be removed from, so EXDATE lines without an RRULE are
        // refused.
        QTest::newRow("removed dates only") << u"EXDATE:20270101T090000"_s;
        QTest::newRow("end date no calendar has") << u"RRULE:FREQ=DAILY;UNTIL=20270231T235959"_s;
        // The date itself exists; only the hour, 25, does not. The time has to be checked too,
        // even though the pattern keeps no more than the date.
        QTest::newRow("end date at an impossible hour") << u"RRULE:FREQ=DAILY;UNTIL=20270228T255959"_s;
        QTest::newRow("end date not a date") << u"RRULE:FREQ=DAILY;UNTIL=domani"_s;
        // 65537 is 65536 + 1, so cutting it to 16 bits would leave 1 and quietly turn the rule
        // into an every-week series.
        QTest::newRow("interval wrapping to 1") << u"RRULE:FREQ=WEEKLY;INTERVAL=65537"_s;
        // A step of zero would never move on from the first date.
        QTest::newRow("interval zero") << u"RRULE:FREQ=WEEKLY;INTERVAL=0"_s;
        // 4294967297 is 2 to the 32nd plus 1; cut to 32 bits it would become a count of 1.
        QTest::newRow("count beyond an int") << u"RRULE:FREQ=DAILY;COUNT=4294967297"_s;
    }

    // Checks both levels: the reader refuses the text, and expand() then shows the pattern's own
    // row once, at its own time, so the appointment does not vanish from the calendar.
    void unreadableRuleShowsAsSingle()
    {
        QFETCH(QString, info);
        Appointment pattern = appointment(7, Appointment::Kind::Pattern, "2027-01-04T09:00", "2027-01-04T10:00");
        pattern.recurrenceInfo = info;
        QVERIFY(!Recurrence::fromInfo(info, pattern.start));

        // The range covers nearly the whole year, so a daily or weekly rule read by mistake would
        // return many rows and fail the size check.
        const QList<Appointment> shown =
            SeriesOccurrences::expand({pattern}, at("2027-01-01T00:00"), at("2027-12-31T00:00"));
        // QCOMPARE leaves the function when it fails, so shown[0] below is reached only when there
        // is exactly one element.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].start, pattern.start);
        // The text comes through unchanged although it could not be read, and the index stays -1,
        // the value of a row that is not a numbered occurrence.
        QCOMPARE(shown[0].recurrenceInfo, info);
        QCOMPARE(shown[0].kind, Appointment::Kind::Pattern);
        QCOMPARE(shown[0].recurrenceIndex, -1);
    }

    // Changed and removed occurrences kept as rows of their own replace the
    // occurrence of the same number; a changed one shows at its own time,
    // even when that lies in the range and the original did not.
    void expandWithChangedAndRemovedOccurrences()
    {
        // Six days from 1 March give numbers 0 to 5 for 1 to 6 March; the two rows below take over
        // numbers 1 and 2.
        Appointment daily = appointment(5, Appointment::Kind::Pattern, "2027-03-01T09:00", "2027-03-01T10:00");
        daily.recurrenceInfo = u"RRULE:FREQ=DAILY;INTERVAL=1;COUNT=6"_s;
        // Number 1 belongs to 2 March, but this row stands on 3 March at 15:00. It is tied to the
        // series by parentId and recurrenceIndex, not by its time.
        Appointment changed = appointment(6, Appointment::Kind::ChangedOccurrence, "2027-03-03T15:00", "2027-03-03T16:00");
        changed.parentId = 5;
        changed.recurrenceIndex = 1;
        Appointment removed = appointment(8, Appointment::Kind::RemovedOccurrence, "2027-03-03T09:00", "2027-03-03T10:00");
        removed.parentId = 5;
        removed.recurrenceIndex = 2;
        const Appointment single = appointment(9, Appointment::Kind::Single, "2027-03-04T11:00", "2027-03-04T12:00");
        const Appointment elsewhere = appointment(10, Appointment::Kind::Single, "2027-04-01T11:00", "2027-04-01T12:00");

        // Within 2 to 5 March, number 0 is too early and 4 and 5 are too late. Number 1 gives way
        // to row 6, number 2 is suppressed by row 8, and number 3 on 4 March is the one left to
        // the pattern. The single row 9 passes through and row 10 lies outside the range.
        const QList<Appointment> shown = SeriesOccurrences::expand({daily, changed, removed, single, elsewhere},
                                                            at("2027-03-02T00:00"), at("2027-03-05T00:00"));
        QStringList seen;
        for (const Appointment &a : shown)
            seen << u"%1/%2@%3"_s.arg(a.id).arg(a.recurrenceIndex).arg(a.start.toString(u"dd HH:mm"_s));
        // Sorted because the order in which expand() returns its rows is not what is being
        // checked.
        seen.sort();
        QCOMPARE(seen, (QStringList{u"5/3@04 09:00"_s, u"6/1@03 15:00"_s, u"9/-1@04 11:00"_s}));
    }

    // The next occurrence a series still has: removed dates and occurrences
    // with a row of their own (changed or deleted alone) are no longer its.
    void firstAfterSkipsRemovedAndOwnRowsAndEnds()
    {
        // Numbers 0 to 4 fall on 1 to 5 March. EXDATE takes away 1, the changed row takes 2 and
        // the deleted row takes 3, which leaves 0 and 4.
        Appointment daily = appointment(5, Appointment::Kind::Pattern, "2027-03-01T09:00", "2027-03-01T09:30");
        daily.recurrenceInfo = u"RRULE:FREQ=DAILY;INTERVAL=1;COUNT=5\r\nEXDATE:20270302T090000"_s;
        Appointment changed = appointment(6, Appointment::Kind::ChangedOccurrence, "2027-03-03T15:00", "2027-03-03T16:00");
        changed.parentId = 5;
        changed.recurrenceIndex = 2;
        Appointment removed = appointment(8, Appointment::Kind::RemovedOccurrence, "2027-03-04T09:00", "2027-03-04T09:30");
        removed.parentId = 5;
        removed.recurrenceIndex = 3;
        const QList<Appointment> stored{daily, changed, removed};

        // The search is strictly after the given moment: number 0 starts exactly then and is not
        // returned. Numbers 1, 2 and 3 are passed over, so the answer is 4.
        const std::optional<SeriesOccurrence> next = SeriesOccurrences::firstAfter(daily, stored, daily.start);
        QVERIFY(next);
        QCOMPARE(next->index, 4);
        QCOMPARE(next->start, at("2027-03-05T09:00"));
        QCOMPARE(next->finish, at("2027-03-05T09:30"));
        // Removed dates still use up the count. If they did not, COUNT=5 would carry the series
        // past 5 March and there would be a next occurrence here.
        QVERIFY(!SeriesOccurrences::firstAfter(daily, stored, next->start));
        // The changed row lies in this range too, on 3 March at 15:00, but it is not listed,
        // because it is now a row of its own.
        QCOMPARE(described(*SeriesOccurrences::between(daily, stored, at("2027-03-01T00:00"), at("2027-04-01T00:00"))),
                 (QStringList{u"0@2027-03-01T09:00"_s, u"4@2027-03-05T09:00"_s}));
        // A row that is not a pattern gives no value at all, which a caller can tell apart from a
        // series with an empty list of occurrences.
        QVERIFY(!SeriesOccurrences::between(changed, stored, at("2027-03-01T00:00"), at("2027-04-01T00:00")));
    }

    // A series whose pattern or start changes keeps each changed or deleted
    // occurrence on its date, under the number that date now has; an
    // occurrence whose date the new pattern no longer gives is lost.
    void renumberKeepsExceptionsOnTheirDates_data()
    {
        // "kept" holds "id:new number" and "lost" holds ids. With Friday added, the five dates
        // become 14, 16, 18, 21 and 23 December, so the row of the 21st goes from 2 to 3 and that
        // of the 23rd from 3 to 4.
        QTest::addColumn<QString>("newInfo");
        QTest::addColumn<QDateTime>("newStart");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QList<qint64>>("lost");

        // Monday/Wednesday x5 from Mon 14/12: 14, 16, 21, 23, 28; the row of
        // 21/12 (index 2, moved) and of 23/12 (index 3, deleted).
        QTest::newRow("Friday added") << u"RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,WE,FR;COUNT=5"_s
                                      << at("2026-12-14T09:00")
                                      << QStringList{u"6:3"_s, u"7:4"_s} << QList<qint64>{};
        // Matching goes by date and not by time of day: the series moves from 09:00 to 11:00 and
        // both rows keep their numbers.
        QTest::newRow("later in the day") << u"RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,WE;COUNT=5"_s
                                          << at("2026-12-14T11:00")
                                          << QStringList{u"6:2"_s, u"7:3"_s} << QList<qint64>{};
        // Mondays alone give 14, 21 and 28 December and so on, so the 21st becomes number 1. The
        // 23rd is a Wednesday the series no longer has, and its row is lost.
        QTest::newRow("Wednesday dropped") << u"RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO;COUNT=5"_s
                                           << at("2026-12-14T09:00") << QStringList{u"6:1"_s} << QList<qint64>{7};
        // Two occurrences end the series on 16 December, before either row's date.
        QTest::newRow("ends before them") << u"RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,WE;COUNT=2"_s
                                          << at("2026-12-14T09:00") << QStringList{} << QList<qint64>{6, 7};
        // Without a readable rule there are no dates to match, so both rows are reported as lost
        // rather than kept under their old numbers.
        QTest::newRow("rule no longer readable") << u"RRULE:FREQ=HOURLY"_s << at("2026-12-14T09:00")
                                                 << QStringList{} << QList<qint64>{6, 7};
    }

    void renumberKeepsExceptionsOnTheirDates()
    {
        QFETCH(QString, newInfo);
        QFETCH(QDateTime, newStart);
        QFETCH(QStringList, kept);
        QFETCH(QList<qint64>, lost);

        Appointment before = appointment(5, Appointment::Kind::Pattern, "2026-12-14T09:00", "2026-12-14T10:00");
        before.recurrenceInfo = u"RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,WE;COUNT=5"_s;
        Appointment moved = appointment(6, Appointment::Kind::ChangedOccurrence, "2026-12-21T12:00", "2026-12-21T13:00");
        moved.parentId = 5;
        moved.recurrenceIndex = 2;
        Appointment deleted = appointment(7, Appointment::Kind::RemovedOccurrence, "2026-12-23T09:00", "2026-12-23T10:00");
        deleted.parentId = 5;
        deleted.recurrenceIndex = 3;
        const Appointment other = appointment(9, Appointment::Kind::Single, "2026-12-15T09:00", "2026-12-15T10:00");
        // Copied from the old pattern so that the id stays 5, the parentId of both exception rows;
        // then the rule and the times are replaced. The finish is moved along with the start to
        // keep the length of one hour.
        Appointment after = before;
        after.recurrenceInfo = newInfo;
        after.finish = newStart.addSecs(before.start.secsTo(before.finish));
        after.start = newStart;

        // The list also holds the pattern itself and an unrelated appointment; neither may turn up
        // among the kept or the lost rows.
        const SeriesOccurrences::Renumbering result = SeriesOccurrences::renumber(before, after, {before, moved, deleted, other});
        QStringList keptSeen;
        for (const Appointment &a : result.kept)
            keptSeen << u"%1:%2"_s.arg(a.id).arg(a.recurrenceIndex);
        QList<qint64> lostSeen;
        for (const Appointment &a : result.lost)
            lostSeen << a.id;
        // Not sorted first, so the order counts as well: rows must come out in the order in which
        // they were passed in.
        QCOMPARE(keptSeen, kept);
        QCOMPARE(lostSeen, lost);
        // Renumbering changes the number and leaves the start alone. Even when the series moves to
        // 11:00, row 6 stays at 12:00 and row 7 at 09:00.
        for (const Appointment &a : result.kept)
            QCOMPARE(a.start, a.id == 6 ? moved.start : deleted.start);
    }
};

// Nothing here needs a window, so the guiless main runs the tests without a display. The moc file
// is included below because a class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestRecurrence)
#include "tst_recurrence.moc"
