// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchArchive.h"
#include "BenchServer.h"

#include "components/Clock.h"
#include "components/Errors.h"
#include "components/dialogs/MessageBox.h"
#include "components/recordstore/Connection.h"
#include "components/recordstore/Query.h"
#include "components/recordstore/TableCursor.h"
#include "store/Comandi.h"
#include "store/ModuloDati.h"
#include "store/Schema.h"

#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>
#include <malloc.h>

using namespace Qt::StringLiterals;

namespace {

// Heap bytes the process holds, large blocks mapped on their own included.
qint64 heapInUse()
{
    const struct mallinfo2 heap = mallinfo2();
    // Both fields are unsigned; as qint64, the difference of two readings can fall below zero
    // without wrapping round.
    return qint64(heap.uordblks + heap.hblkhd);
}

// Connecting to `archive` and reading every deadline into the shared cursor,
// as a start-up does; "bytes/row" is what the loaded rows hold on the heap, each.
void timeLoading(benchmark::State &state, const QString &archive)
{
    // Set again on each pass and read after the loop, so the two counters show the last pass only.
    qint64 rowBytes = 0, heldBytes = 0;
    for (auto _ : state) {
        // Read before the connection exists, so what the connection itself allocates is counted in
        // with the rows. The cursor and connection of the previous pass are already destroyed by
        // now.
        const qint64 before = heapInUse();
        Connection c;
        c.setDataSource(archive);
        c.open();
        TableCursor movimenti(&c, Schema::movimenti());
        movimenti.open();
        benchmark::DoNotOptimize(movimenti.recordCount());
        // qMax keeps an empty archive from dividing by zero. The division drops the fraction:
        // 25,050,000 bytes over 100,000 rows give 250.
        rowBytes = (heapInUse() - before) / qMax(1, movimenti.recordCount());
        // The cursor's own count, to set beside the heap's growth, which also takes in everything
        // else allocated since the first reading.
        heldBytes = movimenti.bytesHeld() / qMax(1, movimenti.recordCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["bytes/row"] = double(rowBytes);
    state.counters["held/row"] = double(heldBytes);
}

void LoadDeadlines(benchmark::State &state)
{
    // The archive is obtained while the argument is evaluated, before the timed loop starts, so
    // preparing it is not measured.
    timeLoading(state, BenchArchive::get(int(state.range(0))).path);
}
BENCHMARK(LoadDeadlines)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same over the local PostgreSQL server, to set beside LoadDeadlines.
void LoadDeadlinesOnServer(benchmark::State &state)
{
    QString whyNot;
    const BenchArchive *archive = BenchArchive::onServer(int(state.range(0)), &whyNot);
    // A null archive means the server can't be used here: the benchmark is reported as skipped,
    // with the reason, and must return without entering the loop.
    if (!archive) {
        state.SkipWithError(qPrintable(whyNot));
        return;
    }
    timeLoading(state, archive->path);
}
BENCHMARK(LoadDeadlinesOnServer)->Arg(100000)->Unit(benchmark::kMillisecond);

// Several PCs saving deadlines at once on the server, each on its own
// connection, each save its own transaction; every PC also raises the
// amount of one deadline they all share, reading it again whenever another
// PC changed it first. Every row must be there and no raise lost.
void ConcurrentPosts(benchmark::State &state)
{
    constexpr int Raises = 50;
    const int pcs = int(state.range(0));
    const int perPc = int(state.range(1));
    QString whyNot;
    const QString address = benchServerDatabase(u"bench_concurrent"_s, &whyNot);
    if (address.isEmpty()) {
        state.SkipWithError(qPrintable(whyNot));
        return;
    }
    // Key of the deadline that all the PCs raise; its amount starts at 0 units and each raise adds
    // 1, so at the end the amount is the number of raises that were kept.
    qint64 shared = 0;
    {
        Connection setup;
        setup.setDataSource(address);
        setup.open();
        Schema::createArchive(setup);
        TableCursor movimenti(&setup, Schema::movimenti());
        movimenti.open();
        movimenti.append();
        movimenti.setValue(Schema::Campo::Data, QDate(2026, 1, 1));
        movimenti.setValue(Schema::Campo::Importo, QVariant::fromValue(Currency::fromUnits(0)));
        movimenti.post();
        shared = movimenti.asInteger(Schema::Campo::TrRowId);
    }
    // Raised by all the threads at once, hence atomic.
    std::atomic<int> refused = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<Connection>> connections;
        // The vector is filled before any thread starts, so no thread looks up its connection
        // while the vector is still growing.
        for (int i = 0; i < pcs; ++i) {
            connections.push_back(std::make_unique<Connection>());
            connections.back()->setDataSource(address);
        }
        std::vector<std::thread> threads;
        for (int i = 0; i < pcs; ++i)
            threads.emplace_back([&, i] {
                Connection &c = *connections[i];
                // Opened and closed inside the thread, because Qt lets a database connection be
                // used only from the thread that created it.
                c.open();
                TableCursor movimenti(&c, Schema::movimenti());
                movimenti.open();
                for (int n = 0; n < perPc; ++n) {
                    movimenti.append();
                    movimenti.setValue(Schema::Campo::Data, QDate(2026, 1, 1).addDays(n));
                    movimenti.setValue(Schema::Campo::Descrizione, QStringLiteral("PC %1 n. %2").arg(i).arg(n));
                    movimenti.setValue(Schema::Campo::Importo, QVariant::fromValue(Currency::fromUnits(10000)));
                    movimenti.post();
                }
                for (int n = 0; n < Raises; ++n) {
                    // Left only after a post that succeeds, so each round adds exactly 1. If two
                    // PCs both read 7 and one saves 8, the other's post is refused; it then reads
                    // 8 and saves 9.
                    for (;;) {
                        movimenti.locate(Schema::Campo::TrRowId, shared);
                        movimenti.edit();
                        const qint64 now = movimenti.asCurrency(Schema::Campo::Importo).units();
                        movimenti.setValue(Schema::Campo::Importo, QVariant::fromValue(Currency::fromUnits(now + 1)));
                        try {
                            movimenti.post();
                            break;
                        } catch (const Error &) {
                            ++refused; // read again: the next try starts from the other PC's amount
                            // Drops the refused edit, so that the next try starts on a row with no
                            // change pending.
                            movimenti.cancel();
                        }
                    }
                }
                c.close();
            });
        // The threads use the connections and the counters by reference, so they must all end
        // before this pass's vectors are destroyed.
        for (std::thread &t : threads)
            t.join();
    }
    // A new connection reads what the database really holds, not what a cursor has in memory.
    Connection check;
    check.setDataSource(address);
    check.open();
    QSqlQuery q(check.database());
    q.exec(u"SELECT count(*) FROM Movimenti"_s);
    q.next();
    const qint64 rows = q.value(0).toLongLong();
    q.exec(u"SELECT Importo FROM Movimenti WHERE TrRowId = %1"_s.arg(shared));
    q.next();
    const qint64 raised = q.value(0).toLongLong();
    // The 1 is the shared deadline. Rows pile up from pass to pass: with 4 PCs and 1000 deadlines
    // each, one pass must leave 4001 rows and 200 raises, two passes 8001 and 400. This counts on
    // the table being empty before the setup.
    const qint64 expectedRows = 1 + state.iterations() * pcs * perPc;
    const qint64 expectedRaises = state.iterations() * pcs * Raises;
    if (rows != expectedRows || raised != expectedRaises)
        state.SkipWithError(qPrintable(u"lost: %1 of %2 rows, %3 of %4 raises"_s.arg(rows).arg(expectedRows)
                                           .arg(raised).arg(expectedRaises)));
    // Only the new deadlines count as items, though the time of the raises is in the measure too.
    state.SetItemsProcessed(state.iterations() * pcs * perPc);
    state.counters["refused_then_retried"] = double(refused);
}
// The work is done in other threads, whose CPU time the main thread's clock would miss, so elapsed
// time is used.
BENCHMARK(ConcurrentPosts)->Args({4, 1000})->Unit(benchmark::kMillisecond)->UseRealTime();

// The overdue query alone, without the reminder grid that OverdueCheck builds on it; the
// difference between the two is the cost of the grid.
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
        // Closed so that each open runs the query again; the first pass closes a query that was
        // never opened.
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
    // Started once, outside the loop, so only the saves are timed. Every pass leaves one more
    // deadline in the table.
    BenchProgram program(100000);
    TableCursor *t = program.data->movimenti();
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
        // The output is discarded, so neither a terminal nor a pipe read by this process slows the
        // shell down.
        shell.setStandardOutputFile(QProcess::nullDevice());
        shell.start(u"sqlite3"_s, {archive.path, u"SELECT * FROM Movimenti"_s});
        // -1 removes the default limit of 30 seconds. Starting the shell is part of the time
        // measured.
        shell.waitForFinished(-1);
    }
}
// The shell is a child process, so its work shows in the elapsed time and not in this process's
// CPU time.
BENCHMARK(SqliteShellSelectAll)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
