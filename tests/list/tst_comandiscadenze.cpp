// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveFixture.h"
#include "ArchivioSql.h"

#include "components/Clock.h"
#include "components/Errors.h"
#include "components/dialogs/MessageBox.h"
#include "list/ComandiScadenze.h"
#include "store/Schema.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Schema::Campo;
using MessageBox::Answer;

// The list's commands that need no dialog.
class TestComandiScadenze : public QObject
{
    Q_OBJECT

    std::unique_ptr<ArchiveFixture> f;

    // Reads the database directly, so a test can tell what was saved from what the cursor shows.
    int count(const QString &sql) { return valoreSql(*f->data->connessione(), sql).toInt(); }

    // A series of `n` instalments made by hand, as the dialog leaves it.
    qint64 addSeries(qint64 who, int n)
    {
        // Becomes the key of the first instalment, which serves as the group number of the whole
        // series, the first row included.
        qint64 first = 0;
        TableCursor *t = f->data->movimenti();
        for (int k = 1; k <= n; ++k) {
            // k is also the month, so a series made here can have at most 12 instalments.
            const qint64 key = f->addDeadline(QDate(2027, k, 1), who, -10000);
            first = first ? first : key;
            // Relies on addDeadline() leaving the cursor on the row it has just added.
            t->edit();
            t->setValue(TrGrpRow, first);
            t->setValue(Ricorsivo, 1);
            // The position in the series is stored as text, the total below as a number: with n =
            // 3 the rows carry "1", "2" and "3", each with a total of 3.
            t->setValue(NumeroScadenze, QString::number(k));
            t->setValue(NumScadenze, n);
            t->post();
        }
        return first;
    }

private Q_SLOTS:
    void init()
    {
        // The fixture's own clock stands at 16 December 2026, the day the settlement test expects
        // to find recorded.
        f = std::make_unique<ArchiveFixture>();
    }

    void cleanup()
    {
        f.reset();
    }

    void guardedCommandsStopOnAnEmptyTable()
    {
        // No answer is queued: each command has to stop with a notice before it gets to ask
        // anything.
        ComandiScadenze::cambiaStato(nullptr, f->data.get());
        ComandiScadenze::cancellaScadenza(nullptr, f->data.get());
        ComandiScadenze::cancellaSerie(nullptr, f->data.get());
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 3);
        for (const auto &box : shown) {
            QCOMPARE(box.kind, MessageBox::Kind::Notice);
            QCOMPARE(box.text, u"Nessun movimento selezionato"_s);
        }
    }

    void settleRecordsTodayAndReopenClearsIt()
    {
        const qint64 who = f->addCounterparty(u"Rossi"_s);
        f->addDeadline(QDate(2026, 12, 1), who, 10000);
        TableCursor *t = f->data->movimenti();
        t->edit();
        t->setValue(DataSaldo, QDate(2020, 1, 1)); // an old settlement date gets replaced
        t->post();

        ComandiScadenze::cambiaStato(nullptr, f->data.get());
        QVERIFY(t->asBoolean(Saldata));
        QCOMPARE(t->asDate(DataSaldo), QDate(2026, 12, 16));
        // The same command works both ways, choosing by the deadline's present state: this second
        // call reopens what the first one settled.
        ComandiScadenze::cambiaStato(nullptr, f->data.get());
        QVERIFY(!t->asBoolean(Saldata));
        QVERIFY(t->isNull(DataSaldo));
        // Checked in the table too: the date has to be saved as NULL, not just look empty in the
        // cursor.
        QCOMPARE(count(u"SELECT count(*) FROM Movimenti WHERE Saldata = 0 AND DataSaldo IS NULL"_s), 1);
        QVERIFY(MessageBox::takeShown().isEmpty()); // no confirmation
    }

    void aRefusedSettlementLeavesTheDeadlineAsItWas()
    {
        QSqlQuery q(f->data->connessione()->database());
        // Written with plain SQL and without a counterparty, a record that the cursor's own checks
        // refuse to save.
        QVERIFY(q.exec(u"INSERT INTO Movimenti (Data, Importo) VALUES ('2026-12-01', 10000)"_s));
        // The row was added behind the cursor's back, so the cursor has to read the table again
        // before the command can find it.
        f->data->movimenti()->refresh();
        // The message box tells the user the reason; the exception then ends the command without a
        // second message.
        QVERIFY_THROWS_EXCEPTION(SilentAbort, ComandiScadenze::cambiaStato(nullptr, f->data.get()));
        QCOMPARE(MessageBox::takeShown().first().text, u"E\u00B4 necessario inserire il destinatario."_s);
        // Nothing pending that the next move of the cursor would try to save
        // again, and the list does not show a settlement that never happened.
        QCOMPARE(f->data->movimenti()->state(), DataSet::State::Browse);
        QVERIFY(!f->data->movimenti()->asBoolean(Saldata));
        QVERIFY(f->data->movimenti()->isNull(DataSaldo));
        QCOMPARE(count(u"SELECT count(*) FROM Movimenti WHERE Saldata = 1"_s), 0);
    }

    void deleteAsksAndTakesThePartialPayments()
    {
        const qint64 who = f->addCounterparty(u"Rossi"_s);
        f->addDeadline(QDate(2026, 12, 1), who, 10000);
        // The three payments go to the current deadline, the one just added.
        for (int i = 0; i < 3; ++i)
            f->addPartialPayment(1000);
        MessageBox::setNextAnswers({Answer::No});
        ComandiScadenze::cancellaScadenza(nullptr, f->data.get());
        QCOMPARE(count(u"SELECT count(*) FROM Movimenti"_s), 1);
        MessageBox::setNextAnswers({Answer::Yes});
        ComandiScadenze::cancellaScadenza(nullptr, f->data.get());
        QCOMPARE(count(u"SELECT count(*) FROM Movimenti"_s), 0);
        // Deleting a single deadline takes its payments along, while deleting a series leaves
        // them.
        QCOMPARE(count(u"SELECT count(*) FROM Acconti"_s), 0);
        const auto shown = MessageBox::takeShown();
        // Two questions, one for each call. A single deletion does not report success, so the last
        // box is still the question.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.last().text, u"Vuoi Cancellare la scadenza selezionata?"_s);
    }

    void deletingASeriesTakesEveryInstalmentAndLeavesThePartialPayments()
    {
        const qint64 who = f->addCounterparty(u"Rossi"_s);
        // A deadline outside any series and a second series stand beside the one to delete, to
        // show that the deletion goes by group number and not by counterparty.
        const qint64 single = f->addDeadline(QDate(2026, 12, 1), who, 10000);
        const qint64 other = addSeries(who, 2);
        const qint64 series = addSeries(who, 3);
        f->addPartialPayment(500); // on the last instalment of the series
        // The middle instalment: any row of the series will do to delete all of it. The keys are
        // consecutive, so the second row is first key + 1.
        f->data->movimenti()->locate(TrRowId, series + 1);
        MessageBox::setNextAnswers({Answer::Yes});
        ComandiScadenze::cancellaSerie(nullptr, f->data.get());
        QCOMPARE(count(u"SELECT count(*) FROM Movimenti WHERE TrGrpRow = %1"_s.arg(series)), 0);
        QCOMPARE(count(u"SELECT count(*) FROM Movimenti WHERE TrGrpRow = %1"_s.arg(other)), 2);
        QCOMPARE(count(u"SELECT count(*) FROM Movimenti WHERE TrRowId = %1"_s.arg(single)), 1);
        QCOMPARE(count(u"SELECT count(*) FROM Acconti"_s), 1);
        // Six deadlines less three: the single one and the other series of two. The cursor already
        // knows, without a refresh by the caller.
        QCOMPARE(f->data->movimenti()->recordCount(), 3); // refreshed
        QCOMPARE(MessageBox::takeShown().last().text, u"Cancellazione avvenuto con successo"_s);
    }

    // The archive is copied after the user's yes and before the first row
    // goes; a copy that the user would not go on without stops the deletion.
    void aSeriesIsCopiedBeforeItIsDeleted()
    {
        const qint64 who = f->addCounterparty(u"Rossi"_s);
        const qint64 series = addSeries(who, 3);
        f->data->movimenti()->locate(TrRowId, series);
        QStringList copie;
        // Counts the deadlines at the moment of the call and then refuses, like a copy that failed
        // and that the user would not do without.
        f->data->primaDiUnaModificaDiMassa = [&](const QString &motivo) {
            copie << u"%1: %2"_s.arg(motivo).arg(count(u"SELECT count(*) FROM Movimenti"_s));
            throw SilentAbort();
        };
        MessageBox::setNextAnswers({Answer::No});
        ComandiScadenze::cancellaSerie(nullptr, f->data.get());
        // After a no the hook is not even called, so no copy is made for a deletion that will not
        // happen.
        QCOMPARE(copie, QStringList());
        MessageBox::setNextAnswers({Answer::Yes});
        QVERIFY_THROWS_EXCEPTION(SilentAbort, ComandiScadenze::cancellaSerie(nullptr, f->data.get()));
        // All three instalments were still there when the hook ran.
        QCOMPARE(copie, QStringList{u"prima della cancellazione di una serie: 3"_s});
        QCOMPARE(count(u"SELECT count(*) FROM Movimenti"_s), 3);
        // This hook returns normally, which is what lets the deletion go on.
        f->data->primaDiUnaModificaDiMassa = [&](const QString &) { copie << u"fatta"_s; };
        MessageBox::setNextAnswers({Answer::Yes});
        ComandiScadenze::cancellaSerie(nullptr, f->data.get());
        QCOMPARE(copie.last(), u"fatta"_s);
        QCOMPARE(count(u"SELECT count(*) FROM Movimenti"_s), 0);
    }
};

// The commands put up the busy cursor, which lives in a GUI application.
QTEST_MAIN(TestComandiScadenze)
#include "tst_comandiscadenze.moc"
