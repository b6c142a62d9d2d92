// SPDX-License-Identifier: GPL-3.0-or-later
#include "list/StiliScadenze.h"

#include <QTest>

using namespace StiliScadenze;

// The colour rules of the deadline list, cell by cell.
class TestStiliScadenze : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a deadline's state and the two results expected from it: the style of the row
    // and whether the amount is red. The two are independent, as the last row shows.
    void rowAndAmountRules_data()
    {
        QTest::addColumn<bool>("saldata");
        QTest::addColumn<QDate>("data");
        QTest::addColumn<qint64>("importo"); // whole euros
        QTest::addColumn<int>("stato");
        QTest::addColumn<bool>("rosso");
        // The same day that rowAndAmountRules() passes as today; the offsets below hold only while
        // both agree.
        const QDate oggi(2026, 12, 16);
        // Settled is decided before the date, even when that is two years past.
        QTest::newRow("settled long ago is grey, not purple") << true << oggi.addYears(-2) << qint64(250) << int(StatoRiga::Saldata) << false;
        QTest::newRow("open, due today is purple") << false << oggi << qint64(250) << int(StatoRiga::Scaduta) << false;
        QTest::newRow("open, due yesterday is purple") << false << oggi.addDays(-1) << qint64(1) << int(StatoRiga::Scaduta) << false;
        QTest::newRow("open, due tomorrow is plain") << false << oggi.addDays(1) << qint64(250) << int(StatoRiga::Normale) << false;
        // A null QDate compares as earlier than a valid one, so it needs its own case to avoid
        // counting as overdue.
        QTest::newRow("open, no date is plain") << false << QDate() << qint64(250) << int(StatoRiga::Normale) << false;
        QTest::newRow("amount -5 is red") << false << oggi.addDays(3) << qint64(-5) << int(StatoRiga::Normale) << true;
        QTest::newRow("amount 0 is red") << false << oggi.addDays(3) << qint64(0) << int(StatoRiga::Normale) << true;
        QTest::newRow("settled with -5: grey row, red amount") << true << oggi.addDays(3) << qint64(-5) << int(StatoRiga::Saldata) << true;
    }

    void rowAndAmountRules()
    {
        QFETCH(bool, saldata);
        QFETCH(QDate, data);
        QFETCH(qint64, importo);
        QFETCH(int, stato);
        QFETCH(bool, rosso);
        QCOMPARE(int(statoRiga(saldata, data, QDate(2026, 12, 16))), stato);
        QCOMPARE(importoEvidenziato(Currency::fromInteger(importo)), rosso);
    }

    void amountsJustAroundOneEuro()
    {
        // 9999 units are 0,9999 euro and still red; 10000 are exactly one euro and no longer so.
        QVERIFY(importoEvidenziato(Currency::fromUnits(9999)));
        QVERIFY(!importoEvidenziato(Currency::fromUnits(10000)));
    }

    void theRedAmountKeepsTheSettledFont()
    {
        // Styles are stacked from the top down: the red of the first wins over the settled grey,
        // while the 11 pixel font has to survive the stacking.
        const GridStyle cell = cxStyleNegativo().over(*stileRiga(StatoRiga::Saldata)).over(cxStyle32());
        QCOMPARE(*cell.textColor, QColor(0xFF, 0x00, 0x00));
        QCOMPARE(cell.font->pixelSize(), 11);
        // Without the red layer the same row shows its own grey.
        const GridStyle other = stileRiga(StatoRiga::Saldata)->over(cxStyle32());
        QCOMPARE(*other.textColor, QColor(0x88, 0x88, 0x88));
    }
};

// No widget is created here, so the core application is enough.
QTEST_GUILESS_MAIN(TestStiliScadenze)
#include "tst_stiliscadenze.moc"
