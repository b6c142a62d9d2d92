// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchArchive.h"

#include "components/datagrid/DataGridModel.h"
#include "components/recordstore/Connection.h"
#include "components/recordstore/Query.h"
#include "components/recordstore/TableCursor.h"
#include "store/Comandi.h"
#include "store/Schema.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
using namespace Schema::Campo;

namespace {

// The whole overdue check up to the reminder's rows being ready: the query
// run again with today's date and the reminder list rebuilt from it, with
// the counterparty looked up by name.
void OverdueCheck(benchmark::State &state)
{
    const BenchArchive &archive = BenchArchive::get(int(state.range(0)));
    Connection c;
    c.setDataSource(archive.path);
    c.open();
    TableCursor destinatari(&c, Schema::destinatari());
    destinatari.open();
    Query overdue(&c);
    overdue.setSql(Comandi::controllaScade());
    overdue.setFieldTypes(Schema::movimenti().fields);
    DataGridModel reminder;
    reminder.addColumn(GridColumn::plain(u"Data"_s, Data, u"Data Scadenza"_s, 80));
    reminder.addColumn(GridColumn::lookup(u"Nome"_s, IDDestinatari, u"Nome"_s, &destinatari, IDDestinatari, Nome, 150));
    reminder.addColumn(GridColumn::plain(u"Importo"_s, Importo, Importo, 85));
    reminder.addColumn(GridColumn::plain(u"Descrizione"_s, Descrizione, Descrizione, 220));
    reminder.setDataSet(&overdue);
    for (auto _ : state) {
        overdue.close();
        overdue.setParameter(0, archive.today);
        overdue.open();
        benchmark::DoNotOptimize(reminder.rowCount());
    }
    state.counters["overdue"] = overdue.recordCount();
}
BENCHMARK(OverdueCheck)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
