// SPDX-License-Identifier: GPL-3.0-or-later
#include "editing/DateSerie.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Date = QList<QDate>;

// Due dates of the instalments of a series and the text columns derived
// from a due date.
class TestDateSerie : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The cadence codes, as the expected dates show them: 1 a day, 2 a week, 3 a month, 4 two
    // months, 5 three months, 6 six months, 7 a year. Codes 0 and 8 stand for values outside that
    // range.
    void dueDatesOfASeries_data()
    {
        QTest::addColumn<QDate>("prima");
        // QFETCH must name the same type as the column, which is why the rows spell out qint64(3)
        // instead of a plain 3.
        QTest::addColumn<qint64>("cadenza");
        QTest::addColumn<int>("quante");
        QTest::addColumn<bool>("fineMese");
        QTest::addColumn<Date>("attese");

        using D = QDate;
        // A date is stepped from the one before it, not from the first: 31 Jan gives 28 Feb, and
        // 28 Feb gives 28 Mar. Counting from the first date would give 31 Mar.
        QTest::newRow("31 Jan monthly: the short month sticks")
            << D(2023, 1, 31) << qint64(3) << 4 << false
            << Date{D(2023, 1, 31), D(2023, 2, 28), D(2023, 3, 28), D(2023, 4, 28)};
        QTest::newRow("31 Jan monthly, end of month")
            << D(2023, 1, 31) << qint64(3) << 4 << true
            << Date{D(2023, 1, 31), D(2023, 2, 28), D(2023, 3, 31), D(2023, 4, 30)};
        // End of month moves the dates after the first; the date the user entered stays as it is.
        QTest::newRow("15 Jan monthly, end of month: the first keeps its day")
            << D(2023, 1, 15) << qint64(3) << 3 << true << Date{D(2023, 1, 15), D(2023, 2, 28), D(2023, 3, 31)};
        QTest::newRow("15 Jan monthly, end of month, leap year")
            << D(2024, 1, 15) << qint64(3) << 3 << true << Date{D(2024, 1, 15), D(2024, 2, 29), D(2024, 3, 31)};
        QTest::newRow("29 Feb yearly")
            << D(2024, 2, 29) << qint64(7) << 3 << false << Date{D(2024, 2, 29), D(2025, 2, 28), D(2026, 2, 28)};
        QTest::newRow("yearly ignores end of month")
            << D(2023, 1, 15) << qint64(7) << 2 << true << Date{D(2023, 1, 15), D(2024, 1, 15)};
        QTest::newRow("weekly across the year, end of month ignored")
            << D(2023, 12, 28) << qint64(2) << 3 << true << Date{D(2023, 12, 28), D(2024, 1, 4), D(2024, 1, 11)};
        QTest::newRow("daily across February, end of month ignored")
            << D(2023, 2, 27) << qint64(1) << 3 << true << Date{D(2023, 2, 27), D(2023, 2, 28), D(2023, 3, 1)};
        // 31 Dec plus two months is cut to 29 Feb in a leap year, and the next step keeps that 29:
        // 29 Apr.
        QTest::newRow("every two months from 31 Dec")
            << D(2023, 12, 31) << qint64(4) << 3 << false << Date{D(2023, 12, 31), D(2024, 2, 29), D(2024, 4, 29)};
        QTest::newRow("every two months from 31 Dec, end of month")
            << D(2023, 12, 31) << qint64(4) << 3 << true << Date{D(2023, 12, 31), D(2024, 2, 29), D(2024, 4, 30)};
        // 29 Feb plus three months is 29 May, then moved on to the month's last day, 31 May.
        QTest::newRow("every three months, end of month")
            << D(2023, 11, 30) << qint64(5) << 3 << true << Date{D(2023, 11, 30), D(2024, 2, 29), D(2024, 5, 31)};
        QTest::newRow("every six months from 31 Aug")
            << D(2023, 8, 31) << qint64(6) << 3 << false << Date{D(2023, 8, 31), D(2024, 2, 29), D(2024, 8, 29)};
        QTest::newRow("30 Jun monthly steps to 30 Jul, not 31")
            << D(2024, 6, 30) << qint64(3) << 2 << false << Date{D(2024, 6, 30), D(2024, 7, 30)};
        // With an unknown cadence the date does not advance, but the list still has as many
        // entries as were asked for.
        QTest::newRow("unknown cadence 0") << D(2023, 5, 10) << qint64(0) << 3 << true
                                           << Date{D(2023, 5, 10), D(2023, 5, 10), D(2023, 5, 10)};
        QTest::newRow("unknown cadence 8") << D(2023, 5, 10) << qint64(8) << 2 << false
                                           << Date{D(2023, 5, 10), D(2023, 5, 10)};
        QTest::newRow("a series of one") << D(2023, 5, 10) << qint64(3) << 1 << true << Date{D(2023, 5, 10)};
        // The count includes the first date, so zero gives an empty list, without even that date.
        QTest::newRow("no series") << D(2023, 5, 10) << qint64(3) << 0 << false << Date{};
    }

    void dueDatesOfASeries()
    {
        QFETCH(QDate, prima);
        QFETCH(qint64, cadenza);
        QFETCH(int, quante);
        QFETCH(bool, fineMese);
        QFETCH(Date, attese);
        QCOMPARE(DateSerie::date(prima, cadenza, quante, fineMese), attese);
    }

    void yearAndMonthColumns_data()
    {
        QTest::addColumn<QDate>("data");
        QTest::addColumn<QString>("anno");
        QTest::addColumn<QString>("annoMese");
        // The month is not padded, so as text "2013-10" sorts before "2013-2".
        QTest::newRow("January, no leading zero") << QDate(2013, 1, 31) << u"2013"_s << u"2013-1"_s;
        QTest::newRow("October") << QDate(2013, 10, 1) << u"2013"_s << u"2013-10"_s;
        QTest::newRow("December fills seven characters") << QDate(2026, 12, 16) << u"2026"_s << u"2026-12"_s;
    }

    void yearAndMonthColumns()
    {
        QFETCH(QDate, data);
        QFETCH(QString, anno);
        QFETCH(QString, annoMese);
        QCOMPARE(DateSerie::anno(data), anno);
        QCOMPARE(DateSerie::annoMese(data), annoMese);
    }
};

QTEST_APPLESS_MAIN(TestDateSerie)
#include "tst_dateserie.moc"
