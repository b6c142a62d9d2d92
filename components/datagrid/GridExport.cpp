// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/datagrid/GridExport.h"

#include "components/Errors.h"
#include "components/app/DefaultApplication.h"
#include "components/datagrid/DataGridModel.h"
#include "components/datagrid/DataGridView.h"
#include "components/dialogs/BusyCursor.h"
#include "components/dialogs/FileDialog.h"
#include "components/dialogs/MessageBox.h"
#include "components/dialogs/ProgressWindow.h"
#include "components/files/AtomicFile.h"
#include "components/files/FileNames.h"
#include "components/spreadsheet/XlsWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QProgressDialog>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace GridExport {

namespace {

// Pixels of the grid per character of the sheet's default font.
constexpr double PixelsPerCharacter = 7.0;
// How many rows go by between two reports of progress.
constexpr int ProgressStep = 256;

// Turns one cell of a data row into what the sheet stores, in three steps: an empty shown text
// gives an invalid QVariant, a column that is not Plain gives its shown text, and a Plain one
// gives its raw value, unless that is a string.
QVariant dataRowValue(const DataGridModel &model, const QModelIndex &index)
{
    const QString shown = index.data(Qt::AccessibleTextRole).toString();
    // What shows as nothing (no date, no amount) is written as nothing.
    if (shown.isEmpty())
        return {};
    if (model.column(index.column()).kind != GridColumn::Kind::Plain)
        return shown;
    const QVariant raw = index.data(DataGridModel::RawValueRole);
    // A raw string gives way to the shown text, so the sheet reads like the grid; other types go
    // out raw, which keeps a number or a date as such.
    return raw.typeId() == QMetaType::QString ? QVariant(shown) : raw;
}

// The sum goes out as a value only when its column is not also the caption column. Where the two
// coincide, the cell holds the display text, so the caption is not lost.
QVariant groupRowValue(const DataGridModel &model, const QModelIndex &index)
{
    if (index.column() == model.groupSumColumn() && index.column() != model.captionColumn()) {
        const QVariant sum = index.data(DataGridModel::GroupSumRole);
        // A group without a valid sum falls back to the text shown in that cell.
        return sum.isValid() ? sum : index.data(Qt::DisplayRole);
    }
    return index.data(Qt::DisplayRole);
}

// Notes any change of the grid's rows while the export runs: a progress
// report lets events through, and a row read after a change could be
// another row or none.
class ChangeWatch
{
public:
    explicit ChangeWatch(const DataGridModel *model)
    {
        // The lambda captures `this`, so the watch must stay at one address while connected: it is
        // neither copied nor moved.
        auto changed = [this] { m_changed = true; };
        m_connections = {
            QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, changed),
            QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, changed),
            QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, changed),
            QObject::connect(model, &QAbstractItemModel::rowsAboutToBeMoved, changed),
            QObject::connect(model, &QAbstractItemModel::layoutAboutToBeChanged, changed),
        };
    }
    // The connections have no receiver object to end them, so they are cut by hand; otherwise a
    // later change of the model would write to a destroyed watch.
    ~ChangeWatch()
    {
        for (const QMetaObject::Connection &c : std::as_const(m_connections))
            QObject::disconnect(c);
    }
    bool changed() const { return m_changed; }

private:
    // Set once and never cleared, so a change between two reports is still seen at the next one.
    bool m_changed = false;
    QList<QMetaObject::Connection> m_connections;
};

}

QString saveFilter()
{
    // The filter picked here is not passed on: run() takes only the file name and gives it the
    // workbook's extension.
    return u"Microsoft Excel Workbook (*.xls);;Text files (*.txt);;HTML file (*.htm);;"
           u"Rich Text Format (*.rtf);;Comma separated values (*.csv)"_s;
}

QString xlsFileName(const QString &chosen)
{
    return FileNames::withExtension(chosen, u".xls"_s);
}

// Collects the visible columns, feeds the rows to the writer one at a time, and touches `device`
// only in the last step. An export that is stopped or fails before then has written nothing to it.
void write(const DataGridView &view, const QString &sheetName, QIODevice &device, const Progress &progress)
{
    const DataGridModel &model = *view.model();
    const QHeaderView *header = view.treeView()->header();

    QList<int> columns;
    QList<XlsColumn> layout;
    for (int visual = 0; visual < header->count(); ++visual) {
        // Walks the header in the order on screen: if column 2 was dragged to the front, visual 0
        // gives logical 2 and becomes the sheet's first column.
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || header->isSectionHidden(logical) || logical >= model.columnCount())
            continue;
        columns.append(logical);
        // Appended together with `columns`, so that cell i of each row falls under heading i. A
        // section 140 pixels wide becomes 20 characters.
        layout.append({model.headerData(logical, Qt::Horizontal).toString(),
                       header->sectionSize(logical) / PixelsPerCharacter});
    }

    XlsWriter writer(sheetName, layout);
    ChangeWatch watch(&model);
    // Group rows are reported like data rows, so they count too: 1000 records in 12 groups make
    // 1012.
    const int total = model.shownRecordCount() + (model.isGrouped() ? model.rowCount() : 0);
    int done = 0;
    // One buffer serves all rows; each row overwrites every slot before it is handed to the
    // writer.
    QList<QVariant> cells(columns.size());

    auto report = [&] {
        // Called once per row written, but passes on only every 256th: 600 rows report at 256 and
        // 512. Without a callback it returns before counting.
        if (!progress || ++done % ProgressStep != 0)
            return;
        if (!progress(done, total))
            throw SilentAbort();
        // Tested right after the callback, since that is where events get in, and before the next
        // row is read.
        if (watch.changed())
            throw Error(u"L'elenco è cambiato durante l'esportazione: il file non è stato scritto."_s);
    };
    // Writes the rows under `parent`; an invalid parent stands for the top level of an ungrouped
    // grid.
    auto writeRows = [&](const QModelIndex &parent, int level) {
        const int rows = model.rowCount(parent);
        for (int row = 0; row < rows; ++row) {
            for (int i = 0; i < columns.size(); ++i)
                cells[i] = dataRowValue(model, model.index(row, columns[i], parent));
            writer.addRow(cells, level);
            report();
        }
    };

    if (!model.isGrouped()) {
        writeRows({}, 0);
    } else {
        for (int group = 0; group < model.rowCount(); ++group) {
            const QModelIndex groupIndex = model.index(group, 0);
            for (int i = 0; i < columns.size(); ++i)
                cells[i] = groupRowValue(model, model.index(group, columns[i]));
            writer.addRow(cells, 0, XlsWriter::RowStyle::Bold);
            report();
            // The expanded state is asked of the index in column 0, where the tree keeps it for
            // the whole row. A closed group leaves just its bold row.
            if (view.treeView()->isExpanded(groupIndex))
                writeRows(groupIndex, 1);
        }
    }
    // Brings the display to its end whatever count the rows reached, and is the last chance to
    // cancel before the device is written.
    if (progress && !progress(total, total))
        throw SilentAbort();
    writer.finish(device);
}

void writeFile(const DataGridView &view, const QString &sheetName, const QString &path, const Progress &progress)
{
    writeFileAtomically(path, [&](QIODevice &device) { write(view, sheetName, device, progress); });
}

QString run(const DataGridView &view, QWidget *parent, const QString &suggestedName, const QString &sheetName)
{
    const QString chosen = FileDialog::getSaveFileName(parent, {}, suggestedName, saveFilter());
    if (chosen.isEmpty())
        return {};
    // The save dialog asked about the name typed, not about the workbook
    // that replaces its extension.
    const QString path = xlsFileName(chosen);
    // Both names are passed because they can differ: typing "list.txt" leads to "list.xls", which
    // the save dialog never asked about.
    if (!FileDialog::mayReplace(parent, chosen, path))
        return {};

    const auto progress = makeProgressWindow(parent, u"Esportazione in corso…"_s, 500);
    QProgressDialog &progressDialog = *progress;
    const BusyCursor busy;
    writeFile(view, sheetName, path, [&](int done, int total) {
        // The maximum goes first so that the value falls within the range. Cancelling is read
        // last, so a click handled during setValue() counts at once.
        progressDialog.setMaximum(total);
        progressDialog.setValue(done);
        return !progressDialog.wasCanceled();
    });
    progressDialog.reset();
    // Failing to open the workbook is no failure of the export: the user gets a notice and the
    // path is still returned.
    if (!DefaultApplication::open(path))
        MessageBox::notice(parent, u"L'esportazione è stata salvata in «%1», ma il sistema non ha un programma "
                                   "con cui aprirla."_s
                                       .arg(QDir::toNativeSeparators(path)));
    return path;
}

}
