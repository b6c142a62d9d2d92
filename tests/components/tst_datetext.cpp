// SPDX-License-Identifier: GPL-3.0-or-later
#include "PinnedClock.h"
#include "components/values/DateText.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Dates as people type them and as every list writes them.
class TestDateText : public QObject
{
    Q_OBJECT

    const QLocale m_italian{QLocale::Italian, QLocale::Italy};
    // Texts without a year take it from the current day, so rows such as "5/3" giving 5 March 2026
    // hold only while the clock stands in 2026.
    const PinnedClock m_clock{QDateTime(QDate(2026, 12, 16), QTime(10, 0))};

private Q_SLOTS:
    // Qt Test runs this before parse() and then calls parse() once per row. An invalid QDate in
    // the second column marks a text that must be refused.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected"); // invalid: refused

        // The year differs from the pinned 2026 on purpose: a parser that dropped the typed year
        // would return 15 March 2026 and fail these rows.
        const QDate ides(2027, 3, 15);
        QTest::newRow("slashes, full year") << u"15/03/2027"_s << ides;
        QTest::newRow("slashes, two-digit year") << u"15/03/27"_s << ides;
        QTest::newRow("full stops") << u"15.03.2027"_s << ides;
        QTest::newRow("full stops, two-digit year") << u"15.03.27"_s << ides;
        QTest::newRow("dashes") << u"15-03-2027"_s << ides;
        QTest::newRow("six digits") << u"150327"_s << ides;
        QTest::newRow("eight digits") << u"15032027"_s << ides;
        QTest::newRow("single-digit day and month") << u"5/3/2027"_s << QDate(2027, 3, 5);
        QTest::newRow("blanks around") << u"  15/03/2027 "_s << ides;
        QTest::newRow("ISO") << u"2027-03-15"_s << ides;
        QTest::newRow("day and month: this year") << u"5/3"_s << QDate(2026, 3, 5);
        QTest::newRow("day and month with full stop") << u"15.03"_s << QDate(2026, 3, 15);
        // With the next row this fixes both ends of the two-digit range: 00 is 2000 and 99 is
        // 2099, so such a year does not land in the 1900s.
        QTest::newRow("year 00 is 2000") << u"1/1/00"_s << QDate(2000, 1, 1);
        QTest::newRow("year 99 is 2099") << u"31/12/99"_s << QDate(2099, 12, 31);
        QTest::newRow("29 February of a leap year") << u"29/02/28"_s << QDate(2028, 2, 29);

        QTest::newRow("29 February of a common year") << u"29/02/2027"_s << QDate();
        QTest::newRow("31 April") << u"31/04/2027"_s << QDate();
        QTest::newRow("month 13") << u"15/13/2027"_s << QDate();
        QTest::newRow("day 0") << u"0/3/2027"_s << QDate();
        // Six digits are cut in pairs, here 15, 13 and 27, and the month is then checked as in a
        // text with separators.
        QTest::newRow("six digits, bad month") << u"151327"_s << QDate();
        QTest::newRow("day and month that do not exist") << u"30/2"_s << QDate();
        // One separator has to serve the whole text; each of the two used here is accepted on its
        // own above.
        QTest::newRow("mixed separators") << u"15/03.2027"_s << QDate();
        QTest::newRow("three-digit year") << u"15/03/027"_s << QDate();
        QTest::newRow("three-digit day") << u"015/03/2027"_s << QDate();
        QTest::newRow("four fields") << u"15/03/20/27"_s << QDate();
        QTest::newRow("trailing separator") << u"15/03/"_s << QDate();
        QTest::newRow("one field") << u"15"_s << QDate();
        QTest::newRow("seven digits") << u"1503202"_s << QDate();
        QTest::newRow("blank separator") << u"15 03 2027"_s << QDate();
        QTest::newRow("letters") << u"15/mar/2027"_s << QDate();
        QTest::newRow("empty") << QString() << QDate();
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        const std::optional<QDate> date = DateText::parse(text, m_italian);
        // Refused rows end here. The message prints the wrongly accepted date, and dereferences
        // the optional only when it holds one.
        if (!expected.isValid()) {
            QVERIFY2(!date, qPrintable(date ? date->toString(Qt::ISODate) : QString()));
            return;
        }
        // QVERIFY leaves the function on failure, so the dereference below never meets an empty
        // optional.
        QVERIFY(date);
        QCOMPARE(*date, expected);
    }

    // The order of the fields is the locale's: the same text is another day
    // in the United States.
    void fieldsFollowTheLocale()
    {
        const QLocale american(QLocale::English, QLocale::UnitedStates);
        QCOMPARE(DateText::parse(u"3/15/27"_s, american), QDate(2027, 3, 15));
        QCOMPARE(DateText::parse(u"3/15"_s, american), QDate(2026, 3, 15));
        // The American order puts the month first, so 15 would be the month. The text is refused,
        // not retried with the day first.
        QVERIFY(!DateText::parse(u"15/3/27"_s, american));
        // A short format with month names reads back what it writes.
        const QDate day(2031, 7, 4);
        QCOMPARE(DateText::parse(DateText::toShortText(day, QLocale::c()), QLocale::c()), day);
    }

    void writesFourDigitYears()
    {
        QCOMPARE(DateText::shortFormat(m_italian), u"dd/MM/yyyy"_s);
        QCOMPARE(DateText::toShortText(QDate(2026, 12, 16), m_italian), u"16/12/2026"_s);
        // An invalid date is written as an empty string, with no placeholder.
        QCOMPARE(DateText::toShortText(QDate(), m_italian), QString());
        QCOMPARE(m_italian.toString(QDateTime(QDate(2026, 12, 16), QTime(9, 5)), DateText::shortDateTimeFormat(m_italian)),
                 u"16/12/2026 09:05"_s);
        // What is written reads back as the same day.
        const QDate day(2031, 7, 4);
        // Day 4 and month 7 are both possible months, so swapped fields would read back as 7 April
        // and be caught here.
        QCOMPARE(DateText::parse(DateText::toShortText(day, m_italian), m_italian), day);
    }
};

QTEST_MAIN(TestDateText)
#include "tst_datetext.moc"
