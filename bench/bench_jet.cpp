// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/jet/JetReader.h"
#include "components/recordstore/Connection.h"
#include "components/values/Currency.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// JET_TESTDATA has to be defined by the build as a string literal, since it is joined to the file
// name at compile time.
const QString Nwind = QStringLiteral(JET_TESTDATA "/nwind.mdb");
const QString LargestTable = u"Order Details"_s;

// nwind.mdb's largest table read through the reader and written into a new
// SQLite database in one transaction, values bound as parameters: the work a
// conversion does per row.
void ConvertJet(benchmark::State &state)
{
    // Checked before the timing loop, which must not be entered once the benchmark has been
    // skipped.
    if (!QFile::exists(Nwind)) {
        state.SkipWithError("nwind.mdb is not present");
        return;
    }
    QTemporaryDir dir;
    qint64 rows = 0;
    int round = 0;
    for (auto _ : state) {
        JetReader reader(Nwind);
        JetTable table = reader.table(LargestTable);
        Connection target;
        // A new file each time, copia1.db, then copia2.db, so that CREATE TABLE always meets an
        // empty database.
        target.setDataSource(dir.filePath(u"copia%1.db"_s.arg(++round)));
        target.open(Engine::OpenMode::CreateIfMissing);
        QSqlQuery q(target.openDatabase());
        QStringList columns, marks;
        for (int i = 0; i < table.columns().size(); ++i) {
            // Columns get plain numbered names, so source names with spaces need no quoting. For
            // three columns the lists are "c0, c1, c2" and "?, ?, ?". No type is declared, so
            // SQLite keeps each value as it was bound.
            columns.append(u"c%1"_s.arg(i));
            marks.append(u"?"_s);
        }
        q.exec(u"CREATE TABLE t (%1)"_s.arg(columns.join(u", "_s)));
        Transaction transaction(target);
        // SQLite compiles the statement against the existing schema, so the table has to be
        // created first.
        q.prepare(u"INSERT INTO t VALUES (%1)"_s.arg(marks.join(u", "_s)));
        RecordValues row;
        // Reset on each pass, so after the loop it holds the rows of one pass and can be
        // multiplied by the iterations.
        rows = 0;
        while (table.next(row)) {
            // A Currency is bound as its integer units, since the SQL driver does not know that
            // type; other values go in as they were read.
            for (int i = 0; i < row.size(); ++i)
                q.bindValue(i, row[i].typeId() == qMetaTypeId<Currency>() ? QVariant(row[i].value<Currency>().units()) : row[i]);
            q.exec();
            ++rows;
        }
        transaction.commit();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(ConvertJet)->Unit(benchmark::kMillisecond);

// The reading alone, to tell it from the writing.
void ReadJet(benchmark::State &state)
{
    if (!QFile::exists(Nwind)) {
        state.SkipWithError("nwind.mdb is not present");
        return;
    }
    qint64 rows = 0;
    for (auto _ : state) {
        // The reader is opened again each time, as in ConvertJet, so the difference between the
        // two is the cost of writing.
        JetReader reader(Nwind);
        JetTable table = reader.table(LargestTable);
        RecordValues row;
        rows = 0;
        while (table.next(row))
            ++rows;
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(ReadJet)->Unit(benchmark::kMillisecond);

// The same table printed by mdb-export, the yardstick for the reader.
void MdbExportSameTable(benchmark::State &state)
{
    // findExecutable returns an empty string when the tool is not in the PATH.
    if (!QFile::exists(Nwind) || QStandardPaths::findExecutable(u"mdb-export"_s).isEmpty()) {
        state.SkipWithError("nwind.mdb or mdb-export is not present");
        return;
    }
    for (auto _ : state) {
        QProcess p;
        p.start(u"mdb-export"_s, {Nwind, LargestTable});
        // -1 waits without a time limit; QProcess buffers the output in memory meanwhile.
        p.waitForFinished(-1);
        benchmark::DoNotOptimize(p.readAllStandardOutput().size());
    }
}
// Real time is the one to compare with ReadJet, as the export runs in another process.
BENCHMARK(MdbExportSameTable)->Unit(benchmark::kMillisecond);

}
