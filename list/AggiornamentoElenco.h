// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class DataGridView;
class ModuloDati;
class QTimer;

// Keeps the deadline list in step with an archive that other copies of the
// program write to (another PC on the server, another copy on the same
// file): at every tick one cheap question to the archive, and only when
// something changed a re-read of the deadlines and the counterparties, row
// by row, so the list keeps its current row, selection and scroll position.
// A re-read waits while it would disturb the user (a cell editor open, a
// record pending, a dialog open, a batch being written) and runs as soon as
// that is over.
class AggiornamentoElenco : public QObject
{
    Q_OBJECT

public:
    static constexpr int IntervalloMs = 30000;
    // How often a waiting re-read looks whether it may run.
    static constexpr int AttesaMs = 1000;

    AggiornamentoElenco(DataGridView *elenco, ModuloDati *data, QObject *parent = nullptr);

    // Ticks every IntervalloMs and runs controlla().
    QTimer *Periodico;

    // Re-reads what another program changed, if anything did.
    void controlla();
    // "Aggiorna" (F5): re-reads at once, whether or not the archive says
    // something changed.
    void rileggi();
    // Before the list is exported or printed: what the archive holds now.
    // Nothing waits for it, and a pending record is left alone.
    void allinea();

    // Whether a re-read is waiting for the user to finish.
    bool inAttesa() const;

Q_SIGNALS:
    // After a re-read that changed what the list may show.
    void riletto();

private:
    void esegui(bool sempre);
    bool disturberebbe() const;
    bool archivioAperto() const;
    // Both cursors, in one layout of the list; whether any rows were read.
    bool rileggiTabelle(bool sempre);
    void riprova();

    DataGridView *m_elenco;
    ModuloDati *m_data;
    // Runs while a re-read waits for the user to finish, retrying it.
    QTimer *m_attesa;
    bool m_sempre = false;
};
