// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/appointments/AppointmentExport.h"
#include "components/appointments/ReminderSchedule.h"

#include <QMainWindow>

#include <memory>

class ActivationTracker;
class CursorSchedulerStorage;
class ModuloDati;
class QTimer;
class ReminderWindow;
class Scheduler;
class SchedulerModel;

namespace Ui {
class FinestraCalendario;
}

// The appointment calendar window: created hidden at start-up and kept for the
// whole run; showing it never creates it anew, closing it only hides it. Its
// scheduler shows and edits the rows of Events, with the rows of Nominativi as
// resources. Every 30 seconds it asks the archive whether another copy of the
// program changed either table, and reads again only what changed. At the
// same pace, shown or not, it looks for reminders that have fallen due and
// lists them in its reminder window. While the window is hidden the
// scheduler is not kept up to date, only the reminders' rows are: showing the
// window loads it first.
class FinestraCalendario : public QMainWindow
{
    Q_OBJECT

public:
    explicit FinestraCalendario(QWidget *parent = nullptr);
    ~FinestraCalendario() override;

    void setDataModule(ModuloDati *data);
    void setActivationTracker(ActivationTracker *tracker);

    Scheduler *scheduler() const;
    SchedulerModel *modello() const { return m_model; }

    // Ticks every 30 seconds: aggiornaDalArchivio(), then controllaPromemoria().
    QTimer *AggiornamentoPeriodico;

    // Reads again the tables another program changed, if any did; the
    // scheduler loads once, and only when rows did change.
    void aggiornaDalArchivio();
    // "Refresh dati": reads both tables whole, whatever the archive says,
    // which also takes in what this program wrote by other means.
    void rileggiDalArchivio();

    // Lists the reminders due now in the reminder window, which shows
    // without taking the focus; nothing due leaves it as it is.
    void controllaPromemoria();
    ReminderWindow *promemoriaAppuntamenti() const { return m_promemoriaAppuntamenti.get(); }

    // "Esporta" > "Excel" / "Text": the occurrences of the days the month
    // navigator shows, to a file the user names.
    void esporta(AppointmentExport::Format formato);

    // "Esporta in iCalendar...": every appointment, series as series, to a
    // file the user names (Appuntamenti.ics by default).
    void esportaIcs();
    // "Importa da iCalendar...": the events of a file become appointments,
    // in one transaction; what was written or skipped is told at the end.
    void importaIcs();

    // The view buttons.
    void mostraOggi();
    void mostraGiorni();
    void mostraSettimana();
    void mostraMese();
    void mostraAnno();

    // Each time the window becomes the program's active window: back to
    // today, with the time cell of today's working start selected.
    void attivata();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void collegaComandi();
    void seguiApertura(ModuloDati *data);
    // Reads the tables, whole or only when changed, in one loading of the
    // scheduler, which is left alone when no row changed.
    void rileggiTabelle(bool sempre);
    // The tables' rows changed: the scheduler loads them, or, while the
    // window is hidden, only the reminders take them.
    void righeCambiate();
    void collegaPromemoria();
    void congedaPromemoria(const QList<DueReminder> &promemoria);
    void rimandaPromemoria(const QList<DueReminder> &promemoria, int minuti);
    void apriDaPromemoria(const DueReminder &promemoria);

    Ui::FinestraCalendario *ui;
    ModuloDati *m_data = nullptr;
    CursorSchedulerStorage *m_storage = nullptr;
    SchedulerModel *m_model = nullptr;
    bool m_giaMostrata = false;
    // The rows changed while the window was hidden and the scheduler has not
    // loaded them yet; the reminders hold them meanwhile.
    bool m_modelloIndietro = false;
    ReminderSchedule m_scadenzario;
    // A window of its own, not a child: it must show while the calendar is hidden.
    std::unique_ptr<ReminderWindow> m_promemoriaAppuntamenti;
};
