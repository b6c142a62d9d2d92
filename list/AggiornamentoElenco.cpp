// SPDX-License-Identifier: GPL-3.0-or-later
#include "list/AggiornamentoElenco.h"

#include "components/datagrid/DataGridView.h"
#include "components/dialogs/Guard.h"
#include "store/ModuloDati.h"

#include <QApplication>
#include <QTimer>

AggiornamentoElenco::AggiornamentoElenco(DataGridView *elenco, ModuloDati *data, QObject *parent)
    : QObject(parent), Periodico(new QTimer(this)), m_elenco(elenco), m_data(data), m_attesa(new QTimer(this))
{
    Periodico->setObjectName(QStringLiteral("TimerAggiornamento"));
    Periodico->setInterval(IntervalloMs);
    connect(Periodico, &QTimer::timeout, this, Guard::slot(elenco, [this] { controlla(); }));
    Periodico->start();
    m_attesa->setInterval(AttesaMs);
    connect(m_attesa, &QTimer::timeout, this, Guard::slot(elenco, [this] { riprova(); }));
}

void AggiornamentoElenco::controlla()
{
    esegui(false);
}

void AggiornamentoElenco::rileggi()
{
    esegui(true);
}

void AggiornamentoElenco::allinea()
{
    if (archivioAperto() && rileggiTabelle(false))
        Q_EMIT riletto();
}

bool AggiornamentoElenco::archivioAperto() const
{
    return m_data && m_data->movimenti()->isOpen() && m_data->destinatari()->isOpen();
}

bool AggiornamentoElenco::disturberebbe() const
{
    // A modal window is a dialog editing a deadline or a counterparty, a
    // question, a file dialog, the print preview: all read the rows as they
    // stand until they close.
    return m_elenco->isCellEditorOpen() || m_data->movimenti()->isEditing() || m_data->destinatari()->isEditing()
        || m_data->connessione()->transactionDepth() > 0 || QApplication::activeModalWidget() != nullptr;
}

void AggiornamentoElenco::esegui(bool sempre)
{
    if (!archivioAperto())
        return;
    if (disturberebbe()) {
        m_sempre = m_sempre || sempre;
        m_attesa->start();
        return;
    }
    m_sempre = false;
    m_attesa->stop();
    if (rileggiTabelle(sempre))
        Q_EMIT riletto();
}

bool AggiornamentoElenco::inAttesa() const
{
    return m_attesa->isActive();
}

void AggiornamentoElenco::riprova()
{
    if (!disturberebbe())
        esegui(m_sempre);
}

bool AggiornamentoElenco::rileggiTabelle(bool sempre)
{
    bool letto = false;
    // A renamed counterparty may move deadlines among the list's groups:
    // the list is laid out once, after both tables.
    m_elenco->keepingTopRow([&] {
        m_elenco->model()->changeTogether([&] {
            for (TableCursor *tabella : {m_data->destinatari(), m_data->movimenti()})
                letto = (sempre ? tabella->reread() : tabella->rereadIfChanged()) || letto;
        });
    });
    return letto;
}
