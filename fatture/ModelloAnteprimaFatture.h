// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fatture/ImportazioneFatture.h"

#include <QAbstractTableModel>

// The rows of an import as the preview shows them: one per deadline, one per
// file or invoice that gives none. Dates and amounts sort by their values
// (Qt::UserRole).
class ModelloAnteprimaFatture : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Colonna { Controparte, Documento, Scadenza, Importo, Pagamento, Note, File, Colonne };

    explicit ModelloAnteprimaFatture(QList<RigaAnteprima> righe, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant testo(const RigaAnteprima &r, int colonna) const;
    QVariant valore(const RigaAnteprima &r, int colonna) const;

    QList<RigaAnteprima> m_righe;
};
