// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/dialogs/BusyCursor.h"

#include <QCoreApplication>
#include <QTest>

// Code that shows the busy cursor also runs where there is no cursor: under a
// plain QCoreApplication (a conversion from the command line, a test).
class TestBusyCursor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void doesNothingWithoutAGuiApplication()
    {
        for (int round = 0; round < 3; ++round) {
            const BusyCursor outer;
            const BusyCursor inner;
        }
        // What the busy cursor touched is freed here and at exit: the
        // allocator's checks (set for every test) catch a stray write.
        QCoreApplication::processEvents();
    }
};

QTEST_GUILESS_MAIN(TestBusyCursor)
#include "tst_busycursor.moc"
