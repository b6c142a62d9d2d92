#include "BenchArchive.h"

#include "components/dialogs/MessageBox.h"
#include "editing/SerieScadenze.h"
#include "store/ModuloDati.h"
#include "store/Schema.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
using namespace Schema::Campo;

namespace {

// A new series saved through the deadline dialog's own save: instalment 1
// posted and marked, then the others generated, on a data module over a
// large archive.
void GenerateSeries(benchmark::State &state)
{
    const int quante = int(state.range(0));
    BenchProgram program(100000);
    TableCursor *t = program.data->TabMovimenti;
    SerieScadenze serie(program.data.get());
    for (auto _ : state) {
        t->append();
        t->setValue(TipoScadenza, 1);
        t->setValue(Data, QDate(2027, 1, 31));
        t->setValue(IDDestinatari, 7);
        t->setValue(Descrizione, u"Rata mutuo"_s);
        t->setValue(Importo, QVariant::fromValue(Currency::fromUnits(-12500000)));
        t->setValue(NumScadenze, quante);
        t->setValue(IDCadenze, 3);
        serie.SalvaScadenza(ModalitaScadenza::Nuova, false);
    }
    state.SetItemsProcessed(state.iterations() * quante);
}
BENCHMARK(GenerateSeries)->Arg(999)->Unit(benchmark::kMillisecond);

} // namespace
