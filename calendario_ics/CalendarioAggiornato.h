// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calendario_ics/ScadenzeIcs.h"

#include <QObject>
#include <QString>

class ModuloDati;
class QTimer;

// "Mantieni aggiornato il file...": writes the chosen calendar file again
// (the open deadlines and the appointments, atomically) whenever the rows of
// the deadlines, their counterparties or the appointments change, so a
// calendar that follows the file through a synced folder follows the
// archive. Changes that come in a burst (a series saved, a re-read) give one
// writing, a moment after the last.
class CalendarioAggiornato : public QObject
{
    Q_OBJECT

public:
    static constexpr int AttesaMs = 2000;

    explicit CalendarioAggiornato(ModuloDati *data, QObject *parent = nullptr);

    // Starts following `file` (written at once); an empty name stops.
    void segui(const QString &file);
    QString file() const { return m_file; }
    void setOpzioni(const ScadenzeIcs::Opzioni &opzioni) { m_opzioni = opzioni; }

    // Writes the file now; throws Error when it cannot be written.
    void scriviOra();

Q_SIGNALS:
    // A writing started by a change failed; the file stays as it was.
    void scritturaFallita(const QString &messaggio);

private:
    void cambiato();

    ModuloDati *m_data;
    QTimer *m_attesa;
    QString m_file;
    ScadenzeIcs::Opzioni m_opzioni;
};
