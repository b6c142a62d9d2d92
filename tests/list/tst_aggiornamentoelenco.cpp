// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveFixture.h"
#include "ServerDatabase.h"

#include "components/datagrid/DataGridView.h"
#include "components/datagrid/GridFilterRow.h"
#include "list/AggiornamentoElenco.h"
#include "list/ElencoScadenze.h"
#include "list/FiltroScadenze.h"
#include "store/Schema.h"

#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

using namespace Qt::StringLiterals;
using namespace Schema::Campo;

// The deadline list of one copy of the program following what another copy
// (another connection to the same file, another PC on the server) writes.
class TestAggiornamentoElenco : public QObject
{
    Q_OBJECT

    std::unique_ptr<ArchiveFixture> here;
    // A second fixture on the archive file or database that `here` has open. It writes through its
    // own connection, so the grid learns of its changes when `follow` re-reads.
    std::unique_ptr<ArchiveFixture> there;
    std::unique_ptr<DataGridView> grid;
    std::unique_ptr<AggiornamentoElenco> follow;
    qint64 m_counterparty = 0;
    // Keys in date order: index n falls due n days after 1 January 2027 and starts at (n + 1) *
    // 10000 units, so index 7 holds 80000.
    QList<qint64> m_deadlines;

    // Enough rows to overrun the 400 pixel high grid, so that row 50 can be scrolled to the top
    // with rows still below it.
    static constexpr int Rows = 120;

    DataGridModel *model() { return grid->model(); }

    int column(const QString &name) { return model()->columnIndex(name); }

    // In units, as the list's amount column holds it.
    qint64 amountShown(qint64 key)
    {
        // A deadline that is gone gives a negative row. The -1 handed back cannot be taken for an
        // amount, as the amounts used here are positive.
        const int row = here->rowOfDeadline(key);
        return row < 0 ? -1 : model()->rawValue(row, column(u"cxGrid1DBImiporto"_s)).value<Currency>().units();
    }

    qint64 keyAt(const QModelIndex &index)
    {
        // Goes from the view's index to the data set's row and then to the key. Row numbers shift
        // when records come or go, the key does not, so positions before and after a re-read are
        // compared by key.
        TableCursor *t = here->data->movimenti();
        return t->valueAt(model()->dataSetRow(index), t->fieldIndex(TrRowId)).toLongLong();
    }

private Q_SLOTS:
    void initTestCase_data()
    {
        // Data added here is global to the class, so QtTest runs each test function once for every
        // backend row.
        addBackendRows();
    }

    void init()
    {
        DATA_SOURCE_FOR_BACKEND(archive, QString());
        here = std::make_unique<ArchiveFixture>(PinnedClock::standard(), archive);
        m_counterparty = here->addCounterparty(u"Rossi"_s);
        m_deadlines.clear();
        // One transaction for the 120 inserts. It has to be committed before `there` is opened, so
        // that the second connection finds the rows.
        here->data->connessione()->beginTransaction();
        for (int n = 0; n < Rows; ++n)
            m_deadlines << here->addDeadline(QDate(2027, 1, 1).addDays(n), m_counterparty, (n + 1) * 10000);
        here->data->connessione()->commit();
        there = std::make_unique<ArchiveFixture>(PinnedClock::standard(), here->data->archivioInUso());
        grid = std::make_unique<DataGridView>();
        ElencoScadenze::configura(grid.get(), here->data.get());
        // With the date as sort column, the order on screen is the order of m_deadlines, which the
        // scroll checks count on.
        grid->setSortColumn(FiltroScadenze::ColonnaData);
        grid->resize(900, 400);
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        follow = std::make_unique<AggiornamentoElenco>(grid.get(), here->data.get());
        // Whatever this copy wrote while the test was set up is taken in.
        follow->controlla();
    }

    void cleanup()
    {
        // Reverse order of construction: the follower was given the grid and the data, the grid
        // was given the data, so each goes before what it points to.
        follow.reset();
        grid.reset();
        there.reset();
        here.reset();
    }

    void changesElsewhereShowKeepingCurrentRowSelectionAndScroll()
    {
        QTreeView *tree = grid->treeView();
        QVERIFY(here->data->movimenti()->locate(TrRowId, m_deadlines[60]));
        // The top row (50) and the current row (60) are different on purpose, so keeping one does
        // not by itself prove that the other was kept.
        tree->scrollTo(model()->indexOfDataSetRow(here->rowOfDeadline(m_deadlines[50])), QAbstractItemView::PositionAtTop);
        const qint64 topBefore = keyAt(tree->indexAt(QPoint(0, 0)));
        QCOMPARE(topBefore, m_deadlines[50]);

        there->changeAmount(m_deadlines[60], 4321000);
        // Two rows that sort above the view, one gone above it.
        there->addDeadline(QDate(2026, 12, 20), m_counterparty, 70000);
        // Two rows more and one fewer above the view move everything below by one. Restoring the
        // scroll by row number would put a neighbour of deadline 50 at the top.
        there->addDeadline(QDate(2026, 12, 21), m_counterparty, 80000);
        QVERIFY(there->data->movimenti()->locate(TrRowId, m_deadlines[3]));
        there->data->movimenti()->deleteRecord();

        // A model reset would make the view drop its current index and selection, so the re-read
        // has to reach the view through finer signals.
        const QSignalSpy resets(model(), &QAbstractItemModel::modelReset);
        follow->controlla();
        QCOMPARE(resets.size(), 0);
        // 120 rows, plus two added, less one deleted: 121.
        QCOMPARE(model()->shownRecordCount(), Rows + 1);
        QCOMPARE(amountShown(m_deadlines[60]), qint64(4321000));
        QCOMPARE(here->rowOfDeadline(m_deadlines[3]), -1);
        // The cursor's record, the view's current index and the selection are separate states.
        // Each one has to end on deadline 60.
        QCOMPARE(here->data->movimenti()->asInteger(TrRowId), m_deadlines[60]);
        QCOMPARE(keyAt(tree->currentIndex()), m_deadlines[60]);
        const QModelIndexList selected = tree->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(keyAt(selected.first()), m_deadlines[60]);
        QCOMPARE(keyAt(tree->indexAt(QPoint(0, 0))), topBefore);
    }

    void aReReadWaitsWhileACellEditorIsOpen()
    {
        grid->setEditing(true);
        QTreeView *tree = grid->treeView();
        const QModelIndex cell = model()->indexOfDataSetRow(here->rowOfDeadline(m_deadlines[1]), column(u"cxGrid1DBDescrizione"_s));
        tree->setCurrentIndex(cell);
        tree->edit(cell);
        QVERIFY(grid->isCellEditorOpen());
        auto *editor = qobject_cast<QLineEdit *>(tree->indexWidget(cell) ? tree->indexWidget(cell)
                                                                          : QApplication::focusWidget());
        QVERIFY(editor);
        editor->setText(u"Affitto di gennaio"_s);

        // Another row: the same one would be a conflict on saving, told as such.
        there->changeAmount(m_deadlines[7], 999900);
        // The change is noticed but not taken in: re-reading now would pull the row from under the
        // open editor, so it is left pending.
        follow->controlla();
        QVERIFY(follow->inAttesa());
        QVERIFY(grid->isCellEditorOpen());
        QCOMPARE(editor->text(), u"Affitto di gennaio"_s);
        QCOMPARE(amountShown(m_deadlines[7]), qint64(80000));

        // The text goes from the editor to the record, then the record to the archive. After both
        // steps the pending re-read may run without overwriting what was typed.
        grid->commitEditor();
        grid->postRecord();
        // Nobody calls controlla() again. The pending re-read starts by itself once the event loop
        // turns, hence the wait of up to five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(amountShown(m_deadlines[7]), qint64(999900), 5000);
        QVERIFY(!follow->inAttesa());
        TableCursor *t = here->data->movimenti();
        QCOMPARE(t->valueAt(here->rowOfDeadline(m_deadlines[1]), t->fieldIndex(Descrizione)).toString(), u"Affitto di gennaio"_s);
    }

    void aReReadWaitsForAnOpenDialog()
    {
        // The dialog has nothing to do with the grid: being modal and visible is enough to hold
        // the re-read back.
        QDialog dialog;
        dialog.setModal(true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        there->changeAmount(m_deadlines[2], 777700);
        follow->controlla();
        QVERIFY(follow->inAttesa());
        // Still the amount from init(): (2 + 1) * 10000.
        QCOMPARE(amountShown(m_deadlines[2]), qint64(30000));
        dialog.accept();
        QTRY_COMPARE_WITH_TIMEOUT(amountShown(m_deadlines[2]), qint64(777700), 5000);
    }

    void typingInTheFilterRowGoesOnThroughAReRead()
    {
        auto *editor = qobject_cast<QLineEdit *>(grid->filterRow()->editor(column(u"cxGrid1DBDescrizione"_s)));
        QVERIFY(editor);
        editor->setFocus();
        QTest::keyClicks(editor, u"Aff"_s);
        there->changeAmount(m_deadlines[4], 111100);
        follow->controlla();
        // Unlike a cell editor, the filter row does not hold the re-read back. It runs at once and
        // must leave the typing alone.
        QVERIFY(!follow->inAttesa());
        // The same widget, not a new one with the same text: a rebuilt editor would lose the focus
        // and the caret.
        QCOMPARE(grid->filterRow()->editor(column(u"cxGrid1DBDescrizione"_s)), editor);
        QCOMPARE(editor->text(), u"Aff"_s);
        QVERIFY(editor->hasFocus());
        // The new letters land after "Aff", which shows that the caret stayed at the end and that
        // the text was not selected.
        QTest::keyClicks(editor, u"itto"_s);
        QCOMPARE(editor->text(), u"Affitto"_s);
    }

    void exportAndPrintReadWhatTheArchiveHoldsNow()
    {
        there->changeAmount(m_deadlines[5], 246800);
        // No waiting here, unlike the pending cases: when allinea() returns, the grid already
        // holds the other copy's amount.
        follow->allinea();
        QCOMPARE(amountShown(m_deadlines[5]), qint64(246800));
    }
};

QTEST_MAIN(TestAggiornamentoElenco)
#include "tst_aggiornamentoelenco.moc"
