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
// resources, and reads both again every 30 seconds so that appointments
// written by another copy of the program show up. At the same pace, shown or
// not, it looks for reminders that have fallen due and lists them in its
// reminder window.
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

    QTimer *AggiornamentoPeriodico;

    void aggiornaDalArchivio();

    // Lists the reminders due now in the reminder window, which shows
    // without taking the focus; nothing due leaves it as it is.
    void controllaPromemoria();
    ReminderWindow *finestraPromemoria() const { return m_finestraPromemoria.get(); }

    // "Esporta" > "Excel" / "Text": the occurrences of the days the month
    // navigator shows, to a file the user names.
    void esporta(AppointmentExport::Format formato);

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
    void collegaPromemoria();
    void congedaPromemoria(const QList<DueReminder> &promemoria);
    void rimandaPromemoria(const QList<DueReminder> &promemoria, int minuti);
    void apriDaPromemoria(const DueReminder &promemoria);

    Ui::FinestraCalendario *ui;
    ModuloDati *m_data = nullptr;
    CursorSchedulerStorage *m_storage = nullptr;
    SchedulerModel *m_model = nullptr;
    bool m_giaMostrata = false;
    ReminderSchedule m_scadenzario;
    // A window of its own, not a child: it must show while the calendar is hidden.
    std::unique_ptr<ReminderWindow> m_finestraPromemoria;
};
