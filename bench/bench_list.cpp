#include "BenchArchive.h"

#include "components/Clock.h"
#include "components/datagrid/DataGridView.h"
#include "components/dialogs/MessageBox.h"
#include "list/ElencoScadenze.h"
#include "list/FiltroScadenze.h"
#include "store/ModuloDati.h"

#include <QFile>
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

} // namespace
