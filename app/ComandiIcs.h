// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calendario_ics/DialogoEsportaIcs.h"

#include <QObject>

class CalendarioAggiornato;
class FinestraPrincipale;
class ModuloDati;
class QAction;
class SettingsStore;

// The main window's iCalendar commands in its File menu: "Esporta in
// iCalendar..." (the open deadlines, those the list shows or all of them)
// and "Mantieni aggiornato il file..." (a file written again whenever the
// archive changes, until the check mark is taken off).
class ComandiIcs : public QObject
{
    Q_OBJECT

public:
    explicit ComandiIcs(FinestraPrincipale *finestra);

    void setDataModule(ModuloDati *data);
    // The export dialog's choices, kept from one run to the next.
    void registra(SettingsStore &impostazioni);

    void esporta();
    // Following the check mark of its action: asks for the file when set.
    void mantieniAggiornato(bool attivo);

    QAction *AzioneEsporta;
    QAction *AzioneMantieni;
    CalendarioAggiornato *aggiornato() const { return m_aggiornato; }

private:
    // Follows `file` as restored from the settings, without asking.
    void riprendi(const QString &file);

    FinestraPrincipale *m_finestra;
    ModuloDati *m_data = nullptr;
    CalendarioAggiornato *m_aggiornato = nullptr;
    DialogoEsportaIcs::Scelta m_scelta;
};
