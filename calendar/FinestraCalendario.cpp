#include "calendar/FinestraCalendario.h"

#include "components/dialogs/Guard.h"
#include "store/ModuloDati.h"

#include <QCloseEvent>
#include <QIcon>
#include <QTimer>

FinestraCalendario::FinestraCalendario(QWidget *parent) : QMainWindow(parent), AggiornamentoPeriodico(new QTimer(this))
{
    setObjectName(QStringLiteral("Calendario"));
    setWindowTitle(QStringLiteral("Calendario Impegni"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/calendario-32.png")));
    resize(1008, 700);
    AggiornamentoPeriodico->setObjectName(QStringLiteral("tmUpdate"));
    AggiornamentoPeriodico->setInterval(30000);
    connect(AggiornamentoPeriodico, &QTimer::timeout, this, Guard::slot(this, &FinestraCalendario::aggiornaDalArchivio));
    AggiornamentoPeriodico->start();
}

void FinestraCalendario::aggiornaDalArchivio()
{
    // Appointments written by another copy of the program show up within a
    // refresh period.
    if (m_data && m_data->EventsTable->isOpen()) {
        m_data->EventsTable->refresh();
        m_data->NomiTable->refresh();
    }
}

void FinestraCalendario::closeEvent(QCloseEvent *event)
{
    event->ignore();
    hide();
}
