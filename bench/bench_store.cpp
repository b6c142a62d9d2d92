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

#include <malloc.h>

using namespace Qt::StringLiterals;

namespace {

// Heap bytes the process holds, large blocks mapped on their own included.
qint64 heapInUse()
{
    const struct mallinfo2 heap = mallinfo2();
    return qint64(heap.uordblks + heap.hblkhd);
}


// Connecting and reading every deadline into the shared cursor, as a start-up
// does; "bytes/row" is what the loaded rows hold on the heap, each.
void LoadDeadlines(benchmark::State &state)
{
    const BenchArchive &archive = BenchArchive::get(int(state.range(0)));
    qint64 rowBytes = 0, heldBytes = 0;
    for (auto _ : state) {
        const qint64 before = heapInUse();
        Connection c;
        c.setDataSource(archive.path);
        c.open();
        TableCursor movimenti(&c, Schema::movimenti());
        movimenti.open();
        benchmark::DoNotOptimize(movimenti.recordCount());
        rowBytes = (heapInUse() - before) / qMax(1, movimenti.recordCount());
        heldBytes = movimenti.bytesHeld() / qMax(1, movimenti.recordCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["bytes/row"] = double(rowBytes);
    state.counters["held/row"] = double(heldBytes);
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
