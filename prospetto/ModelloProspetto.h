// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/ProspettoCassa.h"

#include <QAbstractTableModel>

// The outlook as a table, one row per column of the chart ("Scaduto" first):
// what the keyboard, screen readers and the tests read.
class ModelloProspetto : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Colonna { Periodo, Incassi, Pagamenti, SaldoPeriodo, SaldoProgressivo, NumeroColonne };
    // The amount as a Currency, the period's first day for "Periodo".
    static constexpr int RuoloValore = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    // Same number of rows: the figures change in place, so the current row
    // and the selection stay.
    void setProspetto(const ProspettoCassa::Prospetto &prospetto, ProspettoCassa::Periodo periodo);

    // Row 0 is "Scaduto", then the periods.
    const ProspettoCassa::Colonna &colonna(int riga) const { return m_colonne[riga]; }
    QString nome(int riga) const { return m_nomi[riga]; }
    QString nomeBreve(int riga) const { return m_brevi[riga]; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    Currency importo(int riga, int colonna) const;

    QList<ProspettoCassa::Colonna> m_colonne;
    QStringList m_nomi;
    QStringList m_brevi;
};
