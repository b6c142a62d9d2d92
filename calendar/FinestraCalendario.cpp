// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendar/FinestraCalendario.h"

#include "calendar/TestiCalendario.h"
#include "components/Clock.h"
#include "components/app/ActivationTracker.h"
#include "components/app/WindowPlacement.h"
#include "components/Errors.h"
#include "components/appointments/AppointmentIcs.h"
#include "components/appointments/IcsImport.h"
#include "components/appointments/IcsWriter.h"
#include "components/dialogs/BusyCursor.h"
#include "components/dialogs/FileDialog.h"
#include "components/dialogs/MessageBox.h"
#include "components/files/AtomicFile.h"
#include "components/dialogs/Guard.h"
#include "components/scheduler/ReminderWindow.h"
#include "components/appointments/SchedulerLabels.h"
#include "components/appointments/CursorSchedulerStorage.h"
#include "components/scheduler/DaySelection.h"
#include "components/scheduler/Scheduler.h"
#include "components/appointments/SchedulerModel.h"
#include "components/recordstore/TableCursor.h"
#include "store/CalendarioArchivio.h"
#include "store/ModuloDati.h"

#include "ui_FinestraCalendario.h"

#include <QCloseEvent>
#include <QIcon>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Built anew for each import, because the UID domain depends on the archive in use at that moment.
// esportaIcs() takes its domain from the same call, so both directions name the archive alike.
IcsImport::Options opzioniImportazione(const ModuloDati *data)
{
    return {CalendarioArchivio::dominioUid(data->archivioInUso()), &SchedulerLabels::labelOf, Clock::now()};
}

// Notes whether any row of the tables changed while it lives. On a file the
// archive only tells that something was written, whatever the table, so a
// deadline saved by another copy must not cost the scheduler a loading.
class OsservaRighe
{
public:
    // All four signals raise the same flag and nothing lowers it, so one observer serves one
    // reading. The lambda holds this, and the QObject member makes the class uncopyable, so that
    // pointer cannot end up in a copy.
    explicit OsservaRighe(std::initializer_list<TableCursor *> tabelle)
    {
        const auto segna = [this] { m_cambiate = true; };
        for (TableCursor *t : tabelle) {
            QObject::connect(t, &DataSet::reset, &m_ascolto, segna);
            QObject::connect(t, &DataSet::rowInserted, &m_ascolto, segna);
            QObject::connect(t, &DataSet::rowRemoved, &m_ascolto, segna);
            QObject::connect(t, &DataSet::rowChanged, &m_ascolto, segna);
        }
    }
    bool cambiate() const { return m_cambiate; }

private:
    bool m_cambiate = false;
    QObject m_ascolto; // the connections end with it
};

}

// The window can exist before it has any data: until setDataModule() runs, m_data and m_model are
// null and both timer slots return at once.
FinestraCalendario::FinestraCalendario(QWidget *parent)
    : QMainWindow(parent), AggiornamentoPeriodico(new QTimer(this)), ui(new Ui::FinestraCalendario)
{
    // setupUi() builds the scheduler, so its texts must be in place before.
    TestiCalendario::installa();
    ui->setupUi(this);
    m_promemoriaAppuntamenti = std::make_unique<ReminderWindow>();
    m_promemoriaAppuntamenti->setObjectName(u"FinestraPromemoriaAppuntamenti"_s);
    setWindowIcon(QIcon(u":/icons/calendario-32.png"_s));
    resize(1008, 700);
    collegaComandi();
    AggiornamentoPeriodico->setObjectName(u"tmUpdate"_s);
    AggiornamentoPeriodico->setInterval(30000);
    // Qt calls the slots of one signal in the order they were connected, so this connection must
    // stay ahead of the next one.
    connect(AggiornamentoPeriodico, &QTimer::timeout, this, Guard::slot(this, &FinestraCalendario::aggiornaDalArchivio));
    // After the refresh, so that reminders changed by another copy count;
    // apart from it, so that a refresh that fails still lets them show.
    connect(AggiornamentoPeriodico, &QTimer::timeout, this, Guard::slot(this, &FinestraCalendario::controllaPromemoria));
    collegaPromemoria();
    AggiornamentoPeriodico->start();
}

FinestraCalendario::~FinestraCalendario()
{
    // Frees only the holder of the pointers; the widgets themselves are children of the window and
    // go with it.
    delete ui;
}

// The commands go through Guard::slot because an exception must not escape from a slot into Qt's
// event dispatch; importaIcs(), for one, throws Error on an unreadable file. Hiding the window is
// connected bare.
void FinestraCalendario::collegaComandi()
{
    connect(ui->pulsanteOggi, &QToolButton::clicked, this, Guard::slot(this, &FinestraCalendario::mostraOggi));
    connect(ui->pulsanteGiorni, &QToolButton::clicked, this, Guard::slot(this, &FinestraCalendario::mostraGiorni));
    connect(ui->pulsanteSettimana, &QToolButton::clicked, this, Guard::slot(this, &FinestraCalendario::mostraSettimana));
    connect(ui->pulsanteMese, &QToolButton::clicked, this, Guard::slot(this, &FinestraCalendario::mostraMese));
    connect(ui->pulsanteAnno, &QToolButton::clicked, this, Guard::slot(this, &FinestraCalendario::mostraAnno));
    connect(ui->pulsanteChiudi, &QPushButton::clicked, this, &QWidget::hide);
    connect(ui->azioneEsci, &QAction::triggered, this, &QWidget::hide);
    connect(ui->azioneRefresh, &QAction::triggered, this, Guard::slot(this, &FinestraCalendario::rileggiDalArchivio));
    connect(ui->azioneEsportaExcel, &QAction::triggered, this,
            Guard::slot(this, [this] { esporta(AppointmentExport::Format::Excel); }));
    connect(ui->azioneEsportaTesto, &QAction::triggered, this,
            Guard::slot(this, [this] { esporta(AppointmentExport::Format::Text); }));
    connect(ui->azioneEsportaIcs, &QAction::triggered, this, Guard::slot(this, &FinestraCalendario::esportaIcs));
    connect(ui->azioneImportaIcs, &QAction::triggered, this, Guard::slot(this, &FinestraCalendario::importaIcs));
}

void FinestraCalendario::collegaPromemoria()
{
    ReminderWindow *finestra = m_promemoriaAppuntamenti.get();
    // Listing reminders must not pull the focus from what the user is typing.
    finestra->setAttribute(Qt::WA_ShowWithoutActivating);
    connect(finestra, &ReminderWindow::dismissed, this,
            [this](const QList<DueReminder> &promemoria) { Guard::run(this, [&] { congedaPromemoria(promemoria); }); });
    connect(finestra, &ReminderWindow::snoozed, this, [this](const QList<DueReminder> &promemoria, int minuti) {
        Guard::run(this, [&] { rimandaPromemoria(promemoria, minuti); });
    });
    connect(finestra, &ReminderWindow::openRequested, this,
            [this](const DueReminder &promemoria) { Guard::run(this, [&] { apriDaPromemoria(promemoria); }); });
}

Scheduler *FinestraCalendario::scheduler() const
{
    return ui->agenda;
}

// The order matters: the model reads through the storage, and the handlers set by seguiApertura()
// use both. Storage and model are children of the window, while data is only borrowed.
void FinestraCalendario::setDataModule(ModuloDati *data)
{
    m_data = data;
    m_storage = new CursorSchedulerStorage(data->appuntamenti(), CalendarioArchivio::colonneEvents(), data->nominativi(),
                                           CalendarioArchivio::colonneNominativi(), this);
    m_model = new SchedulerModel(m_storage, this);
    ui->agenda->setModel(m_model);
    seguiApertura(data);
    controllaPromemoria();
}

void FinestraCalendario::seguiApertura(ModuloDati *data)
{
    // Opening (or switching) the archive closes and opens Events and
    // Nominativi one by one: the scheduler loads once, after both. The
    // first reading at start-up also shows the reminders that fell due
    // while the program was not running.
    connect(data, &ModuloDati::tabelleInApertura, this, [this] { m_storage->blockSignals(true); });
    connect(data, &ModuloDati::tabelleAperte, this, [this] {
        // Unblocked before the guarded part, so a loading that fails cannot leave the storage
        // silent. A QSignalBlocker would not do here, since the silence spans two separate
        // signals.
        m_storage->blockSignals(false);
        Guard::run(this, [this] {
            righeCambiate();
            controllaPromemoria();
        });
    });
}

void FinestraCalendario::controllaPromemoria()
{
    if (!m_model)
        return;
    // When the model is behind, righeCambiate() has already given the schedule the fresh rows;
    // taking the model's here would put the old ones back.
    if (!m_modelloIndietro)
        m_scadenzario.setAppointments(m_model->appointments());
    const QList<DueReminder> dovuti = m_scadenzario.due(Clock::now());
    if (dovuti.isEmpty())
        return;
    m_promemoriaAppuntamenti->setReminders(dovuti);
    if (!m_promemoriaAppuntamenti->isVisible())
        m_promemoriaAppuntamenti->show();
}

// dismiss() returns the row to save for each reminder; the rows are gathered and handed over in
// one changeAppointments() call for the whole selection, not one per reminder.
void FinestraCalendario::congedaPromemoria(const QList<DueReminder> &promemoria)
{
    QList<Appointment> righe;
    for (const DueReminder &r : promemoria)
        righe.append(m_scadenzario.dismiss(r));
    m_model->changeAppointments(righe);
}

void FinestraCalendario::rimandaPromemoria(const QList<DueReminder> &promemoria, int minuti)
{
    QList<Appointment> righe;
    // Read once, so that reminders snoozed together count from the same instant: three put off by
    // 10 minutes at 09:00 all get 09:00 as their starting point.
    const QDateTime adesso = Clock::now();
    for (const DueReminder &r : promemoria)
        righe.append(m_scadenzario.snooze(r, adesso, minuti));
    m_model->changeAppointments(righe);
}

void FinestraCalendario::apriDaPromemoria(const DueReminder &promemoria)
{
    // Showing comes first: if rows changed while the window was hidden, showEvent() reloads the
    // model, and the selection and opening below then work on the current rows.
    show();
    raise();
    activateWindow();
    SchedulerView *view = ui->agenda->view();
    const Appointment &a = promemoria.appointment;
    view->setSelectedDays({a.start.date()});
    view->selectAppointment(a.id, a.start);
    view->openAppointment(a.id);
}

void FinestraCalendario::esporta(AppointmentExport::Format formato)
{
    const QString excel = u"Excel (*.xls)"_s;
    const QString testo = u"Testo (*.txt)"_s;
    QString filtroScelto = formato == AppointmentExport::Format::Text ? testo : excel;
    const QString scelto =
        FileDialog::getSaveFileName(this, QString(), u"Organizer"_s, excel + u";;"_s + testo, &filtroScelto);
    if (scelto.isEmpty() || !m_model)
        return;
    if (!FileDialog::mayReplace(this, scelto, AppointmentExport::fileName(scelto, formato)))
        return;
    QList<Appointment> appuntamenti;
    const Scheduler *agenda = ui->agenda;
    for (const Occurrence &o : m_model->occurrencesBetween(agenda->navigatorFirstDay(), agenda->navigatorLastDay())) {
        // Each occurrence gets its own copy of the appointment, with times and index replaced. A
        // series with four occurrences in the navigator's range gives four rows, and the model's
        // appointment stays untouched.
        Appointment a = *o.appointment;
        a.start = o.start;
        a.finish = o.finish;
        a.recurrenceIndex = o.recurrenceIndex;
        appuntamenti.append(a);
    }
    AppointmentExport::writeFile(appuntamenti, &SchedulerLabels::labelName, scelto, formato);
}

void FinestraCalendario::esportaIcs()
{
    const QString scelto = FileDialog::getSaveFileName(this, QString(), u"Appuntamenti.ics"_s, u"iCalendar (*.ics)"_s);
    if (scelto.isEmpty() || !m_model)
        return;
    AppointmentIcs::Options opzioni{CalendarioArchivio::dominioUid(m_data->archivioInUso()), "Europe/Rome",
                                    &SchedulerLabels::labelName};
    // The former content of the chosen file is read here, before writeFileAtomically() replaces
    // it, because the writer needs it for the entries' SEQUENCE.
    IcsWriter writer(u"-//Tempolibrio//Appuntamenti//IT"_s, u"Appuntamenti"_s, Clock::now(),
                     IcsWriter::previousFile(scelto));
    writer.addTimeZone(opzioni.timeZone);
    // From the storage: while the window is hidden the model may lag behind.
    AppointmentIcs::write(writer, m_storage->loadAppointments(), opzioni);
    const QByteArray testo = writer.finish();
    writeFileAtomically(scelto, [&](QIODevice &file) { file.write(testo); });
}

void FinestraCalendario::importaIcs()
{
    const QString scelto = FileDialog::getOpenFileName(this, QString(), QString(), u"iCalendar (*.ics)"_s);
    if (scelto.isEmpty() || !m_model)
        return;
    const IcsReader::Calendar letto = IcsReader::readFile(scelto);
    if (!letto.error.isEmpty())
        throw Error(u"Impossibile leggere «%1»: %2."_s.arg(scelto, letto.error));
    IcsImport::Result esito;
    {
        const BusyCursor occupato;
        // Without this, the rows written could set off loadings of the scheduler one after
        // another. The block ends with the braces, also when apply() throws, and the single
        // righeCambiate() below makes up for the silence.
        const QSignalBlocker quiet(m_storage);
        esito = IcsImport::apply(*m_storage, letto.events, opzioniImportazione(m_data));
    }
    righeCambiate();
    // An imported appointment may have a reminder that is already due, so this does not wait for
    // the next tick.
    controllaPromemoria();
    QString testo = u"Appuntamenti scritti: %1, saltati: %2."_s.arg(esito.written).arg(esito.skipped);
    // The lines are told apart by their opening word, so this pattern must agree with the text
    // apply() produces. The list stops at 20 while the count above does not: with 35 such lines,
    // the first 20 are shown.
    QStringList saltati = esito.lines.filter(QRegularExpression(u"^Saltato"_s));
    if (!saltati.isEmpty())
        testo += u"\n\n"_s + saltati.mid(0, 20).join(u'\n');
    MessageBox::information(this, testo);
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
    rileggiTabelle(false);
}

void FinestraCalendario::rileggiDalArchivio()
{
    rileggiTabelle(true);
    // The timer checks the reminders through its own second connection; this command has none, so
    // it checks them itself.
    controllaPromemoria();
}

void FinestraCalendario::rileggiTabelle(bool sempre)
{
    // The rows are merged into the cursors quietly, and the scheduler loads
    // once after both tables, also when the second read fails; the view
    // keeps its days, cell and appointment.
    if (!m_data || !m_data->appuntamenti()->isOpen() || !m_data->nominativi()->isOpen())
        return;
    // Declared outside the try block so that the handler can still ask it. It listens to the
    // cursors themselves, so silencing the storage does not deafen it.
    const OsservaRighe osserva{m_data->appuntamenti(), m_data->nominativi()};
    try {
        // Lives inside the try block so that it is gone before either call to righeCambiate(),
        // also on the way to the handler.
        const QSignalBlocker quiet(m_storage);
        for (TableCursor *tabella : {m_data->appuntamenti(), m_data->nominativi()}) {
            if (sempre)
                tabella->reread();
            else
                tabella->rereadIfChanged();
        }
    } catch (...) {
        // If the first table brought changes and the second then fails, the changed rows still
        // reach the scheduler or the reminders before the exception goes on to the caller.
        if (osserva.cambiate())
            righeCambiate();
        throw;
    }
    if (osserva.cambiate())
        righeCambiate();
}

void FinestraCalendario::righeCambiate()
{
    if (isVisible()) {
        m_modelloIndietro = false;
        m_model->reload();
        return;
    }
    // From here on controllaPromemoria() leaves the schedule's rows alone, and showEvent() owes
    // the model one reload, however many changes came in the meantime.
    m_modelloIndietro = true;
    m_scadenzario.setAppointments(m_storage->loadAppointments());
}

void FinestraCalendario::mostraOggi()
{
    ui->agenda->view()->goToToday();
}

void FinestraCalendario::mostraGiorni()
{
    SchedulerView *view = ui->agenda->view();
    // Narrowed to one day first, so that a range left by another view does not carry over.
    view->setSelectedDays({view->chosenDay()});
    view->setKind(SchedulerView::Kind::Day);
}

void FinestraCalendario::mostraSettimana()
{
    SchedulerView *view = ui->agenda->view();
    view->setSelectedDays({view->chosenDay()});
    view->setKind(SchedulerView::Kind::Week);
}

void FinestraCalendario::mostraMese()
{
    SchedulerView *view = ui->agenda->view();
    // The month is taken from the first selected day, so the selection must not be empty. The
    // window's locale decides on which day the weeks begin.
    view->setSelectedDays(DaySelection::monthInWholeWeeks(view->selectedDays().first(), locale().firstDayOfWeek()));
    view->setKind(SchedulerView::Kind::Month);
}

void FinestraCalendario::mostraAnno()
{
    // Unlike the Day, Week and Month commands, this one changes only the kind and does not set the
    // selected days.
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
    // Makes the reload that righeCambiate() put off; a window hidden and shown again with no
    // change in between loads nothing.
    if (m_modelloIndietro) {
        m_modelloIndietro = false;
        m_model->reload();
    }
    // Show events come again each time the hidden window returns; centring only the first time
    // keeps the place the user gave it since.
    if (!m_giaMostrata) {
        m_giaMostrata = true;
        centreOnScreen(this);
    }
    QMainWindow::showEvent(event);
}

void FinestraCalendario::closeEvent(QCloseEvent *event)
{
    // Refusing the event and hiding keeps the object and its timer alive, so reminders go on being
    // checked.
    event->ignore();
    hide();
}
