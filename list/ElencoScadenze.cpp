// SPDX-License-Identifier: GPL-3.0-or-later
#include "list/ElencoScadenze.h"

#include "components/Clock.h"
#include "components/datagrid/DataGridView.h"
#include "list/FiltroScadenze.h"
#include "list/StiliScadenze.h"
#include "store/ModuloDati.h"
#include "store/Schema.h"

#include <QIcon>

using namespace Qt::StringLiterals;
using namespace Schema::Campo;

namespace ElencoScadenze {

namespace {

// Sets up the grid that shows the deadlines: the cursor is attached first, then the visible
// columns, the hidden ones and the colour rules, and last the grid's own behaviour. Columns are
// tied to cursor fields, and their names are the keys by which the filter panel's conditions, the
// groupings, the style callback and the group sum find them. The style callbacks read the cursor
// by row number each time they are called, so the cursor must outlive the grid's use of them.
QIcon icona(const QString &name)
{
    return QIcon(u":/icons/%1-16.png"_s.arg(name));
}

// Takes the column by value and returns the changed copy, so it can wrap a factory call directly
// inside addColumn.
GridColumn centred(GridColumn column)
{
    column.alignment = Qt::AlignCenter;
    return column;
}

GridColumn hidden(GridColumn column)
{
    column.visible = false;
    return column;
}

void addVisibleColumns(DataGridView *grid, ModuloDati *data)
{
    // The codes agree with the panel's conditions on TipoScadenza: 0 is money coming in (Crediti),
    // 1 is money going out (Debiti).
    grid->addColumn(GridColumn::imageList(u"cxGrid1DBEntrateUscite"_s, TipoScadenza, {},
                                          {{0, icona(u"entrata"_s), u"Entrata"_s}, {1, icona(u"uscita"_s), u"Uscita"_s}}, 25));
    grid->addColumn(GridColumn::imageList(u"cxGrid1DBRicorsivo"_s, Ricorsivo, {},
                                          {{0, QIcon(), u"Singola scadenza"_s},
                                           {1, icona(u"ricorsivo"_s), u"Scadenza Ricorsiva"_s}},
                                          25));
    grid->addColumn(centred(GridColumn::plain(u"cxGrid1DBTableNumScadenza"_s, NumeroScadenze, {}, 25)));
    // The row stores only the counterparty's id; the name shown is looked up in the
    // counterparties' cursor by that id.
    grid->addColumn(GridColumn::lookup(FiltroScadenze::ColonnaNome, IDDestinatari, u"Destinatario"_s,
                                       data->destinatari(), IDDestinatari, Nome, 158));
    grid->addColumn(GridColumn::plain(u"cxGrid1DBDescrizione"_s, Descrizione, u"Descrizione"_s, 290));
    grid->addColumn(GridColumn::plain(FiltroScadenze::ColonnaData, Data, u"Data Scadenza"_s, 92));
    // The column name, odd spelling included, is repeated for the amount's style callback and for
    // the group sum; all three must stay identical.
    GridColumn importo = GridColumn::plain(u"cxGrid1DBImiporto"_s, Importo, u"Importo Totale"_s, 94);
    importo.alignment = Qt::AlignRight | Qt::AlignVCenter;
    grid->addColumn(importo);
    grid->addColumn(GridColumn::plain(u"cxGrid1DBDataSaldo"_s, DataSaldo, u"Data Saldo"_s, 85));
    grid->addColumn(GridColumn::plain(u"cxGrid1DBDataDocumento"_s, DataDocumento, u"Data Docum."_s, 80));
    grid->addColumn(GridColumn::plain(u"cxGrid1DBNumDocumento"_s, NumDocumento, u"N° Docum."_s, 80));
    GridColumn acconto = GridColumn::plain(u"cxGrid1DBTableTotalAcconto"_s, TotaleAcconto, u"Totale Acconto"_s, 93);
    acconto.alignment = Qt::AlignRight | Qt::AlignVCenter;
    grid->addColumn(acconto);
}

// Kept out of sight for the panel's conditions and groupings.
void addHiddenColumns(DataGridView *grid)
{
    GridColumn tipo = hidden(GridColumn::plain(FiltroScadenze::ColonnaTipo, TipoScadenza, u"Direzione"_s));
    // Only 1 reads as Uscite; 0 and a null, which converts to 0, both fall under Entrate.
    tipo.groupText = [](const QVariant &raw) { return raw.toLongLong() == 1 ? u"Uscite"_s : u"Entrate"_s; };
    grid->addColumn(tipo);
    grid->addColumn(hidden(GridColumn::plain(u"cxGrid1DBTableView1Note"_s, Note, u"Note"_s)));
    grid->addColumn(hidden(GridColumn::plain(u"cxGrid1DBTableView1IDDestinatari"_s, IDDestinatari, IDDestinatari)));
    grid->addColumn(hidden(GridColumn::plain(u"cxGrid1DBTableView1NumScadenze"_s, NumScadenze, NumScadenze)));
    grid->addColumn(hidden(GridColumn::plain(u"cxGrid1DBTableView1IDCadenze"_s, IDCadenze, IDCadenze)));
    GridColumn annoMese = hidden(GridColumn::plain(FiltroScadenze::ColonnaAnnoMese, AnnoMese, u"Anno/Mese"_s));
    // Groups are ordered by this numeric key, because the field's text would put month 10 ahead of
    // month 9.
    annoMese.groupSortKey = FiltroScadenze::chiaveAnnoMese;
    grid->addColumn(annoMese);
    grid->addColumn(hidden(GridColumn::plain(FiltroScadenze::ColonnaSaldata, Saldata, u"Saldata"_s)));
    grid->addColumn(hidden(GridColumn::plain(FiltroScadenze::ColonnaAnno, Anno, u"Anno"_s)));
}

void addStyles(DataGridView *grid, TableCursor *movimenti)
{
    grid->setContentStyle(StiliScadenze::cxStyle32());
    // Today's date is asked for on each call rather than captured, so a program left running past
    // midnight judges the rows by the new day.
    grid->setViewStyleCallback([movimenti](int row) {
        const bool saldata = movimenti->valueAt(row, movimenti->fieldIndex(Saldata)).toBool();
        const QDate data = movimenti->valueAt(row, movimenti->fieldIndex(Data)).toDate();
        return StiliScadenze::stileRiga(StiliScadenze::statoRiga(saldata, data, Clock::today()));
    });
    grid->setColumnStyleCallback(u"cxGrid1DBImiporto"_s, [movimenti](int row) -> std::optional<GridStyle> {
        const QVariant importo = movimenti->valueAt(row, movimenti->fieldIndex(Importo));
        // A null amount is replaced by a default Currency, so the highlight rule is given a value
        // for every row.
        const Currency amount = importo.isNull() ? Currency() : importo.value<Currency>();
        if (StiliScadenze::importoEvidenziato(amount))
            return StiliScadenze::cxStyleNegativo();
        return std::nullopt;
    });
}

} // namespace

void configura(DataGridView *grid, ModuloDati *data)
{
    grid->setObjectName(u"cxGrid1"_s);
    grid->setDataSet(data->movimenti());
    addVisibleColumns(grid, data);
    addHiddenColumns(grid);
    addStyles(grid, data->movimenti());
    // The grid itself changes no records, and the navigator below offers only movement; edits and
    // deletions go through the separate commands.
    grid->setEditing(false);
    grid->setInserting(false);
    grid->setDeleting(false);
    grid->setNavigatorVisible(true);
    grid->setNavigatorButtons(GridNavigator::First | GridNavigator::Prior | GridNavigator::Next | GridNavigator::Last);
    grid->setNoDataText(u"<Nessun Movimento Visualizzato>"_s);
    grid->setFilterRowVisible(true);
    grid->setFilterRowInfoText(u"Clicca qui per filtrare i movimenti"_s);
    grid->setHeaderFiltersEnabled(true);
    grid->setGroupSum(u"cxGrid1DBImiporto"_s);
}

}
