// SPDX-License-Identifier: GPL-3.0-or-later
#include "fatture/FinestraImportaFatture.h"

#include "fatture/ModelloAnteprimaFatture.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Shows the prepared rows of an import in a sortable, read-only table and asks whether to go on.
// The rows are handed to a model, seen through a sorting proxy, and counted for the summary line.
// The window writes nothing: its two buttons only accept or reject, and the caller acts on the
// answer.
FinestraImportaFatture::FinestraImportaFatture(const QList<RigaAnteprima> &righe, QWidget *parent)
    : QDialog(parent)
    , Righe(new QTableView(this))
    , Riepilogo(new QLabel(this))
    , Importa(new QPushButton(u"Importa"_s, this))
    , Annulla(new QPushButton(u"Annulla"_s, this))
    , m_modello(new ModelloAnteprimaFatture(righe, this))
{
    setObjectName(u"FinestraImportaFatture"_s);
    setWindowTitle(u"Importa fatture elettroniche"_s);
    // The rest are rows kept for their reason alone: of five rows with three to write, the summary
    // says 3 and 2.
    const auto scadenze = std::count_if(righe.cbegin(), righe.cend(), [](const RigaAnteprima &r) { return r.daScrivere(); });
    Riepilogo->setText(scadenze == 0 ? u"Nessuna scadenza da importare."_s
                                     : u"Scadenze da importare: %1. Righe senza scadenze: %2."_s.arg(scadenze).arg(
                                           righe.size() - scadenze));
    auto *ordinate = new QSortFilterProxyModel(this);
    ordinate->setSourceModel(m_modello);
    // Sorting compares what the model returns for this role, not the text displayed.
    ordinate->setSortRole(Qt::UserRole);
    Righe->setObjectName(u"Righe"_s);
    Righe->setAccessibleName(u"Scadenze da importare"_s);
    Righe->setModel(ordinate);
    Righe->setSortingEnabled(true);
    // Enabling sorting sorts at once by the header's current section. Column -1 brings back the
    // order of the import until a header is clicked.
    Righe->sortByColumn(-1, Qt::AscendingOrder);
    Righe->setSelectionBehavior(QAbstractItemView::SelectRows);
    Righe->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Righe->verticalHeader()->hide();
    Righe->horizontalHeader()->setStretchLastSection(true);
    // Needs the model already set, as the widths come from its contents.
    Righe->resizeColumnsToContents();
    Riepilogo->setBuddy(Righe);

    Importa->setObjectName(u"Importa"_s);
    Importa->setAccessibleName(u"Importa"_s);
    // With nothing to write the window can only be closed without importing.
    Importa->setEnabled(scadenze > 0);
    Importa->setDefault(scadenze > 0);
    Annulla->setObjectName(u"Annulla"_s);
    Annulla->setAccessibleName(u"Annulla"_s);
    connect(Importa, &QPushButton::clicked, this, &QDialog::accept);
    connect(Annulla, &QPushButton::clicked, this, &QDialog::reject);

    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(Importa);
    pulsanti->addWidget(Annulla);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Riepilogo);
    layout->addWidget(Righe);
    layout->addLayout(pulsanti);
    resize(980, 480);
}
