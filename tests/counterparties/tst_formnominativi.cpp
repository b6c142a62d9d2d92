// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveFixture.h"

#include "components/datagrid/DataGridView.h"
#include "components/Errors.h"
#include "components/datagrid/GridFilterRow.h"
#include "components/datagrid/GridHeader.h"
#include "components/datagrid/GridItemDelegate.h"
#include "components/app/DefaultApplication.h"
#include "components/dialogs/FileDialog.h"
#include "components/dialogs/MessageBox.h"
#include "components/helpers/XlsReaders.h"
#include "counterparties/DialogoNominativi.h"
#include "store/Schema.h"

#include "ui_DialogoNominativi.h"

#include <QComboBox>
#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace Qt::StringLiterals;
using namespace Schema::Campo;
using Shown = MessageBox::Shown;
using Kind = MessageBox::Kind;
using Answer = MessageBox::Answer;

// Drives the counterparty dialog over a fresh archive with three names, through its grid, cell
// editors, filter row and navigator, and closes it by button or by close box. One action is often
// checked at three levels: what the grid shows, which state the cursor is in, and what plain SQL
// finds in the archive. Questions are answered by replies queued beforehand, and said() collects
// the texts shown since it was last asked. Tests that come with a _data function run once per row
// of its table.
enum class Closing { Chiudi, CloseBox };
// Test data columns carry their values through Qt's metatype system, which is how a Closing
// reaches QFETCH.
Q_DECLARE_METATYPE(Closing)

// The counterparty register on the shared cursor: what it changes shows
// elsewhere at once, what it filters does not outlive it, what is pending
// when it closes is saved, and counterparties still in use stay.
class TestFormNominativi : public QObject
{
    Q_OBJECT

    std::unique_ptr<ArchiveFixture> f;
    // Built on f->data, so it has to be destroyed before f is reset or replaced. The order of the
    // members gives the same order on destruction.
    std::unique_ptr<DialogoNominativi> dialog;
    // Keys of the rows made in init. They are created as Rossi, Bianchi, Verdi, which is not
    // alphabetical, so key order and name order can be told apart.
    qint64 rossi = 0;
    qint64 bianchi = 0;
    qint64 verdi = 0;

    // Asked of the fixture each time, so it stays right after a test has replaced f.
    TableCursor *destinatari() const { return f->data->destinatari(); }
    DataGridView *grid() const { return dialog->Griglia; }
    QTreeView *tree() const { return grid()->treeView(); }
    DataGridModel *model() const { return grid()->model(); }

    // Searches the cursor for a key and returns its row there, or -1 if there is none; the
    // deletion tests read -1 as "gone".
    int rowOf(qint64 id) const
    {
        const int key = destinatari()->fieldIndex(IDDestinatari);
        for (int row = 0; row < destinatari()->recordCount(); ++row)
            if (destinatari()->valueAt(row, key).toLongLong() == id)
                return row;
        return -1;
    }

    // Cursor rows and grid rows differ because the grid sorts by name, so the model has to
    // translate the row before the cell can be used.
    QModelIndex cell(qint64 id, int column) const { return model()->indexOfDataSetRow(rowOf(id), column); }

    // Opens the cell for editing as the grid would and returns the line edit, or null if the
    // column opens another kind of editor.
    QLineEdit *openEditor(const QModelIndex &index)
    {
        tree()->setCurrentIndex(index);
        tree()->edit(index);
        return editor();
    }

    // The editor open now, or null if there is none or it is not a line edit. Ask again after a
    // key that moves to another cell, since an earlier pointer belongs to the previous editor.
    QLineEdit *editor() const
    {
        return qobject_cast<QLineEdit *>(qobject_cast<GridItemDelegate *>(tree()->itemDelegate())->openEditor());
    }

    // A failed check in here ends only this helper by default; the calling test is marked as
    // failed but goes on.
    void showDialog()
    {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    }

    // Does not check that the dialog went away: a failed save keeps it open, so callers look at
    // isVisible() themselves.
    void close(Closing how)
    {
        if (how == Closing::Chiudi)
            QTest::mouseClick(dialog->ui->BitBtn1, Qt::LeftButton);
        else
            dialog->close();
    }

    // What the message boxes said, captions aside.
    static QStringList said()
    {
        // Each line is the kind and the text, as in "Information: Nome non ammesso.", so one
        // comparison covers how many boxes there were, their order, kind and wording. Asking also
        // empties the record of boxes.
        QStringList lines;
        for (const Shown &shown : MessageBox::takeShown()) {
            const char *kind = shown.kind == Kind::Question      ? "Question"
                : shown.kind == Kind::Information                ? "Information"
                : shown.kind == Kind::Error                      ? "Error"
                                                                 : "Notice";
            lines << QString::fromLatin1(kind) + u": "_s + shown.text;
        }
        return lines;
    }

    // A click on a disabled button does nothing and would look like a refused deletion, hence the
    // check first.
    void pressDelete()
    {
        QToolButton *button = grid()->navigator()->button(GridNavigator::Delete);
        QVERIFY(button->isEnabled());
        button->click();
    }

    // Ordered by key, that is by creation, so sorting and filtering in the grid have no influence
    // on the expected lists.
    QStringList namesInArchive()
    {
        QStringList names;
        QSqlQuery q(f->data->connessione()->database());
        q.exec(u"SELECT Nome FROM Destinatari ORDER BY IDDestinatari"_s);
        while (q.next())
            names << q.value(0).toString();
        return names;
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ArchiveFixture>();
        rossi = f->addCounterparty(u"Rossi Mario"_s);
        bianchi = f->addCounterparty(u"Bianchi Anna"_s);
        verdi = f->addCounterparty(u"Verdi Luca"_s);
        // Without a parent the unique_ptr is the only owner.
        dialog = std::make_unique<DialogoNominativi>(f->data.get(), nullptr);
        // Drops boxes left from before, so said() reports this test's alone.
        MessageBox::takeShown();
    }

    void cleanup()
    {
        dialog.reset();
        f.reset();
    }

    // The row's name is also the field's name in the table: the test reads it back with
    // currentDataTag. So "Nome" stands for the field whose caption is "Descrizione".
    void columnsAndTextWidths_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("characters"); // 0: long text
        QTest::newRow("Nome") << u"Descrizione"_s << 187 << 40;
        QTest::newRow("Indirizzo") << u"Indirizzo"_s << 206 << 40;
        QTest::newRow("Localita") << u"Località"_s << 139 << 30;
        QTest::newRow("Provincia") << u"Provincia"_s << 55 << 2;
        QTest::newRow("CAP") << u"CAP"_s << 47 << 5;
        QTest::newRow("Note") << u"Note"_s << 100 << 0;
        QTest::newRow("Telefono") << u"Telefono"_s << 100 << 30;
        QTest::newRow("Cellulare") << u"Cellulare"_s << 100 << 30;
    }

    // Checks a column's caption and width, then types too much into it and follows the cut text
    // from the editor into the archive.
    void columnsAndTextWidths()
    {
        QFETCH(QString, caption);
        QFETCH(int, pixels);
        QFETCH(int, characters);
        const QString field = QString::fromLatin1(QTest::currentDataTag());
        const int column = grid()->columnIndex(field);
        QVERIFY(column >= 0);
        QCOMPARE(model()->headerData(column, Qt::Horizontal).toString(), caption);
        // Measured before the dialog is shown, so these are the widths it was built with.
        QCOMPARE(grid()->header()->sectionSize(column), pixels);

        showDialog();
        QLineEdit *line = openEditor(cell(verdi, column));
        QVERIFY(line);
        line->clear();
        // Sixty characters are more than the largest limit in the table, 40, so each limited
        // column has to cut: Provincia keeps "77" and CAP "77777". Note keeps all sixty.
        const QString typed(60, u'7');
        QTest::keyClicks(line, typed);
        const QString kept = characters > 0 ? typed.left(characters) : typed;
        QCOMPARE(line->text(), kept);
        // The editor is still open here. Closing has to take its text over and save the row, or
        // the query below would find the old value.
        close(Closing::Chiudi);
        QVERIFY(!dialog->isVisible());
        QSqlQuery q(f->data->connessione()->database());
        QVERIFY(q.exec(u"SELECT %1 FROM Destinatari WHERE IDDestinatari = %2"_s.arg(field).arg(verdi)) && q.next());
        QCOMPARE(q.value(0).toString(), kept);
    }

    void opensSortedByNameWithInvitingFilterRow()
    {
        QStringList shown;
        // shownRows lists cursor rows in the order the grid shows them, so reading the names
        // through it gives the visible order.
        for (int row : model()->shownRows())
            shown << destinatari()->valueAt(row, destinatari()->fieldIndex(Nome)).toString();
        QCOMPARE(shown, (QStringList{u"Bianchi Anna"_s, u"Rossi Mario"_s, u"Verdi Luca"_s}));
        QCOMPARE(grid()->filterRow()->infoText(), u"Clicca qui per definire un filtro"_s);
        // The inviting text must not count as a condition.
        QVERIFY(grid()->conditions().isEmpty());
    }

    void emptyRegisterShowsNoDataTextAndStillAppends()
    {
        // The dialog from init goes first, as it still works on the fixture that the next line
        // replaces.
        dialog.reset();
        f = std::make_unique<ArchiveFixture>();
        dialog = std::make_unique<DialogoNominativi>(f->data.get(), nullptr);
        showDialog();
        QVERIFY(grid()->noDataLabel()->isVisible());
        QCOMPARE(grid()->noDataLabel()->text(), u"<Nessun Clienti/Fonritore visualizzato>"_s);

        // Inserting opens an editor on the name straight away, even with no row to start from;
        // closing then saves what was typed without a separate post.
        grid()->insertRecord();
        QVERIFY(editor());
        QTest::keyClicks(editor(), u"Neri Paolo"_s);
        close(Closing::Chiudi);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(namesInArchive(), QStringList{u"Neri Paolo"_s});
    }

    // A counterparty typed from the keyboard: each Tab goes on to the next
    // column, even when the typed name re-sorts the row, and Enter saves it.
    void newCounterpartyTypedFieldByField()
    {
        showDialog();
        // Tab moves the keyboard focus from editor to editor, which needs an active window and not
        // merely a visible one.
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        grid()->insertRecord();
        // "Abate Carlo" sorts before the three existing names, so the new row moves to the top
        // once its name is known, while the other fields are still to be typed.
        const QStringList typed{u"Abate Carlo"_s, u"Via Roma 1"_s, u"Pavia"_s, u"PV"_s, u"27100"_s};
        for (const QString &text : typed) {
            QVERIFY(editor());
            QTest::keyClicks(editor(), text);
            // The last text is recognised by its value, so it must not occur earlier in the list.
            // The first four end with Tab, "27100" with Enter.
            QTest::keyClick(editor(), text == typed.last() ? Qt::Key_Return : Qt::Key_Tab);
        }
        // Back in Browse: Enter has posted the row, with no call to postRecord.
        QCOMPARE(destinatari()->state(), DataSet::State::Browse);
        QSqlQuery q(f->data->connessione()->database());
        QVERIFY(q.exec(u"SELECT Nome, Indirizzo, Localita, Provincia, CAP FROM Destinatari WHERE Nome = 'Abate Carlo'"_s));
        QVERIFY(q.next());
        for (int i = 0; i < typed.size(); ++i)
            QCOMPARE(q.value(i).toString(), typed[i]);
        QCOMPARE(said(), QStringList{});
    }

    // The dialog edits the shared cursor itself: a list of deadlines looking
    // names up there follows without being refreshed.
    void changesShowInDeadlineListsAtOnce()
    {
        const qint64 deadline = f->addDeadline(QDate(2026, 5, 4), rossi, 1000000);
        // A second grid, outside the dialog, stands for any deadline list that is open at the same
        // time.
        DataGridView deadlines;
        deadlines.setDataSet(f->data->movimenti());
        // The deadline's IDDestinatari is looked up in the shared cursor's IDDestinatari, and the
        // Nome found there is displayed.
        deadlines.addColumn(GridColumn::lookup(u"Destinatario"_s, IDDestinatari, u"Destinatario"_s,
                                               destinatari(), IDDestinatari, Nome));
        deadlines.setEditing(true);
        deadlines.show();
        QVERIFY(QTest::qWaitForWindowExposed(&deadlines));
        // Finds the first shown row anew at each call, because changes may reorder the rows; -1
        // stands for an empty list.
        const auto shownName = [&] {
            const int row = deadlines.model()->shownRows().value(0, -1);
            return deadlines.model()->displayText(row, 0);
        };
        QCOMPARE(shownName(), u"Rossi Mario"_s);

        showDialog();
        QLineEdit *line = openEditor(cell(rossi, 0));
        line->setText(u"Rossi Mario Srl"_s);
        // The new name is only in the open editor so far; posting has to collect it from there
        // before saving.
        grid()->postRecord();
        QCOMPARE(shownName(), u"Rossi Mario Srl"_s);
        // The deadline cursor's own name field has to follow as well, not just the text drawn by
        // the grid.
        QCOMPARE(f->data->movimenti()->asText(NomeDestinatario), u"Rossi Mario Srl"_s);

        grid()->insertRecord();
        QTest::keyClicks(editor(), u"Neri Paolo"_s);
        grid()->postRecord();
        // After posting, the cursor still stands on the new record, so its generated key can be
        // read here.
        const qint64 neri = destinatari()->asInteger(IDDestinatari);
        close(Closing::Chiudi);

        // Offered in the choice list of the deadline's counterparty, and shown once chosen.
        QVERIFY(f->data->movimenti()->locate(TrRowId, deadline));
        deadlines.treeView()->setCurrentIndex(deadlines.model()->index(0, 0));
        deadlines.treeView()->edit(deadlines.model()->index(0, 0));
        // The lookup column opens a combo box, so editor(), which looks for a line edit in the
        // dialog's grid, is of no use here.
        auto *choices = qobject_cast<QComboBox *>(
            qobject_cast<GridItemDelegate *>(deadlines.treeView()->itemDelegate())->openEditor());
        QVERIFY(choices);
        QVERIFY(choices->findText(u"Neri Paolo"_s) >= 0);
        choices->setCurrentIndex(choices->findText(u"Neri Paolo"_s));
        deadlines.postRecord();
        QCOMPARE(f->data->movimenti()->asInteger(IDDestinatari), neri);
        QCOMPARE(shownName(), u"Neri Paolo"_s);
    }

    void filterDoesNotOutliveTheDialog_data()
    {
        QTest::addColumn<Closing>("how");
        QTest::newRow("Chiudi") << Closing::Chiudi;
        QTest::newRow("close box") << Closing::CloseBox;
    }

    // Two filters are in play: one set on the cursor before the dialog is shown, and one typed
    // into the filter row. Closing has to remove both.
    void filterDoesNotOutliveTheDialog()
    {
        QFETCH(Closing, how);
        // Whatever narrowed the cursor before would hide names from the
        // deadline dialog's choice list just the same.
        destinatari()->setFilterText(u"Nome LIKE '*Anna*' OR Nome LIKE '*Mario*'"_s);
        destinatari()->setFiltered(true);
        showDialog();
        auto *filter = qobject_cast<QLineEdit *>(grid()->filterRow()->editor(0));
        QVERIFY(filter);
        // Of the two names the cursor filter lets through, Anna and Mario, only "Rossi Mario"
        // contains "ross"; the case of the letters does not matter.
        QTest::keyClicks(filter, u"ross"_s);
        QCOMPARE(model()->shownRecordCount(), 1);
        QVERIFY(!grid()->conditions().isEmpty());

        close(how);
        QVERIFY(!dialog->isVisible());
        // A closed dialog is only hidden, so its grid and the filter editor can still be examined.
        QVERIFY(grid()->conditions().isEmpty());
        QVERIFY(filter->text().isEmpty());
        QVERIFY(!destinatari()->isFiltered());
        QVERIFY(destinatari()->filterText().isEmpty());
        // Verdi, hidden by the cursor filter from the start, is back too.
        QCOMPARE(destinatari()->recordCount(), 3);
    }

    // The archive column lists the names expected afterwards in key order, so a renamed Rossi
    // still comes first.
    void closingSavesThePendingRow_data()
    {
        QTest::addColumn<Closing>("how");
        QTest::addColumn<QString>("pending"); // "cell": still in the editor; "row": in the cursor; "new": untouched new row
        QTest::addColumn<QStringList>("archive");
        const QStringList renamed{u"Rossi Mario Srl"_s, u"Bianchi Anna"_s, u"Verdi Luca"_s};
        QTest::newRow("typed in a cell, Chiudi") << Closing::Chiudi << u"cell"_s << renamed;
        QTest::newRow("typed in a cell, close box") << Closing::CloseBox << u"cell"_s << renamed;
        QTest::newRow("changed row, Chiudi") << Closing::Chiudi << u"row"_s << renamed;
        QTest::newRow("untouched new row is dropped")
            << Closing::Chiudi << u"new"_s << QStringList{u"Rossi Mario"_s, u"Bianchi Anna"_s, u"Verdi Luca"_s};
    }

    // Brings the dialog to one of three unsaved stages, closes it, and expects the cursor at rest,
    // the right names in the archive and no message.
    void closingSavesThePendingRow()
    {
        QFETCH(Closing, how);
        QFETCH(QString, pending);
        QFETCH(QStringList, archive);
        showDialog();
        if (pending == u"cell") {
            openEditor(cell(rossi, 0))->setText(u"Rossi Mario Srl"_s);
            // Text in an open editor has not reached the cursor yet, so the cursor's state alone
            // cannot tell that something is waiting to be saved.
            QCOMPARE(destinatari()->state(), DataSet::State::Browse);
        } else if (pending == u"row") {
            // Writing through the model changes the cursor with no editor open: here the row is
            // pending, not the cell.
            QVERIFY(model()->setData(cell(rossi, 0), u"Rossi Mario Srl"_s));
            QCOMPARE(destinatari()->state(), DataSet::State::Edit);
        } else {
            grid()->insertRecord();
            // Nothing is typed into this row. Closing has to drop it silently, without saving an
            // empty name or complaining about it.
            QCOMPARE(destinatari()->state(), DataSet::State::Insert);
        }
        close(how);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(destinatari()->state(), DataSet::State::Browse);
        QCOMPARE(namesInArchive(), archive);
        QCOMPARE(said(), QStringList{});
    }

    // Saving fails in two ways: either the row has disappeared from the archive, or a rule run
    // before posting refuses it.
    void failedSaveKeepsTheDialogOpen_data()
    {
        QTest::addColumn<Closing>("how");
        QTest::addColumn<bool>("byRule");
        QTest::newRow("row gone from the archive, Chiudi") << Closing::Chiudi << false;
        QTest::newRow("row gone from the archive, close box") << Closing::CloseBox << false;
        QTest::newRow("refused by a rule, Chiudi") << Closing::Chiudi << true;
    }

    // Whatever the reason for the failure, the dialog has to stay open with the typed text intact,
    // and close again once the change is cancelled.
    void failedSaveKeepsTheDialogOpen()
    {
        QFETCH(Closing, how);
        QFETCH(bool, byRule);
        if (byRule) {
            // The rule shows its own message and then throws SilentAbort, which stops the post
            // without a second box; the check for exactly one message depends on that.
            destinatari()->setBeforePostRule([](TableCursor &) {
                MessageBox::information(nullptr, u"Nome non ammesso."_s);
                throw SilentAbort();
            });
        } else {
            QSqlQuery q(f->data->connessione()->database());
            // Deleted with SQL behind the cursor's back: the cursor still holds the row, so it can
            // be edited, and the loss comes to light on saving.
            QVERIFY(q.exec(u"DELETE FROM Destinatari WHERE IDDestinatari = %1"_s.arg(rossi)));
        }
        showDialog();
        openEditor(cell(rossi, 0))->setText(u"Rossi Mario Srl"_s);
        close(how);

        QVERIFY(dialog->isVisible());
        // Still in Edit with the new name in place, so the user can correct the row or give it up.
        QCOMPARE(destinatari()->state(), DataSet::State::Edit);
        QCOMPARE(destinatari()->asText(Nome), u"Rossi Mario Srl"_s);
        const QStringList shown = said();
        QCOMPARE(shown.size(), 1);
        if (byRule)
            QCOMPARE(shown.first(), u"Information: Nome non ammesso."_s);
        else
            QVERIFY2(shown.first().startsWith(u"Error: "_s) && shown.first().contains(u"non esiste più"_s),
                     qPrintable(shown.first()));

        // Once the change is given up, the dialog closes.
        grid()->cancelRecord();
        close(how);
        QVERIFY(!dialog->isVisible());
    }

    // An empty refusal means that the deletion is allowed and the user is asked; otherwise it is
    // the full text of the message.
    void deletingACounterpartyInUse_data()
    {
        QTest::addColumn<int>("saved");      // deadlines in the archive naming it
        QTest::addColumn<QString>("pending"); // the deadline being typed or edited
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("refusal");
        // Three deadlines give the plural "scadenze"; the rows with one expect the singular
        // "scadenza".
        QTest::newRow("used, some deadlines filtered out")
            << 3 << QString() << Answer::Yes << u"Impossibile cancellare «Rossi Mario»: è usato da 3 scadenze."_s;
        QTest::newRow("chosen in a new deadline not saved yet")
            << 0 << u"new"_s << Answer::Yes << u"Impossibile cancellare «Rossi Mario»: è usato da 1 scadenza."_s;
        QTest::newRow("chosen for a saved deadline being edited")
            << 0 << u"moved here"_s << Answer::Yes << u"Impossibile cancellare «Rossi Mario»: è usato da 1 scadenza."_s;
        // The change is not saved, so the deadline in the archive still names Rossi and counts,
        // although the row being edited already names Verdi.
        QTest::newRow("its deadline being moved to another")
            << 1 << u"moved away"_s << Answer::Yes << u"Impossibile cancellare «Rossi Mario»: è usato da 1 scadenza."_s;
        QTest::newRow("unused, Yes") << 0 << QString() << Answer::Yes << QString();
        QTest::newRow("unused, No") << 0 << QString() << Answer::No << QString();
    }

    // Sets up saved and pending deadlines, presses the navigator's delete button on Rossi, and
    // checks the message, the cursor and the archive. Both kinds of deadline have to count,
    // however the deadline list is filtered.
    void deletingACounterpartyInUse()
    {
        QFETCH(int, saved);
        QFETCH(QString, pending);
        QFETCH(Answer, answer);
        QFETCH(QString, refusal);
        TableCursor *movimenti = f->data->movimenti();
        // One deadline a month from 4 May 2026; with three saved the last is on 4 July.
        for (int i = 0; i < saved; ++i)
            f->addDeadline(QDate(2026, 5, 4).addMonths(i), rossi, -500000);
        const qint64 other = f->addDeadline(QDate(2026, 7, 1), bianchi, 200000);
        // The list shows only Bianchi's deadline: the count must not depend on it.
        movimenti->setFilterText(u"IDDestinatari = %1"_s.arg(bianchi));
        movimenti->setFiltered(true);
        if (pending == u"new") {
            movimenti->append();
            // The new deadline exists only in the cursor, so a count made in the archive alone
            // would give 0.
            movimenti->setValue(IDDestinatari, rossi);
        } else if (pending == u"moved here") {
            QVERIFY(movimenti->locate(TrRowId, other));
            // In the archive this deadline still belongs to Bianchi; only the pending edit names
            // Rossi.
            movimenti->edit();
            movimenti->setValue(IDDestinatari, rossi);
        } else if (pending == u"moved away") {
            // The filter admits Bianchi's deadlines only, so it has to go before Rossi's can be
            // located.
            movimenti->setFiltered(false);
            QVERIFY(movimenti->locate(IDDestinatari, rossi));
            movimenti->edit();
            movimenti->setValue(IDDestinatari, verdi);
        }
        MessageBox::takeShown();

        // The navigator deletes the cursor's current record, so Rossi has to be made current
        // first.
        QVERIFY(destinatari()->locate(IDDestinatari, rossi));
        MessageBox::setNextAnswers({answer});
        pressDelete();

        // A counterparty in use is refused before anything is asked.
        const QStringList expected{refusal.isEmpty() ? u"Question: Delete record?"_s : u"Information: "_s + refusal};
        QCOMPARE(said(), expected);
        // Rossi disappears only if no deadline uses it and the answer is Yes; cursor and archive
        // must agree on that.
        const bool gone = refusal.isEmpty() && answer == Answer::Yes;
        QCOMPARE(rowOf(rossi) < 0, gone);
        QCOMPARE(namesInArchive().contains(u"Rossi Mario"_s), !gone);
        QCOMPARE(namesInArchive().size(), gone ? 2 : 3);
    }

    // With the filter hiding every row the cursor still has a current
    // record; the navigator must not delete what nobody can see.
    void deleteLeavesARowHiddenByTheFilter()
    {
        showDialog();
        QVERIFY(destinatari()->locate(IDDestinatari, rossi));
        QTest::keyClicks(qobject_cast<QLineEdit *>(grid()->filterRow()->editor(0)), u"zzz"_s);
        QCOMPARE(model()->shownRecordCount(), 0);
        // Yes is queued so that a question, if one came up, would not be what keeps the row.
        MessageBox::setNextAnswers({Answer::Yes});
        // A disabled button and a click without effect are both accepted; what matters is that all
        // three names remain.
        if (grid()->navigator()->button(GridNavigator::Delete)->isEnabled())
            grid()->navigator()->button(GridNavigator::Delete)->click();
        QCOMPARE(namesInArchive().size(), 3);
        QCOMPARE(destinatari()->recordCount(), 3);
    }

    // The refusal belongs to the open register; once it is gone the cursor
    // must not call back into it.
    void deleteRuleGoesWithTheDialog()
    {
        // With this deadline in place the open register would refuse to delete Rossi.
        f->addDeadline(QDate(2026, 5, 4), rossi, 1000000);
        dialog.reset();
        QVERIFY(destinatari()->locate(IDDestinatari, rossi));
        // Called on the cursor itself, with no register left to object: the row goes although a
        // deadline uses it, and nothing is asked or shown.
        destinatari()->deleteRecord();
        QCOMPARE(rowOf(rossi), -1);
        QCOMPARE(said(), QStringList{});
    }
    // Filters the grid down to one name, exports it, and checks the file's name, that it was
    // opened once, and its contents as read by a separate reader.
    void exportWritesTheFilteredRowsAndOpensTheWorkbook()
    {
        QTemporaryDir out;
        QStringList opened;
        DefaultApplication::setOpener([&](const QString &path) {
            opened << path;
            return true;
        });
        FileDialog::setTestMode(true);
        // Runs on every way out, including a failed check or the skip below, so that no later test
        // meets an opener referring to this test's local list.
        const auto restore = qScopeGuard([] { DefaultApplication::setOpener({}); FileDialog::setTestMode(false); });
        showDialog();
        auto *filter = qobject_cast<QLineEdit *>(grid()->filterRow()->editor(0));
        QVERIFY(filter);
        QTest::keyClicks(filter, u"ross"_s);

        // The chosen name ends in .txt, but the workbook must be written as Nominativi.xls, with
        // no file under the name as chosen.
        FileDialog::setNextFileName(out.filePath(u"Nominativi.txt"_s));
        QTest::mouseClick(dialog->ui->BitBtn10, Qt::LeftButton);
        QVERIFY(MessageBox::takeShown().isEmpty());
        const QString xls = out.filePath(u"Nominativi.xls"_s);
        QCOMPARE(opened, QStringList{xls});
        QVERIFY(!QFile::exists(out.filePath(u"Nominativi.txt"_s)));

        // Cancelling the save dialog writes and opens nothing.
        QTest::mouseClick(dialog->ui->BitBtn10, Qt::LeftButton);
        // No further file name was queued, so the second click counts as cancelled: still one file
        // opened and one in the folder.
        QCOMPARE(opened.size(), 1);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{u"Nominativi.xls"_s});

        QString missing;
        const QJsonArray sheets = XlsReaders::readWithXlrd(xls, &missing);
        // Without the outside reader the contents cannot be checked and the test is skipped here;
        // the checks on the file and its opening have been made by then.
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QJsonArray rows = sheets[0].toObject()[u"rows"_s].toArray();
        // The header and the single row that passed the filter.
        QCOMPARE(rows.size(), 2);
        QStringList header;
        // Each cell is an array with its value at index 1. The header carries the grid's captions,
        // not the field names, so the first is "Descrizione" and not "Nome".
        for (const QJsonValue &cell : rows[0].toArray())
            header << cell.toArray()[1].toString();
        QCOMPARE(header, (QStringList{u"Descrizione"_s, u"Indirizzo"_s, u"Località"_s, u"Provincia"_s, u"CAP"_s,
                                      u"Note"_s, u"Telefono"_s, u"Cellulare"_s}));
        QCOMPARE(rows[1].toArray()[0].toArray()[1].toString(), u"Rossi Mario"_s);
    }
};

QTEST_MAIN(TestFormNominativi)
#include "tst_formnominativi.moc"
