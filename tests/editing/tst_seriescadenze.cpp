// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchivioSql.h"
#include "store/helpers/ArchiveFixture.h"

#include "components/Clock.h"
#include "components/Errors.h"
#include "editing/DateSerie.h"
#include "editing/SerieScadenze.h"
#include "store/Schema.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace Schema::Campo;

// Adding an instalment to a series that no longer looks as it was generated:
// instalments deleted one by one, a cadence the program does not know, a
// series pinned to the end of the month.
class TestSerieScadenze : public QObject
{
    Q_OBJECT

    std::unique_ptr<ArchiveFixture> f;

    // Saves instalment 1 as the dialog does and generates the rest; returns
    // the series identifier.
    qint64 creaSerie(const QDate &prima, qint64 cadenza, int quante, bool fineMese)
    {
        // The cursor is shared with SerieScadenze through the fixture's data, so its position
        // matters throughout: the calls below act on whatever record it is on.
        TableCursor *t = f->data->movimenti();
        t->append();
        t->setValue(TipoScadenza, 1);
        t->setValue(Data, prima);
        t->setValue(IDDestinatari, f->addCounterparty(u"Rossi Srl"_s));
        t->setValue(Importo, QVariant::fromValue(Currency::fromUnits(-2500000)));
        // NumScadenze is the length of the whole series, while NumeroScadenze, set further down,
        // is this row's own number and is kept as text.
        t->setValue(NumScadenze, quante);
        t->setValue(IDCadenze, cadenza);
        t->post();
        // The row is posted first and then reopened, because TrGrpRow has to hold the row's own
        // TrRowId. Instalment 1 is thus the head of its group, and the queries below find the
        // series by that value.
        t->edit();
        t->setValue(NumeroScadenze, u"1"_s);
        t->setValue(TrGrpRow, t->asInteger(TrRowId));
        t->setValue(Ricorsivo, 1);
        t->post();
        const qint64 serie = t->asInteger(TrRowId);
        // Only the end-of-month flag is passed in, so date, cadence and count must already be on
        // the record.
        SerieScadenze(f->data.get()).CreaScadenze(fineMese);
        return serie;
    }

private Q_SLOTS:
    void init()
    {
        // Qt Test runs this before every data row as well, so no row sees the instalments of
        // another.
        f = std::make_unique<ArchiveFixture>();
    }

    void cleanup()
    {
        f.reset();
    }

    void addsOneStepAfterTheHighestInstalment_data()
    {
        QTest::addColumn<QDate>("prima");
        QTest::addColumn<qint64>("cadenza");
        QTest::addColumn<int>("quante");
        QTest::addColumn<bool>("fineMese");
        QTest::addColumn<QStringList>("cancellate");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QDate>("data");
        // Cadence 3 steps by a month. The sixth generated date is 30 June, and one plain step from
        // there gives 30 July, not 31 July.
        QTest::newRow("end of month is not kept when adding")
            << QDate(2027, 1, 31) << qint64(3) << 6 << true << QStringList() << u"7"_s << QDate(2027, 7, 30);
        // With 2 and 5 gone, the highest instalment left is 4, on 10 April, so the new date is 10
        // May. The number does not fill the gap: it is the series length plus one, 5 + 1 = 6.
        QTest::newRow("instalments deleted from the list")
            << QDate(2027, 1, 10) << qint64(3) << 5 << false << QStringList{u"2"_s, u"5"_s} << u"6"_s
            << QDate(2027, 5, 10);
        // All the dates stay on 10 January, yet the number still advances to 4.
        QTest::newRow("unknown cadence never moves")
            << QDate(2027, 1, 10) << qint64(9) << 3 << false << QStringList() << u"4"_s << QDate(2027, 1, 10);
    }

    void addsOneStepAfterTheHighestInstalment()
    {
        QFETCH(QDate, prima);
        QFETCH(qint64, cadenza);
        QFETCH(int, quante);
        QFETCH(bool, fineMese);
        QFETCH(QStringList, cancellate);
        QFETCH(QString, numero);
        QFETCH(QDate, data);

        TableCursor *t = f->data->movimenti();
        Connection &db = *f->data->connessione();
        const qint64 serie = creaSerie(prima, cadenza, quante, fineMese);
        QStringList generate;
        // Ordering by TrRowId compares the rows in creation order, which is defined even when the
        // dates are all equal.
        const QString dateGenerate = u"SELECT Data FROM Movimenti WHERE TrGrpRow = ? ORDER BY TrRowId"_s;
        for (const QVariantList &d : righeSql(db, dateGenerate, {serie}))
            generate << d.value(0).toString();
        QStringList attese;
        for (const QDate &d : DateSerie::date(prima, cadenza, quante, fineMese))
            attese << d.toString(Qt::ISODate);
        QCOMPARE(generate, attese);

        for (const QString &n : cancellate) {
            const QString rata = u"SELECT TrRowId FROM Movimenti WHERE TrGrpRow = ? AND NumeroScadenze = ?"_s;
            const qint64 id = valoreSql(db, rata, {serie, n}).toLongLong();
            QVERIFY(t->locate(TrRowId, id));
            t->deleteRecord();
        }

        // Deleting moved the cursor, so it goes back to instalment 1, which no data row deletes.
        QVERIFY(t->locate(TrRowId, serie));
        SerieScadenze aggiunta(f->data.get());
        // The order is fixed: AggiungiRicorsivo while the cursor is on a row of the series, then
        // append, then FineRicorsivo to fill in the new record.
        aggiunta.AggiungiRicorsivo();
        t->append();
        aggiunta.FineRicorsivo();
        QCOMPARE(t->asText(NumeroScadenze), numero);
        QCOMPARE(t->asDate(Data), data);
        QCOMPARE(t->asInteger(TrGrpRow), serie);
        // Until the post, the new row carries the old length; AggiornaNumScadenze then raises it
        // on the whole series.
        QCOMPARE(t->asInteger(NumScadenze), quante);
        QCOMPARE(t->asCurrency(Importo).units(), -2500000);
        t->post();
        aggiunta.AggiornaNumScadenze();

        QVariantList conteggi;
        for (const QVariantList &r : righeSql(db, u"SELECT NumScadenze FROM Movimenti WHERE TrGrpRow = ?"_s, {serie}))
            conteggi << r.value(0).toLongLong();
        // Deleted instalments reduce the rows but not the stored length. With 5 generated, 2
        // deleted and 1 added, 4 rows remain and each says 6.
        QCOMPARE(conteggi, QVariantList(quante + 1 - cancellate.size(), qint64(quante + 1)));
    }

    void aSeriesStopsAt999()
    {
        TableCursor *t = f->data->movimenti();
        const qint64 serie = creaSerie(QDate(2027, 1, 1), 1, 999, false);
        const QString quante = u"SELECT count(*) FROM Movimenti WHERE TrGrpRow = ?"_s;
        QCOMPARE(valoreSql(*f->data->connessione(), quante, {serie}).toLongLong(), 999);
        QVERIFY(t->locate(TrRowId, serie));
        SerieScadenze aggiunta(f->data.get());
        aggiunta.AggiungiRicorsivo();
        t->append();
        // The refusal comes from FineRicorsivo, when the record is already appended, so the cancel
        // below has to discard it.
        QVERIFY_THROWS_EXCEPTION(Error, aggiunta.FineRicorsivo());
        t->cancel();
    }
};

QTEST_GUILESS_MAIN(TestSerieScadenze)
#include "tst_seriescadenze.moc"
