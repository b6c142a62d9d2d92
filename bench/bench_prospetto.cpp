// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchArchive.h"

#include "components/Errors.h"
#include "components/recordstore/Connection.h"
#include "components/recordstore/TableCursor.h"
#include "store/ProspettoCassa.h"
#include "store/Schema.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int Mesi = 24;

// The generated archive, with a payment on account on every fifth deadline,
// in a copy of its own so the other benchmarks read theirs unchanged.
QString archivioConAcconti(int scadenze)
{
    static QTemporaryDir cartella;
    static std::map<int, QString> fatti;
    QString &file = fatti[scadenze];
    if (file.isEmpty()) {
        file = cartella.filePath(u"prospetto-%1.mdb"_s.arg(scadenze));
        QFile::copy(BenchArchive::get(scadenze).path, file);
        Connection c;
        c.setDataSource(file);
        c.open();
        QSqlQuery q(c.database());
        if (!q.exec(u"UPDATE Movimenti SET TotaleAcconto = ABS(Importo) / 4 WHERE TrRowId % 5 = 0"_s))
            throw Error(q.lastError().text());
    }
    return file;
}

ProspettoCassa::Richiesta richiesta(const QDate &oggi)
{
    ProspettoCassa::Richiesta r;
    r.oggi = oggi;
    r.periodo = ProspettoCassa::Periodo::Mese;
    r.orizzonte = Mesi;
    return r;
}

// The outlook of 24 months over the deadlines the list holds in memory, as
// the window works it out at each change.
void CashFlow(benchmark::State &state)
{
    const int scadenze = int(state.range(0));
    Connection c;
    c.setDataSource(archivioConAcconti(scadenze));
    c.open();
    TableCursor movimenti(&c, Schema::movimenti());
    movimenti.open();
    const ProspettoCassa::Richiesta r = richiesta(BenchArchive::get(scadenze).today);
    for (auto _ : state) {
        const ProspettoCassa::Prospetto prospetto = ProspettoCassa::calcola(movimenti, r);
        benchmark::DoNotOptimize(prospetto.periodi.last().saldoProgressivo);
    }
    state.SetItemsProcessed(state.iterations() * scadenze);
}

// The same figures from SQLite's own GROUP BY over the same rows: the
// yardstick the pass over memory is held to.
void CashFlowSqliteGroupBy(benchmark::State &state)
{
    const int scadenze = int(state.range(0));
    Connection c;
    c.setDataSource(archivioConAcconti(scadenze));
    c.open();
    const QDate oggi = BenchArchive::get(scadenze).today;
    QSqlQuery q(c.database());
    q.prepare(u"SELECT CASE WHEN Data < :oggi THEN '' ELSE substr(Data, 1, 7) END AS Periodo, "
              "SUM(CASE WHEN TipoScadenza = 1 THEN 0 ELSE MAX(ABS(Importo) - COALESCE(TotaleAcconto, 0), 0) END), "
              "SUM(CASE WHEN TipoScadenza = 1 THEN MAX(ABS(Importo) - COALESCE(TotaleAcconto, 0), 0) ELSE 0 END) "
              "FROM Movimenti WHERE (Saldata = 0 OR Saldata IS NULL) AND Data < :fine "
              "GROUP BY Periodo ORDER BY Periodo"_s);
    const QDate fine = QDate(oggi.year(), oggi.month(), 1).addMonths(Mesi);
    for (auto _ : state) {
        q.bindValue(u":oggi"_s, oggi.toString(Qt::ISODate));
        q.bindValue(u":fine"_s, fine.toString(Qt::ISODate));
        if (!q.exec())
            throw Error(q.lastError().text());
        qint64 somma = 0;
        while (q.next())
            somma += q.value(1).toLongLong() - q.value(2).toLongLong();
        benchmark::DoNotOptimize(somma);
    }
    state.SetItemsProcessed(state.iterations() * scadenze);
}

} // namespace

BENCHMARK(CashFlow)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(CashFlowSqliteGroupBy)->Arg(100000)->Unit(benchmark::kMillisecond);
