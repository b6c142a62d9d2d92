// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchArchive.h"

#include "components/backup/SqliteBackup.h"
#include "copie/CopiaArchivio.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Each iteration writes a new file, removed outside the timing.
template<typename Copy>
void timeCopies(benchmark::State &state, Copy copy)
{
    const BenchArchive &archive = BenchArchive::get(int(state.range(0)));
    QTemporaryDir dir;
    int n = 0;
    for (auto _ : state) {
        const QString target = dir.filePath(u"Archivio-%1.mdb"_s.arg(++n));
        copy(archive.path, target);
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(archive.path).size());
}

// The copy the program makes: SQLite's online backup into a temporary
// name, PRAGMA quick_check, the archive check and the count of deadlines,
// then the rename.
void BackupArchive(benchmark::State &state)
{
    timeCopies(state, [](const QString &source, const QString &target) {
        SqliteBackup::copy(source, target, [](const QString &copy) { verificaCopia(copy); });
    });
}

// The same with VACUUM INTO in place of the online backup.
void BackupArchiveVacuumInto(benchmark::State &state)
{
    timeCopies(state, [](const QString &source, const QString &target) {
        SqliteBackup::copy(source, target, [](const QString &copy) { verificaCopia(copy); },
                           SqliteBackup::Method::VacuumInto);
    });
}

// The bare copies, unchecked, to see what each method costs by itself.
void CopyOnlinePages(benchmark::State &state)
{
    timeCopies(state, [](const QString &source, const QString &target) {
        SqliteBackup::copy(source, target, {}, SqliteBackup::Method::OnlinePages);
    });
}

void CopyVacuumInto(benchmark::State &state)
{
    timeCopies(state, [](const QString &source, const QString &target) {
        SqliteBackup::copy(source, target, {}, SqliteBackup::Method::VacuumInto);
    });
}

// What a user would run by hand: sqlite3 ARCHIVE ".backup COPY".
void SqliteShellBackup(benchmark::State &state)
{
    const QString shell = QStandardPaths::findExecutable(u"sqlite3"_s);
    if (shell.isEmpty()) {
        state.SkipWithError("sqlite3 is not installed");
        return;
    }
    timeCopies(state, [&](const QString &source, const QString &target) {
        QProcess::execute(shell, {source, u".backup '%1'"_s.arg(target)});
    });
}

}

BENCHMARK(BackupArchive)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteShellBackup)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BackupArchiveVacuumInto)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyOnlinePages)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyVacuumInto)->Arg(100000)->Unit(benchmark::kMillisecond);
