// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchArchive.h"

#include "components/dialogs/MessageBox.h"
#include "components/recordstore/Connection.h"
#include "editing/SerieScadenze.h"
#include "store/ModuloDati.h"
#include "store/Schema.h"

#include <QFile>
#include <QSqlQuery>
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
    // The series length comes from the registration below, so 999 means one posted instalment and
    // 998 generated ones.
    const int quante = int(state.range(0));
    // Built once, outside the loop: each iteration adds its series to the rows left by the ones
    // before, so the archive grows during a run.
    BenchProgram program(100000);
    TableCursor *t = program.data->movimenti();
    SerieScadenze serie(program.data.get());
    for (auto _ : state) {
        // The fields are set on the freshly appended row, as the dialog would leave them, before
        // SalvaScadenza takes over that pending row.
        t->append();
        t->setValue(TipoScadenza, 1);
        t->setValue(Data, QDate(2027, 1, 31));
        t->setValue(IDDestinatari, 7);
        t->setValue(Descrizione, u"Rata mutuo"_s);
        // The same amount, in the same units, that SqliteInsertSeries binds as a plain integer.
        t->setValue(Importo, QVariant::fromValue(Currency::fromUnits(-12500000)));
        t->setValue(NumScadenze, quante);
        t->setValue(IDCadenze, 3);
        serie.SalvaScadenza(ModalitaScadenza::Nuova, false);
    }
    // Counts instalments rather than saves, which gives a rate per row: 10 iterations of 999 are
    // 9990 items.
    state.SetItemsProcessed(state.iterations() * quante);
}
BENCHMARK(GenerateSeries)->Arg(999)->Unit(benchmark::kMillisecond);

// The yardstick for GenerateSeries: SQLite writing the same instalments in
// one transaction with one prepared statement, on the same archive.
void SqliteInsertSeries(benchmark::State &state)
{
    const int quante = int(state.range(0));
    BenchProgram program(100000);
    Connection &connection = *program.data->connessione();
    QSqlQuery insert(connection.database());
    // Eighteen columns and eighteen placeholders; binding goes by position, so the value list in
    // the loop must keep this exact order.
    insert.prepare(u"INSERT INTO Movimenti (TipoScadenza, Data, Descrizione, Note, IDDestinatari, NumScadenze, "
                   "IDCadenze, Importo, Saldata, Anno, Ricorsivo, TrGrpRow, AnnoMese, NumeroScadenze, DataSaldo, "
                   "DataDocumento, NumDocumento, TotaleAcconto) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    // Declared outside the timing loop, so the dates run on from one iteration to the next. The
    // first row falls on 2027-02-28, as addMonths cuts the 31st to the month's last day, and the
    // following ones stay on the 28th.
    QDate data(2027, 1, 31);
    for (auto _ : state) {
        // One transaction per iteration, so 999 inserts share a single commit instead of paying
        // for one each.
        Transaction transaction(connection);
        for (int k = 1; k <= quante; ++k) {
            data = data.addMonths(1);
            const QVariantList values{1, data.toString(Qt::ISODate), u"Rata mutuo"_s, QVariant(), 7, quante, 3,
                                      qint64(-12500000), 0, QString::number(data.year()), 1, 4242,
                                      data.toString(u"yyyy-M"_s), QString::number(k), QVariant(), QVariant(),
                                      QVariant(), 0};
            for (int i = 0; i < values.size(); ++i)
                insert.bindValue(i, values[i]);
            insert.exec();
        }
        transaction.commit();
    }
    state.SetItemsProcessed(state.iterations() * quante);
}
BENCHMARK(SqliteInsertSeries)->Arg(999)->Unit(benchmark::kMillisecond);

} // namespace
