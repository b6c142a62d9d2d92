/*
 * Keeps a calendar window for the whole run and, every 30 seconds once a data module is set and
 * its EventsTable is open, refreshes EventsTable and then NomiTable.
 */
#include "calendar/Home.h"

#include "store/DataModulo.h"

#include <QCloseEvent>
#include <QIcon>
#include <QTimer>

TCalendario::TCalendario(QWidget *parent) : QMainWindow(parent), tmUpdate(new QTimer(this))
{
    setObjectName(QStringLiteral("Calendario"));
    setWindowTitle(QStringLiteral("Calendario Impegni"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/calendario-32.png")));
    resize(1008, 700);
    tmUpdate->setObjectName(QStringLiteral("tmUpdate"));
    tmUpdate->setInterval(30000);
    connect(tmUpdate, &QTimer::timeout, this, &TCalendario::tmUpdateTimer);
    tmUpdate->start();
}

void TCalendario::tmUpdateTimer()
{
    // Appointments written by another copy of the program show up within a
    // refresh period.
    if (m_data && m_data->EventsTable->isOpen()) {
        m_data->EventsTable->refresh();
        m_data->NomiTable->refresh();
    }
}

void TCalendario::closeEvent(QCloseEvent *event)
{
    // Refusing the close and hiding instead leaves the timer running, so the refreshes go on
    // unseen.
    event->ignore();
    hide();
}
