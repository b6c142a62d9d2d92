#pragma once

#include <QMainWindow>

class QTimer;
class TDataModule1;

// The appointment calendar window: created hidden at start-up and kept for the
// whole run; showing it never creates it anew, closing it only hides it.
class TCalendario : public QMainWindow
{
    Q_OBJECT

public:
    explicit TCalendario(QWidget *parent = nullptr);

    void setDataModule(TDataModule1 *data) { m_data = data; }

    QTimer *tmUpdate;

    void tmUpdateTimer();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    TDataModule1 *m_data = nullptr;
};
