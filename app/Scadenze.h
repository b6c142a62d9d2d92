#pragma once

#include <QDate>
#include <QMainWindow>

#include <memory>

namespace Ui {
class THomePage;
}
class ActivationTracker;
class DataGridView;
class DayChangeWatcher;
class HeldTimer;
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
    // The periodic overdue check: its switch is "CheckNoScadenze", and the
    // dialogs, the reminder window and an archive switch hold it.
    HeldTimer *ControlloPeriodico;
    QTimer *TimerScadenze;
    Query *ControllaScade;
    QSystemTrayIcon *RxTrayIcon;
    QMenu *PopupMenu1;
    QButtonGroup *NumFiltro;
    DataGridView *cxGrid1;
    DayChangeWatcher *CambioGiorno;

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
    // Does nothing while no archive is open.
    void ControllaScadenze();
    // Rebuilds the list's conditions from the panel. Emptying first also
    // drops what the user typed into the list's filter row.
    void AttivaFiltro(bool svuota = false);
    // The day turned while the program ran: the date windows, "only
    // overdue" and the row colours are judged against the new today.
    void nuovoGiorno();
    void cxCheckChiusiPropertiesChange();
    void cxCheckSoloChiusiPropertiesChange();
    void cxCheckCalendarioPropertiesChange();
    void cxDateNavigator1SelectionChanged(const QDate &primo, const QDate &ultimo);
    void ButtonOggiClick();
    void cxComboBox1PropertiesChange();
    void cxGrid1DBTableView1FocusedRecordChanged();
    void BitBtn1Click();
    void BitBtn2Click();
    void cxGrid1DBTableView1DblClick();
    void BtnRicorsiviClick();
    void BitBtn5Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BtnCancellaRicorsiviClick();
    void Cancella1Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool archivioAperto() const;
    void buildTrayIcon();
    void wireCommands();
    void wireFilterPanel();
    void onWindowActivated(QWidget *window, QWidget *previous);
    // The deadline dialog, with the periodic check held while it is open.
    void apriScadenza(int modalita, int aggiuntaSerie = 0, qint64 rigaSerie = 0);
    void apriAnagrafica(QWidget *parent);

    TCalendario *m_calendario = nullptr;
    TDataModule1 *m_data = nullptr;
    TRicordaScadenze *m_ricorda = nullptr;
    bool m_firstActivationDone = false;
    QDate m_primoGiorno;
    QDate m_ultimoGiorno;
};
