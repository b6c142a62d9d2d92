// SPDX-License-Identifier: GPL-3.0-or-later
#include "SchedulerTimes.h"
#include "components/appointments/MemorySchedulerStorage.h"
#include "components/appointments/Recurrence.h"
#include "components/appointments/SchedulerModel.h"
#include "components/appointments/SeriesExpander.h"
#include "components/appointments/SeriesOccurrences.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Turns an occurrence into text holding its number and both times, such as
// "6@1990-01-22T09:00-1990-01-22T10:00", so one comparison covers the three and a failure can be
// read. Seconds are dropped, so a difference below a minute would not show.
QString described(const SeriesOccurrence &o)
{
    return u"%1@%2-%3"_s.arg(o.index).arg(o.start.toString(u"yyyy-MM-ddTHH:mm"_s),
                                         o.finish.toString(u"yyyy-MM-ddTHH:mm"_s));
}

// Keeps the order of the list, so comparing two results also compares their order.
QStringList described(const QList<SeriesOccurrence> &occurrences)
{
    QStringList out;
    for (const SeriesOccurrence &o : occurrences)
        out << described(o);
    return out;
}

// An absent occurrence becomes "none", so two searches that both find nothing compare as equal.
QString described(const std::optional<SeriesOccurrence> &o)
{
    return o ? described(*o) : u"none"_s;
}

// The fixed id 4 is what the expected texts starting with "4#" refer to, and the parent id that
// changed rows must carry.
Appointment series(const QString &info, const QDateTime &start, const QDateTime &finish)
{
    Appointment a;
    a.id = 4;
    a.kind = Appointment::Kind::Pattern;
    a.caption = u"Serie"_s;
    a.recurrenceInfo = info;
    a.start = start;
    a.finish = finish;
    return a;
}

// Both dates are included: asking for the 8th to the 10th also shows the 10th. An appointment
// outside a series appears with the number -1.
QStringList shownIn(const SchedulerModel &model, const QDate &from, const QDate &to)
{
    QStringList shown;
    for (const Occurrence &o : model.occurrencesBetween(from, to))
        shown << u"%1#%2@%3-%4"_s.arg(o.appointment->id)
                     .arg(o.recurrenceIndex)
                     .arg(o.start.toString(u"MM-dd HH:mm"_s), o.finish.toString(u"HH:mm"_s));
    return shown;
}

}

// Expanding only the range asked must give exactly what walking the series
// from its first occurrence gives: the same occurrences, under the same
// numbers, the same first one after a time and last one before it.
class TestSeriesExpander : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameAsWalkFromTheStart_data()
    {
        QTest::addColumn<QString>("info");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("finish");

        QTest::newRow("every day") << u"RRULE:FREQ=DAILY;INTERVAL=1"_s << at("2020-01-01T09:00") << at("2020-01-01T10:00");
        // Each occurrence ends at 1:00 on the day after it starts, so a range beginning at
        // midnight must still find the one begun the evening before.
        QTest::newRow("every three days, past midnight")
            << u"RRULE:FREQ=DAILY;INTERVAL=3"_s << at("2020-01-30T23:00") << at("2020-01-31T01:00");
        // 1 February 2020 is a Saturday, which the rule leaves out; the first working day after it
        // is Monday the 3rd.
        QTest::newRow("working days, started on a Saturday")
            << u"RRULE:FREQ=DAILY;INTERVAL=1;BYDAY=MO,TU,WE,TH,FR"_s << at("2020-02-01T08:30") << at("2020-02-01T09:00");
        // 8 January 2020 is a Wednesday. The Monday of that week is already past, so Thursday the
        // 9th comes first, and the next pair is the 20th and the 23rd.
        QTest::newRow("two days every two weeks, started between them")
            << u"RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH"_s << at("2020-01-08T14:00") << at("2020-01-08T15:00");
        QTest::newRow("on the start's weekday every three weeks")
            << u"RRULE:FREQ=WEEKLY;INTERVAL=3"_s << at("2020-01-08T14:00") << at("2020-01-08T15:00");
        // 5 January 2020 is a Sunday and closes the week begun on 30 December. Two weeks on, the
        // days are Monday the 13th and Sunday the 19th; with weeks starting on Sunday, Monday the
        // 6th would wrongly join the first.
        QTest::newRow("Sundays and Mondays, weeks starting on Monday")
            << u"RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,SU"_s << at("2020-01-05T07:00") << at("2020-01-05T07:30");
        // BYSETPOS=-1 takes the last listed day that exists in the month: 31 in January, 29 in
        // February 2020, 30 in April.
        QTest::newRow("the 31st, the last day of shorter months")
            << u"RRULE:FREQ=MONTHLY;INTERVAL=1;BYMONTHDAY=28,29,30,31;BYSETPOS=-1"_s << at("2020-01-31T12:00")
            << at("2020-01-31T13:00");
        // Steps of five months from January 2020 reach February in 2022, where the last listed day
        // is the 28th.
        QTest::newRow("the 30th every five months")
            << u"RRULE:FREQ=MONTHLY;INTERVAL=5;BYMONTHDAY=28,29,30;BYSETPOS=-1"_s << at("2020-01-30T12:00")
            << at("2020-01-30T13:00");
        // The 15th of January is before the start, so 15 March is the first match. Start and
        // finish are equal, which also tries occurrences of no length.
        QTest::newRow("the 15th every two months, started after it")
            << u"RRULE:FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=15"_s << at("2020-01-20T10:00") << at("2020-01-20T10:00");
        QTest::newRow("last Friday every two months")
            << u"RRULE:FREQ=MONTHLY;INTERVAL=2;BYDAY=-1FR"_s << at("2020-01-31T18:00") << at("2020-01-31T19:00");
        QTest::newRow("last working day")
            << u"RRULE:FREQ=MONTHLY;INTERVAL=1;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1"_s << at("2020-01-31T17:00")
            << at("2020-01-31T17:30");
        // The first weekend day of January 2020 is the 4th, before the start on the 6th, so the
        // series opens on 1 February.
        QTest::newRow("first weekend day, started after it")
            << u"RRULE:FREQ=MONTHLY;INTERVAL=1;BYDAY=SA,SU;BYSETPOS=1"_s << at("2020-01-06T10:00")
            << at("2020-01-06T11:00");
        QTest::newRow("fourth day every three months")
            << u"RRULE:FREQ=MONTHLY;INTERVAL=3;BYDAY=MO,TU,WE,TH,FR,SA,SU;BYSETPOS=4"_s << at("2020-01-04T10:00")
            << at("2020-01-04T11:00");
        QTest::newRow("29 February, the 28th in common years")
            << u"RRULE:FREQ=YEARLY;INTERVAL=1;BYMONTH=2;BYMONTHDAY=28,29;BYSETPOS=-1"_s << at("2020-02-29T00:00")
            << at("2020-03-01T00:00");
        QTest::newRow("second Sunday of May every two years")
            << u"RRULE:FREQ=YEARLY;INTERVAL=2;BYMONTH=5;BYDAY=2SU"_s << at("2020-05-10T12:00") << at("2020-05-10T15:00");
        // Number 399, the last, falls on 3 February 2021, so later ranges must come back empty.
        QTest::newRow("a count ending within the years looked at")
            << u"RRULE:FREQ=DAILY;INTERVAL=1;COUNT=400"_s << at("2020-01-01T09:00") << at("2020-01-01T10:00");
        // The start is a Wednesday, so the first week holds two occurrences. After 99 full weeks
        // of three, two are left, and the count runs out on a Wednesday with that week's Friday
        // unused.
        QTest::newRow("a count ending within a week")
            << u"RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,WE,FR;COUNT=301"_s << at("2020-01-01T09:00")
            << at("2020-01-01T10:00");
        QTest::newRow("a monthly count")
            << u"RRULE:FREQ=MONTHLY;INTERVAL=1;BYDAY=-1FR;COUNT=40"_s << at("2020-01-31T09:00") << at("2020-01-31T10:00");
        // 1 March 2023 is a Wednesday, so the last Tuesday allowed is 28 February.
        QTest::newRow("an end date")
            << u"RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=TU;UNTIL=20230301T235959"_s << at("2020-01-07T09:00")
            << at("2020-01-07T10:00");
        // The three removed dates all fall on the two-day grid, for instance 3 January as number
        // 1. The ones after them keep the numbers they would have had anyway.
        QTest::newRow("removed dates")
            << u"RRULE:FREQ=DAILY;INTERVAL=2\r\nEXDATE:20200103T090000,20240302T090000\r\nEXDATE:20290101T090000"_s
            << at("2020-01-01T09:00") << at("2020-01-01T10:00");
        QTest::newRow("all-day, three days long")
            << u"RRULE:FREQ=DAILY;INTERVAL=4"_s << at("2020-01-01T00:00") << at("2020-01-04T00:00");
        // Each occurrence lasts 42 days and the next begins before it ends, so two can overlap a
        // range, and the earlier may have started well before it.
        QTest::newRow("lasting six weeks, every month")
            << u"RRULE:FREQ=MONTHLY;INTERVAL=1;BYMONTHDAY=3"_s << at("2020-01-03T08:00") << at("2020-02-14T08:00");
    }

    void sameAsWalkFromTheStart()
    {
        QFETCH(QString, info);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, finish);
        const Appointment a = series(info, start, finish);
        const std::optional<SeriesExpander> expander = SeriesExpander::of(a);
        QVERIFY(expander);
        const std::optional<RecurrencePattern> pattern = Recurrence::fromInfo(info, start);
        QVERIFY(pattern);
        // The last range begins about 11.4 years after the start. Walking 14 years leaves room to
        // find the next occurrence after it even for the rule that fires every two years.
        const QDateTime last = start.addYears(14);
        const QList<SeriesOccurrence> all = Recurrence::occurrences(*pattern, start, finish, start.addDays(-1), last);

        // Ranges of a day, a week and six weeks from before the start to
        // eleven years after it, starting at every hour of the day in turn.
        for (int step = 0; step < 80; ++step) {
            // Step 0 begins 40 days before the start and step 79 begins 4147 days after it. As 53
            // is not a multiple of 7, the ranges also shift through the weekdays.
            const QDateTime from = start.addDays(-40 + 53LL * step).addSecs(3600LL * (step % 24));
            const QDateTime to = from.addDays(QList<int>{1, 7, 42}.at(step % 3));
            QList<SeriesOccurrence> expected;
            for (const SeriesOccurrence &o : all)
                if (Recurrence::overlaps(o.start, o.finish, from, to))
                    expected << o;
            // The row's name does not tell which of the 80 ranges failed, so the message carries
            // the beginning of the range.
            const QByteArray where = from.toString(Qt::ISODate).toLatin1();
            QVERIFY2(described(expander->between(from, to)) == described(expected), where);

            const auto firstFrom = std::find_if(all.begin(), all.end(), [&](const auto &o) { return o.start >= from; });
            std::optional<SeriesOccurrence> first;
            // Returning false stops the search after one occurrence. If the series has ended the
            // callback never runs, and first stays empty and reads "none".
            expander->forEachFrom(from, [&](const SeriesOccurrence &o) {
                first = o;
                return false;
            });
            QCOMPARE(described(first), described(firstFrom == all.end() ? std::nullopt : std::optional(*firstFrom)));

            // Searching the walked list from its end gives the latest start not after the given
            // time. An occurrence starting exactly then counts here and in the forward search
            // above. The filter passed to the expander accepts whatever it is offered, so nothing
            // is skipped.
            const auto byFrom = std::find_if(all.rbegin(), all.rend(), [&](const auto &o) { return o.start <= from; });
            QCOMPARE(described(expander->lastStartingBy(from, [](const SeriesOccurrence &) { return true; })),
                     described(byFrom == all.rend() ? std::nullopt : std::optional(*byFrom)));
        }
    }

    // Numbers are counted, not walked: a series begun in year 1 with a
    // billion occurrences shows today's under its number among them, and
    // one whose every other date is removed for centuries still shows the
    // others; a COUNT met long ago leaves nothing.
    void longSeriesKeepTheirNumbers()
    {
        const Appointment fromYearOne = series(u"RRULE:FREQ=DAILY;INTERVAL=1;COUNT=1000000000"_s,
                                               QDateTime(QDate(1, 1, 1), QTime(9, 0)), QDateTime(QDate(1, 1, 1), QTime(10, 0)));
        // With one occurrence a day and number 0 on the first day, the number equals the days
        // elapsed, far below the count of a billion.
        const qint64 daysSince = QDate(1, 1, 1).daysTo(QDate(2027, 3, 4));
        QCOMPARE(described(*SeriesOccurrences::between(fromYearOne, {}, at("2027-03-04T00:00"), at("2027-03-05T00:00"))),
                 QStringList{u"%1@2027-03-04T09:00-2027-03-04T10:00"_s.arg(daysSince)});

        // Beginning 200000 days earlier puts number 200000 on 4 March 2027. The loop removes the
        // even numbers from 0 to 199998, so 2 March disappears, while 1 and 3 March are odd and 4
        // March lies past the last removed date.
        const QDateTime first(QDate(2027, 3, 4).addDays(-200000), QTime(9, 0));
        QStringList lines{u"RRULE:FREQ=DAILY;INTERVAL=1"_s};
        for (int i = 0; i < 100000; ++i)
            lines << u"EXDATE:"_s + first.addDays(2LL * i).toString(u"yyyyMMdd'T'HHmmss"_s);
        const Appointment manyRemoved = series(lines.join(u"\r\n"_s), first, first.addSecs(3600));
        QCOMPARE(described(*SeriesOccurrences::between(manyRemoved, {}, at("2027-03-01T00:00"), at("2027-03-05T00:00"))),
                 (QStringList{u"199997@2027-03-01T09:00-2027-03-01T10:00"_s, u"199999@2027-03-03T09:00-2027-03-03T10:00"_s,
                              u"200000@2027-03-04T09:00-2027-03-04T10:00"_s}));

        // 1 January 1990 is a Monday, so the seven dates are the 1st, 5th, 8th, 12th, 15th, 19th
        // and 22nd. The last has number 6 and must still be found by a backward search from 2027.
        const Appointment ended = series(u"RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,FR;COUNT=7"_s, at("1990-01-01T09:00"),
                                         at("1990-01-01T10:00"));
        QCOMPARE(SeriesOccurrences::between(ended, {}, at("2027-03-01T00:00"), at("2027-04-01T00:00"))->size(), 0);
        QCOMPARE(described(*SeriesOccurrences::lastStartingBy(ended, {}, at("2027-03-01T00:00"))),
                 u"6@1990-01-22T09:00-1990-01-22T10:00"_s);
    }

    // Changed and removed occurrences far into a series replace the ones of
    // their numbers there.
    void rowsOfTheirOwnFarIntoASeries()
    {
        Appointment daily = series(u"RRULE:FREQ=DAILY;INTERVAL=1"_s, at("2017-03-01T09:00"), at("2017-03-01T10:00"));
        // The days from 1 March 2017 to 2 March 2027 are 3653, which is the number of the
        // occurrence on 2 March.
        const int number = int(QDate(2017, 3, 1).daysTo(QDate(2027, 3, 2)));
        Appointment changed = daily;
        changed.id = 5;
        changed.kind = Appointment::Kind::ChangedOccurrence;
        changed.parentId = daily.id;
        changed.recurrenceIndex = number;
        changed.start = at("2027-03-02T15:00");
        changed.finish = at("2027-03-02T16:00");
        // Copied from the changed row, this one keeps the start of 2 March at 15:00 although its
        // number means the 3rd. The 3rd has to disappear all the same, so it is the number and not
        // the time that says which occurrence a row replaces.
        Appointment removed = changed;
        removed.id = 6;
        removed.kind = Appointment::Kind::RemovedOccurrence;
        removed.recurrenceIndex = number + 1;
        QStringList shown;
        for (const Appointment &a : SeriesOccurrences::expand({daily, changed, removed}, at("2027-03-01T00:00"),
                                                              at("2027-03-05T00:00")))
            shown << u"%1#%2@%3"_s.arg(a.id).arg(a.recurrenceIndex).arg(a.start.toString(u"dd HH:mm"_s));
        // The rows left from the series come first, on the 1st and the 4th, and the changed one
        // follows although its date lies between them.
        QCOMPARE(shown, (QStringList{u"4#%1@01 09:00"_s.arg(number - 1), u"4#%1@04 09:00"_s.arg(number + 2),
                                     u"5#%1@02 15:00"_s.arg(number)}));
    }

    // What a range showed is kept, but never past a change: to the series'
    // rule, start or finish, to another row, written here or re-read from
    // the archive.
    void cachedRangesFollowTheSeriesRow()
    {
        MemorySchedulerStorage storage;
        Appointment daily = series(u"RRULE:FREQ=DAILY;INTERVAL=1"_s, at("2027-03-01T09:00"), at("2027-03-01T10:00"));
        storage.setContents({daily});
        SchedulerModel model(&storage);
        const QDate monday(2027, 3, 8), wednesday(2027, 3, 10);
        // This first query gives the model a result it could keep; the same two dates are asked
        // again after each change, so a stale answer would show.
        QCOMPARE(shownIn(model, monday, wednesday),
                 (QStringList{u"4#7@03-08 09:00-10:00"_s, u"4#8@03-09 09:00-10:00"_s, u"4#9@03-10 09:00-10:00"_s}));

        daily = model.appointment(0);
        daily.recurrenceInfo = u"RRULE:FREQ=DAILY;INTERVAL=2"_s;
        model.changeAppointment(daily);
        // Every second day from 1 March gives the 1st, 3rd, 5th, 7th and 9th, so just number 4
        // falls within the three days.
        QCOMPARE(shownIn(model, monday, wednesday), (QStringList{u"4#4@03-09 09:00-10:00"_s}));

        daily.start = at("2027-03-02T11:00");
        daily.finish = at("2027-03-02T12:00");
        model.changeAppointment(daily);
        // Starting from the 2nd moves the grid to even dates: the 8th is number 3 and the 10th
        // number 4.
        QCOMPARE(shownIn(model, monday, wednesday), (QStringList{u"4#3@03-08 11:00-12:00"_s, u"4#4@03-10 11:00-12:00"_s}));

        // Only the finish differs, so the dates and numbers stay the same and the shorter length
        // alone must reach the result.
        daily.finish = at("2027-03-02T11:30");
        model.changeAppointment(daily);
        QCOMPARE(shownIn(model, monday, wednesday), (QStringList{u"4#3@03-08 11:00-11:30"_s, u"4#4@03-10 11:00-11:30"_s}));

        Appointment single;
        single.start = at("2027-03-09T08:00");
        single.finish = at("2027-03-09T08:30");
        const qint64 singleId = model.addAppointment(single);
        // The single appointment has to appear between the two occurrences of the series, as the
        // results are expected in order of start.
        QCOMPARE(shownIn(model, monday, wednesday),
                 (QStringList{u"4#3@03-08 11:00-11:30"_s, u"%1#-1@03-09 08:00-08:30"_s.arg(singleId),
                              u"4#4@03-10 11:00-11:30"_s}));

        Appointment elsewhere = daily;
        elsewhere.recurrenceInfo = u"RRULE:FREQ=DAILY;INTERVAL=1\r\nEXDATE:20270309T110000"_s;
        // Writing to the storage directly goes round the model, so reload is needed before the new
        // rows can be expected. The single appointment goes too, since the contents are replaced
        // as a whole.
        storage.setContents({elsewhere});
        model.reload();
        // Daily from 2 March, the 8th is number 6 and the 10th number 8. The removed 9th still
        // uses up number 7.
        QCOMPARE(shownIn(model, monday, wednesday), (QStringList{u"4#6@03-08 11:00-11:30"_s, u"4#8@03-10 11:00-11:30"_s}));
    }
};

// The tests use no widgets, so a core application without a graphical session is enough.
QTEST_GUILESS_MAIN(TestSeriesExpander)
#include "tst_seriesexpander.moc"
