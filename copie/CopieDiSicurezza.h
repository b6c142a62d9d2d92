// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "copie/CopiaArchivio.h"
#include "copie/ImpostazioniCopie.h"

#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

#include <functional>

// When the archive is copied: once a day (at start-up, on opening another
// archive, and checked every hour for a program left running), at an orderly
// end when the archive changed since its newest copy, on request, and before
// a change of many rows. Daily copies run on a thread of their own and never
// hold up the windows; every other copy waits for one in progress and is
// made before the call returns.
class CopieDiSicurezza : public QObject
{
    Q_OBJECT

public:
    CopieDiSicurezza(ImpostazioniCopie &impostazioni, const QString &cartellaProgramma, QObject *parent = nullptr);
    ~CopieDiSicurezza() override;

    // The archive in use (the data module's); empty while there is none.
    std::function<QString()> archivio;
    // How failures of the copies nobody asked for reach the user: each
    // different message once per session, so a folder that cannot be written
    // is told once and the program goes on.
    std::function<void(const QString &testo)> avvisa;

    ImpostazioniCopie &impostazioni() { return m_impostazioni; }
    QString cartellaProgramma() const { return m_cartellaProgramma; }
    QString cartella() const;
    CartellaCopie cartellaCopie() const;

    // Throws Error; a copy in the background is waited for first.
    CopiaFatta copiaAdesso(const QString &motivo, bool primaDiUnaModifica = false);
    void copiaInBackground(const QString &motivo);
    bool copiaInCorso() const { return m_inCorso; }
    void attendiCopia();

    void copiaGiornalieraSeServe();
    void copiaDiChiusuraSeServe();

    // "Ultima copia: GG/MM/AAAA HH:MM", and whether it is a warning: the last
    // copy failed, or the newest is older than seven days.
    QString testoStato(const QDateTime &adesso) const;
    bool statoDiAvviso(const QDateTime &adesso) const;
    // Reads the folder again (another folder chosen, a copy made outside).
    void aggiornaStato();

    static constexpr int GiorniPrimaDellAvviso = 7;

Q_SIGNALS:
    void statoCambiato();
    // A copy was made (in the background or not): the list of copies is stale.
    void copiaFatta(const CopiaFatta &copia);

private:
    RichiestaCopia richiesta(const QString &motivo, bool primaDiUnaModifica) const;
    void riuscita(const CopiaFatta &copia);
    void nonRiuscita(const QString &errore);
    void avvisaUnaVolta(const QString &testo);

    ImpostazioniCopie &m_impostazioni;
    QString m_cartellaProgramma;
    QThreadPool m_lavori;
    QTimer m_controlloOrario;
    bool m_inCorso = false;
    std::optional<QDateTime> m_ultima;
    QString m_erroreUltima;
    QSet<QString> m_giaDetti;
};
