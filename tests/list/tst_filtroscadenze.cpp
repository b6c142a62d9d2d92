// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveFixture.h"

#include "components/Clock.h"
#include "components/datagrid/DataGridModel.h"
#include "components/datagrid/DataGridView.h"
#include "list/ElencoScadenze.h"
#include "list/FiltroScadenze.h"
#include "store/Schema.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace Schema::Campo;
using Stato = FiltroScadenze::StatoPannello;

// Lets the panel's state travel in a QVariant, as test data columns need. The macro has to stand
// at global scope, outside the namespace below.
Q_DECLARE_METATYPE(FiltroScadenze::StatoPannello)

namespace {

// One deadline a day from 25 October 2026 to 10 February 2027: credits on
// even days of the month, settled on days divisible by 5.
const QDate FirstDay(2026, 10, 25);
// The range reaches past both ends of every bounded window tested, the earliest starting on 3
// November and the latest ending on 31 January, so a window that is too wide shows extra rows.
const QDate LastDay(2027, 2, 10);

// Sets the radio group alone. The other fields keep their defaults, which filter nothing.
Stato periodo(int index)
{
    Stato s;
    s.periodo = index;
    return s;
}

} // namespace

// The panel's conditions applied to the deadline list.
class TestFiltroScadenze : public QObject
{
    Q_OBJECT

    std::unique_ptr<ArchiveFixture> f;
    // Built once and shared by all the tests, so each one has to replace the conditions left by
    // the one before.
    std::unique_ptr<DataGridView> m_grid;

    QList<QDate> shownDates()
    {
        QList<QDate> dates;
        const int dataField = f->data->movimenti()->fieldIndex(Data);
        // The model gives the data set's row numbers of the rows that pass the filter, which is
        // why the cursor can be asked for their dates.
        for (int row : m_grid->model()->shownRows())
            dates << f->data->movimenti()->valueAt(row, dataField).toDate();
        // The order on screen is not under test, and the expected dates come in ascending order.
        std::sort(dates.begin(), dates.end());
        return dates;
    }

    // Works out the expected dates from the calendar alone, without the filter: one date for each
    // day in the window that `keep` accepts.
    QList<QDate> fixtureDates(const QDate &from, const QDate &to, const std::function<bool(const QDate &)> &keep)
    {
        QList<QDate> dates;
        // A window reaching beyond the fixture is cut to the days that have a deadline.
        for (QDate d = std::max(from, FirstDay); d <= std::min(to, LastDay); d = d.addDays(1))
            if (keep(d))
                dates << d;
        return dates;
    }

    void apply(const Stato &stato, const QDate &today)
    {
        // The clock is moved along with the `today` passed to condizioni(), so that the two cannot
        // disagree.
        f->clock.moveTo(today.startOfDay());
        // Without this the previous row's conditions would still be there, and the new ones would
        // narrow them further.
        m_grid->conditions().clear();
        for (const GridCondition &c : FiltroScadenze::condizioni(stato, today, QLocale(QLocale::Italian, QLocale::Italy)))
            m_grid->conditions().add(c);
        m_grid->applyConditions();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        f = std::make_unique<ArchiveFixture>();
        const qint64 who = f->addCounterparty(u"Rossi"_s);
        Transaction batch(*f->data->connessione());
        for (QDate d = FirstDay; d <= LastDay; d = d.addDays(1)) {
            TableCursor *t = f->data->movimenti();
            t->append();
            t->setValue(Data, d);
            t->setValue(IDDestinatari, who);
            // Type and sign of the amount go together. 25 October, odd and divisible by 5, is a
            // settled debt of -100; 26 October is an open credit of 100.
            t->setValue(TipoScadenza, d.day() % 2 == 0 ? 0 : 1);
            t->setValue(Importo, QVariant::fromValue(Currency::fromInteger(d.day() % 2 == 0 ? 100 : -100)));
            t->setValue(Saldata, d.day() % 5 == 0);
            t->post();
        }
        batch.commit();
        m_grid = std::make_unique<DataGridView>();
        ElencoScadenze::configura(m_grid.get(), f->data.get());
    }

    void cleanupTestCase()
    {
        // The grid was set up on the fixture's data, so it goes first.
        m_grid.reset();
        f.reset();
    }

    void dateWindows_data()
    {
        QTest::addColumn<Stato>("stato");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        const QDate wednesday(2026, 12, 16);
        QTest::newRow("Tutte") << periodo(0) << wednesday << FirstDay << LastDay;
        QTest::newRow("Oggi") << periodo(1) << wednesday << wednesday << wednesday;
        QTest::newRow("Domani") << periodo(2) << wednesday << QDate(2026, 12, 17) << QDate(2026, 12, 17);
        QTest::newRow("Questa settimana, a Wednesday") << periodo(3) << wednesday << QDate(2026, 12, 14) << QDate(2026, 12, 20);
        // Weeks run from Monday to Sunday: on a Sunday the current week is the one about to end,
        // not the one starting the next day.
        QTest::newRow("Questa settimana, a Sunday") << periodo(3) << QDate(2026, 12, 20) << QDate(2026, 12, 14) << QDate(2026, 12, 20);
        QTest::newRow("Questa settimana, a Monday") << periodo(3) << QDate(2026, 12, 14) << QDate(2026, 12, 14) << QDate(2026, 12, 20);
        QTest::newRow("Prossima settimana") << periodo(4) << wednesday << QDate(2026, 12, 21) << QDate(2026, 12, 27);
        // The whole calendar month that follows, from its first day to its last, not a month
        // counted from today.
        QTest::newRow("Prossimo Mese in November") << periodo(5) << QDate(2026, 11, 30) << QDate(2026, 12, 1) << QDate(2026, 12, 31);
        QTest::newRow("Prossimo Mese in December") << periodo(5) << wednesday << QDate(2027, 1, 1) << QDate(2027, 1, 31);
        // Today is the first of the seven days: 16 December + 6 is the 22nd, and the 23rd stays
        // out.
        QTest::newRow("Prossimi 7 giorni: day 6 in, day 7 out") << periodo(6) << wednesday << wednesday << QDate(2026, 12, 22);
        // Again with today included: 16 December + 29 days is 14 January.
        QTest::newRow("Prossimi 30 giorni") << periodo(7) << wednesday << wednesday << QDate(2027, 1, 14);
        // Starts from "Oggi", which alone would show 16 December. If both conditions applied, no
        // day could satisfy them and the list would be empty.
        Stato calendario = periodo(1);
        calendario.calendario = true;
        calendario.primoGiorno = QDate(2026, 11, 3);
        calendario.ultimoGiorno = QDate(2026, 11, 10);
        QTest::newRow("the calendar range overrides the radio group") << calendario << wednesday << QDate(2026, 11, 3) << QDate(2026, 11, 10);
    }

    void dateWindows()
    {
        QFETCH(Stato, stato);
        QFETCH(QDate, today);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        apply(stato, today);
        QCOMPARE(shownDates(), fixtureDates(from, to, [](const QDate &) { return true; }));
    }

    void directionAndSettledBoxes_data()
    {
        QTest::addColumn<Stato>("stato");
        // The numbers match the cases in directionAndSettledBoxes(); 0 falls to the default, which
        // keeps every row.
        QTest::addColumn<int>("kind"); // what the expected rows keep
        Stato crediti;
        crediti.visualizza = 1;
        Stato debiti;
        debiti.visualizza = 2;
        Stato vuoto;
        vuoto.visualizza = 3;
        Stato aperte;
        aperte.nonChiusi = true;
        Stato chiuse;
        chiuse.soloChiusi = true;
        Stato scadute;
        scadute.soloScaduti = true;
        Stato chiuseEScadute;
        chiuseEScadute.soloChiusi = true;
        chiuseEScadute.soloScaduti = true;
        QTest::newRow("Crediti") << crediti << 1;
        QTest::newRow("Debiti") << debiti << 2;
        QTest::newRow("the empty item adds nothing") << vuoto << 0;
        QTest::newRow("hide settled") << aperte << 3;
        QTest::newRow("only settled") << chiuse << 4;
        QTest::newRow("only overdue") << scadute << 5;
        // Overdue means not yet settled, so the two boxes together exclude each other.
        QTest::newRow("only settled and only overdue show nothing") << chiuseEScadute << 6;
    }

    void directionAndSettledBoxes()
    {
        QFETCH(Stato, stato);
        QFETCH(int, kind);
        const QDate today(2026, 12, 16);
        apply(stato, today);
        const auto keep = [&](const QDate &d) {
            // Has to repeat the rule by which initTestCase() filled the table: a change there
            // needs the same change here.
            const bool credit = d.day() % 2 == 0, settled = d.day() % 5 == 0;
            switch (kind) {
            case 1: return credit;
            case 2: return !credit;
            case 3: return !settled;
            case 4: return settled;
            // A deadline due today already counts as overdue: 16 December is open and shown, while
            // 15 December is past but settled and stays hidden.
            case 5: return !settled && d <= today;
            case 6: return false;
            default: return true;
            }
        };
        QCOMPARE(shownDates(), fixtureDates(FirstDay, LastDay, keep));
    }

    void groupingByYearMonthFollowsTheCalendar()
    {
        // As text "2026-10" would come before "2026-9". The keys are compared as numbers, and if
        // neither could be read as one both would be 0 and the check would fail.
        QCOMPARE(FiltroScadenze::chiaveAnnoMese(u"2026-9"_s).toLongLong() < FiltroScadenze::chiaveAnnoMese(u"2026-10"_s).toLongLong(), true);
        // The year outweighs the month, although 12 is greater than 1.
        QCOMPARE(FiltroScadenze::chiaveAnnoMese(u"2026-12"_s).toLongLong() < FiltroScadenze::chiaveAnnoMese(u"2027-1"_s).toLongLong(), true);
        // The first choice means no grouping and gives an empty column name.
        QCOMPARE(FiltroScadenze::colonnaAccorpamento(0), QString());
        QCOMPARE(FiltroScadenze::colonnaAccorpamento(1), u"cxGrid1DBNome"_s);
        QCOMPARE(FiltroScadenze::colonnaAccorpamento(4), u"cxGrid1DBTipoScadenza"_s);
    }
};

QTEST_MAIN(TestFiltroScadenze)
#include "tst_filtroscadenze.moc"
