#pragma once

#include <QMainWindow>

class QTimer;
class ModuloDati;

// The appointment calendar window: created hidden at start-up and kept for the
// whole run; showing it never creates it anew, closing it only hides it.
class FinestraCalendario : public QMainWindow
{
    Q_OBJECT

public:
    explicit FinestraCalendario(QWidget *parent = nullptr);

    void setDataModule(ModuloDati *data) { m_data = data; }

    QTimer *AggiornamentoPeriodico;

    void aggiornaDalArchivio();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    ModuloDati *m_data = nullptr;
};
