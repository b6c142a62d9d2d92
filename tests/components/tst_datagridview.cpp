// SPDX-License-Identifier: GPL-3.0-or-later
#include "PinnedClock.h"
#include "GridTables.h"
#include "components/Clock.h"
#include "components/Errors.h"
#include "components/datagrid/DataGridView.h"
#include "components/datagrid/GridFilterRow.h"
#include "components/datagrid/GridHeader.h"
#include "components/datagrid/GridItemDelegate.h"
#include "components/dialogs/MessageBox.h"
#include "components/recordstore/Connection.h"
#include "components/recordstore/TableCursor.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

using Op = GridCondition::Operator;
using Shown = MessageBox::Shown;
using Kind = MessageBox::Kind;

using namespace GridTables;

// Logical column numbers in the order addEntryColumns sets the columns up; tests pass them to
// cell(), to the header and to the filter row. They stay the same when a section is dragged
// elsewhere, so keyboardFillsInARecord can still ask for Amount after moving it.
enum Column { Type, Date, Text, Party, Amount, Settled };

// Ways of keeping record 2 out of sight in deleteAndEditWaitForAShownRecord. The data rows carry
// the value as an int, and the test casts it back for its switch.
enum class Hiding { Nothing, ConditionsHideAll, FilterRowHidesAll, CursorOnHiddenRecord, ClosedGroup, GroupRowFocused };
// How the grid is arranged when a cell is committed: Plain leaves the row where it is, Sorted
// moves it, Grouped sends it to another group.
enum class Layout { Plain, Sorted, Grouped };
// The four ways of ending a cell edit. Post and Return also save the record, while Call and Tab
// leave it in the Edit state.
enum class Commit { Call, Post, Return, Tab };

} // namespace

// The grid as a person uses it: focus shared with the data set, the filter
// row and header drop-downs, the navigator, editing in place.
class TestDataGridView : public QObject
{
    Q_OBJECT

    std::optional<PinnedClock> m_clock;

    // Declared before the connection and the view, so it is destroyed after them: the directory
    // holding the database file outlives whatever still has it open.
    QTemporaryDir m_dir;
    std::unique_ptr<Connection> m_connection;
    // Plain pointers filled in by openArchive() in init() together with the connection. They are
    // set anew before each test, so nothing may keep them from one test to the next.
    TableCursor *m_entries = nullptr;
    TableCursor *m_parties = nullptr;
    // Declared last so that, should a test object go away without cleanup(), the view is still
    // destroyed before the connection.
    std::unique_ptr<DataGridView> m_view;

    // Appends one record and saves it straight away. The amount is text with a full stop for the
    // decimals, whatever the locale: "75.5" here is what the grid shows as "75,50".
    void addEntry(int type, const QVariant &date, const QString &text, const QVariant &party, const char *value,
                  bool settled)
    {
        GridTables::appendEntry(m_entries, type, date, text, party, value, settled);
        m_entries->post();
    }

    DataGridModel *model() const { return m_view->model(); }
    QTreeView *tree() const { return m_view->treeView(); }
    // Reads field 0 of any data set row without moving the cursor, unlike currentId(), which tells
    // where the cursor stands. Tests compare the two to see whether a move went through.
    qint64 idOf(int dataSetRow) const { return m_entries->valueAt(dataSetRow, 0).toLongLong(); }
    qint64 currentId() const { return m_entries->asInteger(u"Id"_s); }

    // Turns a record's Id into its data set row, which is neither the Id nor the place on screen.
    // Ask again after anything that may reorder or remove rows instead of keeping the result.
    int locate(qint64 id) const
    {
        for (int row = 0; row < m_entries->recordCount(); ++row)
            if (idOf(row) == id)
                return row;
        // No such record. deleteAndEditWaitForAShownRecord relies on this to see that record 2 is
        // still there.
        return -1;
    }

    // The Ids in display order, after sorting and filtering. With the amounts ascending this gives
    // 4, 3, 6, 2, 1, 5, although the records were added as 1 to 6.
    QList<qint64> shownIds() const
    {
        QList<qint64> ids;
        for (int row : model()->shownRows())
            ids << idOf(row);
        return ids;
    }

    // Model index of a record's cell, found by Id so that it holds wherever sorting or grouping
    // has put the row. Take a fresh one after each change: an index kept across a rebuild may
    // point at another row or at none.
    QModelIndex cell(qint64 id, int column) const { return model()->indexOfDataSetRow(locate(id), column); }

    // A real press and release in the middle of the cell, so it passes through the view's own
    // mouse handling. The cell has to be on screen, as a row inside a closed group has no
    // rectangle to aim at.
    void click(const QModelIndex &index)
    {
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(index).center());
    }

    // Makes the cell current, which also moves the data set cursor to its record, then opens its
    // editor. The result is null when no editor opened or when it is not a line edit, as with the
    // lookup's combo box. The editor belongs to the view and goes away once committed, so callers
    // fetch it again for each edit.
    QLineEdit *openEditor(const QModelIndex &index)
    {
        tree()->setCurrentIndex(index);
        tree()->edit(index);
        return qobject_cast<QLineEdit *>(qobject_cast<GridItemDelegate *>(tree()->itemDelegate())->openEditor());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The tests type and expect amounts such as "1.234,5" and dates such as "20/12/2026", so
        // the result must not hang on the locale of the machine running them.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        // Pins the clock to the due date of the first entry, so that nothing depending on today's
        // date changes from run to run.
        m_clock.emplace(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
        // Boxes are recorded instead of waiting for a person: takeShown() hands over those shown
        // so far and setNextAnswers() supplies the replies. Without it the first question would
        // hold up the run.
        MessageBox::setTestMode(true);
    }

    // Releases the pinned clock once all tests are done; until then they share the one set in
    // initTestCase().
    void cleanupTestCase() { m_clock.reset(); }

    // Runs before every test and every data row. The tests count on six records with Ids 1 to 6 in
    // the order they are added below, so the table must start out empty each time, and changing a
    // value here shifts the expected sums, orders and filters further down.
    void init()
    {
        QVERIFY(GridTables::openArchive(m_dir.filePath(u"view.db"_s), entriesTable(), m_connection, m_parties, m_entries));
        addEntry(0, QDate(2026, 12, 16), u"Affitto dicembre"_s, 1, "500", false);
        addEntry(1, QDate(2026, 12, 14), u"Bolletta luce"_s, 2, "75.5", true);
        addEntry(1, QDate(2026, 12, 21), u"Affitto garage"_s, 1, "0.5", false);
        // The one record with neither date nor party, and with a negative amount. It gives the
        // party column its empty group and its "(Vuoto)" choice, and comes first when amounts are
        // sorted upwards.
        addEntry(0, QVariant(), u"L'acqua"_s, QVariant(), "-5", true);
        addEntry(1, QDate(2027, 1, 10), u"Assicurazione"_s, 3, "1200", false);
        addEntry(0, QDate(2026, 12, 17), u"Box"_s, 2, "1", true);
        // Adding leaves the cursor on the last record; the tests start from the first.
        m_entries->first();

        m_view = std::make_unique<DataGridView>();
        GridTables::addEntryColumns(*m_view, m_parties);
        m_view->setDataSet(m_entries);
        m_view->resize(700, 400);
        m_view->show();
        // Clicks are aimed at rectangles the view has laid out, so the window has to be on screen
        // before a test begins.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // Drops whatever was recorded before this point, so that a test counts only its own boxes.
        MessageBox::takeShown();
    }

    // The view refers to the entries cursor, so it goes before the connection the cursor works on.
    // Unused answers are dropped too, or the next test's first question would take them.
    void cleanup()
    {
        m_view.reset();
        m_connection.reset();
        MessageBox::setNextAnswers({});
    }

    // Moving the cursor must move the focus, and clicking a row must move the cursor. The sort
    // makes data set rows differ from display rows, so that a mix-up of the two would show.
    void focusIsTheCurrentRecordBothWays()
    {
        m_view->setSortColumn(u"cxImporto"_s, Qt::DescendingOrder);
        QSignalSpy focus(m_view.get(), &DataGridView::focusedRecordChanged);
        m_entries->moveTo(locate(3));
        QCOMPARE(m_view->focusedDataSetRow(), locate(3));
        // Amounts downwards are 1200, 500, 75.5, 1, 0.5 and -5, which puts record 3 with its 0.5
        // on display row 4, counting from 0.
        QCOMPARE(tree()->currentIndex().row(), 4); // fifth by amount
        // One signal for one move: the focus and the cursor follow each other, and an echo between
        // them would raise the count.
        QCOMPARE(focus.count(), 1);
        click(cell(5, Text));
        QCOMPARE(currentId(), 5);
        QCOMPARE(m_view->focusedDataSetRow(), locate(5));
        QCOMPARE(focus.count(), 2);
    }

    // The refusing rule either throws an Error, whose text is shown in one box, or a SilentAbort,
    // which stops the save without any box.
    void aRefusedMoveKeepsTheFocusWhereTheRecordIs_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QList<Shown>>("shown");
        QTest::newRow("error") << false << QList<Shown>{{Kind::Error, {}, u"Importo mancante."_s}};
        QTest::newRow("silent abort") << true << QList<Shown>{};
    }

    // Clicking another row first saves the record being edited. When the before-post rule refuses,
    // the cursor stays on record 2, and the focus and the selection, which the mouse press had
    // already begun to move, have to end up there as well.
    void aRefusedMoveKeepsTheFocusWhereTheRecordIs()
    {
        QFETCH(bool, silent);
        QFETCH(QList<Shown>, shown);
        m_entries->setBeforePostRule([silent](TableCursor &) {
            if (silent)
                throw SilentAbort();
            throw Error(u"Importo mancante."_s);
        });
        m_entries->moveTo(locate(2));
        m_entries->edit();
        m_entries->setValue(u"Descrizione"_s, u"Bolletta gas"_s);
        click(cell(5, Text));
        QCOMPARE(currentId(), 2);
        QCOMPARE(m_view->focusedDataSetRow(), locate(2));
        QTest::qWait(1); // the deferred repair after the mouse press
        // The selection is checked apart from the current record, since the view changes it by
        // itself on the press: the highlight must not stay on row 5 while the cursor is on row 2.
        QVERIFY(tree()->selectionModel()->isSelected(cell(2, Text)));
        QVERIFY(!tree()->selectionModel()->isSelected(cell(5, Text)));
        QList<Shown> actual = MessageBox::takeShown();
        // The data rows leave the caption empty, so it is blanked here and only kind and text are
        // compared.
        for (Shown &s : actual)
            s.caption.clear();
        QCOMPARE(actual, shown);
        // The rule belongs to the cursor, not to this method, so it is taken off before the test
        // ends.
        m_entries->setBeforePostRule({});
    }

    // A double click is reported on a record and also near the bottom of the viewport, but not on
    // a group row, where the count has to stay at 2.
    void doubleClicksOnDataAreReported()
    {
        m_view->setGroupIndex(u"cxDestinatario"_s, 0);
        // Record 1 must be visible for visualRect() to give a place to click.
        m_view->expandAll();
        QSignalSpy clicks(m_view.get(), &DataGridView::doubleClicked);
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(cell(1, Text)).center());
        QCOMPARE(clicks.count(), 1);
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, QPoint(10, tree()->viewport()->height() - 5));
        QCOMPARE(clicks.count(), 2);
        const QModelIndex group = model()->index(0, Text);
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(group).center());
        QCOMPARE(clicks.count(), 2);
    }

    // Icon-only buttons need words for screen readers and tips, and both must say the same. The
    // second half checks that choosing a set of buttons hides those left out of it.
    void navigatorButtonsSpeakAndHide()
    {
        m_view->setNavigatorVisible(true);
        const auto buttons = m_view->navigator()->findChildren<QToolButton *>();
        QCOMPARE(buttons.size(), 10);
        for (QToolButton *button : buttons) {
            QVERIFY(!button->accessibleName().isEmpty());
            QCOMPARE(button->toolTip(), button->accessibleName());
            QVERIFY(!button->icon().isNull() || !button->text().isEmpty());
        }
        QCOMPARE(m_view->navigator()->button(GridNavigator::Post)->toolTip(), u"Conferma modifiche"_s);
        m_view->setNavigatorButtons(GridNavigator::First | GridNavigator::Last | GridNavigator::Refresh);
        QVERIFY(m_view->navigator()->button(GridNavigator::Last)->isVisible());
        QVERIFY(!m_view->navigator()->button(GridNavigator::Insert)->isVisible());
    }

    // The buttons follow the sorted rows, not the table. Amounts upwards run 4, 3, 6, 2, 1, 5, so
    // First gives 4, Next 3, Last 5 and Prior 1; in data set order First would have given 1.
    void navigatorWalksInDisplayOrder()
    {
        m_view->setSortColumn(u"cxImporto"_s);
        m_view->setNavigatorVisible(true);
        m_view->navigator()->button(GridNavigator::First)->click();
        QCOMPARE(currentId(), 4);
        m_view->navigator()->button(GridNavigator::Next)->click();
        QCOMPARE(currentId(), 3);
        m_view->navigator()->button(GridNavigator::Last)->click();
        QCOMPARE(currentId(), 5);
        m_view->navigator()->button(GridNavigator::Prior)->click();
        QCOMPARE(currentId(), 1);
    }

    // The confirmation column is empty where the grid's standard question is expected. The
    // remaining column is the number of records afterwards, 5 if the deletion went through and 6
    // if not, and the checked column is how often the delete check ran.
    void deletingAsksFirst_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<MessageBox::Answer>("answer");
        QTest::addColumn<QList<Shown>>("asked");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<int>("check"); // -1: none, else what the check answers
        QTest::addColumn<int>("checked");
        const QString standard = u"Cancellare il record?"_s;
        const Shown refusal{Kind::Information, {}, u"Scadenza già saldata."_s};
        QTest::newRow("confirmed") << true << QString() << MessageBox::Answer::Yes
                                   << QList<Shown>{{Kind::Question, {}, standard}} << 5 << -1 << 0;
        QTest::newRow("refused") << true << QString() << MessageBox::Answer::No
                                 << QList<Shown>{{Kind::Question, {}, standard}} << 6 << -1 << 0;
        QTest::newRow("own wording") << true << u"Cancellare il pagamento?"_s << MessageBox::Answer::Yes
                                     << QList<Shown>{{Kind::Question, {}, u"Cancellare il pagamento?"_s}} << 5 << -1
                                     << 0;
        // With deleting switched off even the check is not called, although one is set: it expects
        // 0 calls and no box.
        QTest::newRow("not allowed") << false << QString() << MessageBox::Answer::Yes << QList<Shown>{} << 6 << 1 << 0;
        QTest::newRow("check passes") << true << QString() << MessageBox::Answer::Yes
                                      << QList<Shown>{{Kind::Question, {}, standard}} << 5 << 1 << 1;
        // The check runs before the question. When it answers false, its own message is the only
        // box, and the Yes waiting as an answer is not used.
        QTest::newRow("check refuses: nothing asked") << true << QString() << MessageBox::Answer::Yes
                                                      << QList<Shown>{refusal} << 6 << 0 << 1;
    }

    // Presses Ctrl+Delete on record 3 and compares the boxes shown, the calls of the check and the
    // records left, both in the data set and in the grid, as the two must agree.
    void deletingAsksFirst()
    {
        QFETCH(bool, allowed);
        QFETCH(QString, confirmation);
        QFETCH(MessageBox::Answer, answer);
        QFETCH(QList<Shown>, asked);
        QFETCH(int, remaining);
        QFETCH(int, check);
        QFETCH(int, checked);
        m_view->setDeleting(allowed);
        if (!confirmation.isEmpty())
            m_view->setDeleteConfirmation(confirmation);
        int calls = 0;
        // A negative value leaves the grid without a check, so those rows also cover deletion when
        // none has been set.
        if (check >= 0)
            m_view->setDeleteCheck([&calls, check, this] {
                ++calls;
                if (!check)
                    MessageBox::information(m_view.get(), u"Scadenza già saldata."_s);
                return check == 1;
            });
        MessageBox::setNextAnswers({answer});
        m_entries->moveTo(locate(3));
        QTest::keyClick(tree(), Qt::Key_Delete, Qt::ControlModifier);
        QList<Shown> actual = MessageBox::takeShown();
        for (Shown &s : actual)
            s.caption.clear();
        QCOMPARE(actual, asked);
        QCOMPARE(calls, checked);
        QCOMPARE(m_entries->recordCount(), remaining);
        QCOMPARE(model()->shownRecordCount(), remaining);
    }

    // Delete and Edit act on the data set's current record: whenever the
    // grid does not show it, they are off and do nothing, whatever starts
    // them (button, key, call), and come back when it shows again.
    void deleteAndEditWaitForAShownRecord_data()
    {
        QTest::addColumn<int>("hiding");
        QTest::newRow("record shown") << int(Hiding::Nothing);
        QTest::newRow("conditions hide every row") << int(Hiding::ConditionsHideAll);
        QTest::newRow("filter row hides every row") << int(Hiding::FilterRowHidesAll);
        QTest::newRow("cursor moved onto a hidden record") << int(Hiding::CursorOnHiddenRecord);
        QTest::newRow("record inside a closed group") << int(Hiding::ClosedGroup);
        QTest::newRow("group row focused") << int(Hiding::GroupRowFocused);
    }

    // Each case first brings about its way of hiding, always with the cursor on record 2, then
    // tries the buttons' state, the call and the key. The hidden cases finally undo everything to
    // see the buttons come back.
    void deleteAndEditWaitForAShownRecord()
    {
        QFETCH(int, hiding);
        m_view->setDeleting(true);
        m_view->setEditing(true);
        m_view->setNavigatorVisible(true);
        m_view->setFilterRowVisible(true);
        QToolButton *deleteButton = m_view->navigator()->button(GridNavigator::Delete);
        QToolButton *editButton = m_view->navigator()->button(GridNavigator::Edit);
        m_entries->moveTo(locate(2));
        switch (Hiding(hiding)) {
        case Hiding::Nothing: break;
        case Hiding::ConditionsHideAll:
            // No description contains this word, so no row is left to take the focus and the
            // cursor stays on record 2.
            m_view->conditions().add(u"Descrizione"_s, Op::Like, u"nulla"_s);
            m_view->applyConditions();
            break;
        case Hiding::FilterRowHidesAll:
            qobject_cast<QLineEdit *>(m_view->filterRow()->editor(Text))->setText(u"nulla"_s);
            break;
        case Hiding::CursorOnHiddenRecord:
            // Record 2 is settled, so this hides it and applying the conditions moves the cursor
            // to a shown record. The move after it puts the cursor back on the hidden one.
            m_view->conditions().add(u"Saldata"_s, Op::Equal, false);
            m_view->applyConditions();
            m_entries->moveTo(locate(2));
            break;
        case Hiding::ClosedGroup:
            m_view->setGroupIndex(u"cxDestinatario"_s, 0);
            m_view->expandAll();
            m_entries->moveTo(locate(2));
            // The button is on while the group is open, which shows that it is the closing below
            // that switches it off.
            QVERIFY(deleteButton->isEnabled());
            m_view->collapseAll();
            break;
        case Hiding::GroupRowFocused:
            m_view->setGroupIndex(u"cxDestinatario"_s, 0);
            m_view->expandAll();
            // Group rows come in the order empty, Bianchi Anna, Rossi Mario, Verdi Luca, so index
            // 1 is the group holding record 2. Focusing its heading leaves the cursor on that
            // record, but no record row is focused.
            click(model()->index(1, Text));
            break;
        }
        QCOMPARE(currentId(), 2);
        const bool shown = Hiding(hiding) == Hiding::Nothing;
        QCOMPARE(deleteButton->isEnabled(), shown);
        QCOMPARE(editButton->isEnabled(), shown);

        m_view->editRecord();
        QCOMPARE(m_entries->state(), shown ? DataSet::State::Edit : DataSet::State::Browse);
        // Leaves the Edit state reached in the shown case, so that the deletions below start from
        // a record nobody is editing.
        m_entries->cancel();
        // One answer for the key and one for the call. In the shown case both delete a record and
        // ask once each, hence the 2 boxes; in the others nothing may be asked, hence 0.
        MessageBox::setNextAnswers({MessageBox::Answer::Yes, MessageBox::Answer::Yes});
        QTest::keyClick(tree(), Qt::Key_Delete, Qt::ControlModifier);
        m_view->deleteRecord();
        QCOMPARE(MessageBox::takeShown().size(), shown ? 2 : 0);
        QCOMPARE(m_view->isCurrentRecordShown(), shown);
        // The shown case has just deleted record 2, so the restoring steps below have nothing to
        // look for.
        if (shown)
            return;
        QCOMPARE(m_entries->recordCount(), 6);
        QVERIFY(locate(2) >= 0);

        // Takes back every kind of hiding used above, whichever applied: the typed filter, the
        // conditions and the grouping, where -1 ungroups the column. The cursor is then set on
        // record 2 again, since it may have been moved meanwhile.
        qobject_cast<QLineEdit *>(m_view->filterRow()->editor(Text))->clear();
        m_view->conditions().clear();
        m_view->applyConditions();
        m_view->setGroupIndex(u"cxDestinatario"_s, -1);
        m_entries->moveTo(locate(2));
        QVERIFY(deleteButton->isEnabled());
        QVERIFY(editButton->isEnabled());
    }

    // Insert does nothing until inserting is allowed. Afterwards it puts a new record in the grid,
    // focuses it and opens an editor at once on the date, passing over the Type column.
    void insertingAppendsAndStartsEditing()
    {
        m_view->setNavigatorVisible(true);
        m_view->navigator()->button(GridNavigator::Insert)->click();
        QCOMPARE(m_entries->state(), DataSet::State::Browse); // inserting not allowed
        m_view->setInserting(true);
        m_view->setEditing(true);
        m_view->navigator()->button(GridNavigator::Insert)->click();
        QCOMPARE(m_entries->state(), DataSet::State::Insert);
        QCOMPARE(m_view->focusedDataSetRow(), m_entries->currentRow());
        auto *editor = qobject_cast<QLineEdit *>(qobject_cast<GridItemDelegate *>(tree()->itemDelegate())->openEditor());
        QVERIFY(editor);
        QCOMPARE(tree()->currentIndex().column(), int(Date));
        editor->setText(u"20/12/2026"_s);
        // The typed date is still only in the editor here, so Post has to commit the open cell
        // before it saves the record.
        m_view->navigator()->button(GridNavigator::Post)->click();
        QCOMPARE(m_entries->state(), DataSet::State::Browse);
        QCOMPARE(m_entries->asDate(u"Data"_s), QDate(2026, 12, 20));
        QCOMPARE(model()->shownRecordCount(), 7);
    }

    // Follows values from the editor to the field: the length limit of text, amounts shown and
    // read the Italian way, and input that is refused without touching the stored value.
    void editsAreFittedToTheField()
    {
        m_view->setEditing(true);
        QLineEdit *editor = openEditor(cell(2, Text));
        QVERIFY(editor);
        QCOMPARE(editor->maxLength(), 40);
        QCOMPARE(editor->text(), u"Bolletta luce"_s);
        editor->setText(u"Bolletta gas"_s);
        m_view->postRecord();
        QCOMPARE(m_entries->asText(u"Descrizione"_s), u"Bolletta gas"_s);

        editor = openEditor(cell(2, Amount));
        QCOMPARE(editor->text(), u"75,50"_s);
        // The full stop groups thousands and the comma starts the decimals, so this is 1234.5.
        editor->setText(u"1.234,5"_s);
        m_view->postRecord();
        QCOMPARE(m_entries->asCurrency(u"Importo"_s), amount("1234.5"));

        // A full stop groups thousands, or stands for the comma before one or
        // two last digits; one that is neither is refused, never guessed at.
        for (const QString &wrong : {u"dodici"_s, u"1.2345"_s, u"1,2,3"_s}) {
            editor = openEditor(cell(2, Amount));
            editor->setText(wrong);
            m_view->postRecord();
            // The amount accepted before is still in place, and each wrong text gives one box, no
            // more.
            QCOMPARE(m_entries->asCurrency(u"Importo"_s), amount("1234.5"));
            QCOMPARE(MessageBox::takeShown().size(), 1);
        }
        editor = openEditor(cell(2, Amount));
        // Two digits follow the full stop, so it counts as the comma and the value is 12.34.
        // "1.2345" above had four, which fit neither reading.
        editor->setText(u"12.34"_s);
        m_view->postRecord();
        QCOMPARE(m_entries->asCurrency(u"Importo"_s), amount("12.34"));
        QCOMPARE(MessageBox::takeShown().size(), 0);

        // The keypad's decimal key types the comma; the main full stop stays one.
        editor = openEditor(cell(2, Amount));
        editor->clear();
        QTest::keyClicks(editor, u"1.000"_s);
        // The keypad modifier is what tells this key from the main full stop typed just before.
        // The text becomes "1.000,5", read as 1000.5.
        QTest::keyClick(editor, Qt::Key_Period, Qt::KeypadModifier);
        QTest::keyClick(editor, Qt::Key_5, Qt::KeypadModifier);
        QCOMPARE(editor->text(), u"1.000,5"_s);
        m_view->postRecord();
        QCOMPARE(m_entries->asCurrency(u"Importo"_s), amount("1000.5"));

        // Leaving the row saves it, as the cursor does on any move.
        editor = openEditor(cell(2, Text));
        editor->setText(u"Bolletta acqua"_s);
        click(cell(5, Text));
        QCOMPARE(m_entries->state(), DataSet::State::Browse);
        // Asks the database itself, not the cursor, so the test sees that the row was really saved
        // and not merely changed in memory.
        QSqlQuery q(m_connection->database());
        QVERIFY(q.exec(u"SELECT Descrizione FROM Movimenti WHERE Id = 2"_s) && q.next());
        QCOMPARE(q.value(0).toString(), u"Bolletta acqua"_s);
    }

    // Whichever way a typed cell is committed, and even when its new value
    // moves the row to another place or group, the text reaches the record,
    // the keyboard stays in the grid and the grid goes on editing.
    void committingACellThatMovesItsRow_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("commit");
        QTest::newRow("commitEditor(), row stays") << int(Layout::Plain) << int(Commit::Call);
        QTest::newRow("commitEditor(), sorted row moves") << int(Layout::Sorted) << int(Commit::Call);
        QTest::newRow("commitEditor(), row changes group") << int(Layout::Grouped) << int(Commit::Call);
        QTest::newRow("postRecord(), sorted row moves") << int(Layout::Sorted) << int(Commit::Post);
        QTest::newRow("Return, sorted row moves") << int(Layout::Sorted) << int(Commit::Return);
        QTest::newRow("Return, row changes group") << int(Layout::Grouped) << int(Commit::Return);
        QTest::newRow("Tab, sorted row moves") << int(Layout::Sorted) << int(Commit::Tab);
    }

    // Committing a new description can move the row while its editor is still being closed. The
    // test goes through every way of committing and then checks text, state, focus and keyboard,
    // and that a further cell can be opened.
    void committingACellThatMovesItsRow()
    {
        QFETCH(int, layout);
        QFETCH(int, commit);
        // These are warnings Qt's item views give when an editor is closed that they no longer
        // know, or when a cell cannot be opened. The result could still look right, so the warning
        // alone fails the test.
        QTest::failOnWarning(QRegularExpression(u"closeEditor|editing failed"_s));
        m_view->setEditing(true);
        m_view->setNavigatorVisible(true);
        m_view->setFilterRowVisible(true);
        if (Layout(layout) == Layout::Sorted)
            m_view->setSortColumn(u"cxDescrizione"_s);
        if (Layout(layout) == Layout::Grouped) {
            m_view->setGroupIndex(u"cxDescrizione"_s, 0);
            m_view->expandAll();
        }
        // Keyboard focus is part of what is checked, and a widget only has it in an active window.
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        QLineEdit *editor = openEditor(cell(2, Text));
        QVERIFY(editor);
        QVERIFY(editor->hasFocus());
        editor->setText(u"Abaco"_s); // first by name, and a group of its own
        switch (Commit(commit)) {
        case Commit::Call: m_view->commitEditor(); break;
        case Commit::Post: m_view->postRecord(); break;
        case Commit::Return: QTest::keyClick(editor, Qt::Key_Return); break;
        case Commit::Tab: QTest::keyClick(editor, Qt::Key_Tab); break;
        }
        QTest::qWait(1); // Return commits once the line edit has seen the key
        QCOMPARE(m_entries->valueAt(locate(2), m_entries->fieldIndex(u"Descrizione"_s)).toString(), u"Abaco"_s);
        if (Layout(layout) == Layout::Sorted)
            QCOMPARE(shownIds().first(), 2);
        auto *delegate = qobject_cast<GridItemDelegate *>(tree()->itemDelegate());
        if (Commit(commit) == Commit::Tab) {
            // On to the next cell of the same record, still being edited.
            QCOMPARE(currentId(), 2);
            QCOMPARE(m_entries->state(), DataSet::State::Edit);
            QVERIFY(delegate->openEditor());
            // Party is the column after Text, and its index is taken afresh because the sort has
            // moved the row in between.
            QCOMPARE(tree()->currentIndex(), cell(2, Party));
            QVERIFY(delegate->openEditor()->hasFocus());
            return;
        }
        // Only Post and Return save the record. After commitEditor() the cell is closed, but the
        // record stays in the Edit state with the new text in it.
        const bool posted = Commit(commit) == Commit::Post || Commit(commit) == Commit::Return;
        QCOMPARE(m_entries->state(), posted ? DataSet::State::Browse : DataSet::State::Edit);
        QCOMPARE(currentId(), 2);
        QCOMPARE(m_view->focusedDataSetRow(), m_entries->currentRow());
        QVERIFY(!delegate->openEditor());
        QVERIFY(tree()->hasFocus());
        // The grid's own keys work again: Escape gives the record up.
        QTest::keyClick(tree(), Qt::Key_Escape);
        QCOMPARE(m_entries->state(), DataSet::State::Browse);
        QVERIFY(openEditor(cell(5, Text)));
    }

    // A record filled in from the keyboard alone: Tab and Shift+Tab go along
    // the row's editable cells in the order they are shown and stop at its
    // ends, Enter saves the record, Escape gives it up.
    void keyboardFillsInARecord()
    {
        m_view->setEditing(true);
        m_view->setInserting(true);
        m_view->setSortColumn(u"cxDescrizione"_s);
        // Puts Amount where Text was and pushes Text on by one, so Tab runs Date, Amount, Text,
        // Party.
        m_view->header()->moveSection(m_view->header()->visualIndex(Amount), m_view->header()->visualIndex(Text));
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        auto *delegate = qobject_cast<GridItemDelegate *>(tree()->itemDelegate());
        // Asks the delegate for the open editor on each call, because Tab closes one and opens
        // another. The old text is selected first, so that typing replaces it.
        const auto typeAndGo = [&](const QString &text, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
            auto *line = qobject_cast<QLineEdit *>(delegate->openEditor());
            QVERIFY(line);
            line->selectAll();
            QTest::keyClicks(line, text);
            QTest::keyClick(line, key, modifiers);
        };

        QTest::keyClick(tree(), Qt::Key_Insert);
        QCOMPARE(tree()->currentIndex().column(), int(Date));
        typeAndGo(u"20/12/2026"_s, Qt::Key_Tab);
        QCOMPARE(tree()->currentIndex().column(), int(Amount)); // moved before the description
        typeAndGo(u"1.234,5"_s, Qt::Key_Tab);
        QCOMPARE(tree()->currentIndex().column(), int(Text));
        // Shift+Tab commits the text as Tab does and goes back to the amount, where 99 then
        // replaces 1234.5.
        typeAndGo(u"Cena"_s, Qt::Key_Backtab);
        QCOMPARE(tree()->currentIndex().column(), int(Amount));
        typeAndGo(u"99"_s, Qt::Key_Tab);
        typeAndGo(u"Cena sociale"_s, Qt::Key_Tab);
        QCOMPARE(tree()->currentIndex().column(), int(Party));
        QVERIFY(qobject_cast<QComboBox *>(delegate->openEditor()));
        // Reaching the end of the row closes the editor but does not save: the record stays in the
        // Insert state until Return is pressed on the grid.
        QTest::keyClick(delegate->openEditor(), Qt::Key_Tab); // the last editable cell: the row ends here
        QVERIFY(!delegate->openEditor());
        QCOMPARE(m_entries->state(), DataSet::State::Insert);
        QCOMPARE(m_entries->asDate(u"Data"_s), QDate(2026, 12, 20));
        QCOMPARE(m_entries->asCurrency(u"Importo"_s), amount("99"));
        QCOMPARE(m_entries->asText(u"Descrizione"_s), u"Cena sociale"_s);
        QTest::keyClick(tree(), Qt::Key_Return);
        QCOMPARE(m_entries->state(), DataSet::State::Browse);
        QCOMPARE(model()->shownRecordCount(), 7);

        // Enter in a cell saves the record at once; a value that cannot be
        // read keeps the cell open and saves nothing.
        QLineEdit *editor = openEditor(cell(2, Text));
        editor->setText(u"Bolletta gas"_s);
        // Goes back from the description to the amount, which now stands before it, and stores
        // "Bolletta gas" in the record without saving it.
        QTest::keyClick(editor, Qt::Key_Backtab);
        typeAndGo(u"1.2345"_s, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(MessageBox::takeShown().size(), 1);
        QVERIFY(delegate->openEditor());
        // The record is still being edited and nothing has been saved. The valid amount typed next
        // saves it together with the description entered before.
        QCOMPARE(m_entries->state(), DataSet::State::Edit);
        typeAndGo(u"12,34"_s, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(m_entries->state(), DataSet::State::Browse);
        QSqlQuery q(m_connection->database());
        QVERIFY(q.exec(u"SELECT Descrizione FROM Movimenti WHERE Id = 2"_s) && q.next());
        QCOMPARE(q.value(0).toString(), u"Bolletta gas"_s);
        // Looked up by Id, since the new description may have given the row another place in the
        // sort.
        QCOMPARE(m_entries->valueAt(locate(2), m_entries->fieldIndex(u"Importo"_s)).value<Currency>(), amount("12.34"));
    }

    void escapeInACellGivesTheRecordUp_data()
    {
        QTest::addColumn<bool>("appended");
        QTest::newRow("new record") << true;
        QTest::newRow("changed record") << false;
    }

    // Covers both a new record and a changed one. By the time Escape is pressed the date has been
    // committed to the record by Tab while the text is only in the editor, and both must be
    // dropped.
    void escapeInACellGivesTheRecordUp()
    {
        QFETCH(bool, appended);
        m_view->setEditing(true);
        m_view->setInserting(true);
        auto *delegate = qobject_cast<GridItemDelegate *>(tree()->itemDelegate());
        if (appended)
            m_view->insertRecord();
        else
            openEditor(cell(2, Date));
        auto *line = qobject_cast<QLineEdit *>(delegate->openEditor());
        QVERIFY(line);
        line->setText(u"20/12/2026"_s);
        QTest::keyClick(line, Qt::Key_Tab);
        line = qobject_cast<QLineEdit *>(delegate->openEditor());
        QVERIFY(line);
        line->setText(u"Mai salvato"_s);
        QTest::keyClick(line, Qt::Key_Escape);
        QVERIFY(!delegate->openEditor());
        QCOMPARE(m_entries->state(), DataSet::State::Browse);
        // An abandoned insert must leave no row behind, so the count is back at the six from
        // init().
        QCOMPARE(m_entries->recordCount(), 6);
        QCOMPARE(m_entries->valueAt(locate(2), m_entries->fieldIndex(u"Descrizione"_s)).toString(), u"Bolletta luce"_s);
        QCOMPARE(m_entries->valueAt(locate(2), m_entries->fieldIndex(u"Data"_s)).toDate(), QDate(2026, 12, 14));
        QCOMPARE(m_view->focusedDataSetRow(), m_entries->currentRow());
    }

    // The lookup is edited with a combo box and the check box without any editor. The second half
    // follows what happens when a check box is clicked while another record is still unsaved.
    void checkBoxesAndLookupsEditInPlace()
    {
        m_view->setEditing(true);
        tree()->setCurrentIndex(cell(2, Party));
        tree()->edit(cell(2, Party));
        auto *combo = qobject_cast<QComboBox *>(qobject_cast<GridItemDelegate *>(tree()->itemDelegate())->openEditor());
        QVERIFY(combo);
        QCOMPARE(combo->currentText(), u"Bianchi Anna"_s);
        // Three parties and the empty choice, with which the field can be cleared.
        QCOMPARE(combo->count(), 4); // and an empty choice
        combo->setCurrentIndex(combo->findText(u"Verdi Luca"_s));
        m_view->postRecord();
        // The combo box shows names, but what is stored is the key: Verdi Luca is party 3.
        QCOMPARE(m_entries->asInteger(u"IDDestinatari"_s), 3);
        QCOMPARE(cell(2, Party).data().toString(), u"Verdi Luca"_s);

        tree()->setCurrentIndex(cell(1, Settled));
        // Space turns the box and starts editing record 1 without saving it, so there is a pending
        // change for the clicks below to run into.
        QTest::keyClick(tree(), Qt::Key_Space);
        QCOMPARE(m_entries->state(), DataSet::State::Edit);
        QVERIFY(m_entries->asBoolean(u"Saldata"_s));

        // A check box on another row saves this one first; a refusal stops
        // both, with one message.
        const auto clickCheckBox = [this](qint64 id) {
            const QRect rect = tree()->visualRect(cell(id, Settled));
            QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 9, rect.center().y()));
        };
        m_entries->setBeforePostRule([](TableCursor &) { throw Error(u"Data mancante."_s); });
        // Record 1 cannot be saved, so the cursor stays there, record 3 keeps its value and only
        // one box appears. With the rule gone the same click saves record 1 and then turns record
        // 3.
        clickCheckBox(3);
        QCOMPARE(currentId(), 1);
        QCOMPARE(MessageBox::takeShown().size(), 1);
        QVERIFY(!m_entries->valueAt(locate(3), m_entries->fieldIndex(u"Saldata"_s)).toBool());
        m_entries->setBeforePostRule({});
        clickCheckBox(3);
        QCOMPARE(currentId(), 3);
        QVERIFY(m_entries->asBoolean(u"Saldata"_s));
        QVERIFY(m_entries->valueAt(locate(1), m_entries->fieldIndex(u"Saldata"_s)).toBool());
    }

    // A typed value the model refuses (here the save of the record being
    // edited elsewhere, as the cursor moves to the cell's row) is shown once,
    // or not at all when the refusing rule has spoken already.
    void aRefusedCellValueIsShownOnce_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("with a message") << false;
        QTest::newRow("rule has spoken") << true;
    }

    // Drives the delegate directly, with record 5 being edited and an editor made for record 2.
    // Storing the value means moving the cursor, moving means saving record 5, and the rule
    // refuses that.
    void aRefusedCellValueIsShownOnce()
    {
        QFETCH(bool, silent);
        m_view->setEditing(true);
        m_entries->moveTo(locate(5));
        m_entries->edit();
        m_entries->setValue(u"Descrizione"_s, u"Box grande"_s);
        m_entries->setBeforePostRule([silent](TableCursor &) {
            if (silent)
                throw SilentAbort();
            throw Error(u"Data mancante."_s);
        });
        auto *delegate = qobject_cast<GridItemDelegate *>(tree()->itemDelegate());
        const QModelIndex index = cell(2, Text);
        // Made outside the view, which therefore does not know of it and will not delete it; the
        // unique_ptr does.
        std::unique_ptr<QWidget> editor(delegate->createEditor(tree()->viewport(), QStyleOptionViewItem(), index));
        auto *line = qobject_cast<QLineEdit *>(editor.get());
        QVERIFY(line);
        line->setText(u"Bolletta gas"_s);
        delegate->setModelData(editor.get(), model(), index);

        const QList<Shown> shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), silent ? 0 : 1);
        if (!silent)
            QCOMPARE(shown.first().text, u"Data mancante."_s);
        // The cursor is still on record 5 with its changes pending, and record 2 keeps its old
        // text.
        QCOMPARE(currentId(), 5);
        QCOMPARE(m_entries->state(), DataSet::State::Edit);
        QCOMPARE(cell(2, Text).data().toString(), u"Bolletta luce"_s);
        m_entries->setBeforePostRule({});
    }

    // Editing and inserting are left off here, so edit() opens nothing and Insert starts no
    // record.
    void readOnlyGridsOpenNoEditor()
    {
        // Qt warns when a cell cannot be opened. Announcing the message beforehand also makes it
        // required: the test fails if the warning does not come.
        QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
        tree()->setCurrentIndex(cell(2, Text));
        tree()->edit(cell(2, Text));
        QVERIFY(!qobject_cast<GridItemDelegate *>(tree()->itemDelegate())->openEditor());
        QTest::keyClick(tree(), Qt::Key_Insert);
        QCOMPARE(m_entries->state(), DataSet::State::Browse);
    }

    // The label appears only while no row is shown and goes again once the conditions are cleared.
    // With no row there is no focus either, which is reported as -1.
    void noDataTextShowsWhenNoRowIsLeft()
    {
        m_view->setNoDataText(u"<Nessun Movimento Visualizzato>"_s);
        QVERIFY(!m_view->noDataLabel()->isVisible());
        m_view->conditions().add(u"Descrizione"_s, Op::Like, u"nulla"_s);
        m_view->applyConditions();
        QVERIFY(m_view->noDataLabel()->isVisible());
        QCOMPARE(m_view->noDataLabel()->text(), u"<Nessun Movimento Visualizzato>"_s);
        QCOMPARE(m_view->focusedDataSetRow(), -1);
        m_view->conditions().clear();
        m_view->applyConditions();
        QVERIFY(!m_view->noDataLabel()->isVisible());
    }

    // Hiding the current record moves the cursor to one that is shown, instead of leaving it on a
    // row nobody can see.
    void conditionsMoveTheFocusOffAHiddenRecord()
    {
        m_entries->moveTo(locate(2));
        m_view->conditions().add(u"Saldata"_s, Op::Equal, false);
        m_view->applyConditions();
        // The unsettled records are 1, 3 and 5. Record 2 is settled, so the cursor has to leave
        // it.
        QCOMPARE(shownIds(), (QList<qint64>{1, 3, 5}));
        QCOMPARE(currentId(), 1);
        QCOMPARE(m_view->focusedDataSetRow(), m_entries->currentRow());
        // Settling the focused record takes it out; the next row takes the focus.
        m_entries->edit();
        m_entries->setValue(u"Saldata"_s, true);
        // A value set but not yet posted does not filter the row away, as it would vanish while
        // being edited. The post below takes it out.
        QCOMPARE(shownIds(), (QList<qint64>{1, 3, 5}));
        m_entries->post();
        QCOMPARE(shownIds(), (QList<qint64>{3, 5}));
        QCOMPARE(currentId(), 3);
    }

    // Types into the filter row step by step and follows the shown records and the conditions'
    // text. Incomplete input takes that column's condition away instead of hiding every row.
    void filterRowTurnsTypingIntoConditions()
    {
        m_view->setFilterRowVisible(true);
        m_view->setFilterRowInfoText(u"Clicca qui per filtrare i movimenti"_s);
        GridFilterRow *row = m_view->filterRow();
        QVERIFY(row->isVisible());
        QVERIFY(row->infoButton()->isVisible());
        QCOMPARE(row->infoButton()->text(), u"Clicca qui per filtrare i movimenti"_s);

        auto *text = qobject_cast<QLineEdit *>(row->editor(Text));
        auto *party = qobject_cast<QLineEdit *>(row->editor(Party));
        auto *value = qobject_cast<QLineEdit *>(row->editor(Amount));
        auto *settled = qobject_cast<QComboBox *>(row->editor(Settled));
        QVERIFY(text && party && value && settled);
        QCOMPARE(text->accessibleName(), u"Filtro Descrizione"_s);

        // The text is looked for anywhere in the description and without regard to case, so it
        // finds both "Affitto" records, 1 and 3.
        text->setText(u"AFF"_s);
        QCOMPARE(shownIds(), (QList<qint64>{1, 3}));
        QVERIFY(!row->infoButton()->isVisible());
        // A name typed for the lookup becomes a condition on the key, party 1 here, as the text
        // compared below shows.
        party->setText(u"rossi"_s);
        value->setText(u"0,5"_s);
        QCOMPARE(shownIds(), (QList<qint64>{3}));
        QCOMPARE(m_view->conditions().toFilterText(),
                 u"Descrizione LIKE '*AFF*' AND IDDestinatari = 1 AND Importo = 0.5"_s);
        value->setText(u"0,"_s); // not yet an amount: no condition
        QCOMPARE(shownIds(), (QList<qint64>{1, 3}));
        value->setText(u"0.5"_s); // a full stop before one or two digits is the comma
        QCOMPARE(shownIds(), (QList<qint64>{3}));
        value->setText(u"0.5."_s); // not an amount
        QCOMPARE(shownIds(), (QList<qint64>{1, 3}));
        value->setText(u"1.200"_s);
        QCOMPARE(m_view->conditions().toFilterText(), u"Descrizione LIKE '*AFF*' AND IDDestinatari = 1 AND Importo = 1200"_s);
        // Removes the amount condition again, because 1200 together with party 1 leaves no row.
        value->setText(u"0,"_s);
        settled->setCurrentIndex(settled->findText(u"No"_s));
        QCOMPARE(shownIds(), (QList<qint64>{1, 3}));
        text->clear();
        QCOMPARE(shownIds(), (QList<qint64>{1, 3}));
        // What remains is the party and the settled choice; an emptied text field leaves no
        // condition behind.
        QCOMPARE(m_view->conditions().items().size(), 2);

        // The other direction: clearing the conditions from outside has to empty the fields too,
        // or the row would show filters no longer in force.
        m_view->conditions().clear();
        m_view->applyConditions();
        QCOMPARE(party->text(), QString());
        QCOMPARE(value->text(), QString());
        QCOMPARE(settled->currentIndex(), 0);
        QCOMPARE(model()->shownRecordCount(), 6);
        QVERIFY(row->infoButton()->isVisible());
    }

    // The menu offers all, empty and then the distinct names in alphabetical order, so action 2 is
    // Bianchi Anna and action 3 Rossi Mario. It is built from the current conditions each time,
    // hence a new menu after every choice.
    void headerDropDownFiltersOnAValue()
    {
        std::unique_ptr<QMenu> menu(m_view->createHeaderFilterMenu(Party));
        QStringList texts;
        for (QAction *action : menu->actions())
            texts << action->text();
        QCOMPARE(texts, (QStringList{u"(Tutti)"_s, u"(Vuoto)"_s, u"Bianchi Anna"_s, u"Rossi Mario"_s, u"Verdi Luca"_s}));
        menu->actions().at(3)->trigger();
        QCOMPARE(shownIds(), (QList<qint64>{1, 3}));
        QCOMPARE(m_view->conditions().items().size(), 1);
        QCOMPARE(m_view->conditions().items().first().displayText, u"Rossi Mario"_s);
        QCOMPARE(m_view->conditions().toFilterText(), u"IDDestinatari = 1"_s);

        menu.reset(m_view->createHeaderFilterMenu(Party));
        QVERIFY(menu->actions().at(3)->isChecked());
        menu->actions().at(2)->trigger(); // replaces, does not add
        QCOMPARE(shownIds(), (QList<qint64>{2, 6}));
        menu.reset(m_view->createHeaderFilterMenu(Party));
        // The first entry takes the column's condition away altogether, so the conditions are
        // empty and not merely matched by all rows.
        menu->actions().at(0)->trigger();
        QCOMPARE(model()->shownRecordCount(), 6);
        QVERIFY(m_view->conditions().isEmpty());
    }

    // The button belongs to the column under the mouse and to those being filtered, so both can
    // show at once, as with Text and Party below. Disabling header filters hides even that of a
    // filtering column.
    void headerDropDownButtonShowsUnderTheMouseOrWhileFiltering()
    {
        GridHeader *header = m_view->header();
        const auto shown = [header] {
            QList<int> columns;
            for (int column = 0; column < header->count(); ++column)
                if (header->isFilterButtonShown(column))
                    columns << column;
            return columns;
        };
        const auto over = [header](int column) {
            return QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2);
        };
        QCOMPARE(shown(), QList<int>{});
        // The header reacts to the movement itself, so the pointer is sent to each section in turn
        // and finally onto the rows to leave the header.
        QTest::mouseMove(header->viewport(), over(Text));
        QCOMPARE(shown(), QList<int>{Text});
        QTest::mouseMove(header->viewport(), over(Amount));
        QCOMPARE(shown(), QList<int>{Amount});
        QTest::mouseMove(tree()->viewport(), tree()->viewport()->rect().center());
        QCOMPARE(shown(), QList<int>{});

        m_view->setHeaderFilter(Party, GridDistinctValue{u"Rossi Mario"_s, 1});
        QCOMPARE(shown(), QList<int>{Party});
        QTest::mouseMove(header->viewport(), over(Text));
        QCOMPARE(shown(), (QList<int>{Text, Party}));
        m_view->setHeaderFiltersEnabled(false);
        QCOMPARE(shown(), QList<int>{});
    }

    // A caption too wide for its column keeps its first letters and loses
    // its last ones; while the drop-down button is away it has the whole
    // width. Judged on the pixels the header paints: the caption must begin
    // as it does in a column wide enough for it.
    void narrowColumnsKeepTheStartOfTheirCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("width");
        QTest::newRow("Data Scadenza") << u"Data Scadenza"_s << 92;
        QTest::newRow("Provincia") << u"Provincia"_s << 55;
        QTest::newRow("CAP") << u"CAP"_s << 47;
    }

    // Takes the start of the caption as painted in a column 300 wide, narrows the column and
    // compares. Then the mouse is brought over it, to see that the button appears without costing
    // the caption its first letters.
    void narrowColumnsKeepTheStartOfTheirCaption()
    {
        QFETCH(QString, caption);
        QFETCH(int, width);
        m_view->hide(); // the mouse goes to the window on top
        DataGridView grid;
        grid.addColumn(GridColumn::plain(u"cxAltro"_s, u"Importo"_s, u"Importo"_s, 80));
        grid.addColumn(GridColumn::plain(u"cxStretta"_s, u"Descrizione"_s, caption, 300));
        grid.setDataSet(m_entries);
        grid.resize(500, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        GridHeader *header = grid.header();
        // Glyphs drawn whole pixels at a time look the same wherever they go.
        QFont font = header->font();
        font.setStyleStrategy(QFont::NoAntialias);
        header->setFont(font);
        // Where the caption's ink is, and its first columns as '#' and '.'.
        const auto paintedCaption = [header](QRect *ink) {
            const QImage image = header->viewport()->grab().toImage();
            const int left = header->sectionViewportPosition(1);
            *ink = QRect();
            for (int y = 2; y < header->height() - 2; ++y)
                for (int x = left; x < left + header->sectionSize(1); ++x)
                    if (qGray(image.pixel(x, y)) < 110)
                        *ink |= QRect(x, y, 1, 1);
            QStringList start;
            for (int y = 2; y < header->height() - 2; ++y) {
                QString row;
                for (int x = ink->left(); x < ink->left() + 8; ++x)
                    row += qGray(image.pixel(x, y)) < 110 ? u'#' : u'.';
                start << row;
            }
            return start;
        };
        QRect ink;
        const QStringList whole = paintedCaption(&ink);
        QVERIFY(ink.isValid());

        header->resizeSection(1, width);
        const QRect section(header->sectionViewportPosition(1), 0, width, header->height());
        // This call also updates the ink rectangle, which the checks below use for the narrowed
        // caption.
        QCOMPARE(paintedCaption(&ink), whole);
        QVERIFY2(ink.right() < section.right(), "the caption runs out of its column");
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const QRect button = header->filterButtonRect(1);
        // Only when the caption would not fit beside the button must its ink reach into the
        // button's place; a shorter one may end before it.
        if (QFontMetrics(header->font()).horizontalAdvance(caption) > width - 2 * margin - button.width())
            QVERIFY2(ink.right() > button.left(), "the caption leaves room for a button not shown");
        // Taken before the mouse arrives, as the picture to compare with at the end: the same spot
        // must look different once the button shows.
        const QImage noButton = header->viewport()->grab().toImage().copy(button);

        QTest::mouseMove(header->viewport(), section.center());
        QVERIFY(header->isFilterButtonShown(1));
        QCOMPARE(paintedCaption(&ink), whole);
        QVERIFY2(header->viewport()->grab().toImage().copy(button) != noButton, "the button was there before");
    }

    // The first click sorts upwards and the second downwards. A click on the drop-down button
    // opens its menu and must not sort, so the order after it is unchanged.
    void headerClicksSortAndTheArrowOpensTheDropDown()
    {
        GridHeader *header = m_view->header();
        const int x = header->sectionViewportPosition(Amount) + 10;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
        QCOMPARE(shownIds(), (QList<qint64>{4, 3, 6, 2, 1, 5}));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
        QCOMPARE(shownIds(), (QList<qint64>{5, 1, 2, 6, 3, 4}));

        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->filterButtonRect(Text).center());
        QCOMPARE(shownIds(), (QList<qint64>{5, 1, 2, 6, 3, 4}));
        auto *menu = m_view->findChild<QMenu *>();
        QVERIFY(menu && menu->isVisible());
        // The entry for all and six different descriptions. No "(Vuoto)" here, because every
        // record has a description.
        QCOMPARE(menu->actions().size(), 7);
        menu->close();
    }

    // Grouping by a column hides it, and the group row shows the sum even when closed. The rest
    // follows which groups are open through rebuilds, expanding, closing by hand and ungrouping.
    void groupingHidesItsColumnAndKeepsSumsInSight()
    {
        m_view->setGroupIndex(u"cxDestinatario"_s, 0);
        m_view->setGroupSum(u"cxImporto"_s);
        QVERIFY(tree()->isColumnHidden(Party));
        QVERIFY(!tree()->isColumnHidden(Amount));
        m_view->collapseAll();
        // Row 2 is Rossi Mario, after the empty group and Bianchi Anna. Records 1 and 3 add up to
        // 500 + 0.5 = 500.50. The tree keeps the open state on column 0, hence the sibling index
        // in the next check.
        const QModelIndex rossi = model()->index(2, Amount);
        QVERIFY(!tree()->isExpanded(rossi.siblingAtColumn(0)));
        QCOMPARE(rossi.data().toString(), u"500,50"_s);
        QVERIFY(tree()->visualRect(rossi).isValid());
        QCOMPARE(model()->index(2, model()->captionColumn()).data().toString(), u"Destinatario: Rossi Mario (2)"_s);

        m_view->expandAll();
        m_view->conditions().add(u"Saldata"_s, Op::Equal, false);
        m_view->applyConditions(); // a rebuild keeps what was open
        for (int g = 0; g < model()->rowCount(); ++g)
            QVERIFY(tree()->isExpanded(model()->index(g, 0)));
        // Only Rossi Mario and Verdi Luca have unsettled records, so row 1 is now Verdi Luca.
        tree()->collapse(model()->index(1, 0)); // closed by hand, opened by "expand all" again
        m_view->expandAll();
        for (int g = 0; g < model()->rowCount(); ++g)
            QVERIFY(tree()->isExpanded(model()->index(g, 0)));
        m_view->collapseAll();
        // Clearing brings back the two groups that were filtered away; they must come back closed
        // as well, since all were collapsed before.
        m_view->conditions().clear();
        m_view->applyConditions();
        for (int g = 0; g < model()->rowCount(); ++g)
            QVERIFY(!tree()->isExpanded(model()->index(g, 0)));

        m_view->setGroupIndex(u"cxDestinatario"_s, -1);
        QVERIFY(!tree()->isColumnHidden(Party));
        QVERIFY(!model()->isGrouped());
    }

    // The total covers the shown rows only: 1772 for all six, then 75.5 - 5 + 1 = 71.5 for the
    // settled ones. Raising record 6 from 1 to 10 makes it 80.5 once the record is posted.
    void footerShowsTheTotalOfShownRows()
    {
        m_view->setFooterSum(u"cxImporto"_s);
        QVERIFY(m_view->footerLabel()->isVisible());
        QCOMPARE(m_view->footerLabel()->text(), u"1.772,00"_s);
        m_view->conditions().add(u"Saldata"_s, Op::Equal, true);
        m_view->applyConditions();
        QCOMPARE(m_view->footerLabel()->text(), u"71,50"_s);
        m_entries->moveTo(locate(6));
        m_entries->edit();
        m_entries->setValue(u"Importo"_s, QVariant::fromValue(amount("10")));
        m_entries->post();
        QCOMPARE(m_view->footerLabel()->text(), u"80,50"_s);
        QCOMPARE(m_view->footerLabel()->accessibleName(), u"Totale Importo"_s);
    }

    // Switches on the optional parts first, so that their widgets are there to be checked, then
    // collects every child that can take the focus.
    void everyControlHasAName()
    {
        m_view->setNavigatorVisible(true);
        m_view->setFilterRowVisible(true);
        m_view->setNoDataText(u"<Nessun Movimento Visualizzato>"_s);
        m_view->setFooterSum(u"cxImporto"_s);
        // Listed by hand, since labels do not take the focus by default and the loop below would
        // pass them over.
        QList<QWidget *> controls{m_view->noDataLabel(), m_view->footerLabel()};
        for (QWidget *widget : m_view->findChildren<QWidget *>())
            if (widget->focusPolicy() != Qt::NoFocus)
                controls << widget;
        // Guards against passing for lack of anything to check, should the search find next to
        // nothing.
        QVERIFY(controls.size() > 20);
        for (QWidget *widget : std::as_const(controls))
            QVERIFY2(!widget->accessibleName().isEmpty(), widget->metaObject()->className());
    }
};

// Supplies main() with an application object and runs the slots above. The moc output is included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestDataGridView)
#include "tst_datagridview.moc"
