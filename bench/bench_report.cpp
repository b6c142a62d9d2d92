// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchArchive.h"

#include "components/report/ReportEngine.h"
#include "components/report/ReportPreview.h"
#include "components/values/Currency.h"
#include "list/StampaScadenze.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Resident memory of this process now, in MB.
double residentMegabytes()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1048576.0 : 0;
}

// Deadlines as the print copies them: names, descriptions of which one in
// twenty runs over several lines, dates, amounts of either sign.
ReportTable generatedDeadlines(int rows)
{
    QRandomGenerator random(20261216);
    ReportTable table({u"NomeDestinatario"_s, u"Descrizione"_s, u"Data"_s, u"Importo"_s, u"DataSaldo"_s});
    table.reserve(rows);
    const QDate first(2024, 1, 1);
    for (int i = 0; i < rows; ++i) {
        const QDate due = first.addDays(i * 2190 / rows);
        QString description = u"Fattura n. %1 del fornitore"_s.arg(random.bounded(100000));
        if (i % 20 == 0)
            description += u" con una nota lunga che va a capo più volte nella colonna della descrizione"_s;
        const qint64 amount = random.bounded(-500000, 500000) * 100;
        table.append({u"Destinatario %1"_s.arg(random.bounded(2000)), description, due,
                      QVariant::fromValue(Currency::fromUnits(amount)),
                      i % 3 == 0 ? QVariant(due.addDays(5)) : QVariant()});
    }
    return table;
}

// The deadline list laid out by the shipped template and written to a PDF
// file, as the preview's PDF button writes it. rss_growth_MB is how much the
// resident memory grew from the tenth page to the last: pages already
// written must not stay in memory.
void RenderReport(benchmark::State &state)
{
    ensureGuiApplication();
    const ReportTemplate layout = ReportTemplate::load(QStringLiteral(TEMPOLIBRIO_RESOURCES "/ScadenzeData.fr3"));
    const ReportTable data = generatedDeadlines(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Scadenze.pdf"_s);
    ReportEngine engine(layout, data);
    StampaScadenze::preparaMotore(engine);
    double atTenthPage = 0;
    double atLastPage = 0;
    int lastPage = 0;
    engine.setTextObserver([&](const DrawnText &drawn) {
        if (drawn.page == lastPage)
            return;
        lastPage = drawn.page;
        atLastPage = residentMegabytes();
        if (drawn.page == 10)
            atTenthPage = atLastPage;
    });
    int pages = 0;
    for (auto _ : state) {
        lastPage = 0;
        ReportPreview::writePdf(path, engine.pageLayout(),
                                [&](QPagedPaintDevice &device) { pages = engine.render(device); });
    }
    state.counters["pages"] = pages;
    state.counters["file_MB"] = QFileInfo(path).size() / 1048576.0;
    state.counters["rss_growth_MB"] = atLastPage - atTenthPage;
}
BENCHMARK(RenderReport)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime();

}
