// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class DialogoCancellaScadenze;
}
class Query;
class ModuloDati;

// Deletes, after a warning, every deadline due on or before a chosen day.
class DialogoCancellaScadenze : public QDialog
{
    Q_OBJECT

public:
    DialogoCancellaScadenze(ModuloDati *data, QWidget *parent = nullptr);
    ~DialogoCancellaScadenze() override;

    // Today moved back one calendar month (the last day of a shorter month).
    static QDate dataProposta(const QDate &oggi);

    std::unique_ptr<Ui::DialogoCancellaScadenze> ui;
    Query *CancellazioneFinoA;

    void attivata();
    void cancella();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    ModuloDati *m_data;
};
