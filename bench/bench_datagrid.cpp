// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchArchive.h"
#include "BenchServer.h"

#include "components/Clock.h"
#include "components/datagrid/DataGridModel.h"
#include "components/datagrid/DataGridView.h"
#include "components/recordstore/Connection.h"
#include "components/recordstore/TableCursor.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>

using namespace Qt::StringLiterals;

namespace {

// Times the data grid on a generated deadline list: binding it, grouping with sums, filtering and
// moving single records, with a plain SQL query for comparison. A benchmark asks DeadlineArchive
// for a size; the rows are generated at the first request, before the timed loop, and shared
// afterwards. Each benchmark then puts its own model or view on the shared cursors, so it must
// leave the records as it found them.
constexpr int Counterparties = 2000;

// The INSERT in DeadlineArchive, the columns and the filter conditions all refer to these fields
// by name, so a renamed field has to change in each of them.
TableDef deadlineTable()
{
    return {u"Scadenze"_s,
            u"IDScadenze"_s,
            {FieldDef::key(u"IDScadenze"_s), FieldDef::smallInt(u"TipoScadenza"_s), FieldDef::date(u"Data"_s),
             FieldDef::text(u"Descrizione"_s, 60), FieldDef::integer(u"IDDestinatari"_s),
             FieldDef::currency(u"Importo"_s), FieldDef::boolean(u"Saldata"_s)}};
}

TableDef counterpartyTable()
{
    return {u"Destinatari"_s, u"IDDestinatari"_s, {FieldDef::key(u"IDDestinatari"_s), FieldDef::text(u"Nome"_s, 60)}};
}


// A deadline archive of `rows` rows generated with a fixed seed, opened once
// and shared by every benchmark of that size.
struct DeadlineArchive
{
    // Declared before the connection so that it is destroyed after it: the database file is closed
    // before its folder is deleted.
    QTemporaryDir dir;
    std::unique_ptr<Connection> connection;
    TableCursor *deadlines = nullptr;
    TableCursor *counterparties = nullptr;

    // On a file of its own, or in the server database `source`.
    explicit DeadlineArchive(int rows, const QString &source = {})
    {
        connection = std::make_unique<Connection>();
        connection->setDataSource(source.isEmpty() ? dir.filePath(u"bench.db"_s) : source);
        connection->open(Engine::OpenMode::CreateIfMissing);
        const Engine &engine = connection->engine();
        QSqlQuery q(connection->database());
        // The engine words the statement for its own database, which lets the same constructor
        // serve SQLite and PostgreSQL.
        q.exec(engine.createTableSql(deadlineTable()));
        q.exec(engine.createTableSql(counterpartyTable()));
        // The generator's output is fixed by the C++ standard but that of the distributions is
        // not, so another standard library may produce other rows from the same seed.
        std::mt19937 random(20261216);
        Transaction transaction(*connection);
        q.prepare(u"INSERT INTO Destinatari (Nome) VALUES (?)"_s);
        for (int i = 0; i < Counterparties; ++i) {
            // Random numbers keep the names out of step with the keys, so ordering by name is real
            // work. Two counterparties may draw the same name.
            q.addBindValue(u"Destinatario %1"_s.arg(std::uniform_int_distribution<int>(0, 999999)(random)));
            q.exec();
        }
        q.prepare(u"INSERT INTO Scadenze (TipoScadenza, Data, Descrizione, IDDestinatari, Importo, Saldata) "
                  "VALUES (?, ?, ?, ?, ?, ?)"_s);
        const QDate start(2024, 1, 1);
        for (int i = 0; i < rows; ++i) {
            q.addBindValue(std::uniform_int_distribution<int>(0, 1)(random));
            // Day 0 is 1 January 2024 and day 1095 is 31 December 2026, so the dates cover exactly
            // three years.
            q.addBindValue(engine.toStorage(FieldType::Date,
                                            start.addDays(std::uniform_int_distribution<int>(0, 1095)(random))));
            q.addBindValue(u"Scadenza %1"_s.arg(std::uniform_int_distribution<int>(0, 50000)(random)));
            q.addBindValue(std::uniform_int_distribution<int>(1, Counterparties)(random));
            // The range runs from -100000000 to 500000000 units, so about one amount in six is
            // negative, whatever the row's type.
            q.addBindValue(engine.toStorage(
                FieldType::Currency,
                QVariant::fromValue(Currency::fromUnits(std::uniform_int_distribution<qint64>(-100000000, 500000000)(random)))));
            // One row in four is settled; the other three pass the filter on unsettled deadlines.
            q.addBindValue(std::uniform_int_distribution<int>(0, 3)(random) == 0 ? 1 : 0);
            q.exec();
        }
        transaction.commit();
        counterparties = new TableCursor(connection.get(), counterpartyTable(), connection.get());
        deadlines = new TableCursor(connection.get(), deadlineTable(), connection.get());
        // Opened only now that the rows are committed, so the cursors start on the complete
        // tables.
        counterparties->open();
        deadlines->open();
    }

    // The same rows in a database of the throwaway PostgreSQL server.
    static DeadlineArchive *onServer(int rows, QString *whyNot)
    {
        ensureGuiApplication();
        static std::map<int, std::unique_ptr<DeadlineArchive>> archives;
        auto &archive = archives[rows];
        if (!archive) {
            // The grid prefix keeps this database apart from those of BenchArchive::onServer,
            // which would otherwise be dropped when this one is recreated.
            const QString address = benchServerDatabase(u"bench_grid_%1"_s.arg(rows), whyNot);
            if (address.isEmpty())
                return nullptr;
            archive = std::make_unique<DeadlineArchive>(rows, address);
        }
        return archive.get();
    }

    static DeadlineArchive &of(int rows)
    {
        // The application object is never deleted, so it still exists when the static archives are
        // destroyed at exit.
        ensureGuiApplication();
        static std::map<int, std::unique_ptr<DeadlineArchive>> archives;
        auto &archive = archives[rows];
        if (!archive)
            archive = std::make_unique<DeadlineArchive>(rows);
        return *archive;
    }

    // The order matters, because the benchmarks pass positions to the model: 1 is the date, 3 the
    // counterparty and 4 the amount. A column inserted before these would silently change what is
    // sorted, grouped or summed.
    QList<GridColumn> columns() const
    {
        GridColumn amount = GridColumn::plain(u"cxGrid1DBImporto"_s, u"Importo"_s, u"Importo"_s);
        amount.alignment = Qt::AlignRight | Qt::AlignVCenter;
        return {GridColumn::imageList(u"cxGrid1DBTipo"_s, u"TipoScadenza"_s, u"Tipo"_s,
                                      {{0, QIcon(), u"Entrata"_s}, {1, QIcon(), u"Uscita"_s}}),
                GridColumn::plain(u"cxGrid1DBData"_s, u"Data"_s, u"Data"_s),
                GridColumn::plain(u"cxGrid1DBDescrizione"_s, u"Descrizione"_s, u"Descrizione"_s),
                GridColumn::lookup(u"cxGrid1DBNome"_s, u"IDDestinatari"_s, u"Destinatario"_s, counterparties,
                                   u"IDDestinatari"_s, u"Nome"_s),
                amount,
                GridColumn::plain(u"cxGrid1DBSaldata"_s, u"Saldata"_s, u"Saldata"_s)};
    }

    // Each call gives a new model, so no grouping, order or filter carries over from another
    // benchmark; only the cursor underneath is shared.
    std::unique_ptr<DataGridModel> boundModel() const
    {
        auto model = std::make_unique<DataGridModel>();
        for (const GridColumn &column : columns())
            model->addColumn(column);
        model->setDataSet(deadlines);
        return model;
    }
};

// The deadline list as it opens: columns, the data set, ordered by date.
void BindDeadlineList(benchmark::State &state)
{
    DeadlineArchive &archive = DeadlineArchive::of(int(state.range(0)));
    for (auto _ : state) {
        // The model is also destroyed inside the loop, so its teardown is part of the measured
        // time.
        auto model = archive.boundModel();
        model->setSortColumn(1);
        benchmark::DoNotOptimize(model->shownRecordCount());
    }
}
BENCHMARK(BindDeadlineList)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same through the widget, with its tree, header and filter row.
void BindDeadlineListView(benchmark::State &state)
{
    DeadlineArchive &archive = DeadlineArchive::of(int(state.range(0)));
    // ensureGuiApplication accepts an application object of whatever kind already exists, and
    // creating a widget without a QApplication aborts the whole process. Skipping gives up this
    // benchmark alone.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        state.SkipWithError("another benchmark made a core application first; widgets need QApplication");
        return;
    }
    for (auto _ : state) {
        DataGridView view;
        for (const GridColumn &column : archive.columns())
            view.addColumn(column);
        view.setFilterRowVisible(true);
        view.setFooterSum(u"cxGrid1DBImporto"_s);
        view.setDataSet(archive.deadlines);
        // The view takes column identifiers where the model takes positions; this is the model's
        // column 1.
        view.setSortColumn(u"cxGrid1DBData"_s);
        benchmark::DoNotOptimize(view.focusedDataSetRow());
    }
}
BENCHMARK(BindDeadlineListView)->Arg(100000)->Unit(benchmark::kMillisecond);

// Grouping every row by counterparty with a sum per group.
void timeGrouping(benchmark::State &state, const DeadlineArchive &archive)
{
    auto model = archive.boundModel();
    // Set before the loop, so that each grouping has the sums to work out as well.
    model->setGroupSumColumn(4);
    for (auto _ : state) {
        model->setGroupColumn(3);
        // Asking for the row count inside the timing charges the grouping with work that would be
        // put off until then.
        benchmark::DoNotOptimize(model->rowCount());
        state.PauseTiming();
        // Each round must start from the ungrouped list, or the next call would ask for the
        // grouping already in place.
        model->setGroupColumn(-1);
        state.ResumeTiming();
    }
}

void GroupByCounterparty(benchmark::State &state)
{
    timeGrouping(state, DeadlineArchive::of(int(state.range(0))));
}
BENCHMARK(GroupByCounterparty)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same over rows read from the local PostgreSQL server.
void GroupByCounterpartyOnServer(benchmark::State &state)
{
    QString whyNot;
    DeadlineArchive *archive = DeadlineArchive::onServer(int(state.range(0)), &whyNot);
    if (!archive) {
        state.SkipWithError(qPrintable(whyNot));
        return;
    }
    timeGrouping(state, *archive);
}
BENCHMARK(GroupByCounterpartyOnServer)->Arg(100000)->Unit(benchmark::kMillisecond);

// Filters the list down to unsettled deadlines of type 1 that are due by today. Building the three
// conditions is timed together with applying them.
void ApplyConditions(benchmark::State &state)
{
    DeadlineArchive &archive = DeadlineArchive::of(int(state.range(0)));
    auto model = archive.boundModel();
    // The rows end in 2026 but today moves on, so the number that passes depends on the day of the
    // run. From the end of 2026 every date passes and about three eighths of the rows remain:
    // three quarters unsettled, half of those of type 1.
    const QDate today = Clock::today();
    for (auto _ : state) {
        GridConditions &conditions = model->conditions();
        // Without this, the conditions of every earlier round would pile up in the model.
        conditions.clear();
        conditions.add(u"Saldata"_s, GridCondition::Operator::Equal, false);
        conditions.add(u"cxGrid1DBData"_s, GridCondition::Operator::LessEqual, today);
        conditions.add(u"TipoScadenza"_s, GridCondition::Operator::Equal, 1);
        model->applyConditions();
        benchmark::DoNotOptimize(model->shownRecordCount());
    }
}
BENCHMARK(ApplyConditions)->Arg(100000)->Unit(benchmark::kMillisecond);

// One record moved to another counterparty and back (edit, cancel) in the
// grouped, sorted, filtered list: two moves between groups, each of which
// must touch that record alone, not rebuild the list.
void OneRowChanged(benchmark::State &state)
{
    DeadlineArchive &archive = DeadlineArchive::of(int(state.range(0)));
    auto model = archive.boundModel();
    model->conditions().add(u"Saldata"_s, GridCondition::Operator::Equal, false);
    model->applyConditions();
    model->setGroupSumColumn(4);
    model->setGroupColumn(3);
    model->setSortColumn(1);
    TableCursor *deadlines = archive.deadlines;
    // Counts the cursor's records, not the lines of the list, so about one visit in four falls on
    // a settled record that the filter hides.
    int row = 0;
    for (auto _ : state) {
        deadlines->moveTo(row);
        deadlines->edit();
        // Moves to the next counterparty and wraps round: 5 becomes 6 and 2000 becomes 1. The
        // result always differs from the old value and stays within the generated range.
        deadlines->setValue(u"IDDestinatari"_s, deadlines->asInteger(u"IDDestinatari"_s) % Counterparties + 1);
        deadlines->cancel();
        // A large step scatters the visits over the table: with 100000 records, 95028 is followed
        // by 2947. As 7919 is prime and does not divide 100000, every record is visited once
        // before one repeats.
        row = (row + 7919) % deadlines->recordCount();
    }
}
BENCHMARK(OneRowChanged)->Arg(100000)->Unit(benchmark::kMicrosecond);

// What the database engine takes for the same sums, as a yardstick.
void SqliteGroupBy(benchmark::State &state)
{
    DeadlineArchive &archive = DeadlineArchive::of(int(state.range(0)));
    for (auto _ : state) {
        // Made anew in each round, so preparing the statement is timed along with running it.
        QSqlQuery q(archive.connection->database());
        q.setForwardOnly(true);
        // Groups by name, not by key, so counterparties that share a name fall into one sum.
        q.exec(u"SELECT d.Nome, SUM(m.Importo) FROM Scadenze m JOIN Destinatari d "
               "ON d.IDDestinatari = m.IDDestinatari GROUP BY d.Nome"_s);
        qint64 total = 0;
        // SQLite hands over rows as they are asked for, so all of them are read to time the whole
        // query.
        while (q.next())
            total += q.value(1).toLongLong();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(SqliteGroupBy)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
