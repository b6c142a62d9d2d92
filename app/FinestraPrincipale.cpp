// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FinestraPrincipale.h"

#include "ui_FinestraPrincipale.h"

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
#include "list/AggiornamentoElenco.h"
#include "list/ComandiScadenze.h"
#include "list/DialogoCancellaScadenze.h"
#include "list/ElencoScadenze.h"
#include "list/FiltroScadenze.h"
#include "list/StampaScadenze.h"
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

FinestraPrincipale::FinestraPrincipale(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::FinestraPrincipale>())
    , ControlloPeriodico(new HeldTimer(1800000, this))
    , TimerScadenze(ControlloPeriodico->timer())
    , ControllaScade(new Query(nullptr, this))
    , IconaTray(new QSystemTrayIcon(this))
    , MenuTray(new QMenu(this))
    , SceltaPeriodo(new QButtonGroup(this))
{
    ui->setupUi(this);
    Elenco = new DataGridView(ui->Panel2);
    Elenco->setObjectName(u"cxGrid1"_s);
    ui->Panel2Layout->addWidget(Elenco);
    // Until a day is picked, the calendar filter covers today, as "Oggi" does.
    m_primoGiorno = m_ultimoGiorno = Clock::today();
    setObjectName(u"HomePage"_s);
    setWindowIcon(QIcon(u":/icons/app-32.png"_s));
    const QList<QRadioButton *> radios{ui->NumFiltro0, ui->NumFiltro1, ui->NumFiltro2, ui->NumFiltro3,
                                       ui->NumFiltro4, ui->NumFiltro5, ui->NumFiltro6, ui->NumFiltro7};
    for (int i = 0; i < radios.size(); ++i)
        SceltaPeriodo->addButton(radios[i], i);
    // The series buttons show only while a series member is focused.
    ui->BtnRicorsivi->setVisible(false);
    ui->BtnCancellaRicorsivi->setVisible(false);
    // The interval box starts with a text that matches none of its items.
    ui->RitandoSegnaScade->setCurrentIndex(-1);
    ui->RitandoSegnaScade->setEditText(u"5 Minuti"_s);
    ui->cxArchivioAperto->setStyleSheet(u"color: navy;"_s);
    ui->Label5->setForegroundRole(QPalette::Link);

    ControllaScade->setObjectName(u"ControllaScade"_s);
    ControllaScade->setSql(Comandi::controllaScade());
    ControllaScade->setFieldTypes(Schema::movimenti().fields);

    TimerScadenze->setObjectName(u"TimerScadenze"_s);
    connect(ControlloPeriodico, &HeldTimer::timeout, this, Guard::slot(this, &FinestraPrincipale::intervalloTrascorso));

    AggiornaElenco = new QAction(this);
    AggiornaElenco->setObjectName(u"AggiornaElenco"_s);
    AggiornaElenco->setShortcut(QKeySequence(Qt::Key_F5));
    addAction(AggiornaElenco);

    CambioGiorno = new DayChangeWatcher(this);
    connect(CambioGiorno, &DayChangeWatcher::dayChanged, this, Guard::slot(this, &FinestraPrincipale::nuovoGiorno));

    preparaImpostazioni();
    buildTrayIcon();
    wireCommands();
    wireFilterPanel();
    resize(1026, 752 + ui->MainMenu1->sizeHint().height());
}

FinestraPrincipale::~FinestraPrincipale() = default;

void FinestraPrincipale::preparaImpostazioni()
{
    SettingsStore &store = m_impostazioni;
    // A check box or a checkable menu item.
    auto casella = [&store](auto *box) {
        store.addBoolean(box->objectName(), u"Checked"_s, [box] { return box->isChecked(); },
                         [box](bool on) { box->setChecked(on); });
    };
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
        store.addInteger(nome, u"Width"_s, 0, 10000, [this, nome] { return Elenco->columnWidth(nome); },
                         [this, nome](qint64 width) { Elenco->setColumnWidth(nome, int(width)); });
    };
    casella(ui->AvvioAutomatico);
    const QList<QAbstractButton *> caselle{ui->CheckNoScadenze, ui->cxCheckCalendario, ui->cxCheckChiusi,
                                           ui->cxCheckScaduti, ui->cxCheckSoloChiusi};
    for (QAbstractButton *box : caselle)
        casella(box);
    elenco(ui->cxComboAccorpa);
    elenco(ui->cxComboFiltro);
    for (const QString &nome : {u"cxGrid1DBData"_s, u"cxGrid1DBDescrizione"_s, u"cxGrid1DBImiporto"_s, u"cxGrid1DBNome"_s})
        colonna(nome);
    // A size larger than the screen the program starts on is refused like
    // any bad value (a window of 100000 pixels a side does not fit in memory),
    // and the size saved never exceeds the screen, so the next start takes it.
    const QString finestra = objectName();
    store.addInteger(finestra, u"Height"_s, 0, [this] { return qint64(spazioSchermo().height()); },
                     [this] { return qMin(height(), spazioSchermo().height()); },
                     [this](qint64 altezza) { resize(width(), int(altezza)); });
    store.addInteger(finestra, u"Width"_s, 0, [this] { return qint64(spazioSchermo().width()); },
                     [this] { return qMin(width(), spazioSchermo().width()); },
                     [this](qint64 larghezza) { resize(int(larghezza), height()); });
    store.addState(finestra, u"WindowState"_s, {u"wsNormal"_s, u"wsMinimized"_s, u"wsMaximized"_s},
                   [this] { return isMaximized() ? 2 : isMinimized() ? 1 : 0; },
                   [this](int stato) {
                       setWindowState(stato == 2 ? Qt::WindowMaximized : stato == 1 ? Qt::WindowMinimized
                                                                                    : Qt::WindowNoState);
                   });
    store.addInteger(u"NumFiltro"_s, u"ItemIndex"_s, -1, SceltaPeriodo->buttons().size() - 1,
                     [this] { return SceltaPeriodo->checkedId(); }, [this](qint64 id) {
                         if (QAbstractButton *scelto = SceltaPeriodo->button(int(id)))
                             scelto->setChecked(true);
                     });
    elenco(ui->RitandoSegnaScade);
}

QSize FinestraPrincipale::spazioSchermo() const
{
    // Without a screen, the largest size a file of ours has ever held.
    const QSize spazio = availableScreenSize(this);
    return spazio.isEmpty() ? QSize(100000, 100000) : spazio;
}

namespace {
const QString NomeAvvioAutomatico = u"Tempolibrio-Corvane"_s;
}

void FinestraPrincipale::cambiaAvvioAutomatico()
{
    // The action has already flipped its own mark; the mark as it was decides.
    QAction *avvio = ui->AvvioAutomatico;
    const bool eraSegnato = !avvio->isChecked();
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

void FinestraPrincipale::mostraGuida()
{
    const QDir cartella(m_cartelle.programFolder());
    // Beside the program as built, or where an installation puts shared files.
    QStringList guide{cartella.filePath(u"HelpTempolibrio.chm"_s), cartella.filePath(u"help/index.html"_s),
                      QDir(m_cartelle.shareFolder()).filePath(u"help/index.html"_s)};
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

QString FinestraPrincipale::fileImpostazioni() const
{
    return m_cartelle.settingsFile(u"cxPropertiesStore2"_s);
}

void FinestraPrincipale::ripristinaImpostazioni()
{
    m_impostazioni.restore(fileImpostazioni());
}

void FinestraPrincipale::salvaImpostazioni() const
{
    m_impostazioni.save(fileImpostazioni());
}

void FinestraPrincipale::buildTrayIcon()
{
    IconaTray->setIcon(QIcon(u":/icons/tray-16.png"_s));
    IconaTray->icon().addFile(u":/icons/tray-24.png"_s);
    IconaTray->setToolTip(u"Gestione Scadenze"_s);
    MenuTray->addAction(u"Visualizza Tempolibrio"_s, this, Guard::slot(this, &FinestraPrincipale::apriProgramma));
    MenuTray->addAction(u"Visualizza Calendario"_s, this, Guard::slot(this, &FinestraPrincipale::mostraCalendario));
    MenuTray->addSeparator();
    MenuTray->addAction(u"Chiudi programma"_s, this, Guard::slot(this, &FinestraPrincipale::chiudiProgramma));
    IconaTray->setContextMenu(MenuTray);
    connect(IconaTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A right click only opens the menu; the first click of a double
        // click has already restored the window.
        if (reason == QSystemTrayIcon::Trigger)
            Guard::run(this, [this] { clicIconaTray(); });
    });
}

void FinestraPrincipale::wireCommands()
{
    connect(ui->RiduciaIcona1, &QAction::triggered, this, Guard::slot(this, &FinestraPrincipale::riduciAIcona));
    connect(ui->Chiudi1, &QAction::triggered, this, Guard::slot(this, &FinestraPrincipale::chiudiProgramma));
    connect(ui->ApriArchivio1, &QAction::triggered, this, Guard::slot(this, &FinestraPrincipale::apriArchivio));
    connect(ui->ApriArchivioServer, &QAction::triggered, this, Guard::slot(this, &FinestraPrincipale::apriArchivioServer));
    connect(ui->BitBtn7, &QToolButton::clicked, this, Guard::slot(this, &FinestraPrincipale::chiudiProgramma));
    connect(ui->BitBtn6, &QToolButton::clicked, this, Guard::slot(this, &FinestraPrincipale::mostraCalendario));
    connect(ui->BitBtn1, &QToolButton::clicked, this, Guard::slot(this, &FinestraPrincipale::aggiungiScadenza));
    connect(ui->BitBtn2, &QToolButton::clicked, this, Guard::slot(this, &FinestraPrincipale::modificaScadenza));
    connect(ui->BtnRicorsivi, &QToolButton::clicked, this, Guard::slot(this, &FinestraPrincipale::aggiungiRataSerie));
    connect(ui->BitBtn5, &QToolButton::clicked, this, Guard::slot(this, &FinestraPrincipale::mostraAnagrafica));
    connect(ui->BitBtn10, &QToolButton::clicked, this, Guard::slot(this, &FinestraPrincipale::esportaScadenze));
    connect(ui->BitBtn11, &QToolButton::clicked, this, Guard::slot(this, &FinestraPrincipale::stampaScadenze));
    connect(ui->BitBtn3, &QToolButton::clicked, this, Guard::slot(this, &FinestraPrincipale::cancellaScadenza));
    connect(ui->BitBtn4, &QToolButton::clicked, this, Guard::slot(this, &FinestraPrincipale::cambiaStatoScadenza));
    connect(ui->BtnCancellaRicorsivi, &QToolButton::clicked, this, Guard::slot(this, &FinestraPrincipale::cancellaSerie));
    connect(ui->AvvioAutomatico, &QAction::triggered, this, Guard::slot(this, &FinestraPrincipale::cambiaAvvioAutomatico));
    connect(ui->HelpOnLine1, &QAction::triggered, this, Guard::slot(this, &FinestraPrincipale::mostraGuida));
    connect(ui->Informazioesulprogramma1, &QAction::triggered, this,
            Guard::slot(this, &FinestraPrincipale::mostraInformazioni));
    connect(ui->Cancella1, &QAction::triggered, this, Guard::slot(this, &FinestraPrincipale::cancellaFinoAData));
    connect(ui->RitandoSegnaScade, &QComboBox::activated, this, Guard::slot(this, &FinestraPrincipale::applicaIntervalloControllo));
    connect(ui->CheckNoScadenze, &QCheckBox::toggled, this, Guard::slot(this, &FinestraPrincipale::sospensioneControlloCambiata));
}

void FinestraPrincipale::wireFilterPanel()
{
    connect(ui->cxCheckChiusi, &QCheckBox::toggled, this, Guard::slot(this, &FinestraPrincipale::nascondiChiusiCambiato));
    connect(ui->cxCheckScaduti, &QCheckBox::toggled, this, Guard::slot(this, &FinestraPrincipale::nascondiChiusiCambiato));
    connect(ui->CheckNoScadenze, &QCheckBox::toggled, this, Guard::slot(this, &FinestraPrincipale::nascondiChiusiCambiato));
    connect(ui->cxCheckSoloChiusi, &QCheckBox::toggled, this, Guard::slot(this, &FinestraPrincipale::soloChiusiCambiato));
    connect(ui->cxComboFiltro, &QComboBox::currentIndexChanged, this,
            Guard::slot(this, [this] { AttivaFiltro(true); }));
    connect(SceltaPeriodo, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            Guard::run(this, [this] { AttivaFiltro(true); });
    });
    connect(ui->cxCheckCalendario, &QCheckBox::toggled, this, Guard::slot(this, &FinestraPrincipale::filtroCalendarioCambiato));
    connect(ui->cxDateNavigator1, &MonthCalendar::selectionChanged, this, [this](const QDate &primo, const QDate &ultimo) {
        Guard::run(this, [&] { giorniSceltiCambiati(primo, ultimo); });
    });
    // Under the days, not over the last week.
    ui->cxDateNavigator1->setFooterWidget(ui->ButtonOggi);
    connect(ui->ButtonOggi, &QPushButton::clicked, this, Guard::slot(this, &FinestraPrincipale::scegliOggi));
    connect(ui->cxComboAccorpa, &QComboBox::currentIndexChanged, this, Guard::slot(this, &FinestraPrincipale::accorpamentoCambiato));
    connect(ui->BitBtn8, &QToolButton::clicked, this, Guard::slot(this, &FinestraPrincipale::comprimiGruppi));
    connect(ui->BitBtn9, &QToolButton::clicked, this, Guard::slot(this, &FinestraPrincipale::espandiGruppi));
}

void FinestraPrincipale::setCalendario(FinestraCalendario *calendario)
{
    m_calendario = calendario;
}

void FinestraPrincipale::setDataModule(ModuloDati *data)
{
    m_data = data;
    ElencoScadenze::configura(Elenco, data);
    connect(Elenco, &DataGridView::focusedRecordChanged, this, Guard::slot(this, &FinestraPrincipale::scadenzaCorrenteCambiata));
    connect(Elenco, &DataGridView::doubleClicked, this, Guard::slot(this, &FinestraPrincipale::doppioClicElenco));
    Aggiornamento = new AggiornamentoElenco(Elenco, data, this);
    connect(AggiornaElenco, &QAction::triggered, this, Guard::slot(this, [this] { Aggiornamento->rileggi(); }));
    // A series member may have become a single deadline, or the other way round.
    connect(Aggiornamento, &AggiornamentoElenco::riletto, this, Guard::slot(this, &FinestraPrincipale::scadenzaCorrenteCambiata));
    scadenzaCorrenteCambiata();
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

void FinestraPrincipale::attivata()
{
    if (m_data)
        ui->cxArchivioAperto->setText(m_data->archivioInUso());
    preparaElenco();
    espandiGruppi();
    if (!m_firstActivationDone) {
        applicaIntervalloControllo();
        // With no archive open the user has already been told why; the first
        // check waits for an activation that finds one.
        if (!archivioAperto())
            return;
        ControllaScadenze();
        m_firstActivationDone = true;
    }
}

void FinestraPrincipale::preparaElenco()
{
    Elenco->model()->changeTogether([this] {
        Elenco->setSortColumn(FiltroScadenze::ColonnaData, Qt::AscendingOrder);
        AttivaFiltro();
    });
}

bool FinestraPrincipale::archivioAperto() const
{
    const Connection *connection = ControllaScade->connection();
    return connection && connection->isOpen();
}

void FinestraPrincipale::AttivaFiltro(bool svuota)
{
    GridConditions &conditions = Elenco->conditions();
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
    stato.nonChiusi = ui->cxCheckChiusi->isChecked();
    stato.soloChiusi = ui->cxCheckSoloChiusi->isChecked();
    stato.soloScaduti = ui->cxCheckScaduti->isChecked();
    stato.visualizza = ui->cxComboFiltro->currentIndex();
    stato.periodo = SceltaPeriodo->checkedId();
    stato.calendario = ui->cxCheckCalendario->isChecked();
    stato.primoGiorno = m_primoGiorno;
    stato.ultimoGiorno = m_ultimoGiorno;
    const QDate oggi = Clock::today();
    for (const GridCondition &item : FiltroScadenze::condizioni(stato, oggi))
        conditions.add(item);
    if (conditions.items() == prima && m_giornoCondizioni == oggi)
        return;
    m_giornoCondizioni = oggi;
    Elenco->applyConditions();
}

void FinestraPrincipale::nuovoGiorno()
{
    if (!m_data || !m_data->TabMovimenti->isOpen())
        return;
    AttivaFiltro();
    Elenco->treeView()->viewport()->update();
}

void FinestraPrincipale::nascondiChiusiCambiato()
{
    if (ui->cxCheckChiusi->isChecked())
        ui->cxCheckSoloChiusi->setChecked(false);
    AttivaFiltro(true);
}

void FinestraPrincipale::soloChiusiCambiato()
{
    if (ui->cxCheckSoloChiusi->isChecked())
        ui->cxCheckChiusi->setChecked(false);
    AttivaFiltro(true);
}

void FinestraPrincipale::filtroCalendarioCambiato()
{
    if (ui->cxCheckCalendario->isChecked())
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
        const QSignalBlocker quiet(ui->cxDateNavigator1);
        ui->cxDateNavigator1->selectOnly(oggi);
    }
    giorniSceltiCambiati(oggi, oggi);
}

void FinestraPrincipale::accorpamentoCambiato()
{
    for (const QString &column : FiltroScadenze::colonneAccorpabili())
        Elenco->setGroupIndex(column, -1);
    const QString chosen = FiltroScadenze::colonnaAccorpamento(ui->cxComboAccorpa->currentIndex());
    if (!chosen.isEmpty())
        Elenco->setGroupIndex(chosen, 0);
    espandiGruppi();
}

void FinestraPrincipale::scadenzaCorrenteCambiata()
{
    const bool serie = m_data && m_data->TabMovimenti->currentRow() >= 0
        && m_data->TabMovimenti->asInteger(Schema::Campo::Ricorsivo) == 1;
    ui->BtnRicorsivi->setVisible(serie);
    ui->BtnCancellaRicorsivi->setVisible(serie);
}

void FinestraPrincipale::comprimiGruppi()
{
    Elenco->collapseAll();
}

void FinestraPrincipale::espandiGruppi()
{
    Elenco->expandAll();
}

void FinestraPrincipale::applicaIntervalloControllo()
{
    const int position = ui->RitandoSegnaScade->currentIndex();
    if (position < 0 || position >= int(std::size(IntervalsMs)))
        return;
    if (TimerScadenze->interval() != IntervalsMs[position])
        TimerScadenze->setInterval(IntervalsMs[position]);
}

void FinestraPrincipale::sospensioneControlloCambiata()
{
    ControlloPeriodico->setSwitchedOn(!ui->CheckNoScadenze->isChecked());
}

void FinestraPrincipale::intervalloTrascorso()
{
    ControllaScadenze();
}

void FinestraPrincipale::ControllaScadenze()
{
    if (!archivioAperto())
        return; // told once, when the archive was refused
    ControllaScade->close();
    ControllaScade->setParameter(0, Clock::today());
    ControllaScade->open();
    if (ControllaScade->recordCount() > 0 && m_ricorda) {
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
    IconaTray->show();
    hide();
}

void FinestraPrincipale::clicIconaTray()
{
    apriProgramma();
}

void FinestraPrincipale::apriProgramma()
{
    IconaTray->hide();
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
    close();
}

void FinestraPrincipale::closeEvent(QCloseEvent *event)
{
    IconaTray->hide();
    event->accept();
    // The other windows may still be shown; closing this one ends the program.
    QCoreApplication::quit();
}

void FinestraPrincipale::apriArchivio()
{
    const HeldTimer::Hold fermo(ControlloPeriodico);
    QString filter = u"Text Files (*.abs) (*.mdb)"_s;
    const QString file = FileDialog::getOpenFileName(this, {}, {}, u"Tutti i file (*);;Text Files (*.abs) (*.mdb)"_s, &filter);
    if (file.isEmpty() || !m_data)
        return;
    passaAllArchivio(file);
}

void FinestraPrincipale::apriArchivioServer()
{
    const HeldTimer::Hold fermo(ControlloPeriodico);
    if (!m_data)
        return;
    const QString inUso = m_data->archivioInUso();
    const std::optional<QString> indirizzo = TextInput::ask(
        this, u"Apri Archivio sul server"_s,
        u"Indirizzo del server (postgresql://utente@server:porta/database):"_s,
        PostgresAddress::isAddress(inUso) ? inUso : u"postgresql://"_s);
    if (!indirizzo || indirizzo->trimmed().isEmpty())
        return;
    if (!PostgresAddress::isAddress(*indirizzo))
        throw Error(u"L'indirizzo del server deve iniziare con «postgresql://»."_s);
    passaAllArchivio(*indirizzo);
}

void FinestraPrincipale::passaAllArchivio(const QString &archivio)
{
    const BusyCursor occupato;
    m_data->ApriArchivio(archivio);
    ui->cxArchivioAperto->setText(m_data->archivioInUso());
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
    const BusyCursor occupato;
    m_data->TabMovimenti->refresh();
}

void FinestraPrincipale::apriScadenza(ModalitaScadenza modalita)
{
    const HeldTimer::Hold fermo(ControlloPeriodico);
    const qint64 rigaSerie = m_data->TabMovimenti->asInteger(Schema::Campo::TrRowId);
    DialogoScadenza dialog(m_data, this);
    dialog.apriAnagrafica = [this](QWidget *parent) { apriAnagrafica(parent); };
    // The new instalment follows the deadline the command was given on.
    if (modalita == ModalitaScadenza::NuovaRata)
        m_data->TabMovimenti->locate(Schema::Campo::TrRowId, rigaSerie);
    dialog.modalita = modalita;
    dialog.exec();
}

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
    if (m_data->TabMovimenti->currentRow() >= 0)
        apriScadenza(ModalitaScadenza::Modifica);
}

void FinestraPrincipale::aggiungiRataSerie()
{
    apriScadenza(ModalitaScadenza::NuovaRata);
}

void FinestraPrincipale::esportaScadenze()
{
    if (Aggiornamento)
        Aggiornamento->allinea();
    GridExport::run(*Elenco, this, u"EsportaScadenze"_s, u"Scadenze"_s);
}

void FinestraPrincipale::stampaScadenze()
{
    // Without an archive there is no list to print.
    if (!archivioAperto())
        return;
    if (Aggiornamento)
        Aggiornamento->allinea();
    StampaScadenze::stampa(this, m_data, Elenco->conditions(), m_cartelle.sharedFile(StampaScadenze::FileModello));
}

void FinestraPrincipale::mostraAnagrafica()
{
    const HeldTimer::Hold fermo(ControlloPeriodico);
    apriAnagrafica(this);
}
