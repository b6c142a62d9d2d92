// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/files/ProgramFolders.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class FinestraPromemoria;
}
class ActivationTracker;
class DataGridView;
class HeldTimer;
class QSoundEffect;
class QTimer;
class Query;
class ModuloDati;

// The small stay-on-top window listing the open deadlines that are due. It is
// created hidden at start-up, shown by the overdue check, plays the alarm when
// it becomes active and closes itself after a while.
class FinestraPromemoria : public QWidget
{
    Q_OBJECT

public:
    // The overdue query and the periodic check belong to the main window;
    // the window holds the check while it is up.
    FinestraPromemoria(Query *controllaScade, HeldTimer *controlloPeriodico, QWidget *parent = nullptr);
    ~FinestraPromemoria() override;

    void setDataModule(ModuloDati *data);
    void setActivationTracker(ActivationTracker *tracker);
    // Tests listen instead of playing.
    void setAlarmPlayer(std::function<void(const QString &file)> player) { m_playAlarm = std::move(player); }

    static QString alarmFileName() { return QStringLiteral("Allarme.wav"); }
    // Where the alarm is looked for: the working directory, then an
    // installation's share folder.
    void setCartelle(const ProgramFolders &cartelle) { m_cartelle = cartelle; }

    std::unique_ptr<Ui::FinestraPromemoria> ui;
    DataGridView *Elenco = nullptr;
    QTimer *ChiusuraAutomatica;

    void attivata();
    void chiudi();
    void chiusuraAutomaticaScaduta();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void allaChiusura();
    void trattieniControllo(bool trattieni);
    void playAlarm(const QString &file);

    Query *m_controllaScade;
    QPointer<HeldTimer> m_controlloPeriodico;
    bool m_trattiene = false;
    ModuloDati *m_data = nullptr;
    ProgramFolders m_cartelle;
    QSoundEffect *m_sound = nullptr;
    std::function<void(const QString &)> m_playAlarm;
};
