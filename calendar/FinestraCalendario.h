#pragma once

#include <QMainWindow>

class ActivationTracker;
class CursorSchedulerStorage;
class ModuloDati;
class QTimer;
class Scheduler;
class SchedulerModel;

namespace Ui {
class FinestraCalendario;
}

// The appointment calendar window: created hidden at start-up and kept for the
// whole run; showing it never creates it anew, closing it only hides it. Its
// scheduler shows and edits the rows of Events, with the rows of Nominativi as
// resources, and reads both again every 30 seconds so that appointments
// written by another copy of the program show up.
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

    Ui::FinestraCalendario *ui;
    ModuloDati *m_data = nullptr;
    CursorSchedulerStorage *m_storage = nullptr;
    SchedulerModel *m_model = nullptr;
    bool m_giaMostrata = false;
};
