// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveFixture.h"
#include "ArchivioSql.h"
#include "ServerDatabase.h"

#include "store/Schema.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Schema::Campo;

// Two copies of the program on one archive (two connections to one file, or
// two PCs on one server): what one writes, the other's cursors take in
// without losing their place.
class TestFollowArchive : public QObject
{
    Q_OBJECT

    std::unique_ptr<ArchiveFixture> here;
    // Opened on the archive that `here` already uses, so it is created after `here` and released
    // before it.
    std::unique_ptr<ArchiveFixture> there;
    qint64 m_counterparty = 0;
    QList<qint64> m_deadlines;

    // The signals a grid follows, counted.
    struct Signals
    {
        // Counting begins when the object is built. Each test therefore builds it after its own
        // preparations, so that only the signals of the reread are seen.
        explicit Signals(DataSet *set)
            : reset(set, &DataSet::reset), changed(set, &DataSet::rowChanged), inserted(set, &DataSet::rowInserted),
              removed(set, &DataSet::rowRemoved)
        {
        }
        QSignalSpy reset, changed, inserted, removed;
        int count() const { return int(reset.size() + changed.size() + inserted.size() + removed.size()); }
    };

    // Reads through a row number and valueAt instead of moving the cursor, so a test can still
    // check afterwards which record is current. A deadline that is not in the cursor gives a
    // default Currency, which differs from the amounts the tests expect.
    Currency amountHere(qint64 key)
    {
        TableCursor *t = here->data->movimenti();
        const int row = here->rowOfDeadline(key);
        return row < 0 ? Currency() : t->valueAt(row, t->fieldIndex(Importo)).value<Currency>();
    }

private Q_SLOTS:
    void initTestCase_data()
    {
        addBackendRows();
    }

    void init()
    {
        DATA_SOURCE_FOR_BACKEND(archive, QString());
        here = std::make_unique<ArchiveFixture>(PinnedClock::standard(), archive);
        m_counterparty = here->addCounterparty(u"Rossi"_s);
        m_deadlines.clear();
        // The amounts grow with the day, from 10000 to 50000 units, so each deadline can be told
        // from the others. The fifth one's 50000 is relied on by aPendingRecordIsNeverOverwritten.
        for (int day = 1; day <= 5; ++day)
            m_deadlines << here->addDeadline(QDate(2026, 12, day), m_counterparty, day * 10000);
        // Comes after the rows are written, so both copies start out with the same five deadlines.
        there = std::make_unique<ArchiveFixture>(PinnedClock::standard(), here->data->archivioInUso());
    }

    void cleanup()
    {
        there.reset();
        here.reset();
    }

    void nothingWrittenElsewhereReadsNothing()
    {
        // What this copy wrote itself it holds already: even where the check
        // cannot tell it apart (a server counts every writer's changes),
        // reading again changes no row, and afterwards the check is quiet.
        TableCursor *t = here->data->movimenti();
        here->addDeadline(QDate(2026, 12, 9), m_counterparty, 90000);
        QVERIFY(t->locate(TrRowId, m_deadlines[2]));
        t->edit();
        t->setValue(Descrizione, u"Affitto"_s);
        t->post();
        const Signals seen(t);
        // The result is not checked here, because on a server it may rightly be true after this
        // copy's own writes. What matters is that no row signal follows.
        t->rereadIfChanged();
        QCOMPARE(seen.count(), 0);
        QVERIFY(!t->changedInArchive());
        QVERIFY(!t->rereadIfChanged());
        QCOMPARE(seen.count(), 0);
        QCOMPARE(t->asInteger(TrRowId), m_deadlines[2]);
    }

    void changesElsewhereArriveRowByRowAndTheCurrentRecordStays()
    {
        TableCursor *t = here->data->movimenti();
        QVERIFY(t->locate(TrRowId, m_deadlines[3]));
        // Settled first, so the check below has seen the archive quiet.
        t->rereadIfChanged();
        QVERIFY(!t->changedInArchive());
        // Asked twice on purpose: the question itself must not make the archive look changed.
        QVERIFY(!t->changedInArchive());

        // One change, two additions and one deletion, matching the signal counts below: 5 + 2 - 1
        // leaves 6 records.
        there->changeAmount(m_deadlines[1], 123400);
        there->addDeadline(QDate(2026, 12, 20), m_counterparty, 70000);
        there->addDeadline(QDate(2026, 12, 21), m_counterparty, 80000);
        QVERIFY(there->data->movimenti()->locate(TrRowId, m_deadlines[0]));
        there->data->movimenti()->deleteRecord();

        QVERIFY(t->changedInArchive());
        const Signals seen(t);
        QVERIFY(t->rereadIfChanged());
        // A reset would make a grid start over and lose its place, so the differences have to
        // arrive as single row signals.
        QCOMPARE(seen.reset.size(), 0);
        QCOMPARE(seen.changed.size(), 1);
        QCOMPARE(seen.inserted.size(), 2);
        QCOMPARE(seen.removed.size(), 1);
        QCOMPARE(t->recordCount(), 6);
        QCOMPARE(amountHere(m_deadlines[1]), Currency::fromUnits(123400));
        QCOMPARE(here->rowOfDeadline(m_deadlines[0]), -1);
        // Compared by key, since rows added or removed around the current record can shift its row
        // number.
        QCOMPARE(t->asInteger(TrRowId), m_deadlines[3]);
        QVERIFY(!t->changedInArchive());

        // And once taken in, the same changes are not read twice.
        const Signals again(t);
        QVERIFY(!t->rereadIfChanged());
        QCOMPARE(again.count(), 0);
    }

    void theCurrentRecordGoneElsewhereLeavesANeighbourCurrent()
    {
        TableCursor *t = here->data->movimenti();
        QVERIFY(t->locate(TrRowId, m_deadlines[2]));
        QVERIFY(there->data->movimenti()->locate(TrRowId, m_deadlines[2]));
        there->data->movimenti()->deleteRecord();
        QVERIFY(t->rereadIfChanged());
        QCOMPARE(t->recordCount(), 4);
        // The cursor must not be left without a current record while four rows remain, nor stay on
        // the key that was deleted.
        QVERIFY(t->currentRow() >= 0);
        QVERIFY(t->asInteger(TrRowId) != m_deadlines[2]);
    }

    void aPendingRecordIsNeverOverwritten()
    {
        TableCursor *t = here->data->movimenti();
        there->changeAmount(m_deadlines[4], 555500);
        QVERIFY(t->locate(TrRowId, m_deadlines[1]));
        t->edit();
        t->setValue(Descrizione, u"Affitto"_s);
        // While an edit is pending the reread is refused as a whole: even the other row,
        // m_deadlines[4], keeps its old 50000.
        QVERIFY(!t->rereadIfChanged());
        QCOMPARE(t->state(), DataSet::State::Edit);
        QCOMPARE(t->asText(Descrizione), u"Affitto"_s);
        QCOMPARE(amountHere(m_deadlines[4]), Currency::fromUnits(50000));
        t->post();
        // The refusal must not mark the other copy's change as seen. Once the edit is posted, the
        // same change is still found and taken in.
        QVERIFY(t->rereadIfChanged());
        QCOMPARE(amountHere(m_deadlines[4]), Currency::fromUnits(555500));
        QCOMPARE(t->asText(Descrizione), u"Affitto"_s);
    }

    void readingAgainAtOnceTakesInEvenAChangeThatRaisedNoVersion()
    {
        // A statement of the program's own that writes several rows at once
        // (the count of a series' instalments) leaves the versions alone.
        there->data->connessione()->openDatabase();
        // Goes straight to the database, past the cursor's post, which is how the row changes
        // without its version moving.
        QSqlQuery q(there->data->connessione()->database());
        QVERIFY(q.prepare(u"UPDATE Movimenti SET NumScadenze = 7 WHERE TrRowId = ?"_s));
        q.addBindValue(m_deadlines[3]);
        QVERIFY(q.exec());
        TableCursor *t = here->data->movimenti();
        QVERIFY(t->locate(TrRowId, m_deadlines[1]));
        const Signals seen(t);
        // Uses reread and not rereadIfChanged, because the conditional form depends on a check
        // that this change may not trigger.
        QVERIFY(t->reread());
        QCOMPARE(t->valueAt(here->rowOfDeadline(m_deadlines[3]), t->fieldIndex(NumScadenze)).toLongLong(), 7);
        QCOMPARE(seen.changed.size(), 1);
        QCOMPARE(seen.reset.size(), 0);
        QCOMPARE(t->asInteger(TrRowId), m_deadlines[1]);
    }

    void aRenamedCounterpartyShowsInTheDeadlines()
    {
        TableCursor *names = there->data->destinatari();
        QVERIFY(names->locate(IDDestinatari, m_counterparty));
        names->edit();
        names->setValue(Nome, u"Rossi e figli"_s);
        names->post();
        // Only the counterparties are read again. The deadlines cursor is not reread, so the new
        // name has to reach it through the lookup field.
        QVERIFY(here->data->destinatari()->rereadIfChanged());
        TableCursor *t = here->data->movimenti();
        // Row 0 will do, since all five deadlines belong to the renamed counterparty.
        QCOMPARE(t->valueAt(0, t->fieldIndex(NomeDestinatario)).toString(), u"Rossi e figli"_s);
    }
};

QTEST_GUILESS_MAIN(TestFollowArchive)
#include "tst_followarchive.moc"
