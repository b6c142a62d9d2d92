// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fatture/ImportazioneFatture.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableView;
class ModelloAnteprimaFatture;

// The preview of an import: what will be written, one row per deadline, and
// what will not, with the reason. Nothing is written before "Importa".
class FinestraImportaFatture : public QDialog
{
    Q_OBJECT

public:
    FinestraImportaFatture(const QList<RigaAnteprima> &righe, QWidget *parent = nullptr);

    QTableView *Righe;
    QLabel *Riepilogo;
    QPushButton *Importa;
    QPushButton *Annulla;

private:
    ModelloAnteprimaFatture *m_modello;
};
