// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// Reads written workbooks back with readers that share no code with ours:
// python3-xlrd and gnumeric's ssconvert. Each returns an empty result and
// says why in `missing` when its reader is not installed.
namespace XlsReaders {

// Per sheet: name, outline levels per row, rows of cells, each cell
// [kind, value, number format, bold], and merged ranges [first row, row past
// the last, first column, column past the last]; kind is xlrd's: empty, text,
// number, date (value as ISO text), bool.
inline QString xlrdScript()
{
    return QStringLiteral(R"(
import sys, json, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
kinds = {0: 'empty', 1: 'text', 2: 'number', 3: 'date', 4: 'bool', 5: 'error', 6: 'empty'}
out = []
for sheet in book.sheets():
    rows, levels = [], []
    for r in range(sheet.nrows):
        cells = []
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            kind = kinds[cell.ctype]
            value = cell.value
            if kind == 'date':
                value = xlrd.xldate.xldate_as_datetime(value, book.datemode).isoformat()
            elif kind == 'bool':
                value = bool(value)
            xf = book.xf_list[cell.xf_index]
            fmt = book.format_map[xf.format_key].format_str
            bold = bool(book.font_list[xf.font_index].bold)
            cells.append([kind, value, fmt, bold])
        rows.append(cells)
        info = sheet.rowinfo_map.get(r)
        levels.append(info.outline_level if info else 0)
    out.append({'name': sheet.name, 'rows': rows, 'levels': levels, 'merged': sheet.merged_cells})
json.dump(out, sys.stdout)
)");
}

inline QJsonArray readWithXlrd(const QString &file, QString *missing)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFile::exists(python)) {
        *missing = QStringLiteral("/usr/bin/python3 is not installed");
        return {};
    }
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import xlrd")});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0) {
        *missing = QStringLiteral("python3-xlrd is not installed");
        return {};
    }
    QProcess run;
    run.start(python, {QStringLiteral("-c"), xlrdScript(), file});
    if (!run.waitForFinished(120000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
        qWarning("xlrd failed: %s", run.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(run.readAllStandardOutput()).array();
}

// Each sheet converted to CSV by ssconvert, with what it said on stderr.
struct SsconvertResult
{
    QStringList sheets;
    QString diagnostics;
    bool ok = false;
};

inline SsconvertResult readWithSsconvert(const QString &file, const QString &workDir, QString *missing)
{
    const QString ssconvert = QStandardPaths::findExecutable(QStringLiteral("ssconvert"));
    if (ssconvert.isEmpty()) {
        *missing = QStringLiteral("gnumeric's ssconvert is not installed");
        return {};
    }
    SsconvertResult result;
    const QString pattern = workDir + QStringLiteral("/sheet_%n.csv");
    QProcess run;
    run.start(ssconvert, {QStringLiteral("-S"), QStringLiteral("--export-type=Gnumeric_stf:stf_csv"), file, pattern});
    if (!run.waitForFinished(180000))
        return result;
    result.diagnostics = QString::fromUtf8(run.readAllStandardError());
    result.ok = run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
    for (int i = 0;; ++i) {
        QFile csv(workDir + QStringLiteral("/sheet_%1.csv").arg(i));
        if (!csv.open(QIODevice::ReadOnly))
            break;
        result.sheets.append(QString::fromUtf8(csv.readAll()));
    }
    return result;
}

}
