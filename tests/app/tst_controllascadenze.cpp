// SPDX-License-Identifier: GPL-3.0-or-later
#include "PinnedClock.h"
#include "app/FinestraPrincipale.h"
#include "app/Tempolibrio.h"
#include "components/Clock.h"
#include "components/Errors.h"
#include "components/datagrid/DataGridView.h"
#include "components/values/DateText.h"
#include "components/dialogs/MessageBox.h"
#include "components/recordstore/Query.h"
#include "reminders/FinestraPromemoria.h"
#include "store/ModuloDati.h"
#include "store/Schema.h"

#include "ui_FinestraPrincipale.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

// What the overdue check lists, and the periodic timer's interval and switch.
class TestControllaScadenze : public QObject
{
    Q_OBJECT

    std::optional<PinnedClock> m_clock;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Destroyed before the folder and the clock (see cleanup). Each test makes its own, so that it
    // can first put an archive in the folder if it needs a particular one.
    std::unique_ptr<Tempolibrio> m_program;

    // The default archive, with Saldata left nullable as archives made
    // elsewhere may have it.
    void makeArchiveWithNullableSettled()
    {
        Connection c;
        c.setDataSource(m_dir->filePath(u"Archivio.mdb"_s));
        c.open(Engine::OpenMode::CreateIfMissing);
        Schema::createArchive(c);
        TableDef movimenti = Schema::movimenti();
        // Schema::movimenti() returns its definition by value, so only this local copy changes.
        // The table that createArchive made has to be dropped before one of the same name can be
        // created from the copy.
        movimenti.fields[movimenti.indexOf(u"Saldata"_s)].type = FieldType::Integer;
        QSqlQuery q(c.database());
        QVERIFY(q.exec(u"DROP TABLE Movimenti"_s));
        QVERIFY(q.exec(c.engine().createTableSql(movimenti)));
        QVERIFY(q.exec(u"INSERT INTO Destinatari (Nome) VALUES ('Rossi')"_s));
        // The cases lie around the pinned 16 December 2026: the day before, the day itself and the
        // day after, all open; one of the day before that is settled; and one of 1 December whose
        // Saldata is null, neither 0 nor 1.
        const QList<std::tuple<QString, QString, QVariant>> rows{
            {u"ieri"_s, u"2026-12-15"_s, 0},   {u"oggi"_s, u"2026-12-16"_s, 0},
            {u"domani"_s, u"2026-12-17"_s, 0}, {u"saldata ieri"_s, u"2026-12-15"_s, 1},
            {u"mai segnata"_s, u"2026-12-01"_s, QVariant()}};
        q.prepare(u"INSERT INTO Movimenti (Descrizione, Data, Saldata, IDDestinatari, Importo) VALUES (?, ?, ?, 1, 10000)"_s);
        // addBindValue fills the question marks from left to right, so the three calls must keep
        // the order Descrizione, Data, Saldata. After exec the next round starts again at the
        // first one.
        for (const auto &[what, day, settled] : rows) {
            q.addBindValue(what);
            q.addBindValue(day);
            q.addBindValue(settled);
            QVERIFY(q.exec());
        }
    }

private Q_SLOTS:
    void init()
    {
        Q_INIT_RESOURCE(icons);
        MessageBox::setTestMode(true);
        // The last minute of the day: a deadline dated 16 December must count as due and one dated
        // the 17th must not, although midnight is a minute away. It is pinned before a program
        // exists, so the start-up already sees this date.
        m_clock.emplace(QDateTime(QDate(2026, 12, 16), QTime(23, 59)));
        m_dir = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        // The program goes first because it has the archive in m_dir open and runs under the
        // pinned clock; the folder can then be deleted, and the real time comes back last.
        m_program.reset();
        m_dir.reset();
        m_clock.reset();
    }

    void listsOpenDeadlinesDueTodayOrEarlier()
    {
        // Has to come before the program is made, which then opens this archive instead of
        // creating its own.
        makeArchiveWithNullableSettled();
        m_program = std::make_unique<Tempolibrio>(m_dir->path());
        QVERIFY(MessageBox::takeShown().isEmpty());
        FinestraPrincipale *home = m_program->HomePage;
        home->ControllaScadenze();
        QStringList listed;
        for (home->controllaScade()->first(); !home->controllaScade()->eof(); home->controllaScade()->next())
            listed << home->controllaScade()->asText(u"Descrizione"_s);
        // Ordered by date: 1, 15 and 16 December. The row with a null Saldata counts as open,
        // "domani" falls out by its date and "saldata ieri" by its 1.
        QCOMPARE(listed, (QStringList{u"mai segnata"_s, u"ieri"_s, u"oggi"_s}));
        QVERIFY(m_program->RicordaScadenze->isVisible());

        // Both lists write the year in full.
        for (DataGridView *grid : {m_program->RicordaScadenze->Elenco, home->elenco()}) {
            // The two grids name their date column differently, so the name is chosen by the grid
            // at hand.
            const int column =
                grid->columnIndex(grid == home->elenco() ? u"cxGrid1DBData"_s : u"cxGrid1DBTableView1Column1"_s);
            const QModelIndex cell = grid->model()->indexOfDataSetRow(grid->model()->shownRows().first(), column);
            QCOMPARE(cell.data().toString(), DateText::toShortText(cell.data(DataGridModel::RawValueRole).toDate()));
            QVERIFY(cell.data().toString().contains(u"2026"_s));
        }
    }

    // The folder is empty, so the program starts on a new archive that has no deadlines.
    void nothingDueLeavesTheReminderHidden()
    {
        m_program = std::make_unique<Tempolibrio>(m_dir->path());
        m_program->HomePage->ControllaScadenze();
        QCOMPARE(m_program->HomePage->controllaScade()->recordCount(), 0);
        QVERIFY(m_program->RicordaScadenze->isHidden());
    }

    void aFailingCheckLeavesTheTimerAsItWas()
    {
        m_program = std::make_unique<Tempolibrio>(m_dir->path());
        FinestraPrincipale *home = m_program->HomePage;
        QSqlQuery q(m_program->DataModule1->connessione()->database());
        QVERIFY(q.exec(u"ALTER TABLE Movimenti RENAME TO Vecchi"_s)); // the query now fails
        QVERIFY(home->timerScadenze()->isActive());
        // Calls directly what the timer would call. The error has to reach the caller, and the
        // timer must still be running afterwards so that the check is tried again at the next
        // interval.
        QVERIFY_THROWS_EXCEPTION(Error, home->intervalloTrascorso());
        QVERIFY(home->timerScadenze()->isActive());
        QVERIFY(m_program->RicordaScadenze->isHidden());
    }

    void intervalFollowsThePickedItem_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("interval");
        QTest::newRow("none picked") << -1 << 1800000;
        // Milliseconds, in the order of the items: 300000 is 5 minutes, 3600000 one hour, 10800000
        // three hours. With nothing picked (-1) the interval is 1800000, the same 30 minutes as
        // item 3. The order must match the texts checked in itemTextsAreKeptAsWritten.
        const int expected[] = {300000, 600000, 1200000, 1800000, 3600000, 7200000, 10800000};
        for (int i = 0; i < 7; ++i)
            QTest::addRow("item %d", i) << i << expected[i];
    }

    void intervalFollowsThePickedItem()
    {
        QFETCH(int, position);
        QFETCH(int, interval);
        m_program = std::make_unique<Tempolibrio>(m_dir->path());
        FinestraPrincipale *home = m_program->HomePage;
        home->ui()->RitandoSegnaScade->setCurrentIndex(position);
        home->applicaIntervalloControllo();
        QCOMPARE(home->timerScadenze()->interval(), interval);
    }

    void itemTextsAreKeptAsWritten()
    {
        m_program = std::make_unique<Tempolibrio>(m_dir->path());
        QComboBox *box = m_program->HomePage->ui()->RitandoSegnaScade;
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        // The comparison is exact, down to the three spaces after a single digit and the space
        // that ends the check box text below.
        QCOMPARE(items, (QStringList{u"5   Minuti"_s, u"10 Minuti"_s, u"20 Minuti"_s, u"30 Minuti"_s,
                                     u"1   Ora"_s, u"2   Ore"_s, u"3   Ore"_s}));
        QCOMPARE(m_program->HomePage->ui()->CheckNoScadenze->text(), u"Non visualizzare finestra scadenze "_s);
    }

    void theSwitchStopsAndRestartsThePeriodicCheck()
    {
        m_program = std::make_unique<Tempolibrio>(m_dir->path());
        FinestraPrincipale *home = m_program->HomePage;
        // The timer is looked at straight after setChecked, with no other call and no event loop
        // in between, so the switch has to act at once.
        home->ui()->CheckNoScadenze->setChecked(true);
        QVERIFY(!home->timerScadenze()->isActive());
        home->ui()->CheckNoScadenze->setChecked(false);
        QVERIFY(home->timerScadenze()->isActive());
    }
};

QTEST_MAIN(TestControllaScadenze)
#include "tst_controllascadenze.moc"
