// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FinestraPrincipale.h"

#include "ui_FinestraPrincipale.h"

#include "app/ComandiIcs.h"
#include "app/FinestraInformazioni.h"
#include "calendar/FinestraCalendario.h"
#include "components/app/ActivationTracker.h"
#include "components/app/Autostart.h"
#include "components/app/DayChangeWatcher.h"
#include "components/app/DefaultApplication.h"
#include "components/app/HeldTimer.h"
#include "components/app/WindowPlacement.h"
#include "components/Clock.h"
#include "components/Errors.h"
#include "components/datagrid/DataGridView.h"
#include "components/datagrid/GridExport.h"
#include "components/dialogs/BusyCursor.h"
#include "components/dialogs/FileDialog.h"
#include "components/dialogs/Guard.h"
#include "components/dialogs/MessageBox.h"
#include "components/dialogs/TextInput.h"
#include "components/recordstore/PostgresAddress.h"
#include "components/recordstore/Query.h"
#include "counterparties/DialogoNominativi.h"
#include "editing/DialogoScadenza.h"
#include "fatture/ComandiFatture.h"
#include "list/AggiornamentoElenco.h"
#include "list/ComandiScadenze.h"
#include "list/DialogoCancellaScadenze.h"
#include "list/ElencoScadenze.h"
#include "list/FiltroScadenze.h"
#include "list/StampaScadenze.h"
#include "prospetto/FinestraProspetto.h"
#include "reminders/FinestraPromemoria.h"
#include "store/Comandi.h"
#include "store/ModuloDati.h"
#include "store/Schema.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

// Position of the interval box → milliseconds of the periodic check.
constexpr int IntervalsMs[] = {300000, 600000, 1200000, 1800000, 3600000, 7200000, 10800000};

}

// Builds the window without any data: the query for due deadlines starts with no connection, and
// the data module, the calendar and the reminder window arrive later through the setters. The
// widgets get their starting values before wireCommands() and wireFilterPanel() connect them, so
// none of this set-up runs a command or a filter.
FinestraPrincipale::FinestraPrincipale(QWidget *parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui::FinestraPrincipale>())
    , m_controlloPeriodico(new HeldTimer(1800000, this))
    , m_timerScadenze(m_controlloPeriodico->timer())
    , m_controllaScade(new Query(nullptr, this))
    , m_iconaTray(new QSystemTrayIcon(this))
    , m_menuTray(new QMenu(this))
    , m_sceltaPeriodo(new QButtonGroup(this))
{
    m_ui->setupUi(this);
    m_elenco = new DataGridView(m_ui->Panel2);
    m_elenco->setObjectName(u"cxGrid1"_s);
    m_ui->Panel2Layout->addWidget(m_elenco);
    // Until a day is picked, the calendar filter covers today, as "Oggi" does.
    m_primoGiorno = m_ultimoGiorno = Clock::today();
    setObjectName(u"HomePage"_s);
    setWindowIcon(QIcon(u":/icons/app-32.png"_s));
    const QList<QRadioButton *> radios{m_ui->NumFiltro0, m_ui->NumFiltro1, m_ui->NumFiltro2, m_ui->NumFiltro3,
                                       m_ui->NumFiltro4, m_ui->NumFiltro5, m_ui->NumFiltro6, m_ui->NumFiltro7};
    // The position in the list becomes the button's id, 0 to 7. The settings store that id and
    // AttivaFiltro() passes it on as the period, so the order of the list matters.
    for (int i = 0; i < radios.size(); ++i)
        m_sceltaPeriodo->addButton(radios[i], i);
    // The series buttons show only while a series member is focused.
    m_ui->BtnRicorsivi->setVisible(false);
    m_ui->BtnCancellaRicorsivi->setVisible(false);
    // The interval box starts with a text that matches none of its items.
    m_ui->RitandoSegnaScade->setCurrentIndex(-1);
    m_ui->RitandoSegnaScade->setEditText(u"5 Minuti"_s);
    m_ui->cxArchivioAperto->setStyleSheet(u"color: navy;"_s);
    m_ui->Label5->setForegroundRole(QPalette::Link);

    m_controllaScade->setObjectName(u"ControllaScade"_s);
    m_controllaScade->setSql(Comandi::controllaScade());
    // The query takes over the field types of the movimenti table, so its rows are typed like
    // those of the table.
    m_controllaScade->setFieldTypes(Schema::movimenti().fields);

    m_timerScadenze->setObjectName(u"TimerScadenze"_s);
    connect(m_controlloPeriodico, &HeldTimer::timeout, this, Guard::slot(this, &FinestraPrincipale::intervalloTrascorso));

    // The action sits in no menu, so addAction() on the window is what makes F5 work. It is
    // connected in setDataModule(); until then the key does nothing.
    m_aggiornaElenco = new QAction(this);
    m_aggiornaElenco->setObjectName(u"AggiornaElenco"_s);
    m_aggiornaElenco->setShortcut(QKeySequence(Qt::Key_F5));
    addAction(m_aggiornaElenco);

    m_cambioGiorno = new DayChangeWatcher(this);
    connect(m_cambioGiorno, &DayChangeWatcher::dayChanged, this, Guard::slot(this, &FinestraPrincipale::nuovoGiorno));

    // Has to exist before preparaImpostazioni(), which lets it register its own settings, and
    // after setupUi(), because it inserts its actions into the File menu.
    m_ics = new ComandiIcs(this);
    preparaImpostazioni();
    buildTrayIcon();
    wireCommands();
    wireFilterPanel();
    // The menu bar's height is added on top of the 752 pixels meant for the rest of the window.
    resize(1026, 752 + m_ui->MainMenu1->sizeHint().height());
}

FinestraPrincipale::~FinestraPrincipale()
{
    // The data module is a child of ours and closes its tables as it goes,
    // once this part of us is already gone: none of that may reach us.
    disconnect(m_controllaScade, nullptr, this, nullptr);
    if (m_data)
        disconnect(m_data->movimenti(), nullptr, this, nullptr);
}

// Registers a reader and a writer for each value; no file is touched yet. The writers run in
// ripristinaImpostazioni(), after the widgets have been connected, so a restored check box or list
// runs the same handler as a change by the user. The calls are in the order of the file's entries.
void FinestraPrincipale::preparaImpostazioni()
{
    SettingsStore &store = m_impostazioni;
    // A check box or a checkable menu item.
    auto casella = [&store](auto *box) {
        store.addBoolean(box->objectName(), u"Checked"_s, [box] { return box->isChecked(); },
                         [box](bool on) { box->setChecked(on); });
    };
    // The upper limit is taken from the items present now, so the list has to be filled before it
    // is registered. The value -1 stands for no item chosen.
    auto elenco = [&store](QComboBox *combo) {
        // The same index again would clear the text of an editable list
        // showing none of its items.
        store.addInteger(combo->objectName(), u"ItemIndex"_s, -1, combo->count() - 1,
                         [combo] { return combo->currentIndex(); }, [combo](qint64 index) {
                             if (index != combo->currentIndex())
                                 combo->setCurrentIndex(int(index));
                         });
    };
    auto colonna = [this, &store](const QString &nome) {
        store.addInteger(nome, u"Width"_s, 0, 10000, [this, nome] { return m_elenco->columnWidth(nome); },
                         [this, nome](qint64 width) { m_elenco->setColumnWidth(nome, int(width)); });
    };
    // The writer calls setChecked(), which does not emit triggered, so restoring this mark does
    // not run cambiaAvvioAutomatico() and leaves the system's autostart as it is.
    casella(m_ui->AvvioAutomatico);
    const QList<QAbstractButton *> caselle{m_ui->CheckNoScadenze, m_ui->cxCheckCalendario, m_ui->cxCheckChiusi,
                                           m_ui->cxCheckScaduti, m_ui->cxCheckSoloChiusi};
    for (QAbstractButton *box : caselle)
        casella(box);
    elenco(m_ui->cxComboAccorpa);
    elenco(m_ui->cxComboFiltro);
    for (const QString &nome : {u"cxGrid1DBData"_s, u"cxGrid1DBDescrizione"_s, u"cxGrid1DBImiporto"_s, u"cxGrid1DBNome"_s})
        colonna(nome);
    // A size larger than the screen the program starts on is refused like
    // any bad value (a window of 100000 pixels a side does not fit in memory),
    // and the size saved never exceeds the screen, so the next start takes it.
    const QString finestra = objectName();
    // The upper limit is passed as a function, so the screen is measured when the limit is needed
    // and not at registration. The section takes its name from objectName(), which the constructor
    // has to set beforehand.
    store.addInteger(finestra, u"Height"_s, 0, [this] { return qint64(spazioSchermo().height()); },
                     [this] { return qMin(height(), spazioSchermo().height()); },
                     [this](qint64 altezza) { resize(width(), int(altezza)); });
    store.addInteger(finestra, u"Width"_s, 0, [this] { return qint64(spazioSchermo().width()); },
                     [this] { return qMin(width(), spazioSchermo().width()); },
                     [this](qint64 larghezza) { resize(int(larghezza), height()); });
    // The position in the list of names is the number the two functions exchange: 0 normal, 1
    // minimized, 2 maximized. Maximized is tested first, so a maximized window that is also
    // minimized is saved as maximized.
    store.addState(finestra, u"WindowState"_s, {u"wsNormal"_s, u"wsMinimized"_s, u"wsMaximized"_s},
                   [this] { return isMaximized() ? 2 : isMinimized() ? 1 : 0; },
                   [this](int stato) {
                       setWindowState(stato == 2 ? Qt::WindowMaximized : stato == 1 ? Qt::WindowMinimized
                                                                                    : Qt::WindowNoState);
                   });
    // The ids run from 0 to 7, so the upper limit is 8 - 1 = 7. For -1, no button chosen, button()
    // returns null and the selection stays as it is.
    store.addInteger(u"NumFiltro"_s, u"ItemIndex"_s, -1, m_sceltaPeriodo->buttons().size() - 1,
                     [this] { return m_sceltaPeriodo->checkedId(); }, [this](qint64 id) {
                         if (QAbstractButton *scelto = m_sceltaPeriodo->button(int(id)))
                             scelto->setChecked(true);
                     });
    // Before the last entry: the file ends as the program has always written it.
    m_ics->registra(store);
    elenco(m_ui->RitandoSegnaScade);
    m_impostazioniCopie.registra(store);
}

QSize FinestraPrincipale::spazioSchermo() const
{
    // Without a screen, the largest size a file of ours has ever held.
    const QSize spazio = availableScreenSize(this);
    // An empty size would make the upper limits zero and refuse every saved size.
    return spazio.isEmpty() ? QSize(100000, 100000) : spazio;
}

namespace {
// Adding and removing the autostart entry both use this name; if it changed, entries already made
// under the old one could no longer be removed.
const QString NomeAvvioAutomatico = u"Tempolibrio-Corvane"_s;
}

void FinestraPrincipale::cambiaAvvioAutomatico()
{
    // The action has already flipped its own mark; the mark as it was decides.
    QAction *avvio = m_ui->AvvioAutomatico;
    // A click on an unmarked entry arrives here with the mark already on, so isChecked() is true
    // and eraSegnato is false: the entry has to be created.
    const bool eraSegnato = !avvio->isChecked();
    // The old mark is put back while the work is done. If creating or removing the entry throws,
    // the last line is not reached and the menu goes on showing the state from before the click.
    avvio->setChecked(eraSegnato);
    if (eraSegnato)
        ToglieAvvioAutomatico();
    else
        CreaAvvioAutomatico();
    avvio->setChecked(!eraSegnato);
}

void FinestraPrincipale::CreaAvvioAutomatico()
{
#ifdef Q_OS_WIN
    const QString programma = QDir(m_cartelle.programFolder()).filePath(u"Tempolibrio.exe"_s);
#else
    const QString programma = QDir(m_cartelle.programFolder()).filePath(u"Tempolibrio"_s);
#endif
    Autostart::add(NomeAvvioAutomatico, programma, u"Tempolibrio"_s);
    MessageBox::information(this, u"Operazione eseguita con successo."_s);
}

void FinestraPrincipale::ToglieAvvioAutomatico()
{
    Autostart::remove(NomeAvvioAutomatico);
    MessageBox::information(this, u"Operazione eseguita con successo."_s);
}

// Tries three places in order and opens the first guide that exists. A guide that exists but
// cannot be opened is reported and ends the search; the next place is not tried.
void FinestraPrincipale::mostraGuida()
{
    const QDir cartella(m_cartelle.programFolder());
    // Beside the program as built, or where an installation puts shared files.
    QStringList guide{cartella.filePath(u"HelpTempolibrio.chm"_s), cartella.filePath(u"help/index.html"_s),
                      QDir(m_cartelle.shareFolder()).filePath(u"help/index.html"_s)};
    // Cleaned first, so that the paths shown in the messages hold no ".." or doubled separators.
    for (QString &guida : guide)
        guida = QDir::cleanPath(guida);
    for (const QString &guida : std::as_const(guide)) {
        if (!QFileInfo::exists(guida))
            continue;
        if (!DefaultApplication::open(guida))
            MessageBox::error(this, u"Impossibile aprire la guida «%1»: il sistema non ha un programma con cui "
                                    "aprirla."_s
                                        .arg(QDir::toNativeSeparators(guida)));
        return;
    }
    // Reached only when none of the three files exists; the message then lists every place
    // searched.
    QStringList cercate;
    for (const QString &guida : std::as_const(guide))
        cercate << u"«%1»"_s.arg(QDir::toNativeSeparators(guida));
    MessageBox::error(this, u"La guida non è stata trovata. È stata cercata in:\n%1"_s.arg(cercate.join(u'\n')));
}

void FinestraPrincipale::mostraInformazioni()
{
    FinestraInformazioni informazioni(this);
    informazioni.exec();
}

// Saving and restoring both take the path from here, so they cannot drift apart.
QString FinestraPrincipale::fileImpostazioni() const
{
    return m_cartelle.settingsFile(NomeFileImpostazioni);
}

void FinestraPrincipale::ripristinaImpostazioni()
{
    m_impostazioni.restore(fileImpostazioni());
}

void FinestraPrincipale::salvaImpostazioni() const
{
    m_impostazioni.save(fileImpostazioni());
}

// Prepares the icon and its menu without showing them; riduciAIcona() shows the icon when the
// window is hidden, and apriProgramma() hides it again.
void FinestraPrincipale::buildTrayIcon()
{
    m_iconaTray->setIcon(QIcon(u":/icons/tray-16.png"_s));
    m_iconaTray->icon().addFile(u":/icons/tray-24.png"_s);
    m_iconaTray->setToolTip(u"Gestione Scadenze"_s);
    m_menuTray->addAction(u"Visualizza Tempolibrio"_s, this, Guard::slot(this, &FinestraPrincipale::apriProgramma));
    m_menuTray->addAction(u"Visualizza Calendario"_s, this, Guard::slot(this, &FinestraPrincipale::mostraCalendario));
    m_menuTray->addSeparator();
    m_menuTray->addAction(u"Chiudi programma"_s, this, Guard::slot(this, &FinestraPrincipale::chiudiProgramma));
    m_iconaTray->setContextMenu(m_menuTray);
    connect(m_iconaTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A right click only opens the menu; the first click of a double
        // click has already restored the window.
        if (reason == QSystemTrayIcon::Trigger)
            Guard::run(this, [this] { clicIconaTray(); });
    });
}

// Connects the menu entries and the tool-bar buttons to the methods that carry them out. Most
// handlers use m_data, which is still null at this point and is set by setDataModule().
void FinestraPrincipale::wireCommands()
{
    connect(m_ui->RiduciaIcona1, &QAction::triggered, this, Guard::slot(this, &FinestraPrincipale::riduciAIcona));
    connect(m_ui->Chiudi1, &QAction::triggered, this, Guard::slot(this, &FinestraPrincipale::chiudiProgramma));
    connect(m_ui->ApriArchivio1, &QAction::triggered, this, Guard::slot(this, &FinestraPrincipale::apriArchivio));
    connect(m_ui->ApriArchivioServer, &QAction::triggered, this, Guard::slot(this, &FinestraPrincipale::apriArchivioServer));
    connect(m_ui->BitBtn7, &QToolButton::clicked, this, Guard::slot(this, &FinestraPrincipale::chiudiProgramma));
    connect(m_ui->BitBtn6, &QToolButton::clicked, this, Guard::slot(this, &FinestraPrincipale::mostraCalendario));
    connect(m_ui->BitBtn1, &QToolButton::clicked, this, Guard::slot(this, &FinestraPrincipale::aggiungiScadenza));
    connect(m_ui->BitBtn2, &QToolButton::clicked, this, Guard::slot(this, &FinestraPrincipale::modificaScadenza));
    connect(m_ui->BtnRicorsivi, &QToolButton::clicked, this, Guard::slot(this, &FinestraPrincipale::aggiungiRataSerie));
    connect(m_ui->BitBtn5, &QToolButton::clicked, this, Guard::slot(this, &FinestraPrincipale::mostraAnagrafica));
    connect(m_ui->BitBtn10, &QToolButton::clicked, this, Guard::slot(this, &FinestraPrincipale::esportaScadenze));
    connect(m_ui->BitBtn11, &QToolButton::clicked, this, Guard::slot(this, &FinestraPrincipale::stampaScadenze));
    connect(m_ui->BitBtn3, &QToolButton::clicked, this, Guard::slot(this, &FinestraPrincipale::cancellaScadenza));
    connect(m_ui->BitBtn4, &QToolButton::clicked, this, Guard::slot(this, &FinestraPrincipale::cambiaStatoScadenza));
    connect(m_ui->BtnCancellaRicorsivi, &QToolButton::clicked, this, Guard::slot(this, &FinestraPrincipale::cancellaSerie));
    connect(m_ui->AvvioAutomatico, &QAction::triggered, this, Guard::slot(this, &FinestraPrincipale::cambiaAvvioAutomatico));
    connect(m_ui->HelpOnLine1, &QAction::triggered, this, Guard::slot(this, &FinestraPrincipale::mostraGuida));
    connect(m_ui->Informazioesulprogramma1, &QAction::triggered, this,
            Guard::slot(this, &FinestraPrincipale::mostraInformazioni));
    connect(m_ui->Cancella1, &QAction::triggered, this, Guard::slot(this, &FinestraPrincipale::cancellaFinoAData));
    // The activated signal comes only from a choice by the user, not from setCurrentIndex(). A
    // restored interval therefore does not arrive this way; the first activation of the window
    // applies it.
    connect(m_ui->RitandoSegnaScade, &QComboBox::activated, this, Guard::slot(this, &FinestraPrincipale::applicaIntervalloControllo));
    // The same box is connected again in wireFilterPanel(): here it stops or resumes the periodic
    // check, there it filters the list anew.
    connect(m_ui->CheckNoScadenze, &QCheckBox::toggled, this, Guard::slot(this, &FinestraPrincipale::sospensioneControlloCambiata));
    // Electronic invoices (fatture/): File and Strumenti entries, a tool-bar button after the counterparties'.
    ComandiFatture::aggiungi(this, m_ui->File1, m_ui->Strumenti1, m_ui->Panel3Layout, m_ui->Panel3Layout->indexOf(m_ui->BitBtn5) + 1,
                             [this](const std::function<void(ModuloDati *)> &comando) {
                                 // The check is held for as long as the command runs. m_data is
                                 // read at that moment and not when the command is wired, since it
                                 // is still null then.
                                 const HeldTimer::Hold fermo(m_controlloPeriodico);
                                 comando(m_data);
                             });
}

void FinestraPrincipale::wireFilterPanel()
{
    connect(m_ui->cxCheckChiusi, &QCheckBox::toggled, this, Guard::slot(this, &FinestraPrincipale::nascondiChiusiCambiato));
    connect(m_ui->cxCheckScaduti, &QCheckBox::toggled, this, Guard::slot(this, &FinestraPrincipale::nascondiChiusiCambiato));
    connect(m_ui->CheckNoScadenze, &QCheckBox::toggled, this, Guard::slot(this, &FinestraPrincipale::nascondiChiusiCambiato));
    connect(m_ui->cxCheckSoloChiusi, &QCheckBox::toggled, this, Guard::slot(this, &FinestraPrincipale::soloChiusiCambiato));
    // Unlike activated, currentIndexChanged also fires when code changes the index, so a restored
    // choice filters the list too.
    connect(m_ui->cxComboFiltro, &QComboBox::currentIndexChanged, this,
            Guard::slot(this, [this] { AttivaFiltro(true); }));
    // Moving from one period to another emits the signal twice, once for the button going off and
    // once for the one going on; only the second filters the list.
    connect(m_sceltaPeriodo, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            Guard::run(this, [this] { AttivaFiltro(true); });
    });
    connect(m_ui->cxCheckCalendario, &QCheckBox::toggled, this, Guard::slot(this, &FinestraPrincipale::filtroCalendarioCambiato));
    connect(m_ui->cxDateNavigator1, &MonthCalendar::selectionChanged, this, [this](const QDate &primo, const QDate &ultimo) {
        Guard::run(this, [&] { giorniSceltiCambiati(primo, ultimo); });
    });
    // Under the days, not over the last week.
    m_ui->cxDateNavigator1->setFooterWidget(m_ui->ButtonOggi);
    connect(m_ui->ButtonOggi, &QPushButton::clicked, this, Guard::slot(this, &FinestraPrincipale::scegliOggi));
    connect(m_ui->cxComboAccorpa, &QComboBox::currentIndexChanged, this, Guard::slot(this, &FinestraPrincipale::accorpamentoCambiato));
    connect(m_ui->BitBtn8, &QToolButton::clicked, this, Guard::slot(this, &FinestraPrincipale::comprimiGruppi));
    connect(m_ui->BitBtn9, &QToolButton::clicked, this, Guard::slot(this, &FinestraPrincipale::espandiGruppi));
}

void FinestraPrincipale::setCalendario(FinestraCalendario *calendario)
{
    m_calendario = calendario;
}

// Connects the window to its data. AggiornamentoElenco has to be created before F5, the riletto
// signal and preparaProspetto() are set up, because all three use it.
void FinestraPrincipale::setDataModule(ModuloDati *data)
{
    m_data = data;
    ElencoScadenze::configura(m_elenco, data);
    connect(m_elenco, &DataGridView::focusedRecordChanged, this, Guard::slot(this, &FinestraPrincipale::scadenzaCorrenteCambiata));
    connect(m_elenco, &DataGridView::doubleClicked, this, Guard::slot(this, &FinestraPrincipale::doppioClicElenco));
    m_aggiornamento = new AggiornamentoElenco(m_elenco, data, this);
    seguiControllo(data);
    connect(m_aggiornaElenco, &QAction::triggered, this, Guard::slot(this, [this] { m_aggiornamento->rileggi(); }));
    // A series member may have become a single deadline, or the other way round.
    connect(m_aggiornamento, &AggiornamentoElenco::riletto, this, Guard::slot(this, &FinestraPrincipale::scadenzaCorrenteCambiata));
    // Called once by hand to set the series buttons for the row that is current now; afterwards
    // the signals do it.
    scadenzaCorrenteCambiata();
    m_ics->setDataModule(data);
    preparaProspetto();
}

void FinestraPrincipale::setRicordaScadenze(FinestraPromemoria *ricorda)
{
    m_ricorda = ricorda;
}

void FinestraPrincipale::setActivationTracker(ActivationTracker *tracker)
{
    tracker->watch(this);
    connect(tracker, &ActivationTracker::activated, this, &FinestraPrincipale::onWindowActivated);
}

void FinestraPrincipale::onWindowActivated(QWidget *window, QWidget *previous)
{
    // Only coming from another window of ours (or the very first showing)
    // counts: not a dialog closing, not the program getting the focus back.
    if (window == this && previous != this)
        Guard::run(this, [this] { attivata(); });
}

// Runs each time the window is entered from another one of the program: the name of the archive,
// the sorting, the filter and the open groups are set again. The part under m_firstActivationDone
// is completed once.
void FinestraPrincipale::attivata()
{
    if (m_data)
        m_ui->cxArchivioAperto->setText(m_data->archivioInUso());
    preparaElenco();
    espandiGruppi();
    if (!m_firstActivationDone) {
        // The interval restored from the settings takes effect here, because restoring it emits no
        // activated signal.
        applicaIntervalloControllo();
        // With no archive open the user has already been told why; the first
        // check waits for an activation that finds one.
        if (!archivioAperto())
            return;
        // Opening the archive ran today's check already: at a million
        // deadlines, reading its rows again costs a good part of a start.
        if (m_controlloAttuale && m_controllaScade->parameter(0) == QVariant(Clock::today()))
            mostraPromemoria();
        else
            ControllaScadenze();
        // Set last, so if the check throws, the next activation tries it again.
        m_firstActivationDone = true;
    }
}

// Sorting and filtering reach the model as one change instead of two. AttivaFiltro() is called
// without clearing, so conditions the user typed into the list survive.
void FinestraPrincipale::preparaElenco()
{
    m_elenco->model()->changeTogether([this] {
        m_elenco->setSortColumn(FiltroScadenze::ColonnaData, Qt::AscendingOrder);
        AttivaFiltro();
    });
}

// The query has no connection until one is given to it, so null and closed both mean that no
// archive is open.
bool FinestraPrincipale::archivioAperto() const
{
    const Connection *connection = m_controllaScade->connection();
    return connection && connection->isOpen();
}

// Rebuilds the list's conditions from the state of the filter panel. With svuota true the
// conditions typed by the user go too; with false only those marked as the program's own are
// replaced. The list is filtered again only if the outcome differs or the day has changed.
void FinestraPrincipale::AttivaFiltro(bool svuota)
{
    GridConditions &conditions = m_elenco->conditions();
    // A copy made before anything is changed, to compare with the outcome.
    const QList<GridCondition> prima = conditions.items();
    if (svuota) {
        conditions.clear();
    } else {
        // The panel's own items are put back fresh; what the user typed stays.
        for (int i = int(conditions.items().size()) - 1; i >= 0; --i)
            if (conditions.items()[i].origin == GridCondition::Origin::Program)
                conditions.removeAt(i);
    }
    FiltroScadenze::StatoPannello stato;
    stato.nonChiusi = m_ui->cxCheckChiusi->isChecked();
    stato.soloChiusi = m_ui->cxCheckSoloChiusi->isChecked();
    stato.soloScaduti = m_ui->cxCheckScaduti->isChecked();
    stato.visualizza = m_ui->cxComboFiltro->currentIndex();
    stato.periodo = m_sceltaPeriodo->checkedId();
    stato.calendario = m_ui->cxCheckCalendario->isChecked();
    stato.primoGiorno = m_primoGiorno;
    stato.ultimoGiorno = m_ultimoGiorno;
    const QDate oggi = Clock::today();
    for (const GridCondition &item : FiltroScadenze::condizioni(stato, oggi))
        conditions.add(item);
    // Lets handlers call this method freely: a second call with the same panel stops here. The day
    // is part of the test so that after midnight the conditions are applied again even if they
    // compare equal.
    if (conditions.items() == prima && m_giornoCondizioni == oggi)
        return;
    m_giornoCondizioni = oggi;
    m_elenco->applyConditions();
}

// Leaves the user's own conditions in place, since nobody touched the panel; only the program's
// are worked out again for the new date.
void FinestraPrincipale::nuovoGiorno()
{
    if (!m_data || !m_data->movimenti()->isOpen())
        return;
    AttivaFiltro();
    m_elenco->treeView()->viewport()->update();
}

// This box and the one for closed items only exclude each other. If the other was on, unchecking
// it runs soloChiusiCambiato(), which finds its box off, changes no box and filters; the call at
// the end then finds the same conditions and returns early. Each handler only ever unchecks, so
// the two cannot chase each other.
void FinestraPrincipale::nascondiChiusiCambiato()
{
    if (m_ui->cxCheckChiusi->isChecked())
        m_ui->cxCheckSoloChiusi->setChecked(false);
    AttivaFiltro(true);
}

void FinestraPrincipale::soloChiusiCambiato()
{
    if (m_ui->cxCheckSoloChiusi->isChecked())
        m_ui->cxCheckChiusi->setChecked(false);
    AttivaFiltro(true);
}

// Switching the calendar filter on starts from today, whatever days were picked before.
// scegliOggi() has then already filtered the list, so the last call does its work mainly when the
// box is switched off.
void FinestraPrincipale::filtroCalendarioCambiato()
{
    if (m_ui->cxCheckCalendario->isChecked())
        scegliOggi();
    AttivaFiltro(true);
}

void FinestraPrincipale::giorniSceltiCambiati(const QDate &primo, const QDate &ultimo)
{
    m_primoGiorno = primo;
    m_ultimoGiorno = ultimo;
    AttivaFiltro(true);
}

void FinestraPrincipale::scegliOggi()
{
    const QDate oggi = Clock::today();
    {
        // The signal is blocked and the handler called directly below, so it runs exactly once
        // whether or not today was already the selected day.
        const QSignalBlocker quiet(m_ui->cxDateNavigator1);
        m_ui->cxDateNavigator1->selectOnly(oggi);
    }
    giorniSceltiCambiati(oggi, oggi);
}

// Groups by the chosen column at level 0. With no column chosen, each column that can be grouped
// gets -1, which takes it out of the grouping, so there is no need to remember which one was in
// use.
void FinestraPrincipale::accorpamentoCambiato()
{
    const QString chosen = FiltroScadenze::colonnaAccorpamento(m_ui->cxComboAccorpa->currentIndex());
    // A new grouping takes the place of the one before: taking that away
    // first would lay out a million rows once more for nothing.
    if (!chosen.isEmpty())
        m_elenco->setGroupIndex(chosen, 0);
    else
        for (const QString &column : FiltroScadenze::colonneAccorpabili())
            m_elenco->setGroupIndex(column, -1);
    espandiGruppi();
}

void FinestraPrincipale::scadenzaCorrenteCambiata()
{
    // The current row is tested before the field is read: without a data module or on an empty
    // list the value is false and both buttons disappear.
    const bool serie = m_data && m_data->movimenti()->currentRow() >= 0
        && m_data->movimenti()->asInteger(Schema::Campo::Ricorsivo) == 1;
    m_ui->BtnRicorsivi->setVisible(serie);
    m_ui->BtnCancellaRicorsivi->setVisible(serie);
}

void FinestraPrincipale::comprimiGruppi()
{
    m_elenco->collapseAll();
}

void FinestraPrincipale::espandiGruppi()
{
    m_elenco->expandAll();
}

// Turns the position in the interval box into milliseconds: position 2 gives 1200000, or 20
// minutes. With no item chosen the position is -1 and the timer keeps the interval it has.
void FinestraPrincipale::applicaIntervalloControllo()
{
    const int position = m_ui->RitandoSegnaScade->currentIndex();
    if (position < 0 || position >= int(std::size(IntervalsMs)))
        return;
    // Setting the interval of a running QTimer starts its countdown afresh, so an unchanged value
    // is not set again.
    if (m_timerScadenze->interval() != IntervalsMs[position])
        m_timerScadenze->setInterval(IntervalsMs[position]);
}

void FinestraPrincipale::sospensioneControlloCambiata()
{
    // The box says "no check", hence the negation: marked means switched off.
    m_controlloPeriodico->setSwitchedOn(!m_ui->CheckNoScadenze->isChecked());
}

void FinestraPrincipale::intervalloTrascorso()
{
    ControllaScadenze();
}

void FinestraPrincipale::ControllaScadenze()
{
    if (!archivioAperto())
        return; // told once, when the archive was refused
    // Closed first so that opening it runs the query again with today's date. The reset signal of
    // the opening marks the result as current, see seguiControllo().
    m_controllaScade->close();
    m_controllaScade->setParameter(0, Clock::today());
    m_controllaScade->open();
    mostraPromemoria();
}

// Keeps m_controlloAttuale true only while the query's rows still match the archive. Opening the
// query sets it; any reset, insertion, removal or change in movimenti clears it. The first
// activation uses it to decide whether it can show the rows it has or must run the query again.
void FinestraPrincipale::seguiControllo(ModuloDati *data)
{
    connect(m_controllaScade, &DataSet::reset, this, [this] { m_controlloAttuale = m_controllaScade->isOpen(); });
    const auto superato = [this] { m_controlloAttuale = false; };
    connect(data->movimenti(), &DataSet::reset, this, superato);
    connect(data->movimenti(), &DataSet::rowInserted, this, superato);
    connect(data->movimenti(), &DataSet::rowRemoved, this, superato);
    connect(data->movimenti(), &DataSet::rowChanged, this, superato);
}

// Nothing is shown when no deadline is due or while setRicordaScadenze() has not been called.
void FinestraPrincipale::mostraPromemoria()
{
    if (m_controllaScade->recordCount() > 0 && m_ricorda) {
        m_ricorda->show();
        m_ricorda->raise();
        m_ricorda->activateWindow();
    }
}

void FinestraPrincipale::riduciAIcona()
{
    // Without a notification area the hidden window could never come back.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        showMinimized();
        return;
    }
    // Shown before the window is hidden, so there is always something on the screen to bring it
    // back with.
    m_iconaTray->show();
    hide();
}

void FinestraPrincipale::clicIconaTray()
{
    apriProgramma();
}

// Reverses riduciAIcona(): the tray icon goes and the window returns to the front.
void FinestraPrincipale::apriProgramma()
{
    m_iconaTray->hide();
    show();
    raise();
    activateWindow();
}

void FinestraPrincipale::mostraCalendario()
{
    if (!m_calendario)
        return;
    m_calendario->show();
    m_calendario->raise();
    m_calendario->activateWindow();
}

void FinestraPrincipale::chiudiProgramma()
{
    // Goes through closeEvent(), which removes the tray icon and quits the application, so every
    // way of closing ends alike.
    close();
}

void FinestraPrincipale::closeEvent(QCloseEvent *event)
{
    m_iconaTray->hide();
    event->accept();
    // The other windows may still be shown; closing this one ends the program.
    QCoreApplication::quit();
}

void FinestraPrincipale::apriArchivio()
{
    // Held through both the dialog and the change of archive, so the periodic check does not run
    // in between.
    const HeldTimer::Hold fermo(m_controlloPeriodico);
    // The preselected filter has to match one of the entries in the list below word for word.
    QString filter = u"Text Files (*.abs) (*.mdb)"_s;
    const QString file = FileDialog::getOpenFileName(this, {}, {}, u"Tutti i file (*);;Text Files (*.abs) (*.mdb)"_s, &filter);
    if (file.isEmpty() || !m_data)
        return;
    passaAllArchivio(file);
}

void FinestraPrincipale::apriArchivioServer()
{
    const HeldTimer::Hold fermo(m_controlloPeriodico);
    if (!m_data)
        return;
    // A server already in use is offered for editing; for a file only the beginning of an address
    // is filled in.
    const QString inUso = m_data->archivioInUso();
    const std::optional<QString> indirizzo = TextInput::ask(
        this, u"Apri Archivio sul server"_s,
        u"Indirizzo del server (postgresql://utente@server:porta/database):"_s,
        PostgresAddress::isAddress(inUso) ? inUso : u"postgresql://"_s);
    if (!indirizzo || indirizzo->trimmed().isEmpty())
        return;
    // An address with another beginning is refused before the open archive is touched; the error
    // leaves through the guarded slot.
    if (!PostgresAddress::isAddress(*indirizzo))
        throw Error(u"L'indirizzo del server deve iniziare con «postgresql://»."_s);
    passaAllArchivio(*indirizzo);
}

void FinestraPrincipale::passaAllArchivio(const QString &archivio)
{
    const BusyCursor occupato;
    // If this throws, the lines below are skipped and the label goes on naming the archive shown
    // before.
    m_data->apriArchivio(archivio);
    m_ui->cxArchivioAperto->setText(m_data->archivioInUso());
    espandiGruppi();
}

void FinestraPrincipale::cancellaScadenza()
{
    ComandiScadenze::cancellaScadenza(this, m_data);
}

void FinestraPrincipale::cambiaStatoScadenza()
{
    ComandiScadenze::cambiaStato(this, m_data);
}

void FinestraPrincipale::cancellaSerie()
{
    ComandiScadenze::cancellaSerie(this, m_data);
}

void FinestraPrincipale::cancellaFinoAData()
{
    {
        DialogoCancellaScadenze dialog(m_data, this);
        dialog.exec();
    }
    // The dialog's block has ended, so it is already destroyed when the table is read again. The
    // refresh happens however the dialog was closed.
    const BusyCursor occupato;
    m_data->movimenti()->refresh();
}

void FinestraPrincipale::apriScadenza(ModalitaScadenza modalita)
{
    const HeldTimer::Hold fermo(m_controlloPeriodico);
    // Read before the dialog is built, so that for a new instalment the cursor can be put back on
    // this row if it has moved by then.
    const qint64 rigaSerie = m_data->movimenti()->asInteger(Schema::Campo::TrRowId);
    DialogoScadenza dialog(m_data, this);
    // Lets the deadline dialog open the counterparties with itself as the parent, so they appear
    // over it and not over the main window.
    dialog.apriAnagrafica = [this](QWidget *parent) { apriAnagrafica(parent); };
    // The new instalment follows the deadline the command was given on.
    if (modalita == ModalitaScadenza::NuovaRata)
        m_data->movimenti()->locate(Schema::Campo::TrRowId, rigaSerie);
    // Set before exec(), so that the dialog opens in the right mode.
    dialog.modalita = modalita;
    dialog.exec();
}

// Takes no hold on the periodic check itself: mostraAnagrafica() and apriScadenza() already have
// one when they come here.
void FinestraPrincipale::apriAnagrafica(QWidget *parent)
{
    DialogoNominativi dialog(m_data, parent);
    dialog.exec();
}

void FinestraPrincipale::aggiungiScadenza()
{
    apriScadenza(ModalitaScadenza::Nuova);
}

void FinestraPrincipale::modificaScadenza()
{
    if (ComandiScadenze::guardia(this, m_data))
        apriScadenza(ModalitaScadenza::Modifica);
}

void FinestraPrincipale::doppioClicElenco()
{
    // Nothing to edit on an empty list.
    if (m_data->movimenti()->currentRow() >= 0)
        apriScadenza(ModalitaScadenza::Modifica);
}

void FinestraPrincipale::aggiungiRataSerie()
{
    // Needs no test of its own for a series, since its button is visible only while the current
    // row belongs to one.
    apriScadenza(ModalitaScadenza::NuovaRata);
}

void FinestraPrincipale::esportaScadenze()
{
    // Brings the list up to date before it is exported. The pointer is null until setDataModule()
    // has run.
    if (m_aggiornamento)
        m_aggiornamento->allinea();
    GridExport::run(*m_elenco, this, u"EsportaScadenze"_s, u"Scadenze"_s);
}

void FinestraPrincipale::stampaScadenze()
{
    // Without an archive there is no list to print.
    if (!archivioAperto())
        return;
    if (m_aggiornamento)
        m_aggiornamento->allinea();
    // Gets the list's own conditions, so the print is filtered as the list is.
    StampaScadenze::stampa(this, m_data, m_elenco->conditions(), m_cartelle.sharedFile(StampaScadenze::FileModello));
}

void FinestraPrincipale::mostraAnagrafica()
{
    const HeldTimer::Hold fermo(m_controlloPeriodico);
    apriAnagrafica(this);
}

// Called at the end of setDataModule(), because it needs both m_data and m_aggiornamento. Creates
// the cash window hidden, then the tool-bar button and the menu entry that show it.
void FinestraPrincipale::preparaProspetto()
{
    Prospetto = new FinestraProspetto(m_data, this);
    Prospetto->mostraPeriodo = [this](const QDate &dal, const QDate &al, int visualizza) {
        mostraPeriodo(dal, al, visualizza);
    };
    connect(m_aggiornamento, &AggiornamentoElenco::riletto, Prospetto, [this] {
        // A hidden window is not read again at each change of the list, which spares the work
        // while nobody looks at it.
        if (Prospetto->isVisible())
            Guard::run(Prospetto, [this] { Prospetto->rileggi(); });
    });
    const QString suggerimento = u"Prospetto di cassa: incassi e pagamenti previsti"_s;
    auto *pulsante = new QToolButton(m_ui->Panel3);
    pulsante->setObjectName(u"BtnProspetto"_s);
    // Size and icon size are copied from the neighbouring button, so the two stay alike if the
    // form changes.
    pulsante->setFixedSize(m_ui->BitBtn6->size());
    pulsante->setCursor(Qt::PointingHandCursor);
    pulsante->setToolTip(suggerimento);
    pulsante->setAccessibleName(suggerimento);
    pulsante->setIcon(FinestraProspetto::icona());
    pulsante->setIconSize(m_ui->BitBtn6->iconSize());
    pulsante->setAutoRaise(true);
    // Inserting at the neighbour's own index puts the new button just before it.
    m_ui->Panel3Layout->insertWidget(m_ui->Panel3Layout->indexOf(m_ui->BitBtn6), pulsante);
    connect(pulsante, &QToolButton::clicked, this, Guard::slot(this, &FinestraPrincipale::mostraProspetto));
    QAction *voce = new QAction(u"Prospetto di cassa..."_s, this);
    voce->setObjectName(u"ProspettoCassa"_s);
    // value(0) gives the menu's first entry, and null for an empty menu, in which case
    // insertAction() appends.
    m_ui->Strumenti1->insertAction(m_ui->Strumenti1->actions().value(0), voce);
    connect(voce, &QAction::triggered, this, Guard::slot(this, &FinestraPrincipale::mostraProspetto));
}

void FinestraPrincipale::mostraProspetto()
{
    Prospetto->show();
    Prospetto->raise();
    Prospetto->activateWindow();
}

// Shows in the list the deadlines of a period picked in the cash window: sets the panel to match,
// filters once and comes to the front.
void FinestraPrincipale::mostraPeriodo(const QDate &dal, const QDate &al, int visualizza)
{
    {
        // All three are blocked until every value is set. Otherwise checking the calendar box
        // would run filtroCalendarioCambiato(), which selects today and so replaces the period
        // asked for, and each step would filter the list by itself.
        const QSignalBlocker quieti[]{QSignalBlocker(m_ui->cxComboFiltro), QSignalBlocker(m_ui->cxCheckCalendario),
                                      QSignalBlocker(m_ui->cxDateNavigator1)};
        m_ui->cxComboFiltro->setCurrentIndex(visualizza);
        m_ui->cxCheckCalendario->setChecked(true);
        m_ui->cxDateNavigator1->selectRange(dal, al);
    }
    // Stored by hand, because the calendar's selectionChanged, which normally does it, was
    // blocked.
    m_primoGiorno = dal;
    m_ultimoGiorno = al;
    AttivaFiltro(true);
    raise();
    activateWindow();
}
