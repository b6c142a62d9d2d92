/*
 * Runs the main window: it turns the filter panel into conditions of the list, opens the deadline
 * dialogs and looks for overdue deadlines. Filter changes end in AttivaFiltro, which gathers the
 * state of the controls, has FiltroScadenze translate it and applies the result to the grid. The
 * periodic timer and the first activation that finds an open archive both lead to
 * ControllaScadenze, which runs the overdue query and brings up the reminder window. The data
 * module, the calendar and the reminder window arrive through setters, so their pointers are null
 * until then.
 */
#include "app/Scadenze.h"

#include "ui_Scadenze.h"

#include "calendar/Home.h"
#include "components/Clock.h"
#include "components/app/DayChangeWatcher.h"
#include "components/app/HeldTimer.h"
#include "components/app/ActivationTracker.h"
#include "components/datagrid/DataGridView.h"
#include "components/dialogs/FileDialog.h"
#include "components/recordstore/Query.h"
#include "counterparties/Form_Nominativi.h"
#include "editing/MovimentiEdit.h"
#include "list/ComandiScadenze.h"
#include "list/ElencoScadenze.h"
#include "list/Frm_CancellaScadenze.h"
#include "list/FiltroScadenze.h"
#include "reminders/Ricorda_Scadenze.h"
#include "store/Comandi.h"
#include "store/DataModulo.h"
#include "store/Schema.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

// Position of the interval box → milliseconds of the periodic check.
constexpr int IntervalsMs[] = {300000, 600000, 1200000, 1800000, 3600000, 7200000, 10800000};

}

// Members are initialised in the order the class declares them, and TimerScadenze is taken from
// ControlloPeriodico, which must therefore stay declared before it. The commands and the filter
// panel are connected near the end, so setting up their controls here does not run their handlers.
THomePage::THomePage(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::THomePage>())
    , ControlloPeriodico(new HeldTimer(1800000, this))
    , TimerScadenze(ControlloPeriodico->timer())
    , ControllaScade(new Query(nullptr, this))
    , RxTrayIcon(new QSystemTrayIcon(this))
    , PopupMenu1(new QMenu(this))
    , NumFiltro(new QButtonGroup(this))
{
    ui->setupUi(this);
    cxGrid1 = new DataGridView(ui->Panel2);
    cxGrid1->setObjectName(u"cxGrid1"_s);
    ui->Panel2Layout->addWidget(cxGrid1);
    // Until a day is picked, the calendar filter covers today, as "Oggi" does.
    m_primoGiorno = m_ultimoGiorno = Clock::today();
    setObjectName(u"HomePage"_s);
    setWindowIcon(QIcon(u":/icons/app-32.png"_s));
    const QList<QRadioButton *> radios{ui->NumFiltro0, ui->NumFiltro1, ui->NumFiltro2, ui->NumFiltro3,
                                       ui->NumFiltro4, ui->NumFiltro5, ui->NumFiltro6, ui->NumFiltro7};
    // The id of each button is its position, 0 to 7; AttivaFiltro reads it back with checkedId()
    // as the chosen period.
    for (int i = 0; i < radios.size(); ++i)
        NumFiltro->addButton(radios[i], i);
    // The series buttons show only while a series member is focused.
    ui->BtnRicorsivi->setVisible(false);
    ui->BtnCancellaRicorsivi->setVisible(false);
    // The interval box starts with a text that matches none of its items.
    ui->RitandoSegnaScade->setCurrentIndex(-1);
    ui->RitandoSegnaScade->setEditText(u"5 Minuti"_s);
    ui->cxArchivioAperto->setStyleSheet(u"color: navy;"_s);
    ui->Label5->setForegroundRole(QPalette::Link);

    // The query is only prepared here. It has no connection yet, which archivioAperto treats as a
    // closed archive, and ControllaScadenze opens it with the day as its parameter.
    ControllaScade->setObjectName(u"ControllaScade"_s);
    ControllaScade->setSql(Comandi::controllaScade());
    ControllaScade->setFieldTypes(Schema::movimenti().fields);

    TimerScadenze->setObjectName(u"TimerScadenze"_s);
    connect(ControlloPeriodico, &HeldTimer::timeout, this, &THomePage::TimerScadenzeTimer);

    CambioGiorno = new DayChangeWatcher(this);
    connect(CambioGiorno, &DayChangeWatcher::dayChanged, this, &THomePage::nuovoGiorno);

    buildTrayIcon();
    wireCommands();
    wireFilterPanel();
    resize(1026, 752 + ui->MainMenu1->sizeHint().height());
}

// Defined here because the header only forward-declares Ui::THomePage, and unique_ptr needs the
// complete type to delete it.
THomePage::~THomePage() = default;

void THomePage::buildTrayIcon()
{
    RxTrayIcon->setIcon(QIcon(u":/icons/tray-16.png"_s));
    RxTrayIcon->icon().addFile(u":/icons/tray-24.png"_s);
    RxTrayIcon->setToolTip(u"Gestione Scadenze"_s);
    PopupMenu1->addAction(u"Visualizza Tempolibrio"_s, this, &THomePage::Apriprogramma1Click);
    PopupMenu1->addAction(u"Visualizza Calendario"_s, this, &THomePage::Calendario1Click);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(u"Chiudi programma"_s, this, &THomePage::Chiudi1Click);
    RxTrayIcon->setContextMenu(PopupMenu1);
    connect(RxTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A right click only opens the menu; the first click of a double
        // click has already restored the window.
        if (reason == QSystemTrayIcon::Trigger)
            RxTrayIconClick();
    });
}

void THomePage::wireCommands()
{
    connect(ui->RiduciaIcona1, &QAction::triggered, this, &THomePage::RiduciaIcona1Click);
    connect(ui->Chiudi1, &QAction::triggered, this, &THomePage::Chiudi1Click);
    connect(ui->ApriArchivio1, &QAction::triggered, this, &THomePage::ApriArchivio1Click);
    connect(ui->BitBtn7, &QToolButton::clicked, this, &THomePage::Chiudi1Click);
    connect(ui->BitBtn6, &QToolButton::clicked, this, &THomePage::Calendario1Click);
    connect(ui->BitBtn1, &QToolButton::clicked, this, &THomePage::BitBtn1Click);
    connect(ui->BitBtn2, &QToolButton::clicked, this, &THomePage::BitBtn2Click);
    connect(ui->BtnRicorsivi, &QToolButton::clicked, this, &THomePage::BtnRicorsiviClick);
    connect(ui->BitBtn5, &QToolButton::clicked, this, &THomePage::BitBtn5Click);
    connect(ui->BitBtn3, &QToolButton::clicked, this, &THomePage::BitBtn3Click);
    connect(ui->BitBtn4, &QToolButton::clicked, this, &THomePage::BitBtn4Click);
    connect(ui->BtnCancellaRicorsivi, &QToolButton::clicked, this, &THomePage::BtnCancellaRicorsiviClick);
    connect(ui->Cancella1, &QAction::triggered, this, &THomePage::Cancella1Click);
    // The activated signal comes from a choice of the user, not from setCurrentIndex, so code that
    // moves the box does not change the interval.
    connect(ui->RitandoSegnaScade, &QComboBox::activated, this, &THomePage::RitandoSegnaScadeChange);
    connect(ui->CheckNoScadenze, &QCheckBox::toggled, this, &THomePage::CheckNoScadenzeClick);
}

void THomePage::wireFilterPanel()
{
    connect(ui->cxCheckChiusi, &QCheckBox::toggled, this, &THomePage::cxCheckChiusiPropertiesChange);
    connect(ui->cxCheckScaduti, &QCheckBox::toggled, this, &THomePage::cxCheckChiusiPropertiesChange);
    connect(ui->CheckNoScadenze, &QCheckBox::toggled, this, &THomePage::cxCheckChiusiPropertiesChange);
    connect(ui->cxCheckSoloChiusi, &QCheckBox::toggled, this, &THomePage::cxCheckSoloChiusiPropertiesChange);
    connect(ui->cxComboFiltro, &QComboBox::currentIndexChanged, this, [this] { AttivaFiltro(true); });
    // Switching from one radio button to another toggles both; reacting to the checked one alone
    // rebuilds the list once.
    connect(NumFiltro, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            AttivaFiltro(true);
    });
    connect(ui->cxCheckCalendario, &QCheckBox::toggled, this, &THomePage::cxCheckCalendarioPropertiesChange);
    connect(ui->cxDateNavigator1, &MonthCalendar::selectionChanged, this, &THomePage::cxDateNavigator1SelectionChanged);
    // Under the days, not over the last week.
    ui->cxDateNavigator1->setFooterWidget(ui->ButtonOggi);
    connect(ui->ButtonOggi, &QPushButton::clicked, this, &THomePage::ButtonOggiClick);
    connect(ui->cxComboAccorpa, &QComboBox::currentIndexChanged, this, &THomePage::cxComboBox1PropertiesChange);
    connect(ui->BitBtn8, &QToolButton::clicked, this, &THomePage::BitBtn8Click);
    connect(ui->BitBtn9, &QToolButton::clicked, this, &THomePage::BitBtn9Click);
}

void THomePage::setCalendario(TCalendario *calendario)
{
    m_calendario = calendario;
}

// The handler is called once by hand at the end so that the series buttons match the record
// already focused. Call this once: a second call would repeat the connections.
void THomePage::setDataModule(TDataModule1 *data)
{
    m_data = data;
    ElencoScadenze::configura(cxGrid1, data);
    connect(cxGrid1, &DataGridView::focusedRecordChanged, this, &THomePage::cxGrid1DBTableView1FocusedRecordChanged);
    connect(cxGrid1, &DataGridView::doubleClicked, this, &THomePage::cxGrid1DBTableView1DblClick);
    cxGrid1DBTableView1FocusedRecordChanged();
}

void THomePage::setRicordaScadenze(TRicordaScadenze *ricorda)
{
    m_ricorda = ricorda;
}

void THomePage::setActivationTracker(ActivationTracker *tracker)
{
    tracker->watch(this);
    connect(tracker, &ActivationTracker::activated, this, &THomePage::onWindowActivated);
}

void THomePage::onWindowActivated(QWidget *window, QWidget *previous)
{
    // Only coming from another window of ours (or the very first showing)
    // counts: not a dialog closing, not the program getting the focus back.
    if (window == this && previous != this)
        FormActivate();
}

// Runs at each switch to this window from another one of the program. It sorts by date again,
// rebuilds the panel's conditions while keeping what the user typed, and expands the groups. The
// part below the flag is repeated at later activations until one finds an archive open.
void THomePage::FormActivate()
{
    if (m_data)
        ui->cxArchivioAperto->setText(m_data->archivioInUso());
    cxGrid1->setSortColumn(FiltroScadenze::ColonnaData, Qt::AscendingOrder);
    AttivaFiltro();
    BitBtn9Click();
    if (!m_firstActivationDone) {
        RitandoSegnaScadeChange();
        // With no archive open the user has already been told why; the first
        // check waits for an activation that finds one.
        if (!archivioAperto())
            return;
        ControllaScadenze();
        m_firstActivationDone = true;
    }
}

bool THomePage::archivioAperto() const
{
    const Connection *connection = ControllaScade->connection();
    return connection && connection->isOpen();
}

// The conditions are changed through a reference to the grid's own list and take effect together
// at applyConditions. Both ways remove the panel's earlier items first; otherwise each call would
// add them again.
void THomePage::AttivaFiltro(bool svuota)
{
    GridConditions &conditions = cxGrid1->conditions();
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
    // checkedId() is -1 when no button of the group is checked.
    stato.periodo = NumFiltro->checkedId();
    stato.calendario = ui->cxCheckCalendario->isChecked();
    stato.primoGiorno = m_primoGiorno;
    stato.ultimoGiorno = m_ultimoGiorno;
    for (const GridCondition &item : FiltroScadenze::condizioni(stato, Clock::today()))
        conditions.add(item);
    cxGrid1->applyConditions();
}

// The user's typed conditions are kept, since the change does not come from the panel. The repaint
// is asked for separately because a row's colour can change even when the same rows stay listed.
void THomePage::nuovoGiorno()
{
    if (!m_data || !m_data->TabMovimenti->isOpen())
        return;
    AttivaFiltro();
    cxGrid1->treeView()->viewport()->update();
}

void THomePage::cxCheckChiusiPropertiesChange()
{
    // "Not closed" and "only closed" exclude each other. Unchecking the other box runs its
    // handler, which finds its own box unchecked and does not come back here, so the two cannot
    // call each other endlessly.
    if (ui->cxCheckChiusi->isChecked())
        ui->cxCheckSoloChiusi->setChecked(false);
    AttivaFiltro(true);
}

void THomePage::cxCheckSoloChiusiPropertiesChange()
{
    if (ui->cxCheckSoloChiusi->isChecked())
        ui->cxCheckChiusi->setChecked(false);
    AttivaFiltro(true);
}

void THomePage::cxCheckCalendarioPropertiesChange()
{
    // Switching the calendar filter on starts from today, whatever days were picked before.
    // Switching it off leaves the stored days alone; the rebuild below then runs with
    // stato.calendario false.
    if (ui->cxCheckCalendario->isChecked())
        ButtonOggiClick();
    AttivaFiltro(true);
}

void THomePage::cxDateNavigator1SelectionChanged(const QDate &primo, const QDate &ultimo)
{
    m_primoGiorno = primo;
    m_ultimoGiorno = ultimo;
    AttivaFiltro(true);
}

void THomePage::ButtonOggiClick()
{
    // The navigator's signals are blocked while today is selected, and its handler is then called
    // directly. The list is thus rebuilt once, even when today was already the selected day.
    const QDate oggi = Clock::today();
    {
        const QSignalBlocker quiet(ui->cxDateNavigator1);
        ui->cxDateNavigator1->selectOnly(oggi);
    }
    cxDateNavigator1SelectionChanged(oggi, oggi);
}

void THomePage::cxComboBox1PropertiesChange()
{
    // Grouping is first removed from every column that can have it, so a previous choice does not
    // remain as a second level. An empty name means no grouping. The groups are expanded
    // afterwards so that their rows show.
    for (const QString &column : FiltroScadenze::colonneAccorpabili())
        cxGrid1->setGroupIndex(column, -1);
    const QString chosen = FiltroScadenze::colonnaAccorpamento(ui->cxComboAccorpa->currentIndex());
    if (!chosen.isEmpty())
        cxGrid1->setGroupIndex(chosen, 0);
    BitBtn9Click();
}

void THomePage::cxGrid1DBTableView1FocusedRecordChanged()
{
    // The tests run from left to right: the field is read only when there is a data module and a
    // current row. Without either, both series buttons are hidden.
    const bool serie = m_data && m_data->TabMovimenti->currentRow() >= 0
        && m_data->TabMovimenti->asInteger(Schema::Campo::Ricorsivo) == 1;
    ui->BtnRicorsivi->setVisible(serie);
    ui->BtnCancellaRicorsivi->setVisible(serie);
}

void THomePage::BitBtn8Click()
{
    cxGrid1->collapseAll();
}

void THomePage::BitBtn9Click()
{
    cxGrid1->expandAll();
}

void THomePage::RitandoSegnaScadeChange()
{
    // Position 2 gives 1200000 ms, or 20 minutes. At -1, when the text matches no item, the
    // interval stays as it was; the constructor sets 1800000 ms, or 30 minutes.
    const int position = ui->RitandoSegnaScade->currentIndex();
    if (position < 0 || position >= int(std::size(IntervalsMs)))
        return;
    // Setting the interval of a running QTimer starts its count again, so choosing the same value
    // must not touch it, or the next check would be put off.
    if (TimerScadenze->interval() != IntervalsMs[position])
        TimerScadenze->setInterval(IntervalsMs[position]);
}

void THomePage::CheckNoScadenzeClick()
{
    // The box says "no check", hence the negation. It governs the timer only: the check at the
    // first activation calls ControllaScadenze directly.
    ControlloPeriodico->setSwitchedOn(!ui->CheckNoScadenze->isChecked());
}

void THomePage::TimerScadenzeTimer()
{
    ControllaScadenze();
}

void THomePage::ControllaScadenze()
{
    if (!archivioAperto())
        return; // told once, when the archive was refused
    // The query is closed and opened again so that it reads the current rows with today's date,
    // which may have changed since the last check. With no rows, or before the reminder window is
    // set, nothing is shown.
    ControllaScade->close();
    ControllaScade->setParameter(0, Clock::today());
    ControllaScade->open();
    if (ControllaScade->recordCount() > 0 && m_ricorda) {
        m_ricorda->show();
        m_ricorda->raise();
        m_ricorda->activateWindow();
    }
}

void THomePage::RiduciaIcona1Click()
{
    // Without a notification area the hidden window could never come back.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        showMinimized();
        return;
    }
    // The icon is shown before the window is hidden, so there is a way back; Apriprogramma1Click
    // does the reverse.
    RxTrayIcon->show();
    hide();
}

void THomePage::RxTrayIconClick()
{
    Apriprogramma1Click();
}

void THomePage::Apriprogramma1Click()
{
    RxTrayIcon->hide();
    show();
    raise();
    activateWindow();
}

void THomePage::Calendario1Click()
{
    if (!m_calendario)
        return;
    m_calendario->show();
    m_calendario->raise();
    m_calendario->activateWindow();
}

void THomePage::Chiudi1Click()
{
    close();
}

void THomePage::closeEvent(QCloseEvent *event)
{
    RxTrayIcon->hide();
    event->accept();
    // The other windows may still be shown; closing this one ends the program.
    QCoreApplication::quit();
}

void THomePage::ApriArchivio1Click()
{
    // The hold lasts until the method returns, so it covers both the choice of the file and the
    // opening of the archive, and also ends on the early return.
    const HeldTimer::Hold fermo(ControlloPeriodico);
    QString filter = u"Text Files (*.abs) (*.mdb)"_s;
    const QString file = FileDialog::getOpenFileName(this, {}, {}, u"Tutti i file (*);;Text Files (*.abs) (*.mdb)"_s, &filter);
    if (file.isEmpty() || !m_data)
        return;
    m_data->ApriArchivio(file);
    // The name is read back from the data module instead of being taken from `file`, so the label
    // shows the archive that the module reports as in use.
    ui->cxArchivioAperto->setText(m_data->archivioInUso());
    BitBtn9Click();
}

void THomePage::BitBtn3Click()
{
    ComandiScadenze::cancellaScadenza(this, m_data);
}

void THomePage::BitBtn4Click()
{
    ComandiScadenze::cambiaStato(this, m_data);
}

void THomePage::BtnCancellaRicorsiviClick()
{
    ComandiScadenze::cancellaSerie(this, m_data);
}

void THomePage::Cancella1Click()
{
    {
        // The inner block destroys the dialog before the records are read again. The refresh runs
        // however the dialog was closed.
        TFormCancellaScadenze dialog(m_data, this);
        dialog.exec();
    }
    m_data->TabMovimenti->refresh();
}

void THomePage::apriScadenza(int modalita, int aggiuntaSerie, qint64 rigaSerie)
{
    // The hold is declared before the dialog and so is released after the dialog is destroyed. The
    // register of names opened from inside the dialog is covered by it too, which is why
    // apriAnagrafica takes no hold of its own.
    const HeldTimer::Hold fermo(ControlloPeriodico);
    TModificaMovimenti dialog(m_data, this);
    dialog.apriAnagrafica = [this](QWidget *parent) { apriAnagrafica(parent); };
    // For an addition to a series, the current record is moved to the given row before the dialog
    // runs. The mode and the series flag must also be set before exec(), which returns only when
    // the dialog closes.
    if (aggiuntaSerie == 1)
        m_data->TabMovimenti->locate(Schema::Campo::TrRowId, rigaSerie);
    dialog.Modalita = modalita;
    dialog.AggiuntaSerie = aggiuntaSerie;
    dialog.exec();
}

void THomePage::apriAnagrafica(QWidget *parent)
{
    TFrmNominativi dialog(m_data, parent);
    dialog.exec();
}

void THomePage::BitBtn1Click()
{
    apriScadenza(1);
}

void THomePage::BitBtn2Click()
{
    // Mode 2 works on the current record, so the guard comes first; BitBtn1Click passes mode 1 and
    // needs no such test.
    if (ComandiScadenze::guardia(this, m_data))
        apriScadenza(2);
}

void THomePage::cxGrid1DBTableView1DblClick()
{
    // Nothing to edit on an empty list.
    if (m_data->TabMovimenti->currentRow() >= 0)
        apriScadenza(2);
}

void THomePage::BtnRicorsiviClick()
{
    // The button shows only while a series member is focused, so there is a current row to read.
    // Its id goes along so that apriScadenza can find that row again.
    apriScadenza(1, 1, m_data->TabMovimenti->asInteger(Schema::Campo::TrRowId));
}

void THomePage::BitBtn5Click()
{
    // Opened from the main window, the register needs its own hold, since apriScadenza is not
    // there to provide one.
    const HeldTimer::Hold fermo(ControlloPeriodico);
    apriAnagrafica(this);
}
