// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include "components/files/ProgramFolders.h"
#include "components/settings/SettingsStore.h"
#include "copie/ImpostazioniCopie.h"

#include <QMainWindow>

#include <memory>

namespace Ui {
class FinestraPrincipale;
}
class ActivationTracker;
class ComandiIcs;
class QAction;
class AggiornamentoElenco;
class DataGridView;
class DayChangeWatcher;
class HeldTimer;
enum class ModalitaScadenza;
class QButtonGroup;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class Query;
class FinestraCalendario;
class ModuloDati;
class FinestraPromemoria;
class FinestraProspetto;

// The main window: the deadline list with its filter panel, tool bar, menus,
// status bar and notification-area icon. It owns the overdue query and the
// periodic timer that runs the overdue check.
class FinestraPrincipale : public QMainWindow
{
    Q_OBJECT

public:
    explicit FinestraPrincipale(QWidget *parent = nullptr);
    ~FinestraPrincipale() override;

    // The other long-lived objects, known once they exist.
    void setCalendario(FinestraCalendario *calendario);
    void setDataModule(ModuloDati *data);
    void setRicordaScadenze(FinestraPromemoria *ricorda);
    void setActivationTracker(ActivationTracker *tracker);

    // The window's controls, as its form lays them out.
    Ui::FinestraPrincipale *ui() const { return m_ui.get(); }
    // The periodic overdue check: its switch is "CheckNoScadenze", and the
    // dialogs, the reminder window and an archive switch hold it.
    HeldTimer *controlloPeriodico() const { return m_controlloPeriodico; }
    QTimer *timerScadenze() const { return m_timerScadenze; }
    Query *controllaScade() const { return m_controllaScade; }
    QSystemTrayIcon *iconaTray() const { return m_iconaTray; }
    DataGridView *elenco() const { return m_elenco; }
    DayChangeWatcher *cambioGiorno() const { return m_cambioGiorno; }
    // F5: the list read again from the archive at once.
    QAction *aggiornaElenco() const { return m_aggiornaElenco; }
    // Follows what other copies of the program write to the archive; known
    // once the data module is.
    AggiornamentoElenco *aggiornamento() const { return m_aggiornamento; }
    // The iCalendar commands of the File menu.
    ComandiIcs *comandiIcs() const { return m_ics; }

    bool primaAttivazioneFatta() const { return m_firstActivationDone; }

    // The choices kept from one run to the next in "cxPropertiesStore2", in
    // the working directory (with the configuration, when installed). Restoring runs the controls' change handling as
    // a user's change would; it needs the list's columns, so it comes once
    // the data module is known and before the archive is opened.
    // Where the executable lives (the help file and the autostart entry name
    // it), where the settings go and where the shipped files are read from.
    void setCartelle(const ProgramFolders &cartelle) { m_cartelle = cartelle; }

    // "Aggiunge/Toglie Avvio automatico con windows": the check mark alone
    // decides whether the entry is added or removed.
    void cambiaAvvioAutomatico();
    void CreaAvvioAutomatico();
    void ToglieAvvioAutomatico();
    // "Guida in Linea" (F1): the compiled help beside the program, else the
    // HTML help; the user is told where it was looked for when it is not
    // there, and which file would not open.
    void mostraGuida();
    void mostraInformazioni();

    // Where the backup copies go and how many are kept, saved with the rest.
    ImpostazioniCopie &impostazioniCopie() { return m_impostazioniCopie; }

    QString fileImpostazioni() const;
    static inline const QString NomeFileImpostazioni = QStringLiteral("cxPropertiesStore2");
    void ripristinaImpostazioni();
    void salvaImpostazioni() const;

    void attivata();
    // The list's order and the panel's conditions, laid out once. At start-up
    // it runs before the archive is read, so that the rows are laid out once,
    // as they are read, and not again on the first activation.
    void preparaElenco();
    void riduciAIcona();
    void clicIconaTray();
    void apriProgramma();
    void mostraCalendario();
    void chiudiProgramma();
    void comprimiGruppi();
    void espandiGruppi();
    void apriArchivio();
    // The address of an archive on a server, typed in place of a file.
    void apriArchivioServer();
    void passaAllArchivio(const QString &archivio);
    void applicaIntervalloControllo();
    void sospensioneControlloCambiata();
    void intervalloTrascorso();
    // Does nothing while no archive is open.
    void ControllaScadenze();
    // The reminder window, when the check found anything due.
    void mostraPromemoria();
    // Keeps m_controlloAttuale: whether the overdue rows held are still the
    // archive's, so that the first activation shows them without reading
    // them again.
    void seguiControllo(ModuloDati *data);
    // Rebuilds the list's conditions from the panel. Emptying first also
    // drops what the user typed into the list's filter row. The same
    // conditions on the same day leave the rows as they are: every
    // activation of the window comes here.
    void AttivaFiltro(bool svuota = false);
    // The day turned while the program ran: the date windows, "only
    // overdue" and the row colours are judged against the new today.
    void nuovoGiorno();
    void nascondiChiusiCambiato();
    void soloChiusiCambiato();
    void filtroCalendarioCambiato();
    void giorniSceltiCambiati(const QDate &primo, const QDate &ultimo);
    void scegliOggi();
    void accorpamentoCambiato();
    void scadenzaCorrenteCambiata();
    void aggiungiScadenza();
    void modificaScadenza();
    void doppioClicElenco();
    void aggiungiRataSerie();
    void mostraAnagrafica();
    // The list as shown, to a workbook that is then opened.
    void esportaScadenze();
    // The deadlines that pass the list's conditions, by due date, in the
    // print preview.
    void stampaScadenze();
    void cancellaScadenza();
    void cambiaStatoScadenza();
    void cancellaSerie();
    void cancellaFinoAData();

    // "Prospetto di cassa", from the tool bar and Strumenti; made with the
    // data module. A column picked there puts the list on its days.
    FinestraProspetto *Prospetto = nullptr;
    void mostraProspetto();
    void mostraPeriodo(const QDate &dal, const QDate &al, int visualizza);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void preparaImpostazioni();
    // The room the main window has on its screen.
    QSize spazioSchermo() const;
    bool archivioAperto() const;
    void buildTrayIcon();
    void wireCommands();
    void wireFilterPanel();
    void onWindowActivated(QWidget *window, QWidget *previous);
    // The deadline dialog, with the periodic check held while it is open.
    void apriScadenza(ModalitaScadenza modalita);
    void apriAnagrafica(QWidget *parent);
    void preparaProspetto();

    std::unique_ptr<Ui::FinestraPrincipale> m_ui;
    HeldTimer *m_controlloPeriodico;
    QTimer *m_timerScadenze;
    Query *m_controllaScade;
    QSystemTrayIcon *m_iconaTray;
    QMenu *m_menuTray;
    QButtonGroup *m_sceltaPeriodo;
    DataGridView *m_elenco;
    DayChangeWatcher *m_cambioGiorno;
    // Follows what other copies of the program write to the archive; known
    // once the data module is.
    AggiornamentoElenco *m_aggiornamento = nullptr;
    QAction *m_aggiornaElenco;
    // The iCalendar commands of the File menu.
    ComandiIcs *m_ics;
    FinestraCalendario *m_calendario = nullptr;
    ModuloDati *m_data = nullptr;
    FinestraPromemoria *m_ricorda = nullptr;
    bool m_firstActivationDone = false;
    bool m_controlloAttuale = false;
    SettingsStore m_impostazioni;
    ImpostazioniCopie m_impostazioniCopie;
    ProgramFolders m_cartelle;
    QDate m_giornoCondizioni;
    QDate m_primoGiorno;
    QDate m_ultimoGiorno;
};
