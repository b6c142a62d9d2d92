// SPDX-License-Identifier: GPL-3.0-or-later
#include "prospetto/ModelloProspetto.h"

#include "prospetto/TestiProspetto.h"

#include <QBrush>

using namespace Qt::StringLiterals;

// Fills three parallel lists, so one row number finds the figures, the full name and the short
// name alike. They are built aside first, so the members still hold the old rows when
// beginResetModel() runs.
void ModelloProspetto::setProspetto(const ProspettoCassa::Prospetto &prospetto, ProspettoCassa::Periodo periodo)
{
    QList<ProspettoCassa::Colonna> colonne{prospetto.scaduto};
    QStringList nomi{TestiProspetto::Scaduto};
    QStringList brevi{TestiProspetto::Scaduto};
    for (const ProspettoCassa::Colonna &colonna : prospetto.periodi) {
        colonne << colonna;
        nomi << TestiProspetto::periodo(colonna, periodo);
        brevi << TestiProspetto::periodoBreve(colonna, periodo);
    }
    // Compared before the lists are moved in. Twelve periods make 13 rows: another 13 only emits
    // dataChanged, while 5 resets the model. The first fill always resets, because the model
    // starts with 0 rows and the overdue one is always present.
    const bool stesseRighe = colonne.size() == m_colonne.size();
    if (!stesseRighe)
        beginResetModel();
    m_colonne = std::move(colonne);
    m_nomi = std::move(nomi);
    m_brevi = std::move(brevi);
    if (!stesseRighe)
        endResetModel();
    else
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, NumeroColonne - 1));
}

int ModelloProspetto::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_colonne.size());
}

int ModelloProspetto::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : NumeroColonne;
}

// Takes riga unchecked, so callers must pass an existing row. The default branch serves
// SaldoProgressivo; data() deals with Periodo before calling here.
Currency ModelloProspetto::importo(int riga, int colonna) const
{
    const ProspettoCassa::Colonna &c = m_colonne[riga];
    switch (colonna) {
    case Incassi:
        return c.incassi;
    case Pagamenti:
        return c.pagamenti;
    case SaldoPeriodo:
        return c.saldoPeriodo();
    default:
        return c.saldoProgressivo;
    }
}

QVariant ModelloProspetto::data(const QModelIndex &index, int role) const
{
    // Turns away invalid indexes, those of other models and those out of range, so the list
    // accesses below cannot overrun.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int riga = index.row();
    if (index.column() == Periodo) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return m_nomi[riga];
        if (role == Qt::ToolTipRole)
            return TestiProspetto::riepilogo(m_nomi[riga], m_colonne[riga]);
        if (role == RuoloValore)
            return m_colonne[riga].dal;
        return {};
    }
    const Currency valore = importo(riga, index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return TestiProspetto::importo(valore);
    case RuoloValore:
        return QVariant::fromValue(valore);
    case Qt::TextAlignmentRole:
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        // Strictly below zero: a balance of exactly zero keeps the view's own colour.
        if (valore < Currency())
            return QBrush(Qt::red);
        return {};
    default:
        return {};
    }
}

QVariant ModelloProspetto::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QStringList titoli{u"Periodo"_s, u"Incassi"_s, u"Pagamenti"_s, u"Saldo del periodo"_s,
                                    u"Saldo progressivo"_s};
    // value() gives an empty string for a section beyond the five titles, where operator[] would
    // overrun.
    return titoli.value(section);
}
