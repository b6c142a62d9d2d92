#pragma once

#include <QMainWindow>

#include <memory>

namespace Ui {
class THomePage;
}
class ActivationTracker;
class QButtonGroup;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class Query;
class TCalendario;
class TDataModule1;
class TRicordaScadenze;

// The main window: the deadline list with its filter panel, tool bar, menus,
// status bar and notification-area icon. It owns the overdue query and the
// periodic timer that runs the overdue check.
class THomePage : public QMainWindow
{
    Q_OBJECT

public:
    explicit THomePage(QWidget *parent = nullptr);
    ~THomePage() override;

    // The other long-lived objects, known once they exist.
    void setCalendario(TCalendario *calendario);
    void setDataModule(TDataModule1 *data);
    void setRicordaScadenze(TRicordaScadenze *ricorda);
    void setActivationTracker(ActivationTracker *tracker);

    std::unique_ptr<Ui::THomePage> ui;
    QTimer *TimerScadenze;
    Query *ControllaScade;
    QSystemTrayIcon *RxTrayIcon;
    QMenu *PopupMenu1;
    QButtonGroup *NumFiltro;

    bool primaAttivazioneFatta() const { return m_firstActivationDone; }

    void FormActivate();
    void RiduciaIcona1Click();
    void RxTrayIconClick();
    void Apriprogramma1Click();
    void Calendario1Click();
    void Chiudi1Click();
    void BitBtn8Click();
    void BitBtn9Click();
    void ApriArchivio1Click();
    void RitandoSegnaScadeChange();
    void CheckNoScadenzeClick();
    void TimerScadenzeTimer();
    void ControllaScadenze();
    void AttivaFiltro();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildTrayIcon();
    void wireCommands();
    void onWindowActivated(QWidget *window, QWidget *previous);

    TCalendario *m_calendario = nullptr;
    TDataModule1 *m_data = nullptr;
    TRicordaScadenze *m_ricorda = nullptr;
    bool m_firstActivationDone = false;
};
