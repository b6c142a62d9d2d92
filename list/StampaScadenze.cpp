// SPDX-License-Identifier: GPL-3.0-or-later
#include "list/StampaScadenze.h"

#include "components/datagrid/GridConditions.h"
#include "components/recordstore/TableCursor.h"
#include "components/report/ReportPreview.h"
#include "components/values/Currency.h"
#include "store/ModuloDati.h"
#include "store/Schema.h"

#include <QDir>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace Schema::Campo;

namespace StampaScadenze {

// Prints the deadlines that match the given conditions. The template is loaded first, then the
// shared cursor is filtered, its rows are copied in print order into a table of their own, and the
// engine renders that table for the preview. The filter stays on until the preview call returns
// and is taken off on both the normal and the failing path, since the deadline list uses the same
// cursor.
ReportTable copiaScadenze(const ModuloDati *data)
{
    const TableCursor *movimenti = data->movimenti();
    const QList<FieldDef> &fields = movimenti->fields();
    QStringList names;
    for (const FieldDef &f : fields)
        names << f.name;

    struct Ordine
    {
        QDate data;
        QString nome;
        QString descrizione;
        // Only the sort keys and the row number are sorted; the full values are fetched afterwards
        // through this number.
        int row;
    };
    const int dataField = movimenti->requireField(Data);
    const int nomeField = movimenti->requireField(NomeDestinatario);
    const int descrizioneField = movimenti->requireField(Descrizione);
    const int rows = movimenti->recordCount();
    std::vector<Ordine> ordine;
    ordine.reserve(rows);
    for (int row = 0; row < rows; ++row)
        ordine.push_back({movimenti->valueAt(row, dataField).toDate(), movimenti->valueAt(row, nomeField).toString(),
                          movimenti->valueAt(row, descrizioneField).toString(), row});
    // Earliest day first, then name, then description, ignoring case: on the same day "bianchi"
    // precedes "Rossi". Rows equal in all three keep the cursor's order.
    std::stable_sort(ordine.begin(), ordine.end(), [](const Ordine &a, const Ordine &b) {
        if (a.data != b.data)
            return a.data < b.data;
        if (const int c = a.nome.compare(b.nome, Qt::CaseInsensitive); c != 0)
            return c < 0;
        return a.descrizione.compare(b.descrizione, Qt::CaseInsensitive) < 0;
    });

    ReportTable table(names);
    table.reserve(rows);
    for (const Ordine &o : ordine) {
        QList<QVariant> values(fields.size());
        for (int f = 0; f < fields.size(); ++f) {
            QVariant value = movimenti->valueAt(o.row, f);
            // A date that DataSet counts as no date becomes a null value, so the report is not
            // given it as a real day.
            if (fields[f].type == FieldType::Date && DataSet::isNoDate(value.toDate()))
                value = QVariant();
            values[f] = std::move(value);
        }
        table.append(std::move(values));
    }
    return table;
}

QColor coloreImporto(const QVariant &importo, const QColor &colore)
{
    // The type is checked first, so a null or any non-Currency value keeps the given colour, as
    // does an amount of exactly zero.
    if (importo.typeId() == qMetaTypeId<Currency>() && importo.value<Currency>() < Currency())
        return Qt::red;
    return colore;
}

void preparaMotore(ReportEngine &engine)
{
    engine.setLocale(QLocale());
    // Amounts print with a decimal comma whatever the system's separators.
    const QLocale italiano(QLocale::Italian, QLocale::Italy);
    engine.setNumberLocale(QLocale().decimalPoint() == u","_s ? QLocale() : italiano);
    engine.setRule(u"negativoInRosso"_s, coloreImporto);
}

void stampa(QWidget *parent, ModuloDati *data, const GridConditions &condizioni, const QString &modello)
{
    // A missing template prints nothing, before the list is touched.
    const ReportTemplate layout = ReportTemplate::load(QDir::current().filePath(modello));
    TableCursor *movimenti = data->movimenti();
    // Set before the copy, which takes whatever rows the cursor presents at that moment.
    movimenti->setFilterText(condizioni.toFilterText());
    movimenti->setFiltered(true);
    try {
        const ReportTable righe = copiaScadenze(data);
        ReportEngine engine(layout, righe);
        preparaMotore(engine);
        engine.checkFields();
        // The lambda holds the engine by reference, and the engine ends with this block, so
        // rendering must be over when show returns.
        ReportPreview::show(parent, u"Elenco delle scadenze"_s, engine.pageLayout(),
                            [&engine](QPagedPaintDevice &device) { engine.render(device); });
    } catch (...) {
        // Without this, a failed print would leave the list showing only the filtered rows; the
        // error then goes on to the caller.
        movimenti->setFiltered(false);
        throw;
    }
    movimenti->setFiltered(false);
}

}
