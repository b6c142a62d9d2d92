#include "calendar/FinestraCalendario.h"

#include "calendar/TestiCalendarioProvvisori.h"
#include "components/Clock.h"
#include "components/app/ActivationTracker.h"
#include "components/app/WindowPlacement.h"
#include "components/dialogs/Guard.h"
#include "components/scheduler/CursorSchedulerStorage.h"
#include "components/scheduler/DaySelection.h"
#include "components/scheduler/Scheduler.h"
#include "components/scheduler/SchedulerModel.h"
#include "store/ModuloDati.h"

#include "ui_FinestraCalendario.h"

#include <QCloseEvent>
#include <QIcon>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Events and Nominativi name their columns as the scheduler's properties.
CursorSchedulerStorage::AppointmentColumns colonneEvents()
{
    return {u"ID"_s, u"ParentID"_s, u"Type"_s, u"Start"_s, u"Finish"_s, u"Options"_s, u"Caption"_s,
            u"RecurrenceIndex"_s, u"RecurrenceInfo"_s, u"Location"_s, u"Message"_s, u"ReminderDate"_s,
            u"ReminderMinutes"_s, u"ResourceID"_s, u"State"_s, u"LabelColor"_s, u"ActualStart"_s,
            u"ActualFinish"_s, u"SyncIDField"_s};
}

}

FinestraCalendario::FinestraCalendario(QWidget *parent)
    : QMainWindow(parent), AggiornamentoPeriodico(new QTimer(this)), ui(new Ui::FinestraCalendario)
{
    installaTestiCalendarioProvvisori();
    ui->setupUi(this);
    setWindowIcon(QIcon(u":/icons/calendario-32.png"_s));
    resize(1008, 700);
    collegaComandi();
    AggiornamentoPeriodico->setObjectName(u"tmUpdate"_s);
    AggiornamentoPeriodico->setInterval(30000);
    connect(AggiornamentoPeriodico, &QTimer::timeout, this, Guard::slot(this, &FinestraCalendario::aggiornaDalArchivio));
    AggiornamentoPeriodico->start();
}

FinestraCalendario::~FinestraCalendario()
{
    delete ui;
}

void FinestraCalendario::collegaComandi()
{
    connect(ui->pulsanteOggi, &QToolButton::clicked, this, Guard::slot(this, &FinestraCalendario::mostraOggi));
    connect(ui->pulsanteGiorni, &QToolButton::clicked, this, Guard::slot(this, &FinestraCalendario::mostraGiorni));
    connect(ui->pulsanteSettimana, &QToolButton::clicked, this, Guard::slot(this, &FinestraCalendario::mostraSettimana));
    connect(ui->pulsanteMese, &QToolButton::clicked, this, Guard::slot(this, &FinestraCalendario::mostraMese));
    connect(ui->pulsanteAnno, &QToolButton::clicked, this, Guard::slot(this, &FinestraCalendario::mostraAnno));
    connect(ui->pulsanteChiudi, &QPushButton::clicked, this, &QWidget::hide);
    connect(ui->azioneEsci, &QAction::triggered, this, &QWidget::hide);
    connect(ui->azioneRefresh, &QAction::triggered, this, Guard::slot(this, &FinestraCalendario::aggiornaDalArchivio));
    // The export of the appointments comes with its own change; until then
    // its items are there but do nothing.
    ui->azioneEsportaExcel->setEnabled(false);
    ui->azioneEsportaTesto->setEnabled(false);
}

Scheduler *FinestraCalendario::scheduler() const
{
    return ui->agenda;
}

void FinestraCalendario::setDataModule(ModuloDati *data)
{
    m_data = data;
    m_storage = new CursorSchedulerStorage(data->EventsTable, colonneEvents(), data->NomiTable,
                                           {u"IDAutomezzo"_s, u"Nome"_s}, this);
    m_model = new SchedulerModel(m_storage, this);
    ui->agenda->setModel(m_model);
}

void FinestraCalendario::setActivationTracker(ActivationTracker *tracker)
{
    tracker->watch(this);
    connect(tracker, &ActivationTracker::activated, this, [this](QWidget *window, QWidget *previous) {
        // Only coming from another window of ours (or being shown) counts,
        // not a dialog of the calendar closing.
        if (window == this && previous != this)
            Guard::run(this, [this] { attivata(); });
    });
}

void FinestraCalendario::aggiornaDalArchivio()
{
    // Appointments written by another copy of the program show up within a
    // refresh period. Re-reading a cursor makes the scheduler's storage load
    // its rows again; the view keeps its days, cell and appointment.
    if (m_data && m_data->EventsTable->isOpen()) {
        m_data->EventsTable->refresh();
        m_data->NomiTable->refresh();
    }
}

void FinestraCalendario::mostraOggi()
{
    ui->agenda->view()->goToToday();
}

void FinestraCalendario::mostraGiorni()
{
    SchedulerView *view = ui->agenda->view();
    view->setSelectedDays({view->selectedDays().first()});
    view->setKind(SchedulerView::Kind::Day);
}

void FinestraCalendario::mostraSettimana()
{
    SchedulerView *view = ui->agenda->view();
    view->setSelectedDays({view->selectedDays().first()});
    view->setKind(SchedulerView::Kind::Week);
}

void FinestraCalendario::mostraMese()
{
    SchedulerView *view = ui->agenda->view();
    view->setSelectedDays(DaySelection::monthInWholeWeeks(view->selectedDays().first(), locale().firstDayOfWeek()));
    view->setKind(SchedulerView::Kind::Month);
}

void FinestraCalendario::mostraAnno()
{
    ui->agenda->view()->setKind(SchedulerView::Kind::Year);
}

void FinestraCalendario::attivata()
{
    ui->agenda->bringToToday();
    SchedulerView *view = ui->agenda->view();
    view->selectTimeCell(QDateTime(Clock::today(), SchedulerView::workStart()));
    if (view->kind() == SchedulerView::Kind::Day || view->kind() == SchedulerView::Kind::Week)
        view->scrollToTime(SchedulerView::workStart());
}

void FinestraCalendario::showEvent(QShowEvent *event)
{
    if (!m_giaMostrata) {
        m_giaMostrata = true;
        centreOnScreen(this);
    }
    QMainWindow::showEvent(event);
}

void FinestraCalendario::closeEvent(QCloseEvent *event)
{
    event->ignore();
    hide();
}
