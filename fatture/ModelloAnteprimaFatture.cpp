// SPDX-License-Identifier: GPL-3.0-or-later
#include "fatture/ModelloAnteprimaFatture.h"

#include "fatture/RigheImportazione.h"

#include <QBrush>
#include <QPalette>

using namespace Qt::StringLiterals;

// Serves a fixed list of import rows to a Qt view as a read-only table. The rows are taken over at
// construction and no method changes them, so no change signals are sent. data() takes the words
// to show from testo() and the sort values from valore(), which falls back on testo() for the
// columns that sort as text.
ModelloAnteprimaFatture::ModelloAnteprimaFatture(QList<RigaAnteprima> righe, QObject *parent)
    : QAbstractTableModel(parent), m_righe(std::move(righe))
{
}

// A valid parent is a cell, and the cells of a table have no children.
int ModelloAnteprimaFatture::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_righe.size());
}

int ModelloAnteprimaFatture::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Colonne;
}

QVariant ModelloAnteprimaFatture::testo(const RigaAnteprima &r, int colonna) const
{
    switch (colonna) {
    case Controparte:
        return RigheImportazione::controparte(r);
    case Documento:
        return RigheImportazione::documento(r);
    case Scadenza:
        return r.daScrivere() ? r.scadenza.toString(u"dd/MM/yyyy"_s) : QString();
    case Importo:
        return r.daScrivere() ? RigheImportazione::importo(r.importo) : QString();
    case Pagamento:
        return r.modalita;
    case Note:
        // One column carries both the remarks on a deadline and the reason for a discarded row.
        return r.daScrivere() ? RigheImportazione::dettagli(r) : r.motivo;
    case File:
        return r.fonte;
    }
    return {};
}

QVariant ModelloAnteprimaFatture::valore(const RigaAnteprima &r, int colonna) const
{
    switch (colonna) {
    case Scadenza:
        // As a QDate, 02/01/2025 sorts after 31/12/2024; as text it would come before it.
        return r.scadenza;
    case Importo:
        return r.importo.units();
    case Documento:
        return r.dataDocumento;
    default:
        return testo(r, colonna);
    }
}

QVariant ModelloAnteprimaFatture::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_righe.size())
        return {};
    const RigaAnteprima &r = m_righe[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return testo(r, index.column());
    case Qt::UserRole:
        return valore(r, index.column());
    case Qt::TextAlignmentRole:
        return index.column() == Importo ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::ForegroundRole:
        // What will not be written reads as such.
        return r.daScrivere() ? QVariant() : QVariant(QBrush(QPalette().color(QPalette::Disabled, QPalette::Text)));
    default:
        return {};
    }
}

QVariant ModelloAnteprimaFatture::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The titles stand in the order of Colonna: index 3 is Importo in both, so a new column goes
    // in the same place in each.
    static const QStringList titoli{u"Cliente/Fornitore"_s, u"Documento"_s, u"Scadenza"_s, u"Importo"_s,
                                    u"Pagamento"_s, u"Note"_s, u"File"_s};
    return titoli.value(section);
}
