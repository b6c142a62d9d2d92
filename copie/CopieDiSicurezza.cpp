// SPDX-License-Identifier: GPL-3.0-or-later
#include "copie/CopieDiSicurezza.h"

#include "components/Clock.h"
#include "components/Errors.h"
#include "components/recordstore/Connection.h"
#include "components/recordstore/PostgresAddress.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>

using namespace Qt::StringLiterals;

// Decides when copies are made, runs them and keeps the state shown to the user. Each copy starts
// from a request built by richiesta and goes through copiaArchivio, either in the caller's thread
// (copiaAdesso) or on the pool (copiaInBackground). Both paths end in riuscita or nonRiuscita,
// which update the last time and the last error and emit the signals. A background result comes
// back as a queued call, so m_inCorso stays true until this object's thread has handled it.
// attendiCopia delivers that call at once for callers that cannot wait for the event loop.
CopieDiSicurezza::CopieDiSicurezza(ImpostazioniCopie &impostazioni, const QString &cartellaProgramma, QObject *parent)
    : QObject(parent)
    , m_impostazioni(impostazioni)
    , m_cartellaProgramma(cartellaProgramma)
{
    m_lavori.setMaxThreadCount(1);
    m_controlloOrario.setInterval(3600 * 1000);
    connect(&m_controlloOrario, &QTimer::timeout, this, [this] {
        copiaGiornalieraSeServe();
        // Seven days may have passed since the newest copy.
        Q_EMIT statoCambiato();
    });
    m_controlloOrario.start();
}

CopieDiSicurezza::~CopieDiSicurezza()
{
    // A running job uses `this` to post its result, so the object must outlive it. A result still
    // queued is dropped with the object.
    m_lavori.waitForDone();
}

QString CopieDiSicurezza::cartella() const
{
    return m_impostazioni.cartellaPer(archivio ? archivio() : QString(), m_cartellaProgramma);
}

CartellaCopie CopieDiSicurezza::cartellaCopie() const
{
    return CartellaCopie(cartella(), archivio ? archivio() : QString());
}

RichiestaCopia CopieDiSicurezza::richiesta(const QString &motivo, bool primaDiUnaModifica) const
{
    RichiestaCopia r;
    r.archivio = archivio ? archivio() : QString();
    r.cartella = cartella();
    r.motivo = motivo;
    r.primaDiUnaModifica = primaDiUnaModifica;
    r.rotazione = m_impostazioni.rotazione;
    if (PostgresAddress::isAddress(r.archivio))
        r.password = Connection::sessionPassword(r.archivio);
    return r;
}

CopiaFatta CopieDiSicurezza::copiaAdesso(const QString &motivo, bool primaDiUnaModifica)
{
    attendiCopia();
    try {
        const CopiaFatta copia = copiaArchivio(richiesta(motivo, primaDiUnaModifica));
        riuscita(copia);
        return copia;
    } catch (const Error &e) {
        nonRiuscita(e.message());
        throw;
    }
}

void CopieDiSicurezza::copiaInBackground(const QString &motivo)
{
    if (m_inCorso)
        return;
    // Set before the job starts and cleared in the queued call below, so the worker thread never
    // touches it.
    m_inCorso = true;
    const RichiestaCopia r = richiesta(motivo, false);
    m_lavori.start([this, r] {
        std::optional<CopiaFatta> copia;
        QString errore;
        try {
            copia = copiaArchivio(r);
        } catch (const Error &e) {
            errore = e.message();
        } catch (const std::exception &e) {
            // An exception leaving a pool job would end the program, so other standard exceptions
            // become text too.
            errore = QString::fromUtf8(e.what());
        }
        QMetaObject::invokeMethod(this, [this, copia, errore] {
            m_inCorso = false;
            if (copia) {
                riuscita(*copia);
            } else {
                nonRiuscita(errore);
                avvisaUnaVolta(errore);
            }
        }, Qt::QueuedConnection);
    });
}

// Not to be called from a job of the pool, which would wait for itself forever.
void CopieDiSicurezza::attendiCopia()
{
    m_lavori.waitForDone();
    // The result posted by the finished copy, so the state is up to date.
    if (m_inCorso)
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void CopieDiSicurezza::copiaGiornalieraSeServe()
{
    if (m_inCorso || !archivio || !archivioCopiabile(archivio()))
        return;
    const std::optional<QDateTime> ultima = cartellaCopie().ultima();
    // Calendar days count, not 24 hours: after a copy at 23:50, another is due at 00:10. A copy of
    // any kind counts for its day, and one dated in the future also holds the daily copy off.
    if (ultima && ultima->date() >= Clock::today())
        return;
    copiaInBackground(Motivo::Giornaliera);
}

void CopieDiSicurezza::copiaDiChiusuraSeServe()
{
    // A server's archive changes under other PCs too: its copies are the daily ones.
    if (!archivio || PostgresAddress::isAddress(archivio()) || !archivioCopiabile(archivio()))
        return;
    // Waited for before the folder is listed, so a background copy just finishing counts as the
    // newest and is not made twice.
    attendiCopia();
    // The files' own times, both from the file system's clock: a copy holds
    // off writers while it reads, so a write it missed is dated after it.
    const QList<CopiaFatta> fatte = cartellaCopie().copie();
    // An archive written at 17:40 with its newest copy from 17:30 is copied again; equal times
    // count as unchanged.
    if (!fatte.isEmpty()
        && QFileInfo(archivio()).lastModified() <= QFileInfo(fatte.first().percorso).lastModified())
        return;
    try {
        copiaAdesso(Motivo::Chiusura);
    } catch (const Error &e) {
        // copiaAdesso has already recorded the failure for the status. Here it is only told, not
        // thrown on, so that closing can continue.
        avvisaUnaVolta(e.message());
    }
}

void CopieDiSicurezza::riuscita(const CopiaFatta &copia)
{
    m_erroreUltima.clear();
    m_ultima = copia.fatta;
    Q_EMIT copiaFatta(copia);
    Q_EMIT statoCambiato();
}

void CopieDiSicurezza::nonRiuscita(const QString &errore)
{
    // m_ultima is left alone, so the status still gives the time of the last good copy beside the
    // failure.
    m_erroreUltima = errore;
    Q_EMIT statoCambiato();
}

void CopieDiSicurezza::avvisaUnaVolta(const QString &testo)
{
    if (m_giaDetti.contains(testo))
        return;
    m_giaDetti.insert(testo);
    if (avvisa)
        avvisa(testo);
}

void CopieDiSicurezza::aggiornaStato()
{
    // Reading the folder does not clear m_erroreUltima: only a successful copy does.
    m_ultima = cartellaCopie().ultima();
    Q_EMIT statoCambiato();
}

QString CopieDiSicurezza::testoStato(const QDateTime &adesso) const
{
    QString testo = m_ultima ? u"Ultima copia: "_s + m_ultima->toString(u"dd/MM/yyyy HH:mm"_s) : u"Nessuna copia di sicurezza"_s;
    // A failure hides the age warning. The limit itself is still fine: a copy of 1 March gives no
    // warning on 8 March (7 days) and one on 9 March (8 days).
    if (!m_erroreUltima.isEmpty())
        testo += u" - l'ultima copia non è riuscita"_s;
    else if (m_ultima && m_ultima->daysTo(adesso) > GiorniPrimaDellAvviso)
        testo += u" - più vecchia di %1 giorni"_s.arg(GiorniPrimaDellAvviso);
    return testo;
}

bool CopieDiSicurezza::statoDiAvviso(const QDateTime &adesso) const
{
    return !m_erroreUltima.isEmpty() || !m_ultima || m_ultima->daysTo(adesso) > GiorniPrimaDellAvviso;
}
