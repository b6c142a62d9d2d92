// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchArchive.h"

#include "components/Clock.h"
#include "components/datagrid/DataGridView.h"
#include "components/dialogs/MessageBox.h"
#include "list/AggiornamentoElenco.h"
#include "list/ElencoScadenze.h"
#include "list/FiltroScadenze.h"
#include "store/ModuloDati.h"
#include "store/Schema.h"

#include "BenchServer.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// The filter panel's rebuild on the deadline list: the conditions emptied,
// made again from the panel (open deadlines, debits, next 30 days) and the
// 100,000 rows filtered again, grouped by counterparty.
void RebuildFilter(benchmark::State &state)
{
    ensureGuiApplication();
    const BenchArchive &archive = BenchArchive::get(int(state.range(0)));
    Clock::setFixedNow(archive.today.startOfDay());
    BenchProgram program(int(state.range(0)));
    DataGridView list;
    ElencoScadenze::configura(&list, program.data.get());
    list.setGroupIndex(FiltroScadenze::ColonnaNome, 0);
    FiltroScadenze::StatoPannello panel;
    panel.nonChiusi = true;
    panel.visualizza = 2;
    panel.periodo = 7;
    for (auto _ : state) {
        list.conditions().clear();
        for (const GridCondition &item : FiltroScadenze::condizioni(panel, Clock::today()))
            list.conditions().add(item);
        list.applyConditions();
    }
    Clock::setFixedNow({});
}
BENCHMARK(RebuildFilter)->Arg(100000)->Unit(benchmark::kMillisecond);

// The deadline list of one copy of the program following the archive, and
// another copy (its own connection) writing to it.
struct FollowingList
{
    FollowingList(const QString &archive, int deadlines)
    {
        MessageBox::setTestMode(true);
        if (archive.isEmpty())
            QFile::copy(BenchArchive::get(deadlines).path, folder.filePath(u"Archivio.mdb"_s));
        data = std::make_unique<ModuloDati>(folder.path());
        if (!archive.isEmpty()) {
            data->archivi().records = {ArchivioRecord{archive, folder.path()}};
            data->archivi().saveToFile(data->configFile());
        }
        data->apriAllAvvio();
        ElencoScadenze::configura(&list, data.get());
        list.setSortColumn(FiltroScadenze::ColonnaData);
        follow = std::make_unique<AggiornamentoElenco>(&list, data.get());
        follow->Periodico->stop();
        other.setDataSource(data->archivioInUso());
        other.open();
        versioned = other.engine().keepsRowVersions();
    }
    ~FollowingList()
    {
        follow.reset();
        data.reset();
        MessageBox::setTestMode(false);
    }

    // One deadline's amount changed by the other copy, as its cursor writes it.
    void changeOneAmount(qint64 units)
    {
        QSqlQuery q(other.database());
        q.prepare(versioned ? u"UPDATE Movimenti SET Importo = ?, Versione = Versione + 1 WHERE TrRowId = 500"_s
                            : u"UPDATE Movimenti SET Importo = ? WHERE TrRowId = 500"_s);
        q.addBindValue(units);
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
    }

    QTemporaryDir folder;
    std::unique_ptr<ModuloDati> data;
    DataGridView list;
    std::unique_ptr<AggiornamentoElenco> follow;
    Connection other;
    bool versioned = false;
};

// What the list does at each tick: `change` 0, nothing written elsewhere (the
// cost of asking); 1, one amount changed by another copy; 2, "Aggiorna" (F5)
// with nothing changed, the whole table read and compared.
void timeFollowing(benchmark::State &state, const QString &archive)
{
    ensureGuiApplication();
    FollowingList f(archive, int(state.range(0)));
    const int change = int(state.range(1));
    qint64 units = 10000;
    for (auto _ : state) {
        if (change == 1) {
            state.PauseTiming();
            f.changeOneAmount(units += 10000);
            state.ResumeTiming();
        }
        if (change == 2)
            f.follow->rileggi();
        else
            f.follow->controlla();
    }
}

void FollowArchive(benchmark::State &state)
{
    timeFollowing(state, {});
}
BENCHMARK(FollowArchive)->Args({100000, 0})->Args({100000, 1})->Args({100000, 2})->Unit(benchmark::kMillisecond);

void FollowArchiveOnServer(benchmark::State &state)
{
    QString whyNot;
    const BenchArchive *archive = BenchArchive::onServer(int(state.range(0)), &whyNot);
    if (!archive) {
        state.SkipWithError(qPrintable(whyNot));
        return;
    }
    timeFollowing(state, archive->path);
}
BENCHMARK(FollowArchiveOnServer)->Args({100000, 0})->Args({100000, 1})->Args({100000, 2})->Unit(benchmark::kMillisecond);

} // namespace
