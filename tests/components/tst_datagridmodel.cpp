// SPDX-License-Identifier: GPL-3.0-or-later
#include "PinnedClock.h"
#include "GridTables.h"
#include "components/Clock.h"
#include "components/Errors.h"
#include "components/datagrid/DataGridModel.h"
#include "components/recordstore/Connection.h"
#include "components/recordstore/Query.h"
#include "components/recordstore/TableCursor.h"

#include <QAbstractItemModelTester>
#include <QPixmap>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

using Op = GridCondition::Operator;

using GridTables::amount;
using GridTables::partiesTable;

// The shared entries, with a year-month text to group by.
TableDef entriesTable()
{
    // Starts from the shared definition and appends Periodo last, so the fields before it keep
    // their positions. The text holds up to 7 characters, enough for "2026-12".
    TableDef table = GridTables::entriesTable();
    table.fields.append(FieldDef::text(u"Periodo"_s, 7));
    return table;
}

// One flat colour over 8 by 8 pixels, so a test can recognise the icon by reading a single pixel
// from its middle.
QIcon swatch(Qt::GlobalColor color)
{
    QPixmap pixmap(8, 8);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// These values are column indexes in the model, so their order must match the order of the
// addColumn calls in newModel(). Type is 0 and Period is 6; where a test passes -1 instead, it
// means no column.
enum Column { Type, Date, Text, Party, Amount, Settled, Period };

// Shown stands for an Error, whose message the caller would display, and Silent for a SilentAbort,
// which ends the action without one. The data tables also pass these values as int to say what the
// save rule throws.
enum class Refusal { None, Shown, Silent };

// What a refusal taken from the model would show: a message, or nothing.
Refusal refusalOf(const std::exception_ptr &refusal)
{
    // An empty pointer means nothing was refused. It has to be caught here, because rethrowing a
    // null exception_ptr is undefined behaviour.
    if (!refusal)
        return Refusal::None;
    try {
        // An exception_ptr does not tell its type, so it is thrown again and sorted by the handler
        // that catches it. An exception of neither kind leaves this function and fails the test.
        std::rethrow_exception(refusal);
    } catch (const Error &) {
        return Refusal::Shown;
    } catch (const SilentAbort &) {
        return Refusal::Silent;
    }
    return Refusal::None;
}

} // namespace

// The grid's model: what its rows show, their order and groups, and that a
// change of one record moves that record alone, ending exactly where a
// rebuild would put it.
class TestDataGridModel : public QObject
{
    Q_OBJECT

    std::optional<PinnedClock> m_clock;

    // One directory serves the whole run; init() opens model.db in it before each test.
    QTemporaryDir m_dir;
    std::unique_ptr<Connection> m_connection;
    // Both cursors are filled in by openArchive() in init() and are not deleted by this class.
    TableCursor *m_entries = nullptr;
    TableCursor *m_parties = nullptr;
    // Declared after the connection, so that it is also destroyed before it if cleanup() has not
    // already released it.
    std::unique_ptr<DataGridModel> m_model;

    // Adds one saved record. A null date, party or settled value is passed on as it is, and the
    // amount is given as text with a decimal point, such as "75.5", whatever the locale.
    void addEntry(int type, const QVariant &date, const QString &text, const QVariant &party, const char *value,
                  const QVariant &settled, const QString &period = {})
    {
        GridTables::appendEntry(m_entries, type, date, text, party, value, settled);
        // appendEntry() leaves the new record pending, which is why a further field can still be
        // set here before the post. An omitted period is stored as null rather than as empty text.
        m_entries->setValue(u"Periodo"_s, period.isEmpty() ? QVariant() : QVariant(period));
        m_entries->post();
    }

    // Builds a model with the standard columns over m_entries, with no sorting, grouping or
    // conditions set. Besides serving init(), it gives randomChangesEndWhereARebuildWould() a
    // second model over the same cursor to compare with.
    std::unique_ptr<DataGridModel> newModel()
    {
        auto model = std::make_unique<DataGridModel>();
        // The stored number picks both the picture and its description: 0 is green and "Entrata",
        // 1 is red and "Uscita". The first argument names the column and the second the field;
        // conditions may use either name.
        model->addColumn(GridColumn::imageList(u"cxTipo"_s, u"TipoScadenza"_s, u"Tipo"_s,
                                               {{0, swatch(Qt::green), u"Entrata"_s}, {1, swatch(Qt::red), u"Uscita"_s}}));
        model->addColumn(GridColumn::plain(u"cxData"_s, u"Data"_s, u"Data"_s));
        model->addColumn(GridColumn::plain(u"cxDescrizione"_s, u"Descrizione"_s, u"Descrizione"_s));
        // The entry holds the key and the column shows the name: IDDestinatari is looked up in
        // m_parties and Nome is displayed. Sorting and grouping follow that name, while the raw
        // value stays the key.
        model->addColumn(GridColumn::lookup(u"cxDestinatario"_s, u"IDDestinatari"_s, u"Destinatario"_s, m_parties,
                                            u"IDDestinatari"_s, u"Nome"_s));
        GridColumn importo = GridColumn::plain(u"cxImporto"_s, u"Importo"_s, u"Importo"_s);
        importo.alignment = Qt::AlignRight | Qt::AlignVCenter;
        model->addColumn(importo);
        model->addColumn(GridColumn::plain(u"cxSaldata"_s, u"Saldata"_s, u"Saldata"_s));
        model->addColumn(GridColumn::plain(u"cxPeriodo"_s, u"Periodo"_s, u"Periodo"_s));
        model->setDataSet(m_entries);
        return model;
    }

    // Relies on Id being the first field of the entries. Tests identify records by id because data
    // set rows are renumbered when a record is deleted.
    qint64 idOf(int dataSetRow) const { return m_entries->valueAt(dataSetRow, 0).toLongLong(); }

    // Turns the model's shown rows, which are data set rows in display order, into ids. The model
    // is a parameter so that the helper does not depend on m_model.
    QList<qint64> shownIds(const DataGridModel &model) const
    {
        QList<qint64> ids;
        for (int row : model.shownRows())
            ids << idOf(row);
        return ids;
    }

    // Everything the rows show, walked through the model's own interface.
    QStringList describe(const DataGridModel &model) const
    {
        // The result is a list of lines that two models can be compared by. A group gives
        // "Destinatario: Bianchi Anna (2) | 76,50", a record gives "  2 75,50" with its id and
        // amount, and a total column adds "total 576,50" at the end.
        QStringList lines;
        // Serves both layouts: an invalid parent walks the top level of an ungrouped grid, a
        // group's index walks the records under it.
        const auto describeRows = [&](const QModelIndex &parent) {
            for (int r = 0; r < model.rowCount(parent); ++r) {
                const QModelIndex index = model.index(r, 0, parent);
                lines << u"  %1 %2"_s.arg(idOf(index.data(DataGridModel::DataSetRowRole).toInt()))
                             .arg(model.index(r, Amount, parent).data().toString());
            }
        };
        if (!model.isGrouped()) {
            describeRows({});
        } else {
            for (int g = 0; g < model.rowCount(); ++g) {
                const QModelIndex group = model.index(g, 0);
                // Caption and sum sit in different columns of the same group row, and the model is
                // asked which ones, so the text stays comparable when a test moves the caption.
                lines << u"%1 | %2"_s.arg(model.index(g, model.captionColumn()).data().toString(),
                                         model.index(g, model.groupSumColumn()).data().toString());
                describeRows(group);
            }
        }
        if (model.totalColumn() >= 0)
            lines << u"total %1"_s.arg(model.totalText());
        return lines;
    }

    // Finds the current data set row of a record by a linear search. The answer holds until
    // records are added, removed or reloaded, so callers look the row up again just before using
    // it.
    int locate(qint64 id)
    {
        for (int row = 0; row < m_entries->recordCount(); ++row)
            if (idOf(row) == id)
                return row;
        // No record has this id. The tests ask for ids that exist at that moment, so -1 is not
        // expected to reach moveTo().
        return -1;
    }

    // Edits one record through the cursor and saves it, leaving the cursor there. The model is not
    // told directly: it has to notice the change through its data set, which is what the calling
    // tests examine.
    void change(qint64 id, const QString &field, const QVariant &value)
    {
        m_entries->moveTo(locate(id));
        m_entries->edit();
        m_entries->setValue(field, value);
        m_entries->post();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Expected texts such as "1.200,00" and "16/12/2026", and condition values typed as "0,5",
        // depend on the Italian formats, not on the machine's own settings.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        // 16 December 2026 is a Wednesday, so the week runs from Monday 14 to Sunday 20. The week
        // condition tested further down depends on this date.
        m_clock.emplace(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    }

    void cleanupTestCase() { m_clock.reset(); }

    // Qt Test runs this before each test function and again for each row of a data table, so
    // changes made by one case do not reach the next.
    void init()
    {
        // If this check fails, Qt Test skips the test function, so no test runs with unset
        // cursors.
        QVERIFY(GridTables::openArchive(m_dir.filePath(u"model.db"_s), entriesTable(), m_connection, m_parties, m_entries));
        // The six records get ids 1 to 6 in this order, and the expected lists rely on that.
        // Between them they cover a missing date, party and settled flag, a negative amount, mixed
        // case, and periods whose text order differs from their calendar order.
        addEntry(0, QDate(2026, 12, 16), u"Affitto dicembre"_s, 1, "500", false, u"2026-12"_s);
        addEntry(1, QDate(2026, 12, 14), u"Bolletta luce"_s, 2, "75.5", true, u"2026-9"_s);
        addEntry(1, QDate(2026, 12, 21), u"Affitto 50% garage"_s, 1, "0.5", QVariant(), u"2026-10"_s);
        addEntry(0, QVariant(), u"L'acqua"_s, QVariant(), "-5", true, u"2026-9"_s);
        addEntry(1, QDate(2027, 1, 10), u"assicurazione"_s, 3, "1200", false, u"2027-1"_s);
        addEntry(0, QDate(2026, 12, 17), u"affitto box"_s, 2, "1", true, u"2026-12"_s);
        m_entries->first();
        m_model = newModel();
    }

    void cleanup()
    {
        // The model reads from the cursors, so it is released before the connection beneath them.
        m_model.reset();
        m_connection.reset();
    }

    // There are no comparisons here: the model tester listens to the model's signals and reports a
    // failure when they disagree with the rows, parents or indexes. The steps are chosen to make
    // groups appear, shrink, disappear and change name.
    void staysConsistentThroughEveryKindOfChange()
    {
        // Attached before the first layout change, so that grouping and sorting are watched as
        // well.
        QAbstractItemModelTester tester(m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_model->setGroupColumn(Party);
        m_model->setGroupSumColumn(Amount);
        m_model->setSortColumn(Date, Qt::DescendingOrder);
        change(2, u"IDDestinatari"_s, 3);   // to another group
        change(4, u"IDDestinatari"_s, 2);   // its group empties and goes
        change(1, u"Data"_s, QDate(2020, 1, 1));
        // The record has no party when it is appended, so a group without a name is needed again
        // after entry 4 has left that one.
        m_entries->append();
        m_entries->setValue(u"Descrizione"_s, u"nuova"_s);
        m_entries->post();
        m_entries->moveTo(locate(5));
        m_entries->deleteRecord();
        // Renames party 1 from "Rossi Mario" to "Zeta". Its entries are not touched, yet their
        // group must move behind "Verdi Luca".
        m_parties->first();
        m_parties->edit();
        m_parties->setValue(u"Nome"_s, u"Zeta"_s);
        m_parties->post();
        m_entries->refresh();
        m_model->setGroupColumn(-1);
        // Repeats a single-record change on the flat layout, where rows have no group as parent.
        change(3, u"Importo"_s, QVariant::fromValue(amount("7")));
    }

    // All expectations are about entry 1, which is row 0 in the model as init() leaves it. An
    // empty QVariant as expected value means the role must return nothing, as for the text of a
    // check box or an image.
    void cellsShowTheirValuesByKind_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("date in short format") << int(Date) << int(Qt::DisplayRole) << QVariant(u"16/12/2026"_s);
        QTest::newRow("date raw") << int(Date) << int(DataGridModel::RawValueRole) << QVariant(QDate(2026, 12, 16));
        QTest::newRow("amount") << int(Amount) << int(Qt::DisplayRole) << QVariant(u"500,00"_s);
        QTest::newRow("amount aligned") << int(Amount) << int(Qt::TextAlignmentRole)
                                        << QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
        QTest::newRow("boolean as a check box") << int(Settled) << int(Qt::CheckStateRole) << QVariant(int(Qt::Unchecked));
        QTest::newRow("boolean has no text") << int(Settled) << int(Qt::DisplayRole) << QVariant();
        QTest::newRow("boolean read aloud") << int(Settled) << int(Qt::AccessibleTextRole) << QVariant(u"No"_s);
        QTest::newRow("lookup text") << int(Party) << int(Qt::DisplayRole) << QVariant(u"Rossi Mario"_s);
        // The display text is the name, but the raw role gives the stored key, 1. Grouping relies
        // on the same distinction when it reports a group's value.
        QTest::newRow("lookup raw is the key") << int(Party) << int(DataGridModel::RawValueRole) << QVariant(qint64(1));
        QTest::newRow("image description as tooltip") << int(Type) << int(Qt::ToolTipRole) << QVariant(u"Entrata"_s);
        QTest::newRow("image description read aloud") << int(Type) << int(Qt::AccessibleTextRole)
                                                      << QVariant(u"Entrata"_s);
        QTest::newRow("image has no text") << int(Type) << int(Qt::DisplayRole) << QVariant();
    }

    void cellsShowTheirValuesByKind()
    {
        QFETCH(int, column);
        QFETCH(int, role);
        QFETCH(QVariant, expected);
        // With no sorting or grouping, model row 0 is data set row 0.
        QCOMPARE(m_model->index(0, column).data(role), expected);
    }

    void imageColumnsShowTheIconOfTheValue()
    {
        // Row 1 is entry 2, whose type is 1, so the red picture is expected. Reading a pixel is
        // needed because two QIcon objects cannot be compared by content.
        const QIcon icon = m_model->index(1, Type).data(Qt::DecorationRole).value<QIcon>();
        QCOMPARE(icon.pixmap(8, 8).toImage().pixelColor(4, 4), QColor(Qt::red));
        QVERIFY(!m_model->index(3, Date).data().toString().size()); // no date shows nothing
    }

    void sortsOnRawValuesStably_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::addColumn<QList<qint64>>("expected");
        // Entry 4 has no date and sorts before all dates. The others follow the calendar: 14, 16,
        // 17 and 21 December, then 10 January.
        QTest::newRow("dates, no date first") << int(Date) << Qt::AscendingOrder << QList<qint64>{4, 2, 1, 6, 3, 5};
        QTest::newRow("amounts descending") << int(Amount) << Qt::DescendingOrder << QList<qint64>{5, 1, 2, 6, 3, 4};
        // With case ignored, "Affitto 50% garage", "affitto box" and "Affitto dicembre" come
        // together and are ordered by what follows the common word: the digit first, then b, then
        // d.
        QTest::newRow("text ignores case") << int(Text) << Qt::AscendingOrder << QList<qint64>{3, 6, 1, 5, 2, 4};
        // Order by name is none, Bianchi, Rossi, Verdi. Ordering by key would put Rossi, key 1,
        // before Bianchi, key 2, and give 4, 1, 3, 2, 6, 5 instead.
        QTest::newRow("lookup by shown text") << int(Party) << Qt::AscendingOrder << QList<qint64>{4, 2, 6, 1, 3, 5};
        QTest::newRow("ties keep data set order") << int(Type) << Qt::AscendingOrder << QList<qint64>{1, 4, 6, 2, 3, 5};
        // Descending turns the values round but not the ties: type 1 comes first, yet its entries
        // stay 2, 3, 5. Simply reversing the ascending result would give 5, 3, 2, 6, 4, 1.
        QTest::newRow("ties keep order descending too")
            << int(Type) << Qt::DescendingOrder << QList<qint64>{2, 3, 5, 1, 4, 6};
    }

    void sortsOnRawValuesStably()
    {
        QFETCH(int, column);
        QFETCH(Qt::SortOrder, order);
        QFETCH(QList<qint64>, expected);
        m_model->setSortColumn(column, order);
        QCOMPARE(shownIds(*m_model), expected);
    }

    // Many rows, with keys narrow enough to sort by their bits in several
    // passes or so wide that they are compared; ties in data set order.
    void sortsManyRowsAsComparingThemWould_data()
    {
        // Bounds the size of the random amounts, counted in units: they lie strictly between
        // -spread and +spread. A spread of 7 gives just 13 different values, from -6 to 6, for
        // 3000 records, so nearly all are ties.
        QTest::addColumn<qint64>("spread");
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::newRow("few amounts, many ties") << qint64(7) << Qt::AscendingOrder;
        QTest::newRow("few amounts descending") << qint64(7) << Qt::DescendingOrder;
        QTest::newRow("amounts over 30 bits") << (qint64(1) << 30) << Qt::AscendingOrder;
        QTest::newRow("amounts over 30 bits descending") << (qint64(1) << 30) << Qt::DescendingOrder;
        // At this spread the distance between two amounts can exceed what a qint64 holds, so an
        // order found by subtracting them would overflow.
        QTest::newRow("amounts over the whole range") << std::numeric_limits<qint64>::max() << Qt::AscendingOrder;
        QTest::newRow("whole range descending") << std::numeric_limits<qint64>::max() << Qt::DescendingOrder;
    }

    // Keeps its own list of amounts and ids while adding the records, sorts that list by plain
    // comparison, and expects the model to show the ids in the same order.
    void sortsManyRowsAsComparingThemWould()
    {
        QFETCH(qint64, spread);
        QFETCH(Qt::SortOrder, order);
        // A fixed seed gives the same amounts on each run, so a failure can be repeated.
        QRandomGenerator random(31);
        QList<std::pair<qint64, qint64>> expected; // amount in units, id
        // The six records from init() are part of the grid too, so they open the expected list, in
        // data set order.
        for (int row = 0; row < m_entries->recordCount(); ++row)
            expected.append({m_entries->numberAt(row, m_entries->requireField(u"Importo"_s), 0), idOf(row)});
        {
            // Groups the 3000 saves into one commit instead of one for each record. The braces end
            // the transaction before the sorting begins.
            Transaction t(*m_connection);
            for (int i = 0; i < 3000; ++i) {
                // The remainder is taken on unsigned numbers, so it is not negative before the
                // sign is chosen: odd turns are positive, even ones negative. Since it is below
                // spread, its negative fits a qint64 even for the largest spread.
                const qint64 units = qint64(random.generate64() % quint64(spread)) * (i % 2 ? 1 : -1);
                m_entries->append();
                m_entries->setValue(u"Importo"_s, QVariant::fromValue(Currency::fromUnits(units)));
                m_entries->post();
                // The id is read after the post, from the record the cursor is still on.
                expected.append({units, m_entries->asInteger(u"Id"_s)});
            }
            t.commit();
        }
        // The list was filled in data set order, and a stable sort keeps that order among equal
        // amounts. Descending swaps the comparison instead of reversing the list, which would
        // reverse the ties as well.
        std::stable_sort(expected.begin(), expected.end(), [order](const auto &a, const auto &b) {
            return order == Qt::AscendingOrder ? a.first < b.first : a.first > b.first;
        });
        QList<qint64> ids;
        for (const auto &[units, id] : std::as_const(expected))
            ids << id;
        // The sort column is set after all records are in, so the model has to order the 3006 rows
        // in one go rather than place them one by one.
        m_model->setSortColumn(Amount, order);
        QCOMPARE(shownIds(*m_model), ids);
    }

    void groupsByLookupTextWithCountsAndSums()
    {
        m_model->setGroupColumn(Party);
        m_model->setGroupSumColumn(Amount);
        // Moves the caption away from the first column to prove that the text follows the setting;
        // describe() asks the model where to find it.
        m_model->setCaptionColumn(Date);
        // The group without a party comes first, and its empty name leaves two spaces in
        // "Destinatario:  (1)". Sums cover the group's own records: 75,50 and 1,00 make 76,50 for
        // Bianchi.
        QCOMPARE(describe(*m_model),
                 (QStringList{u"Destinatario:  (1) | -5,00"_s, u"  4 -5,00"_s,
                              u"Destinatario: Bianchi Anna (2) | 76,50"_s, u"  2 75,50"_s, u"  6 1,00"_s,
                              u"Destinatario: Rossi Mario (2) | 500,50"_s, u"  1 500,00"_s, u"  3 0,50"_s,
                              u"Destinatario: Verdi Luca (1) | 1.200,00"_s, u"  5 1.200,00"_s}));
        const QModelIndex bianchi = m_model->index(1, 0);
        QVERIFY(m_model->isGroupRow(bianchi));
        QCOMPARE(bianchi.data(DataGridModel::GroupCountRole), QVariant(2));
        QCOMPARE(bianchi.data(DataGridModel::GroupSumRole).value<Currency>(), amount("76.5"));
        // A group row stands for several records, so it maps to no data set row.
        QCOMPARE(m_model->dataSetRow(bianchi), -1);
    }

    void changesMadeTogetherLayTheRowsOutOnce()
    {
        // Counting modelReset shows how often the rows were laid out again.
        QSignalSpy resets(m_model.get(), &QAbstractItemModel::modelReset);
        m_model->changeTogether([this, &resets] {
            m_model->setSortColumn(Amount, Qt::DescendingOrder);
            m_model->setGroupColumn(Party);
            // A failing QVERIFY returns from the lambda, not from the test, but the failure is
            // still recorded.
            QVERIFY(resets.isEmpty());
        });
        QCOMPARE(resets.size(), 1);
        QCOMPARE(m_model->groupColumn(), int(Party));
        // Removing the groups brings out the plain order, which shows that the sort set in the
        // same batch was taken over as well.
        m_model->setGroupColumn(-1);
        QCOMPARE(shownIds(*m_model), (QList<qint64>{5, 1, 2, 6, 3, 4}));

        // A change that fails half-way still leaves the rows laid out as set.
        resets.clear();
        // The sort is set before the error is thrown. The error must reach the caller, and the one
        // reset and the date order checked below show that the finished part of the batch was
        // still laid out.
        QVERIFY_THROWS_EXCEPTION(Error, m_model->changeTogether([this] {
            m_model->setSortColumn(Date, Qt::AscendingOrder);
            throw Error(u"interrotto"_s);
        }));
        QCOMPARE(resets.size(), 1);
        QCOMPARE(shownIds(*m_model), (QList<qint64>{4, 2, 1, 6, 3, 5}));
    }

    void callerOrdersAndNamesGroups()
    {
        // A second column over the Periodo field, which differs from the standard one in how its
        // groups are ordered.
        GridColumn period = GridColumn::plain(u"cxMese"_s, u"Periodo"_s, u"Mese"_s);
        // Turns year and month into one number: "2026-9" becomes 202609 and "2026-10" becomes
        // 202610. As text, "2026-10" would come before "2026-9". A missing part counts as 0, since
        // value() returns an empty string past the end.
        period.groupSortKey = [](const QVariant &raw) {
            const QStringList parts = raw.toString().split(u'-');
            return QVariant(parts.value(0).toInt() * 100 + parts.value(1).toInt());
        };
        // addColumn() returns the index of the new column, which the Column enum does not cover.
        const int monthColumn = m_model->addColumn(period);
        m_model->setGroupColumn(monthColumn);
        QStringList months;
        for (int g = 0; g < m_model->rowCount(); ++g)
            months << m_model->index(g, 0).data(DataGridModel::GroupValueRole).toString();
        QCOMPARE(months, (QStringList{u"2026-9"_s, u"2026-10"_s, u"2026-12"_s, u"2027-1"_s}));

        GridColumn type = GridColumn::plain(u"cxVerso"_s, u"TipoScadenza"_s, u"Verso"_s);
        // Replaces the number in the caption, while the sort key beside it sets the position
        // independently: type 1 becomes -1 and so comes before type 0, which puts "Uscite" first.
        type.groupText = [](const QVariant &raw) { return raw.toInt() == 0 ? u"Entrate"_s : u"Uscite"_s; };
        type.groupSortKey = [](const QVariant &raw) { return QVariant(-raw.toInt()); };
        m_model->setGroupColumn(m_model->addColumn(type));
        QCOMPARE(m_model->index(0, 0).data().toString(), u"Verso: Uscite (3)"_s);
        QCOMPARE(m_model->index(1, 0).data().toString(), u"Verso: Entrate (3)"_s);
    }

    void appliedConditionsNarrowTheRowsAndWindowsMoveWithTheClock()
    {
        m_model->setTotalColumn(Amount);
        // Adding a condition changes nothing on screen until applyConditions() is called, as the
        // next check shows.
        m_model->conditions().add(GridCondition::dateWindow(u"cxData"_s, DateWindow::Kind::ThisWeek));
        QCOMPARE(shownIds(*m_model), (QList<qint64>{1, 2, 3, 4, 5, 6})); // not applied yet
        m_model->applyConditions();
        // The week of 14 to 20 December holds entries 1, 2 and 6. Entry 3 falls on Monday 21, and
        // entry 4 has no date and does not match. The total covers the shown rows alone: 500 +
        // 75,50 + 1 = 576,50.
        QCOMPARE(shownIds(*m_model), (QList<qint64>{1, 2, 6}));
        QCOMPARE(m_model->totalText(), u"576,50"_s);
        // On Tuesday 22 December the week becomes 21 to 27, which holds entry 3. The window is
        // worked out when the conditions are applied, not when they are added.
        m_clock->moveTo(QDateTime(QDate(2026, 12, 22), QTime(9, 0)));
        m_model->applyConditions();
        // The clock is shared by all tests and set once in initTestCase(), so it is put back here.
        // The rows stay as they were last filtered, because moving the clock does not apply the
        // conditions again.
        m_clock->moveTo(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
        QCOMPARE(shownIds(*m_model), (QList<qint64>{3}));
        // No column or field has this name, so applying must throw, and the rows must stay as the
        // last successful application left them.
        m_model->conditions().add(u"Nessuno"_s, Op::Equal, 1);
        QVERIFY_THROWS_EXCEPTION(Error, m_model->applyConditions());
        QCOMPARE(shownIds(*m_model), (QList<qint64>{3}));
    }

    // Each row names one field of entry 3 to change and the whole grid expected afterwards. Before
    // the change the grid shows entry 2 under Bianchi, 1 and 3 under Rossi and 5 under Verdi, with
    // a total of 1.776,00.
    void oneRecordChangedMovesThatRecordAlone_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QStringList>("expected");
        // Amount is not the sort column, so the row keeps its place, but its group's sum goes from
        // 500,50 to 502,00 and the total rises by 1,50.
        QTest::newRow("amount within its place")
            << u"Importo"_s << QVariant::fromValue(amount("2"))
            << QStringList{u"Destinatario: Bianchi Anna (1) | 75,50"_s, u"  2 75,50"_s,
                           u"Destinatario: Rossi Mario (2) | 502,00"_s, u"  1 500,00"_s, u"  3 2,00"_s,
                           u"Destinatario: Verdi Luca (1) | 1.200,00"_s, u"  5 1.200,00"_s, u"total 1.777,50"_s};
        // Within the group, rows follow the date: 1 December puts entry 3 before entry 1, dated
        // the 16th. The sums do not change.
        QTest::newRow("date moves it up its group")
            << u"Data"_s << QVariant(QDate(2026, 12, 1))
            << QStringList{u"Destinatario: Bianchi Anna (1) | 75,50"_s, u"  2 75,50"_s,
                           u"Destinatario: Rossi Mario (2) | 500,50"_s, u"  3 0,50"_s, u"  1 500,00"_s,
                           u"Destinatario: Verdi Luca (1) | 1.200,00"_s, u"  5 1.200,00"_s, u"total 1.776,00"_s};
        // Entry 3 lands before entry 5, because 21 December precedes 10 January. Both groups must
        // correct their count and sum.
        QTest::newRow("to another group")
            << u"IDDestinatari"_s << QVariant(3)
            << QStringList{u"Destinatario: Bianchi Anna (1) | 75,50"_s, u"  2 75,50"_s,
                           u"Destinatario: Rossi Mario (1) | 500,00"_s, u"  1 500,00"_s,
                           u"Destinatario: Verdi Luca (2) | 1.200,50"_s, u"  3 0,50"_s, u"  5 1.200,00"_s,
                           u"total 1.776,00"_s};
        // With no party, no existing group fits, so one has to be created at the top, where the
        // empty name sorts.
        QTest::newRow("to a new group")
            << u"IDDestinatari"_s << QVariant(QVariant())
            << QStringList{u"Destinatario:  (1) | 0,50"_s, u"  3 0,50"_s,
                           u"Destinatario: Bianchi Anna (1) | 75,50"_s, u"  2 75,50"_s,
                           u"Destinatario: Rossi Mario (1) | 500,00"_s, u"  1 500,00"_s,
                           u"Destinatario: Verdi Luca (1) | 1.200,00"_s, u"  5 1.200,00"_s, u"total 1.776,00"_s};
        // 0,25 is below the limit of 0,5, so the record leaves the grid and its amount leaves both
        // the group's sum and the total.
        QTest::newRow("out of the conditions")
            << u"Importo"_s << QVariant::fromValue(amount("0.25"))
            << QStringList{u"Destinatario: Bianchi Anna (1) | 75,50"_s, u"  2 75,50"_s,
                           u"Destinatario: Rossi Mario (1) | 500,00"_s, u"  1 500,00"_s,
                           u"Destinatario: Verdi Luca (1) | 1.200,00"_s, u"  5 1.200,00"_s, u"total 1.775,50"_s};
    }

    void oneRecordChangedMovesThatRecordAlone()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QStringList, expected);
        // Rows 4 and 6 stay out throughout, row 1 comes in before the change.
        m_model->conditions().add(u"cxImporto"_s, Op::GreaterEqual, u"0,5"_s);
        // Conditions accept a column name, as here, or a field name, as in the one that follows.
        // This one keeps type 1, which hides entry 1 until its type is changed.
        m_model->conditions().add(u"cxTipo"_s, Op::GreaterEqual, 1);
        m_model->conditions().add(u"Descrizione"_s, Op::NotEqual, u"affitto box"_s);
        m_model->applyConditions();
        m_model->setGroupColumn(Party);
        m_model->setGroupSumColumn(Amount);
        m_model->setTotalColumn(Amount);
        m_model->setSortColumn(Date);
        m_model->setCaptionColumn(Date);
        change(1, u"TipoScadenza"_s, 1); // now shown: only this row enters
        // The spies are created after the setup, so its own resets are not counted.
        QSignalSpy resets(m_model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy updated(m_model.get(), &DataGridModel::contentUpdated);
        change(3, field, value);
        QCOMPARE(describe(*m_model), expected);
        // Without a reset, a view can keep its selection, scroll position and expanded groups; the
        // record has to travel by row signals alone.
        QCOMPARE(resets.count(), 0);
        QVERIFY(updated.count() > 0);
    }

    // Makes random changes to a model that lives on, and after each one compares it with a model
    // built from scratch over the same records. The rebuilt one is the reference, so no expected
    // rows need to be written down.
    void randomChangesEndWhereARebuildWould()
    {
        // The fixed seed lets a failing run of the same build be repeated with the same steps.
        QRandomGenerator random(20261216);
        // Brings the grid to 46 records with narrow ranges, so that equal dates, texts and parties
        // are frequent. About one in four has no party. The byte array behind the amount lives
        // until the call ends, so its pointer stays valid inside addEntry().
        for (int i = 0; i < 40; ++i)
            addEntry(int(random.bounded(2)), QDate(2026, 1, 1).addDays(random.bounded(60)),
                     u"voce %1"_s.arg(random.bounded(30)), random.bounded(4) == 0 ? QVariant() : QVariant(1 + random.bounded(3)),
                     QByteArray::number(random.bounded(-100, 1000)).constData(), random.bounded(2) == 1);
        // Now and then the order or the grouping changes too: the rows are
        // then taken from those shown, not through the conditions again.
        struct Layout
        {
            int group;
            int sort;
            Qt::SortOrder order;
        };
        // Between them, these change the group, the sort and the direction, and include layouts
        // with no group or no sort, given as -1.
        static const Layout layouts[] = {{Party, Text, Qt::DescendingOrder}, {-1, Amount, Qt::DescendingOrder},
                                         {Type, Date, Qt::AscendingOrder}, {Period, -1, Qt::AscendingOrder},
                                         {-1, Date, Qt::DescendingOrder}, {Party, Amount, Qt::AscendingOrder}};
        Layout layout = layouts[0];
        // Makes two separate changes, so the model passes through an intermediate layout unless
        // the call is wrapped in changeTogether().
        const auto arrange = [&layout](DataGridModel &model) {
            model.setGroupColumn(layout.group);
            model.setSortColumn(layout.sort, layout.order);
        };
        // Both models go through these same steps, so a difference can come only from the changes
        // made to one of them along the way. The layout is captured by reference: a fresh model
        // gets the one in force at that step.
        const auto configure = [&arrange](DataGridModel &model) {
            model.conditions().add(u"Saldata"_s, Op::Equal, false);
            model.conditions().add(u"cxImporto"_s, Op::GreaterEqual, u"0"_s);
            model.applyConditions();
            model.setGroupSumColumn(Amount);
            model.setTotalColumn(Amount);
            arrange(model);
            model.setCaptionColumn(Date);
        };
        configure(*m_model);
        // Attached after the setup, it checks the signals of the 150 steps while the comparison
        // below checks their result.
        QAbstractItemModelTester tester(m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (int step = 0; step < 150; ++step) {
            // On average one step in five picks a layout, possibly the current one. Half of those
            // go through changeTogether(), so both the joint and the separate path are followed by
            // further record changes.
            if (random.bounded(5) == 0) {
                layout = layouts[random.bounded(int(std::size(layouts)))];
                if (random.bounded(2) == 0)
                    m_model->changeTogether([&] { arrange(*m_model); });
                else
                    arrange(*m_model);
            }
            const int row = int(random.bounded(m_entries->recordCount()));
            m_entries->moveTo(row);
            // Out of six equal chances, one deletes the record, one adds another and the remaining
            // four edit a field.
            switch (random.bounded(6)) {
            case 0:
                m_entries->deleteRecord();
                break;
            case 1:
                // Unsettled and with an amount of 10, the new record meets both conditions and
                // must appear. Its fixed date and amount often tie with other rows, which then
                // have to stay in data set order.
                addEntry(0, QDate(2026, 2, 1), u"voce %1"_s.arg(random.bounded(30)), 1 + random.bounded(3), "10", false);
                break;
            default: {
                // These fields reach different parts of the layout: the first two decide whether a
                // record is shown, and the amount also feeds the sums, while description and party
                // drive sorting and grouping in some layouts.
                static const QStringList fields{u"Saldata"_s, u"Importo"_s, u"Descrizione"_s, u"IDDestinatari"_s};
                const QString field = fields[random.bounded(4)];
                QVariant value;
                if (field == u"Saldata"_s)
                    value = random.bounded(2) == 1;
                else if (field == u"Importo"_s)
                    value = QVariant::fromValue(Currency::fromInteger(random.bounded(-50, 500)));
                else if (field == u"Descrizione"_s)
                    value = u"voce %1"_s.arg(random.bounded(30));
                else
                    value = random.bounded(4) == 0 ? QVariant() : QVariant(1 + random.bounded(3));
                m_entries->edit();
                m_entries->setValue(field, value);
                m_entries->post();
            }
            }
            auto fresh = newModel();
            configure(*fresh);
            // Comparing after each step stops the test at the first change that goes wrong instead
            // of at a later consequence.
            QCOMPARE(describe(*m_model), describe(*fresh));
        }
    }

    void aPendingRecordStaysInSightUntilSaved()
    {
        // Like ignores case: "affitto" finds "Affitto dicembre" as well as "affitto box".
        m_model->conditions().add(u"Descrizione"_s, Op::Like, u"affitto"_s);
        m_model->applyConditions();
        QCOMPARE(shownIds(*m_model), (QList<qint64>{1, 3, 6}));
        // The new record has no description yet and so does not meet the condition. It has to be
        // visible all the same, or the user could not fill it in.
        m_entries->append();
        QVERIFY(m_model->isShown(m_entries->currentRow()));
        m_entries->setValue(u"Descrizione"_s, u"bolletta gas"_s);
        QVERIFY(m_model->isShown(m_entries->currentRow()));
        // Saving ends the exception: "bolletta gas" does not match, so the record drops out of the
        // grid.
        m_entries->post();
        QCOMPARE(shownIds(*m_model), (QList<qint64>{1, 3, 6}));

        m_entries->moveTo(locate(1));
        m_entries->edit();
        // The same holds for a record already shown: the new text no longer matches, but the row
        // stays until the edit is saved or, as here, cancelled.
        m_entries->setValue(u"Descrizione"_s, u"canone"_s);
        QCOMPARE(shownIds(*m_model), (QList<qint64>{1, 3, 6}));
        m_entries->cancel();
        QCOMPARE(shownIds(*m_model), (QList<qint64>{1, 3, 6}));
    }

    // Deleting entry 2 moves the data set rows behind it up by one, so entry 3 goes from row 2 to
    // row 1. The model's stored row numbers must follow, or they would point to the wrong records.
    void removedRowsRenumberTheRest()
    {
        m_model->setSortColumn(Amount);
        m_entries->moveTo(locate(2));
        m_entries->deleteRecord();
        QCOMPARE(shownIds(*m_model), (QList<qint64>{4, 3, 6, 1, 5}));
        // Goes from data set row to index and back, which must return the same number for all
        // shown rows.
        for (int row : m_model->shownRows())
            QCOMPARE(m_model->indexOfDataSetRow(row).data(DataGridModel::DataSetRowRole).toInt(), row);
    }

    void lookupSourceChangesReachTheRows()
    {
        QSignalSpy resets(m_model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
        m_parties->first();
        m_parties->edit();
        m_parties->setValue(u"Nome"_s, u"Alberti Mario"_s);
        m_parties->post();
        // With no grouping or sorting by party, the new name changes one cell's text but not the
        // position of a row.
        QCOMPARE(resets.count(), 0); // nothing depends on the text: a repaint is enough
        QVERIFY(changed.count() > 0);
        QCOMPARE(m_model->index(0, Party).data().toString(), u"Alberti Mario"_s);

        m_model->setGroupColumn(Party);
        // The renamed "Alberti Mario" now leads the named groups, just after the one without a
        // party. The group value is the key, so it identifies the party whatever the name is.
        QCOMPARE(m_model->index(1, 0).data(DataGridModel::GroupValueRole), QVariant(qint64(1)));
        // The parties cursor is still on the same record. The new name sorts after "Verdi Luca",
        // so the group has to move to the end.
        m_parties->edit();
        m_parties->setValue(u"Nome"_s, u"Zanetti Mario"_s);
        m_parties->post();
        QCOMPARE(m_model->index(m_model->rowCount() - 1, 0).data(DataGridModel::GroupValueRole), QVariant(qint64(1)));
    }

    void stylesLayerColumnOverRowOverContent()
    {
        QFont small(u"Tahoma"_s, 7);
        QFont content(u"Tahoma"_s, 10);
        // The second member of a style is the font and the third the text colour. An empty member
        // leaves the choice to the layer below.
        m_model->setContentStyle({std::nullopt, content, std::nullopt});
        // The callback receives a data set row, not a position in the grid, so it can read the
        // record directly. Settled entries turn small and grey.
        m_model->setViewStyleCallback([this](int row) -> std::optional<GridStyle> {
            if (m_entries->valueAt(row, m_entries->fieldIndex(u"Saldata"_s)).toBool())
                return GridStyle{std::nullopt, QFont(u"Tahoma"_s, 7), QColor(Qt::gray)};
            return std::nullopt;
        });
        // Sets a colour for amounts under 1 but no font, so that the two layers can be seen to mix
        // within one cell.
        m_model->setColumnStyleCallback(Amount, [this](int row) -> std::optional<GridStyle> {
            if (m_entries->valueAt(row, m_entries->fieldIndex(u"Importo"_s)).value<Currency>() < Currency::fromInteger(1))
                return GridStyle{std::nullopt, std::nullopt, QColor(Qt::red)};
            return std::nullopt;
        });
        // Entry 4 is settled and negative, so both callbacks answer: the column's red wins over
        // the row's grey, while the small font still comes from the row.
        const QModelIndex settledNegative = m_model->indexOfDataSetRow(locate(4), Amount);
        QCOMPARE(settledNegative.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
        QCOMPARE(settledNegative.data(Qt::FontRole).value<QFont>(), small);
        QCOMPARE(settledNegative.siblingAtColumn(Text).data(Qt::ForegroundRole).value<QBrush>().color(),
                 QColor(Qt::gray));
        // Entry 1 is neither settled nor under 1, so the content style alone applies, and it sets
        // no colour.
        const QModelIndex open = m_model->indexOfDataSetRow(locate(1), Amount);
        QVERIFY(!open.data(Qt::ForegroundRole).isValid());
        QCOMPARE(open.data(Qt::FontRole).value<QFont>(), content);
        // Group rows take no row style, only the content's face in bold, so
        // they are as tall as the data rows.
        m_model->setGroupColumn(Party);
        // The first group holds entry 4, the one with both styles, so a style leaking from record
        // to group would show here.
        const QModelIndex group = m_model->index(0, Amount);
        QVERIFY(!group.data(Qt::ForegroundRole).isValid());
        QFont bold = content;
        bold.setBold(true);
        QCOMPARE(group.data(Qt::FontRole).value<QFont>(), bold);
    }

    void distinctValuesIgnoreTheirOwnColumnsConditions()
    {
        m_model->conditions().add(u"cxDestinatario"_s, Op::Equal, 1);
        m_model->conditions().add(u"Saldata"_s, Op::Equal, false);
        m_model->applyConditions();
        // The list ignores the condition on the party itself, so Verdi can still be chosen, but it
        // respects the one on Saldata, which leaves out Bianchi, whose entries are settled. Each
        // item pairs the shown text with its raw value.
        QCOMPARE(m_model->distinctValues(Party),
                 (QList<GridDistinctValue>{{u"Rossi Mario"_s, qint64(1)}, {u"Verdi Luca"_s, qint64(3)}}));
        // For another column both conditions count, leaving entries 1 and 3. Entry 3 was added
        // with a null Saldata and still passes the test for false.
        QCOMPARE(m_model->distinctValues(Date),
                 (QList<GridDistinctValue>{{u"16/12/2026"_s, QDate(2026, 12, 16)}, {u"21/12/2026"_s, QDate(2026, 12, 21)}}));
    }

    void queryResultsShowButNeverEdit()
    {
        Query query(m_connection.get());
        query.setSql({u"SELECT Id, Data, Descrizione FROM Movimenti WHERE TipoScadenza = :Tipo"_s});
        // Supplies the field types from the table's definition, so that Data is treated as a date:
        // it sorts by calendar and shows as "10/01/2027".
        query.setFieldTypes(entriesTable().fields);
        query.setParameter(0, 1);
        query.open();
        DataGridModel model;
        model.addColumn(GridColumn::plain(u"cxData"_s, u"Data"_s, u"Data"_s));
        model.addColumn(GridColumn::plain(u"cxDescrizione"_s, u"Descrizione"_s, u"Descrizione"_s));
        model.setDataSet(&query);
        // Editing is switched on for the model, yet the flags and setCellValue() must still
        // refuse, because the data set is a query result.
        model.setEditable(true);
        // Column 0 is Data in this small model; the Column enum does not apply to it.
        model.setSortColumn(0, Qt::DescendingOrder);
        QStringList texts;
        for (int r = 0; r < model.rowCount(); ++r)
            texts << model.index(r, 1).data().toString();
        QCOMPARE(texts, (QStringList{u"assicurazione"_s, u"Affitto 50% garage"_s, u"Bolletta luce"_s}));
        QCOMPARE(model.index(0, 0).data().toString(), u"10/01/2027"_s);
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
        QVERIFY_THROWS_EXCEPTION(Error, model.setCellValue(0, 1, u"x"_s));
        // The model stays attached while the query is closed and opened again. Type 0 selects
        // entries 1, 4 and 6, hence three rows.
        query.close();
        query.setParameter(0, 0);
        query.open();
        QCOMPARE(model.rowCount(), 3);
    }

    void cellEditsGoThroughTheCursor()
    {
        QVERIFY_THROWS_EXCEPTION(Error, m_model->setCellValue(locate(2), Text, u"x"_s)); // not editable yet
        m_model->setEditable(true);
        QVERIFY(m_model->flags(m_model->index(0, Settled)) & Qt::ItemIsUserCheckable);
        QVERIFY(!(m_model->flags(m_model->index(0, Type)) & Qt::ItemIsEditable));
        // Writing a cell moves the cursor to that record and puts it in edit state without saving
        // it. The next write, to the same record, joins the same pending edit.
        m_model->setCellValue(locate(2), Text, u"Bolletta gas"_s);
        QCOMPARE(m_entries->currentRow(), locate(2));
        QCOMPARE(m_entries->state(), DataSet::State::Edit);
        QVERIFY(m_model->setData(m_model->indexOfDataSetRow(locate(2), Settled), int(Qt::Unchecked), Qt::CheckStateRole));
        QVERIFY_THROWS_EXCEPTION(Error, m_model->setCellValue(locate(2), Text, QString(41, u'x')));
        // The rule runs when a record is saved. Writing to entry 3 means leaving entry 2, which
        // has to be saved first, so the rule's exception stops the move and the cursor stays where
        // it was.
        m_entries->setBeforePostRule([](TableCursor &) { throw SilentAbort(); });
        QVERIFY_THROWS_EXCEPTION(SilentAbort, m_model->setCellValue(locate(3), Text, u"altro"_s));
        QCOMPARE(m_entries->currentRow(), locate(2));
        // The rule has to go before the post, which it would otherwise refuse as well.
        m_entries->setBeforePostRule({});
        m_entries->post();
        QCOMPARE(m_model->indexOfDataSetRow(locate(2), Text).data().toString(), u"Bolletta gas"_s);
        QCOMPARE(m_model->indexOfDataSetRow(locate(2), Settled).data(Qt::CheckStateRole), QVariant(int(Qt::Unchecked)));
    }

    // setData is called from Qt's views, which exceptions must not cross: a
    // refusal makes it return false and waits, once, for the caller to show.
    void setDataRefusesWithoutThrowing_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("rule"); // what the save of the pending record throws
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<Refusal>("refusal");

        // Kept as int because Qt Test checks that the type of a value in a row matches the type
        // its column was declared with, and the enum would not.
        const int edit = Qt::EditRole;
        const int none = int(Refusal::None);
        QTest::newRow("accepted") << qint64(2) << int(Text) << QVariant(u"Bolletta gas"_s) << edit << none << true
                                  << Refusal::None;
        QTest::newRow("too long for the field") << qint64(2) << int(Text) << QVariant(QString(41, u'x')) << edit
                                                << none << false << Refusal::Shown;
        // A cell or role that cannot be edited simply returns false. There is nothing to tell the
        // user, so no refusal is kept.
        QTest::newRow("column not editable") << qint64(2) << int(Type) << QVariant(1) << edit << none << false
                                             << Refusal::None;
        QTest::newRow("role not editable") << qint64(2) << int(Text) << QVariant(u"x"_s) << int(Qt::DisplayRole)
                                           << none << false << Refusal::None;
        // The written record is 3 while 2 is pending. The refusal therefore comes from saving
        // entry 2, not from the new value.
        QTest::newRow("rule refuses the move with a message")
            << qint64(3) << int(Text) << QVariant(u"altro"_s) << edit << int(Refusal::Shown) << false << Refusal::Shown;
        QTest::newRow("rule refuses the move, having spoken")
            << qint64(3) << int(Settled) << QVariant(int(Qt::Checked)) << int(Qt::CheckStateRole)
            << int(Refusal::Silent) << false << Refusal::Silent;
    }

    void setDataRefusesWithoutThrowing()
    {
        QFETCH(qint64, id);
        QFETCH(int, column);
        QFETCH(QVariant, value);
        QFETCH(int, role);
        QFETCH(int, rule);
        QFETCH(bool, accepted);
        QFETCH(Refusal, refusal);

        m_model->setEditable(true);
        // Leaves entry 2 in a pending edit, so that a write to another record must first save it
        // and so run the rule.
        m_model->setCellValue(locate(2), Text, u"Bolletta acqua"_s);
        m_entries->setBeforePostRule([rule](TableCursor &) {
            if (Refusal(rule) == Refusal::Shown)
                throw Error(u"Data mancante."_s);
            if (Refusal(rule) == Refusal::Silent)
                throw SilentAbort();
        });
        // Starts as the opposite of what is expected, so the comparison cannot pass unless
        // setData() returned a value.
        bool result = !accepted;
        try {
            result = m_model->setData(m_model->indexOfDataSetRow(locate(id), column), value, role);
        } catch (...) {
            QFAIL("setData threw");
        }
        QCOMPARE(result, accepted);
        QCOMPARE(refusalOf(m_model->takeEditRefusal()), refusal);
        // Taking the refusal clears it, so the same message cannot be shown twice.
        QCOMPARE(refusalOf(m_model->takeEditRefusal()), Refusal::None);
        // Holds for accepted and refused writes alike: the pending edit of entry 2 is neither
        // saved nor lost.
        QCOMPARE(m_entries->currentRow(), locate(2));
        QCOMPARE(m_entries->state(), DataSet::State::Edit);
        // Takes the rule off while the record is still pending, before cleanup() releases the
        // model and the connection.
        m_entries->setBeforePostRule({});
    }
};

// Supplies a main() with an application object, which the pixmaps and fonts used here require. The
// moc output is included below it because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestDataGridModel)
#include "tst_datagridmodel.moc"
