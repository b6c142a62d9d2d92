// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchArchive.h"

#include "components/Clock.h"
#include "components/datagrid/DataGridView.h"
#include "components/datagrid/GridFilterRow.h"
#include "editing/DialogoScadenza.h"
#include "list/ElencoScadenze.h"
#include "list/FiltroScadenze.h"
#include "store/ModuloDati.h"
#include "store/Schema.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
using namespace Schema::Campo;

// What a person does on a list of a million deadlines, each timed until the
// window has handled every event it caused (the list laid out and painted
// again): none may keep them waiting.

namespace {

constexpr int Million = 1000000;
const QString ColonnaImporto = u"cxGrid1DBImiporto"_s;
const QString ColonnaDescrizione = u"cxGrid1DBDescrizione"_s;

void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The deadline list of a started program on a generated archive, shown as
// the main window shows it: by date, the panel's conditions applied.
struct MillionList
{
    MillionList() : program(Million)
    {
        Clock::setFixedNow(BenchArchive::get(Million).today.startOfDay());
        ElencoScadenze::configura(&list, program.data.get());
        list.resize(1000, 700);
        list.show();
        applyPanel();
        settle();
    }

    static MillionList &get()
    {
        ensureGuiApplication();
        // Kept to the end of the run: reading the archive once is enough.
        static MillionList *shown = new MillionList;
        return *shown;
    }

    void applyPanel()
    {
        list.model()->changeTogether([this] {
            list.setSortColumn(FiltroScadenze::ColonnaData, Qt::AscendingOrder);
            list.conditions().clear();
            for (const GridCondition &item : FiltroScadenze::condizioni(panel, Clock::today()))
                list.conditions().add(item);
            list.applyConditions();
        });
    }

    int columnOf(const QString &name) const { return list.model()->columnIndex(name); }

    BenchProgram program;
    DataGridView list;
    FiltroScadenze::StatoPannello panel;
};

// A click on a column's header: the amounts in order, then the dates again.
void SortByColumnAtMillion(benchmark::State &state)
{
    MillionList &m = MillionList::get();
    bool byAmount = false;
    for (auto _ : state) {
        byAmount = !byAmount;
        m.list.setSortColumn(byAmount ? ColonnaImporto : FiltroScadenze::ColonnaData,
                             byAmount ? Qt::DescendingOrder : Qt::AscendingOrder);
        settle();
    }
    m.applyPanel();
}
BENCHMARK(SortByColumnAtMillion)->Unit(benchmark::kMillisecond)->UseRealTime();

// "Accorpa i movimenti per" Destinatario: groups with their sums, opened.
void GroupByCounterpartyAtMillion(benchmark::State &state)
{
    MillionList &m = MillionList::get();
    for (auto _ : state) {
        m.list.setGroupIndex(FiltroScadenze::ColonnaNome, 0);
        m.list.expandAll();
        settle();
        state.PauseTiming();
        m.list.setGroupIndex(FiltroScadenze::ColonnaNome, -1);
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(GroupByCounterpartyAtMillion)->Unit(benchmark::kMillisecond)->UseRealTime();

// One more character typed in the description's filter editor.
void TypeInFilterRowAtMillion(benchmark::State &state)
{
    MillionList &m = MillionList::get();
    auto *editor = qobject_cast<QLineEdit *>(m.list.filterRow()->editor(m.columnOf(ColonnaDescrizione)));
    if (!editor) {
        state.SkipWithError("the description column has no text editor in the filter row");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        editor->setText(u"Fattura n. 1"_s);
        settle();
        state.ResumeTiming();
        editor->insert(u"2"_s);
        settle();
    }
    editor->clear();
    settle();
}
BENCHMARK(TypeInFilterRowAtMillion)->Unit(benchmark::kMillisecond)->UseRealTime();

// "Visualizza solo scaduti", on and off in turn.
void OverdueToggleAtMillion(benchmark::State &state)
{
    MillionList &m = MillionList::get();
    for (auto _ : state) {
        m.panel.soloScaduti = !m.panel.soloScaduti;
        m.applyPanel();
        settle();
    }
    m.panel.soloScaduti = false;
    m.applyPanel();
}
BENCHMARK(OverdueToggleAtMillion)->Unit(benchmark::kMillisecond)->UseRealTime();

// A deadline of the list opened in its dialog, up to the dialog shown.
void OpenDeadlineAtMillion(benchmark::State &state)
{
    MillionList &m = MillionList::get();
    TableCursor *movimenti = m.program.data->movimenti();
    int row = 0;
    for (auto _ : state) {
        state.PauseTiming();
        row = (row + 7919) % movimenti->recordCount();
        movimenti->moveTo(row);
        settle();
        state.ResumeTiming();
        DialogoScadenza dialog(m.program.data.get());
        dialog.modalita = ModalitaScadenza::Modifica;
        dialog.show();
        settle();
        state.PauseTiming();
        dialog.reject();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenDeadlineAtMillion)->Unit(benchmark::kMillisecond)->UseRealTime();

// "Salva" in the dialog of a deadline whose amount was changed: written to
// the archive and the list brought up to date.
void SaveDeadlineAtMillion(benchmark::State &state)
{
    MillionList &m = MillionList::get();
    TableCursor *movimenti = m.program.data->movimenti();
    int row = 0;
    for (auto _ : state) {
        state.PauseTiming();
        row = (row + 7919) % movimenti->recordCount();
        movimenti->moveTo(row);
        auto dialog = std::make_unique<DialogoScadenza>(m.program.data.get());
        dialog->modalita = ModalitaScadenza::Modifica;
        dialog->show();
        settle();
        movimenti->edit();
        movimenti->setValue(Importo, QVariant::fromValue(movimenti->asCurrency(Importo) + Currency::fromUnits(100)));
        auto *salva = dialog->findChild<QPushButton *>(u"BitBtn2"_s);
        state.ResumeTiming();
        salva->click();
        settle();
        state.PauseTiming();
        dialog.reset();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(SaveDeadlineAtMillion)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
