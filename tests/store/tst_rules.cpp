// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveFixture.h"
#include "ArchivioSql.h"

#include "components/Clock.h"
#include "components/Errors.h"
#include "components/dialogs/MessageBox.h"
#include "store/Schema.h"

#include "ServerDatabase.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace Schema::Campo;

// The rules every save and delete of a deadline goes through, whatever window
// asks for it, on every engine.
class TestRules : public QObject
{
    Q_OBJECT

    std::unique_ptr<ArchiveFixture> f;

    // Counts in the table itself and not through the payments cursor, whose filter would hide the
    // rows of other deadlines.
    int accontiRowsOf(qint64 deadline)
    {
        return valoreSql(*f->data->connessione(), u"SELECT count(*) FROM Acconti WHERE IDMovimento = ?"_s, {deadline})
            .toInt();
    }

private Q_SLOTS:
    void initTestCase_data()
    {
        addBackendRows();
    }

    void init()
    {
        DATA_SOURCE_FOR_BACKEND(archive, QString()); // no file: the fixture's default archive
        f = std::make_unique<ArchiveFixture>(PinnedClock::standard(), archive);
    }

    void cleanup()
    {
        f.reset();
    }

    // The rows follow the order of the checks: date, counterparty, amount. When everything is
    // missing, only the message about the date may appear.
    void saveIsRefusedWithTheFirstMissingValue_data()
    {
        QTest::addColumn<QVariant>("due");
        QTest::addColumn<qint64>("counterparty");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("message");
        const QVariant day = QDate(2026, 12, 20);
        QTest::newRow("nothing at all") << QVariant() << qint64(0) << qint64(0)
                                        << u"E\u00B4 necessario inserire la data di scadenza."_s;
        // A date that is set but equal to this day has to be refused just like a missing one.
        QTest::newRow("the zero date") << QVariant(QDate(1899, 12, 30)) << qint64(1) << qint64(10000)
                                       << u"E\u00B4 necessario inserire la data di scadenza."_s;
        QTest::newRow("no counterparty") << day << qint64(0) << qint64(10000)
                                         << u"E\u00B4 necessario inserire il destinatario."_s;
        // No counterparty with key 1 has been added, yet the message is about the amount: the rule
        // asks only whether a counterparty was given.
        QTest::newRow("no amount") << day << qint64(1) << qint64(0)
                                   << u"E\u00B4 necessario inserire l\u00B4Importo."_s;
    }

    void saveIsRefusedWithTheFirstMissingValue()
    {
        QFETCH(QVariant, due);
        QFETCH(qint64, counterparty);
        QFETCH(qint64, amount);
        QFETCH(QString, message);
        TableCursor *t = f->data->movimenti();
        t->append();
        t->setValue(Data, due);
        // A 0 in the test data stands for a value left out, and is written as NULL here and for
        // the amount below.
        t->setValue(IDDestinatari, counterparty ? QVariant(counterparty) : QVariant());
        t->setValue(Importo, amount ? QVariant::fromValue(Currency::fromUnits(amount)) : QVariant());
        t->setValue(Descrizione, u"Affitto"_s);
        // The user has already been told by the message, so the exception only has to stop the
        // save.
        QVERIFY_THROWS_EXCEPTION(SilentAbort, t->post());
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().kind, MessageBox::Kind::Information);
        QCOMPARE(shown.first().text, message);
        // After a refusal the record stays in insertion with what was typed, so the missing value
        // can be added without starting again.
        QCOMPARE(t->state(), DataSet::State::Insert);
        QCOMPARE(t->asText(Descrizione), u"Affitto"_s);
        t->cancel();
        QCOMPARE(t->recordCount(), 0);
    }

    void aCounterpartyNeedsAName_data()
    {
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<bool>("saved");
        QTest::newRow("no name") << QVariant() << false;
        // A name made only of spaces is refused with the same message as no name at all.
        QTest::newRow("only spaces") << QVariant(u"   "_s) << false;
        QTest::newRow("a name") << QVariant(u"Rossi"_s) << true;
    }

    void aCounterpartyNeedsAName()
    {
        QFETCH(QVariant, name);
        QFETCH(bool, saved);
        TableCursor *t = f->data->destinatari();
        t->append();
        t->setValue(Nome, name);
        // Fills another field, so the refusal is due to the name and not to a record left blank.
        t->setValue(u"Indirizzo"_s, u"Via Roma 1"_s);
        if (saved) {
            t->post();
            QVERIFY(MessageBox::takeShown().isEmpty());
        } else {
            QVERIFY_THROWS_EXCEPTION(SilentAbort, t->post());
            const auto shown = MessageBox::takeShown();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().kind, MessageBox::Kind::Information);
            QCOMPARE(shown.first().text, u"E\u00B4 necessario inserire il nome del cliente o fornitore."_s);
            QCOMPARE(t->state(), DataSet::State::Insert);
            t->cancel();
        }
        // Reads from the archive again, so the count shows what was stored and not what the cursor
        // remembers.
        t->refresh();
        QCOMPARE(t->recordCount(), saved ? 1 : 0);
    }

    // Only a missing amount is refused; the sign is free, and no message may appear.
    void aNegativeAmountIsAcceptable()
    {
        const qint64 who = f->addCounterparty(u"Rossi"_s);
        f->addDeadline(QDate(2026, 12, 20), who, -50000);
        QCOMPARE(f->data->movimenti()->recordCount(), 1);
        QVERIFY(MessageBox::takeShown().isEmpty());
    }

    void deletingADeadlineTakesItsPartialPaymentsFirst()
    {
        const qint64 who = f->addCounterparty(u"Rossi"_s);
        const qint64 other = f->addDeadline(QDate(2026, 12, 1), who, 10000);
        // No deadline is passed: the payment goes to the current one, the deadline just added. The
        // order of these calls therefore decides who owns each payment, one for `other` and three
        // for `doomed`.
        f->addPartialPayment(1000);
        const qint64 doomed = f->addDeadline(QDate(2026, 12, 2), who, 20000);
        for (int i = 0; i < 3; ++i)
            f->addPartialPayment(1000 * (i + 1));
        QCOMPARE(accontiRowsOf(doomed), 3);

        f->data->movimenti()->locate(TrRowId, doomed);
        f->data->movimenti()->deleteRecord();

        QCOMPARE(accontiRowsOf(doomed), 0);
        // The deletion must be limited to the payments of the deleted deadline.
        QCOMPARE(accontiRowsOf(other), 1);
        QCOMPARE(f->data->movimenti()->recordCount(), 1);
        QCOMPARE(f->data->acconti()->recordCount(), 0);
        QVERIFY(f->data->acconti()->isFiltered());
        // The filter still names the deleted deadline. Without it, the payment of the remaining
        // deadline would show up in this cursor.
        QCOMPARE(f->data->acconti()->filterText(), u"IDMovimento = %1"_s.arg(doomed));
    }

    void aFailedDeadlineDeleteKeepsItsPartialPayments()
    {
        const qint64 who = f->addCounterparty(u"Rossi"_s);
        const qint64 kept = f->addDeadline(QDate(2026, 12, 2), who, 20000);
        f->addPartialPayment(1000);
        f->addPartialPayment(2000);
        // The trigger has to be written twice: PostgreSQL wants a separate function that the
        // trigger calls, while SQLite takes the statement in the trigger's own body.
        if (f->data->connessione()->engine().keepsRowVersions()) { // the server's own trigger language
            eseguiSql(*f->data->connessione(), u"CREATE FUNCTION rifiuta() RETURNS trigger LANGUAGE plpgsql AS "
                                                "$$ BEGIN RAISE EXCEPTION 'archivio bloccato'; END $$"_s);
            eseguiSql(*f->data->connessione(), u"CREATE TRIGGER rifiuta BEFORE DELETE ON Movimenti "
                                                "FOR EACH ROW EXECUTE FUNCTION rifiuta()"_s);
        } else {
            eseguiSql(*f->data->connessione(), u"CREATE TRIGGER rifiuta BEFORE DELETE ON Movimenti "
                                                "BEGIN SELECT RAISE(ABORT, 'archivio bloccato'); END"_s);
        }

        QVERIFY(f->data->movimenti()->locate(TrRowId, kept));
        // The trigger makes the database refuse the deadline itself, so any payments already
        // deleted in the same operation have to be put back.
        QVERIFY_THROWS_EXCEPTION(Error, f->data->movimenti()->deleteRecord());

        QCOMPARE(accontiRowsOf(kept), 2);
        QCOMPARE(f->data->movimenti()->recordCount(), 1);
        // The cursor has to agree with the table: the two payments must be visible on screen as
        // well as stored.
        QCOMPARE(f->data->acconti()->recordCount(), 2);
        // The failed delete must also end its transaction, or later writes would stay inside it.
        QCOMPARE(f->data->connessione()->transactionDepth(), 0);
    }

    void aNewPartialPaymentBelongsToTheCurrentDeadlineAndToday()
    {
        const qint64 who = f->addCounterparty(u"Rossi"_s);
        const qint64 deadline = f->addDeadline(QDate(2026, 12, 20), who, 10000);
        f->addDeadline(QDate(2026, 12, 21), who, 10000);
        // Goes back to the first of the two deadlines, so the new payment must follow the current
        // record and not the one added last.
        f->data->movimenti()->locate(TrRowId, deadline);
        f->data->acconti()->append();
        QCOMPARE(f->data->acconti()->asInteger(IDMovimento), deadline);
        // The date comes from the clock pinned by the fixture, so it is the same on any day the
        // test runs.
        QCOMPARE(f->data->acconti()->asDate(DataAcconto), QDate(2026, 12, 16));
    }

    void counterpartyNameIsLookedUp()
    {
        const qint64 who = f->addCounterparty(u"Rossi"_s);
        f->addDeadline(QDate(2026, 12, 20), who, 10000);
        // Only the counterparty's key is given to addDeadline; the name must be found through it.
        QCOMPARE(f->data->movimenti()->asText(NomeDestinatario), u"Rossi"_s);
    }
};

QTEST_GUILESS_MAIN(TestRules)
#include "tst_rules.moc"
