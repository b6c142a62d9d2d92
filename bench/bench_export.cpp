// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchArchive.h"

#include "components/Clock.h"
#include "components/datagrid/DataGridView.h"
#include "components/datagrid/GridExport.h"
#include "components/values/Currency.h"
#include "list/ElencoScadenze.h"
#include "store/ModuloDati.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// Peak resident memory in MB of this process, or of its finished children.
double peakMegabytes(int who)
{
    rusage usage{};
    // RUSAGE_CHILDREN covers only children already waited for, and its peak is that of the largest
    // one, not their sum.
    getrusage(who, &usage);
    // Linux gives ru_maxrss in kilobytes, so 204800 becomes 200 MB.
    return usage.ru_maxrss / 1024.0;
}

// The deadline list of `deadlines` rows, all shown, as the main window has it.
struct ExportedList
{
    explicit ExportedList(int deadlines)
        : archive(BenchArchive::get(deadlines))
        , program(deadlines)
    {
        // The clock is set to the archive's own day before the list is configured, so whatever the
        // list derives from the current date matches the generated data and not the day of the
        // run.
        Clock::setFixedNow(archive.today.startOfDay());
        ElencoScadenze::configura(&list, program.data.get());
    }
    // Hands the clock an empty value again, so the fixed day does not carry over into benchmarks
    // run later in the same process.
    ~ExportedList() { Clock::setFixedNow({}); }

    // Members are built in this order and destroyed in reverse: the list goes first, while the
    // program whose data it was configured with still exists.
    const BenchArchive &archive;
    BenchProgram program;
    DataGridView list;
};

// The list to a workbook file, as the export button writes it.
void ExportXls(benchmark::State &state)
{
    // Qt needs the application object before any widget is made, so this comes before ExportedList
    // and its grid.
    ensureGuiApplication();
    ExportedList list(int(state.range(0)));
    QTemporaryDir dir;
    // Each iteration writes to this same path, so the file size reported below is that of the last
    // export.
    const QString path = dir.filePath(u"EsportaScadenze.xls"_s);
    for (auto _ : state)
        GridExport::writeFile(list.list, u"Scadenze"_s, path);
    state.counters["rows"] = list.list.model()->shownRecordCount();
    state.counters["file_MB"] = QFileInfo(path).size() / 1048576.0;
    // A high-water mark of the whole process: it includes building the archive and the list, and
    // anything run earlier in the same process.
    state.counters["peak_MB"] = peakMegabytes(RUSAGE_SELF);
}
// With the header row, 65535 records fill the 65536 rows that an .xls sheet can hold.
BENCHMARK(ExportXls)->Arg(65535)->Unit(benchmark::kMillisecond)->UseRealTime();

// Writes the rows handed over as JSON lines with xlwt, in the same types and
// formats as our writer: a bold header, amounts with two decimals, dates.
const char *xlwtScript = R"(
import sys, json, datetime, xlwt
rows = [json.loads(line) for line in open(sys.argv[1], encoding='utf-8')]
book = xlwt.Workbook(encoding='utf-8')
sheet = book.add_sheet('Scadenze')
bold = xlwt.easyxf('font: bold on')
amount = xlwt.easyxf(num_format_str='#,##0.00')
date = xlwt.easyxf(num_format_str='dd/mm/yyyy')
for c, caption in enumerate(rows[0]):
    sheet.write(0, c, caption, bold)
for r, row in enumerate(rows[1:], 1):
    for c, cell in enumerate(row):
        if cell is None:
            continue
        kind, value = cell
        if kind == 'a':
            sheet.write(r, c, value, amount)
        elif kind == 'd':
            sheet.write(r, c, datetime.date.fromisoformat(value), date)
        else:
            sheet.write(r, c, value)
book.save(sys.argv[2])
)";

// The cells of the list as the export takes them, as JSON lines for xlwt.
QByteArray rowsAsJsonLines(const DataGridView &view)
{
    const DataGridModel &model = *view.model();
    const QHeaderView *header = view.treeView()->header();
    QList<int> columns;
    QJsonArray captions;
    // Goes by visual position, so columns come out in the order shown on screen even after being
    // moved, while the logical index is kept for reading the model. Hidden columns are left out of
    // both the captions and the cells.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical)) {
            columns << logical;
            captions << model.headerData(logical, Qt::Horizontal).toString();
        }
    }
    // The captions form the first line, which the script reads as rows[0] and writes in bold.
    QByteArray out = QJsonDocument(captions).toJson(QJsonDocument::Compact) + '\n';
    for (int row = 0; row < model.rowCount(); ++row) {
        QJsonArray cells;
        for (int column : std::as_const(columns)) {
            const QModelIndex index = model.index(row, column);
            const QString shown = index.data(Qt::AccessibleTextRole).toString();
            const QVariant raw = index.data(DataGridModel::RawValueRole);
            // Each cell becomes null or a pair of kind and value. An empty display text is tested
            // first and gives null, which the script skips. A column that is not Plain sends its
            // shown text, whatever its raw value is. Otherwise the raw type decides: an amount of
            // 12.5 becomes ["a",12.5] and a date ["d","2026-03-01"], the two kinds the script
            // gives a number format.
            if (shown.isEmpty())
                cells << QJsonValue();
            else if (model.column(column).kind != GridColumn::Kind::Plain)
                cells << QJsonArray{u"t"_s, shown};
            else if (raw.userType() == qMetaTypeId<Currency>())
                cells << QJsonArray{u"a"_s, raw.value<Currency>().toDouble()};
            else if (raw.typeId() == QMetaType::QDate)
                cells << QJsonArray{u"d"_s, raw.toDate().toString(Qt::ISODate)};
            else if (raw.typeId() == QMetaType::Bool)
                cells << QJsonArray{u"b"_s, raw.toBool()};
            else if (raw.typeId() == QMetaType::LongLong || raw.typeId() == QMetaType::Int)
                cells << QJsonArray{u"n"_s, raw.toDouble()};
            else
                cells << QJsonArray{u"t"_s, shown};
        }
        // Compact JSON escapes line breaks inside strings, so each record stays on one line and
        // the script can parse line by line.
        out += QJsonDocument(cells).toJson(QJsonDocument::Compact) + '\n';
    }
    return out;
}

// The same rows written by python3-xlwt in a process of its own, started
// and waited for in each iteration.
void XlwtExport(benchmark::State &state)
{
    const QString python = u"/usr/bin/python3"_s;
    QProcess probe;
    probe.start(python, {u"-c"_s, u"import xlwt"_s});
    // A false wait covers both a python that does not start and one still running after 30
    // seconds; a failed import shows up as a nonzero exit code.
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        state.SkipWithError("python3-xlwt is not installed");
        return;
    }
    ensureGuiApplication();
    QTemporaryDir dir;
    const QString input = dir.filePath(u"rows.jsonl"_s);
    const QString output = dir.filePath(u"xlwt.xls"_s);
    // Kept outside the block below because the list is gone by the time the counters are set.
    int rows = 0;
    {
        // The block ends before timing starts: the list is released, the clock is given back, and
        // the file is closed, which flushes its buffer so that the script finds all the rows.
        ExportedList list(int(state.range(0)));
        rows = list.list.model()->shownRecordCount();
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly) || file.write(rowsAsJsonLines(list.list)) < 0) {
            state.SkipWithError("cannot write the rows for xlwt");
            return;
        }
    }
    for (auto _ : state) {
        QProcess run;
        // With -c, sys.argv[0] is "-c" itself, so the input arrives as argv[1] and the output as
        // argv[2]. The time includes starting the interpreter, importing xlwt and parsing the
        // JSON.
        run.start(python, {u"-c"_s, QString::fromUtf8(xlwtScript), input, output});
        if (!run.waitForFinished(600000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
            state.SkipWithError(run.readAllStandardError().constData());
            return;
        }
    }
    state.counters["rows"] = rows;
    state.counters["file_MB"] = QFileInfo(output).size() / 1048576.0;
    // The script's process has been waited for by now, so it is counted here; the grid and the
    // archive, which live in this process, are not.
    state.counters["peak_MB"] = peakMegabytes(RUSAGE_CHILDREN);
}
// The work happens in a child process, whose CPU time is not part of this one's, so wall-clock
// time has to be the measure.
BENCHMARK(XlwtExport)->Arg(65535)->Unit(benchmark::kMillisecond)->UseRealTime();

}
