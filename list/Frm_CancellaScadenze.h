#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TFormCancellaScadenze;
}
class Query;
class TDataModule1;

// Deletes, after a warning, every deadline due on or before a chosen day.
class TFormCancellaScadenze : public QDialog
{
    Q_OBJECT

public:
    TFormCancellaScadenze(TDataModule1 *data, QWidget *parent = nullptr);
    ~TFormCancellaScadenze() override;

    // Today moved back one calendar month (the last day of a shorter month).
    static QDate dataProposta(const QDate &oggi);

    std::unique_ptr<Ui::TFormCancellaScadenze> ui;
    Query *ADOQueryNScadenze;

    void FormActivate();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
};
