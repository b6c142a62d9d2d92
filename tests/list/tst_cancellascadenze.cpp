// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveFixture.h"

#include "components/Clock.h"
#include "components/Errors.h"
#include "components/dialogs/MessageBox.h"
#include "list/DialogoCancellaScadenze.h"
#include "store/Schema.h"

#include "ui_DialogoCancellaScadenze.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Schema::Campo;

// Deleting every deadline up to a day.
class TestCancellaScadenze : public QObject
{
    Q_OBJECT

    std::unique_ptr<ArchiveFixture> f;

    // Asks the table itself and not the cursor, so the answer does not depend on whether the
    // cursor was refreshed after a deletion. Two deadlines on the same day give two entries.
    QList<QDate> remainingDates()
    {
        QList<QDate> dates;
        QSqlQuery q(f->data->connessione()->database());
        q.exec(u"SELECT Data FROM Movimenti ORDER BY Data"_s);
        while (q.next())
            dates << QDate::fromString(q.value(0).toString(), Qt::ISODate);
        return dates;
    }

    // Counts the whole table, including payments whose deadline is no longer there.
    int partialPayments()
    {
        QSqlQuery q(f->data->connessione()->database());
        q.exec(u"SELECT count(*) FROM Acconti"_s);
        q.next();
        return q.value(0).toInt();
    }

private Q_SLOTS:
    // Reaches the QLocale objects built without arguments from here on, so it is set before any
    // fixture or dialog exists.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); }

    void init()
    {
        // Tests that neither move the clock nor type a day work with the one proposed from here:
        // one month before 31 March 2026, that is 28 February.
        f = std::make_unique<ArchiveFixture>(QDateTime(QDate(2026, 3, 31), QTime(8, 0)));
    }

    void cleanup()
    {
        f.reset();
    }

    void proposesOneCalendarMonthBack_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("proposed");
        // February has no 31st, so the day falls back to the last of the month. Counting 30 days
        // back would give 1 March instead.
        QTest::newRow("31 March") << QDate(2026, 3, 31) << QDate(2026, 2, 28);
        QTest::newRow("31 March of a leap year") << QDate(2028, 3, 31) << QDate(2028, 2, 29);
        QTest::newRow("15 March") << QDate(2026, 3, 15) << QDate(2026, 2, 15);
        // The month before January lies in the previous year.
        QTest::newRow("10 January") << QDate(2027, 1, 10) << QDate(2026, 12, 10);
    }

    void proposesOneCalendarMonthBack()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, proposed);
        // Moved before the dialog is built, so that the proposal counts back from this row's day
        // and not from the fixture's.
        f->clock.moveTo(today.startOfDay());
        DialogoCancellaScadenze dialog(f->data.get());
        dialog.show();
        QCOMPARE(dialog.ui->cxDataScadenze->date(), proposed);
        // The text is checked besides the date: day and month with two digits, year with four.
        QCOMPARE(dialog.ui->cxDataScadenze->text(), proposed.toString(u"dd/MM/yyyy"_s));
    }

    // The day typed, in any of the usual ways, is the day the deletion runs
    // up to; a day that cannot be read deletes nothing and says why.
    void theTypedDayBoundsTheDeletion_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<QDate>>("remaining");
        // Left empty where the deletion is expected to go through; the test branches on it.
        QTest::addColumn<QString>("refusal");

        // 1 April itself is missing: the typed day is included in the deletion.
        const QList<QDate> afterFirstApril{QDate(2020, 4, 2), QDate(2026, 6, 1)};
        const QList<QDate> all{QDate(2020, 3, 31), QDate(2020, 4, 1), QDate(2020, 4, 2), QDate(2026, 6, 1)};
        QTest::newRow("full year") << u"01/04/2020"_s << afterFirstApril << QString();
        // The two-digit year 20 is read as 2020. As 1920 it would come before every deadline and
        // delete nothing.
        QTest::newRow("short year, full stops") << u"1.4.20"_s << afterFirstApril << QString();
        QTest::newRow("six digits") << u"010420"_s << afterFirstApril << QString();
        // The missing year comes from the fixture's clock, so this is 31 May 2026: the three
        // deadlines of 2020 go and 1 June 2026 stays.
        QTest::newRow("day and month of this year") << u"31/5"_s << QList<QDate>{QDate(2026, 6, 1)} << QString();
        // April has 30 days. The day is refused and not carried over to 1 May, which would have
        // deleted three deadlines.
        QTest::newRow("no such day") << u"31/04/2020"_s << all << u"«31/04/2020» non è una data valida."_s;
        QTest::newRow("not a date") << u"1/4/2020/1"_s << all << u"«1/4/2020/1» non è una data valida."_s;
        // An empty field has its own message, as there is no text to quote back.
        QTest::newRow("empty") << QString() << all << u"Indicare la data fino alla quale cancellare le scadenze."_s;
    }

    void theTypedDayBoundsTheDeletion()
    {
        QFETCH(QString, typed);
        QFETCH(QList<QDate>, remaining);
        QFETCH(QString, refusal);
        const qint64 who = f->addCounterparty(u"Rossi"_s);
        for (const QDate &d : {QDate(2020, 3, 31), QDate(2020, 4, 1), QDate(2020, 4, 2), QDate(2026, 6, 1)})
            f->addDeadline(d, who, 10000);

        DialogoCancellaScadenze dialog(f->data.get());
        dialog.show();
        // The dialog opens with a proposed day in the field; the keys have to land in an empty
        // one.
        dialog.ui->cxDataScadenze->clear();
        QTest::keyClicks(dialog.ui->cxDataScadenze, typed);
        // Queued before the call, because cancella() asks its question while it runs. The refused
        // days never get as far as using it.
        MessageBox::setNextAnswers({MessageBox::Answer::Yes});
        dialog.cancella();

        QCOMPARE(remainingDates(), remaining);
        const auto shown = MessageBox::takeShown();
        if (refusal.isEmpty()) {
            // The question, then the report of success.
            QCOMPARE(shown.size(), 2);
            QCOMPARE(shown.last().text, u"Cancellazione avvenuto con successo"_s);
        } else {
            QCOMPARE(shown.size(), 1); // no question asked
            QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
            QCOMPARE(shown[0].text, refusal);
        }
    }

    void removesExactlyTheDeadlinesDueOnOrBeforeTheDay()
    {
        const qint64 who = f->addCounterparty(u"Rossi"_s);
        for (const QDate &d : {QDate(2026, 2, 27), QDate(2026, 2, 28), QDate(2026, 3, 1), QDate(2027, 2, 28)})
            f->addDeadline(d, who, 10000);
        f->addPartialPayment(500); // on the deadline added last, which stays
        // A partial payment goes to the cursor's current deadline, so the cursor is moved to one
        // that the deletion will take.
        f->data->movimenti()->locate(Data, QDate(2026, 2, 28));
        f->addPartialPayment(700);

        // No day is typed, so the proposed 28 February 2026 is the limit. 27 and 28 February go, 1
        // March stays, and so does 28 February 2027, which shares day and month but not the year.
        DialogoCancellaScadenze dialog(f->data.get());
        dialog.show();
        MessageBox::setNextAnswers({MessageBox::Answer::Yes});
        dialog.cancella();

        QCOMPARE(remainingDates(), (QList<QDate>{QDate(2026, 3, 1), QDate(2027, 2, 28)}));
        QCOMPARE(partialPayments(), 2); // the statement leaves them, as the rule is not run
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].text, u"ATTENZIONE !!!.. le scadenze verranno cancellate definitivamente. Vuoi proseguire"_s);
        QCOMPARE(shown[1].text, u"Cancellazione avvenuto con successo"_s);
        // Success does not close the dialog.
        QVERIFY(dialog.isVisible());
    }

    void answeringNoDeletesNothing()
    {
        const qint64 who = f->addCounterparty(u"Rossi"_s);
        f->addDeadline(QDate(2026, 6, 1), who, 10000);
        DialogoCancellaScadenze dialog(f->data.get());
        dialog.show();
        MessageBox::setNextAnswers({MessageBox::Answer::No});
        dialog.cancella();
        QCOMPARE(remainingDates().size(), 1);
        // The question alone: after a no there is no report of success.
        QCOMPARE(MessageBox::takeShown().size(), 1);
    }

    void aDayBeforeEveryDeadlineStillReportsSuccess()
    {
        // The proposed day, 28 February 2026, comes before the only deadline, 1 June. The deletion
        // matches no row, and that counts as success, not as an error.
        const qint64 who = f->addCounterparty(u"Rossi"_s);
        f->addDeadline(QDate(2026, 6, 1), who, 10000);
        DialogoCancellaScadenze dialog(f->data.get());
        dialog.show();
        MessageBox::setNextAnswers({MessageBox::Answer::Yes});
        dialog.cancella();
        QCOMPARE(remainingDates().size(), 1);
        QCOMPARE(MessageBox::takeShown().last().text, u"Cancellazione avvenuto con successo"_s);
    }

    // After the yes and before the statement: the copy holds every deadline,
    // and a copy the user would not go on without deletes nothing.
    void theArchiveIsCopiedBeforeTheDeletion()
    {
        const qint64 who = f->addCounterparty(u"Rossi"_s);
        f->addDeadline(QDate(2026, 1, 1), who, 10000);
        f->addDeadline(QDate(2026, 2, 1), who, 10000);
        QStringList copie;
        bool prosegui = false;
        // Stands in for the copy of the archive. It notes the reason and how many deadlines exist
        // at that moment, then either lets the deletion go on or stops it by throwing.
        f->data->primaDiUnaModificaDiMassa = [&](const QString &motivo) {
            copie << u"%1: %2"_s.arg(motivo).arg(remainingDates().size());
            if (!prosegui)
                throw SilentAbort();
        };
        DialogoCancellaScadenze dialog(f->data.get());
        dialog.show();
        MessageBox::setNextAnswers({MessageBox::Answer::Yes});
        // The hook's exception passes through cancella() to the caller, and both rows are still
        // there.
        QVERIFY_THROWS_EXCEPTION(SilentAbort, dialog.cancella());
        QCOMPARE(remainingDates().size(), 2);
        prosegui = true;
        // Each call asks again, so each needs its own answer.
        MessageBox::setNextAnswers({MessageBox::Answer::Yes});
        dialog.cancella();
        QCOMPARE(remainingDates().size(), 0);
        // Both entries count 2: also on the run that went through, the hook came before the first
        // row was deleted.
        QCOMPARE(copie, (QStringList{u"prima della cancellazione fino a una data: 2"_s,
                                     u"prima della cancellazione fino a una data: 2"_s}));
    }
};

QTEST_MAIN(TestCancellaScadenze)
#include "tst_cancellascadenze.moc"
