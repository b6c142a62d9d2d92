// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/appointments/LeadTimes.h"
#include "components/appointments/SchedulerTexts.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Lengths of time written and read with the scheduler's words.
class TestLeadTimes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test function, so the words installed here serve the
    // whole class.
    void initTestCase()
    {
        // The scxTime entries name whole choices, the scxSuffix ones are units set after a number.
        // "Ore" keeps its capital on purpose: the 13-hour row expects it back unchanged.
        SchedulerTexts::install({
            {u"scxTime0m"_s, u"0 minuti"_s},         {u"scxTime15m"_s, u"15 minuti"_s},
            {u"scxTime1h"_s, u"1 ora"_s},            {u"scxTime1d"_s, u"1 giorno"_s},
            {u"scxTime2w"_s, u"2 settimane"_s},      {u"scxSuffixMinute"_s, u"minuto"_s},
            {u"scxSuffixMinutes"_s, u"minuti"_s},    {u"scxSuffixHour"_s, u"ora"_s},
            {u"scxSuffixHours"_s, u"Ore"_s},         {u"scxSuffixDay"_s, u"giorno"_s},
            {u"scxSuffixDays"_s, u"giorni"_s},       {u"scxSuffixWeek"_s, u"settimana"_s},
            {u"scxSuffixWeeks"_s, u"settimane"_s},
        });
    }

    void choicesInOrder()
    {
        const QList<LeadTimes::Choice> all = LeadTimes::choices();
        QCOMPARE(all.size(), 25);
        QCOMPARE(all.first().text, u"0 minuti"_s);
        QCOMPARE(all.last().minutes, 2 * 7 * 24 * 60);
        // The strict comparison rules out duplicates as well as a wrong order.
        for (qsizetype i = 1; i < all.size(); ++i)
            QVERIFY(all[i - 1].minutes < all[i].minutes);
    }

    void text_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("named") << 15 << u"15 minuti"_s;
        QTest::newRow("named hour") << 60 << u"1 ora"_s;
        // 90 minutes is no whole number of hours, so the text stays in minutes.
        QTest::newRow("minutes") << 90 << u"90 minuti"_s;
        QTest::newRow("one minute") << 1 << u"1 minuto"_s;
        QTest::newRow("hours, the texts' capital") << 13 * 60 << u"13 Ore"_s;
        // 7200 minutes divide evenly into 5 days but not into weeks, so days are the largest unit
        // that fits.
        QTest::newRow("days") << 5 * 24 * 60 << u"5 giorni"_s;
        QTest::newRow("weeks") << 3 * 7 * 24 * 60 << u"3 settimane"_s;
    }

    void text()
    {
        QFETCH(int, minutes);
        QFETCH(QString, expected);
        QCOMPARE(LeadTimes::text(minutes), expected);
        // Each expected text is read back too, so a row checks both directions: 780 gives "13
        // Ore", and "13 Ore" must give 780.
        QCOMPARE(LeadTimes::parse(expected), std::optional<int>(minutes));
    }

    void parse_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("minutes"); // -1: refused
        QTest::newRow("bare number") << u"45"_s << 45;
        // Matches the suffix "Ore" despite the case and the missing space: 2 * 60 = 120.
        QTest::newRow("any case, no space") << u"2ORE"_s << 120;
        QTest::newRow("spaces around") << u"  1 giorno "_s << 24 * 60;
        QTest::newRow("singular week") << u"1 settimana"_s << 7 * 24 * 60;
        QTest::newRow("unknown unit") << u"3 mesi"_s << -1;
        // A known unit followed by more words is refused as a whole, not read as 1 hour.
        QTest::newRow("two words") << u"1 ora e mezza"_s << -1;
        QTest::newRow("negative") << u"-5 minuti"_s << -1;
        QTest::newRow("empty") << QString() << -1;
    }

    void parse()
    {
        QFETCH(QString, typed);
        QFETCH(int, minutes);
        // The int column cannot hold an empty optional, so a negative value stands for
        // std::nullopt here.
        QCOMPARE(LeadTimes::parse(typed), minutes < 0 ? std::nullopt : std::optional<int>(minutes));
    }
};

QTEST_GUILESS_MAIN(TestLeadTimes)
#include "tst_leadtimes.moc"
