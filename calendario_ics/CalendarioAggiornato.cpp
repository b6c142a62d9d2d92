// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendario_ics/CalendarioAggiornato.h"

#include "calendario_ics/CalendarioIcs.h"
#include "components/Clock.h"
#include "components/Errors.h"
#include "store/ModuloDati.h"

#include <QTimer>

CalendarioAggiornato::CalendarioAggiornato(ModuloDati *data, QObject *parent)
    : QObject(parent)
    , m_data(data)
    , m_attesa(new QTimer(this))
{
    // Single shot, and restarted by each change in cambiato(): changes at 0, 500 and 1500 ms give
    // one writing at about 3500 ms.
    m_attesa->setSingleShot(true);
    m_attesa->setInterval(AttesaMs);
    connect(m_attesa, &QTimer::timeout, this, [this] {
        try {
            scriviOra();
        } catch (const Error &e) {
            // No caller waits for this writing, so its failure is told by a signal; callers of
            // scriviOra() and segui() get the exception instead.
            Q_EMIT scritturaFallita(e.message());
        }
    });
    // The counterparties' names are in the deadlines' titles.
    for (TableCursor *tabella : {data->movimenti(), data->destinatari(), data->appuntamenti()}) {
        connect(tabella, &DataSet::reset, this, &CalendarioAggiornato::cambiato);
        connect(tabella, &DataSet::rowInserted, this, &CalendarioAggiornato::cambiato);
        connect(tabella, &DataSet::rowRemoved, this, &CalendarioAggiornato::cambiato);
        connect(tabella, &DataSet::rowChanged, this, &CalendarioAggiornato::cambiato);
    }
}

void CalendarioAggiornato::segui(const QString &file)
{
    m_file = file;
    // A writing still waiting is dropped: it is either replaced by the one made just below or no
    // longer wanted.
    m_attesa->stop();
    if (!m_file.isEmpty())
        scriviOra();
}

void CalendarioAggiornato::scriviOra()
{
    // While movimenti() or appuntamenti() is closed the file stays as it is, instead of losing
    // their entries.
    if (m_file.isEmpty() || !m_data->movimenti()->isOpen() || !m_data->appuntamenti()->isOpen())
        return;
    CalendarioIcs::scrivi(m_file, [this](const QByteArray &precedente) {
        return CalendarioIcs::tutto(*m_data, m_opzioni, Clock::now(), precedente);
    });
}

void CalendarioAggiornato::cambiato()
{
    if (!m_file.isEmpty())
        m_attesa->start();
}
