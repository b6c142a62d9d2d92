// SPDX-License-Identifier: GPL-3.0-or-later
#include "reminders/FinestraPromemoria.h"

#include "ui_FinestraPromemoria.h"

#include "components/app/ActivationTracker.h"
#include "components/app/HeldTimer.h"
#include "components/app/WindowPlacement.h"
#include "components/datagrid/DataGridView.h"
#include "components/dialogs/Guard.h"
#include "components/recordstore/Query.h"
#include "store/ModuloDati.h"
#include "store/Schema.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QSoundEffect>
#include <QTimer>

#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Builds the form, an empty grid and the closing timer. The grid gets its data and columns only in
// setDataModule(), and the alarm needs setActivationTracker() to be set off by activation.
FinestraPromemoria::FinestraPromemoria(Query *controllaScade, HeldTimer *controlloPeriodico, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
    , ui(std::make_unique<Ui::FinestraPromemoria>())
    , ChiusuraAutomatica(new QTimer(this))
    , m_controllaScade(controllaScade)
    , m_controlloPeriodico(controlloPeriodico)
{
    // Must come first: it creates the grid's host and the button used below.
    ui->setupUi(this);
    setObjectName(QStringLiteral("RicordaScadenze"));
    auto *gridLayout = new QVBoxLayout(ui->cxGrid1Host);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    Elenco = new DataGridView(ui->cxGrid1Host);
    Elenco->setObjectName(u"cxGrid1"_s);
    gridLayout->addWidget(Elenco);
    connect(ui->BitBtn1, &QPushButton::clicked, this, Guard::slot(this, &FinestraPromemoria::chiudi));
    // The default player; setAlarmPlayer() replaces it.
    m_playAlarm = [this](const QString &file) { playAlarm(file); };
    ChiusuraAutomatica->setObjectName(QStringLiteral("Timer1"));
    ChiusuraAutomatica->setInterval(35000);
    connect(ChiusuraAutomatica, &QTimer::timeout, this, Guard::slot(this, &FinestraPromemoria::chiusuraAutomaticaScaduta));
    // Counting starts now, not when the window first appears.
    ChiusuraAutomatica->start();
}

FinestraPromemoria::~FinestraPromemoria()
{
    // A window destroyed while still up gives its hold back. After a normal close this does
    // nothing, since the hold is already gone.
    trattieniControllo(false);
}

// Call it once, with a data module that is not null: each call adds the four columns again. The
// name column looks up Nome through the row's IDDestinatari.
void FinestraPromemoria::setDataModule(ModuloDati *data)
{
    using namespace Schema::Campo;
    m_data = data;
    Elenco->setDataSet(m_controllaScade);
    Elenco->addColumn(GridColumn::plain(u"cxGrid1DBTableView1Column1"_s, Data, u"Data Scadenza"_s, 80));
    Elenco->addColumn(GridColumn::lookup(u"cxGrid1DBNominativo"_s, IDDestinatari, u"Nome"_s, data->destinatari(),
                                          IDDestinatari, Nome, 150));
    GridColumn importo = GridColumn::plain(u"cxGrid1DBTImporto"_s, Importo, Importo, 85);
    importo.alignment = Qt::AlignRight | Qt::AlignVCenter;
    Elenco->addColumn(importo);
    Elenco->addColumn(GridColumn::plain(u"cxGrid1DBTableView1Column2"_s, Descrizione, Descrizione, 220));
    Elenco->setEditing(false);
    Elenco->setInserting(false);
    Elenco->setDeleting(false);
    Elenco->setNavigatorVisible(false);
    Elenco->setFilterRowVisible(false);
}

void FinestraPromemoria::setActivationTracker(ActivationTracker *tracker)
{
    tracker->watch(this);
    connect(tracker, &ActivationTracker::activated, this, [this](QWidget *window, QWidget *previous) {
        // Activation passing from this window to itself is left out, so the alarm does not sound
        // again.
        if (window == this && previous != this)
            attivata();
    });
}

void FinestraPromemoria::showEvent(QShowEvent *event)
{
    // Done at each show, not just the first.
    centreOnScreen(this);
    QWidget::showEvent(event);
}

void FinestraPromemoria::attivata()
{
    // Looked for at each activation: a missing file just means no sound.
    const QFileInfo alarm(m_cartelle.sharedFile(alarmFileName()));
    if (alarm.exists())
        m_playAlarm(alarm.absoluteFilePath());
    // Starts the countdown again only if a close had stopped it. One still running is not
    // extended: a window first activated 20 seconds after its creation has 15 of its 35 left.
    if (!ChiusuraAutomatica->isActive())
        ChiusuraAutomatica->start();
    trattieniControllo(true);
}

// Keeps at most one hold for this window: three activations take one hold, and a single close
// releases it. The QPointer turns null if the timer is destroyed first, and then there is nothing
// to release.
void FinestraPromemoria::trattieniControllo(bool trattieni)
{
    if (trattieni == m_trattiene || !m_controlloPeriodico)
        return;
    m_trattiene = trattieni;
    if (trattieni)
        m_controlloPeriodico->hold();
    else
        m_controlloPeriodico->release();
}

void FinestraPromemoria::playAlarm(const QString &file)
{
    // The effect is made on first use so that a run that never reminds never
    // touches the sound system.
    if (!m_sound)
        m_sound = new QSoundEffect(this);
    // Cuts off a sound still playing from the previous activation before the source is set again.
    m_sound->stop();
    m_sound->setSource(QUrl::fromLocalFile(file));
    m_sound->play();
}

// The timer repeats, so without the stop it would go on firing after the window is closed. The
// hold is released by closeEvent(), which close() sets off.
void FinestraPromemoria::chiudi()
{
    ChiusuraAutomatica->stop();
    close();
}

void FinestraPromemoria::chiusuraAutomaticaScaduta()
{
    ChiusuraAutomatica->stop();
    close();
}

void FinestraPromemoria::allaChiusura()
{
    // Only its own hold: a dialog may hold the check as well.
    trattieniControllo(false);
}

void FinestraPromemoria::closeEvent(QCloseEvent *event)
{
    // Released here and not in chiudi(), so that closing from the window's frame gives the check
    // back too.
    allaChiusura();
    event->accept();
}
