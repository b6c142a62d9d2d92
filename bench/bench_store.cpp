#include "BenchArchive.h"

#include "components/Clock.h"
#include "components/dialogs/MessageBox.h"
#include "components/recordstore/Connection.h"
#include "components/recordstore/Query.h"
#include "components/recordstore/TableCursor.h"
#include "store/Comandi.h"
#include "store/ModuloDati.h"
#include "store/Schema.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {


// Connecting and reading every deadline into the shared cursor, as a start-up does.
void LoadDeadlines(benchmark::State &state)
{
    const BenchArchive &archive = BenchArchive::get(int(state.range(0)));
    for (auto _ : state) {
        Connection c;
        c.setDataSource(archive.path);
        c.open();
        TableCursor movimenti(&c, Schema::movimenti());
        movimenti.open();
        benchmark::DoNotOptimize(movimenti.recordCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(LoadDeadlines)->Arg(100000)->Unit(benchmark::kMillisecond);

void OverdueQuery(benchmark::State &state)
{
    const BenchArchive &archive = BenchArchive::get(int(state.range(0)));
    Connection c;
    c.setDataSource(archive.path);
    c.open();
    Query overdue(&c);
    overdue.setSql(Comandi::controllaScade());
    overdue.setFieldTypes(Schema::movimenti().fields);
    int rows = 0;
    for (auto _ : state) {
        overdue.close();
        overdue.setParameter(0, archive.today);
        overdue.open();
        rows = overdue.recordCount();
    }
    state.counters["overdue"] = rows;
}
BENCHMARK(OverdueQuery)->Arg(100000)->Unit(benchmark::kMillisecond);

// One deadline saved through the cursor with its rule, on a large archive.
void PostDeadline(benchmark::State &state)
{
    BenchProgram program(100000);
    TableCursor *t = program.data->TabMovimenti;
    for (auto _ : state) {
        t->append();
        t->setValue(u"Data"_s, QDate(2027, 1, 31));
        t->setValue(u"IDDestinatari"_s, 7);
        t->setValue(u"Descrizione"_s, u"Canone di locazione"_s);
        t->setValue(u"Importo"_s, QVariant::fromValue(Currency::fromUnits(-12500000)));
        t->post();
    }
}
BENCHMARK(PostDeadline)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// What the sqlite3 shell takes to print every deadline: the yardstick for
// LoadDeadlines.
void SqliteShellSelectAll(benchmark::State &state)
{
    const BenchArchive &archive = BenchArchive::get(int(state.range(0)));
    if (QStandardPaths::findExecutable(u"sqlite3"_s).isEmpty()) {
        state.SkipWithError("sqlite3 shell not installed");
        return;
    }
    for (auto _ : state) {
        QProcess shell;
        shell.setStandardOutputFile(QProcess::nullDevice());
        shell.start(u"sqlite3"_s, {archive.path, u"SELECT * FROM Movimenti"_s});
        shell.waitForFinished(-1);
    }
}
BENCHMARK(SqliteShellSelectAll)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
