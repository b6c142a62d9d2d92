#include "ArchiveFixture.h"

#include "components/Clock.h"
#include "components/dialogs/MessageBox.h"
#include "list/Frm_CancellaScadenze.h"
#include "store/Schema.h"

#include "ui_Frm_CancellaScadenze.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Schema::Campo;

// Deleting every deadline up to a day.
class TestCancellaScadenze : public QObject
{
    Q_OBJECT

    std::unique_ptr<ArchiveFixture> f;

    QList<QDate> remainingDates()
    {
        QList<QDate> dates;
        QSqlQuery q(f->data->ADOConnection1->database());
        q.exec(u"SELECT Data FROM Movimenti ORDER BY Data"_s);
        while (q.next())
            dates << QDate::fromString(q.value(0).toString(), Qt::ISODate);
        return dates;
    }

    int partialPayments()
    {
        QSqlQuery q(f->data->ADOConnection1->database());
        q.exec(u"SELECT count(*) FROM Acconti"_s);
        q.next();
        return q.value(0).toInt();
    }

private Q_SLOTS:
    void init()
    {
        Clock::setFixedNow(QDateTime(QDate(2026, 3, 31), QTime(8, 0)));
        f = std::make_unique<ArchiveFixture>();
    }

    void cleanup()
    {
        f.reset();
        Clock::setFixedNow({});
    }

    void proposesOneCalendarMonthBack_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("proposed");
        QTest::newRow("31 March") << QDate(2026, 3, 31) << QDate(2026, 2, 28);
        QTest::newRow("31 March of a leap year") << QDate(2028, 3, 31) << QDate(2028, 2, 29);
        QTest::newRow("15 March") << QDate(2026, 3, 15) << QDate(2026, 2, 15);
        QTest::newRow("10 January") << QDate(2027, 1, 10) << QDate(2026, 12, 10);
    }

    void proposesOneCalendarMonthBack()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, proposed);
        Clock::setFixedNow(today.startOfDay());
        TFormCancellaScadenze dialog(f->data.get());
        dialog.show();
        QCOMPARE(dialog.ui->cxDataScadenze->date(), proposed);
    }

    void removesExactlyTheDeadlinesDueOnOrBeforeTheDay()
    {
        const qint64 who = f->addCounterparty(u"Rossi"_s);
        for (const QDate &d : {QDate(2026, 2, 27), QDate(2026, 2, 28), QDate(2026, 3, 1), QDate(2027, 2, 28)})
            f->addDeadline(d, who, 10000);
        f->addPartialPayment(500); // on the deadline added last, which stays
        f->data->TabMovimenti->locate(Data, QDate(2026, 2, 28));
        f->addPartialPayment(700);

        TFormCancellaScadenze dialog(f->data.get());
        dialog.show();
        MessageBox::setNextAnswers({MessageBox::Answer::Yes});
        dialog.BitBtn2Click();

        QCOMPARE(remainingDates(), (QList<QDate>{QDate(2026, 3, 1), QDate(2027, 2, 28)}));
        QCOMPARE(partialPayments(), 2); // the statement leaves them, as the rule is not run
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].text, u"ATTENZIONE !!!.. le scadenze verranno cancellate definitivamente. Vuoi proseguire"_s);
        QCOMPARE(shown[1].text, u"Cancellazione avvenuto con successo"_s);
        QVERIFY(dialog.isVisible());
    }

    void answeringNoDeletesNothing()
    {
        const qint64 who = f->addCounterparty(u"Rossi"_s);
        f->addDeadline(QDate(2026, 1, 1), who, 10000);
        TFormCancellaScadenze dialog(f->data.get());
        dialog.show();
        MessageBox::setNextAnswers({MessageBox::Answer::No});
        dialog.BitBtn2Click();
        QCOMPARE(remainingDates().size(), 1);
        QCOMPARE(MessageBox::takeShown().size(), 1);
    }

    void aDayBeforeEveryDeadlineStillReportsSuccess()
    {
        const qint64 who = f->addCounterparty(u"Rossi"_s);
        f->addDeadline(QDate(2026, 6, 1), who, 10000);
        TFormCancellaScadenze dialog(f->data.get());
        dialog.show();
        MessageBox::setNextAnswers({MessageBox::Answer::Yes});
        dialog.BitBtn2Click();
        QCOMPARE(remainingDates().size(), 1);
        QCOMPARE(MessageBox::takeShown().last().text, u"Cancellazione avvenuto con successo"_s);
    }
};

QTEST_MAIN(TestCancellaScadenze)
#include "tst_cancellascadenze.moc"
