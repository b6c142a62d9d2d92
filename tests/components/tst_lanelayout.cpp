// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/appointments/LaneLayout.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Span = LaneLayout::Span;
using Place = LaneLayout::Place;

Q_DECLARE_METATYPE(QList<LaneLayout::Span>)
Q_DECLARE_METATYPE(QList<LaneLayout::Place>)

namespace {

// Places as "top-bottom lane/lanes", so that a failure shows the whole column.
QStringList described(const QList<Place> &places)
{
    QStringList out;
    for (const Place &p : places)
        out << u"%1-%2 %3/%4"_s.arg(p.top).arg(p.bottom).arg(p.lane).arg(p.lanes);
    return out;
}

}

// Appointments of one time-grid column, in pixels: a row of 30 minutes is
// 20 px high and a line of text 16 px.
class TestLaneLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void place_data()
    {
        QTest::addColumn<QList<Span>>("spans");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("nothing") << QList<Span>{} << QStringList{};
        QTest::newRow("one alone takes the width") << QList<Span>{{100, 140}} << QStringList{u"100-140 0/1"_s};
        QTest::newRow("one after the other") << QList<Span>{{100, 140}, {140, 180}}
                                             << QStringList{u"100-140 0/1"_s, u"140-180 0/1"_s};
        QTest::newRow("overlapping by their times") << QList<Span>{{100, 140}, {120, 160}}
                                                    << QStringList{u"100-140 0/2"_s, u"120-160 1/2"_s};
        // 08:29-08:30 is under a pixel by its times; drawn a line high, it
        // reaches into the one starting at 08:30.
        QTest::newRow("a minute before its neighbour") << QList<Span>{{339, 340}, {340, 380}}
                                                       << QStringList{u"339-355 0/2"_s, u"340-380 1/2"_s};
        QTest::newRow("fifteen minutes grow to a line") << QList<Span>{{200, 210}}
                                                        << QStringList{u"200-216 0/1"_s};
        QTest::newRow("no length at all") << QList<Span>{{200, 200}} << QStringList{u"200-216 0/1"_s};
        QTest::newRow("a lane freed is taken again")
            << QList<Span>{{100, 200}, {110, 130}, {140, 160}}
            << QStringList{u"100-200 0/2"_s, u"110-130 1/2"_s, u"140-160 1/2"_s};
        // The whole chain shares one lane count, also the two that do not
        // meet each other directly.
        QTest::newRow("a chain of overlaps")
            << QList<Span>{{100, 140}, {120, 180}, {150, 200}, {130, 145}}
            << QStringList{u"100-140 0/3"_s, u"120-180 1/3"_s, u"150-200 0/3"_s, u"130-146 2/3"_s};
        QTest::newRow("starting together, the longer on the left")
            << QList<Span>{{100, 120}, {100, 200}} << QStringList{u"100-120 1/2"_s, u"100-200 0/2"_s};
        QTest::newRow("groups apart keep their own counts")
            << QList<Span>{{0, 40}, {20, 60}, {300, 340}}
            << QStringList{u"0-40 0/2"_s, u"20-60 1/2"_s, u"300-340 0/1"_s};
    }

    void place()
    {
        QFETCH(QList<Span>, spans);
        QFETCH(QStringList, expected);
        QCOMPARE(described(LaneLayout::place(spans, 16)), expected);
    }
};

QTEST_GUILESS_MAIN(TestLaneLayout)
#include "tst_lanelayout.moc"
