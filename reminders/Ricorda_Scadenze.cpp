/*
 * Shows the due deadlines in a small window that stays on top, sounds an alarm and closes by
 * itself. Construction builds the form and starts the countdown; setDataModule() and
 * setActivationTracker() must follow before the window is of use. Each activation reported by the
 * tracker leads to FormActivate(), which plays the sound, makes sure the countdown runs and holds
 * the periodic check. The button, the timer and the window's frame all end in closeEvent(), which
 * lets the check go on.
 */
#include "reminders/Ricorda_Scadenze.h"

#include "ui_Ricorda_Scadenze.h"

#include "components/app/ActivationTracker.h"
#include "components/app/HeldTimer.h"
#include "components/app/WindowPlacement.h"
#include "components/datagrid/DataGridView.h"
#include "components/recordstore/Query.h"
#include "store/DataModulo.h"
#include "store/Schema.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QSoundEffect>
#include <QTimer>

#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TRicordaScadenze::TRicordaScadenze(Query *controllaScade, HeldTimer *controlloPeriodico, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
    , ui(std::make_unique<Ui::TRicordaScadenze>())
    , Timer1(new QTimer(this))
    , m_controllaScade(controllaScade)
    , m_controlloPeriodico(controlloPeriodico)
{
    // Creates cxGrid1Host and BitBtn1, which the lines below need.
    ui->setupUi(this);
    setObjectName(QStringLiteral("RicordaScadenze"));
    auto *gridLayout = new QVBoxLayout(ui->cxGrid1Host);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    cxGrid1 = new DataGridView(ui->cxGrid1Host);
    cxGrid1->setObjectName(u"cxGrid1"_s);
    gridLayout->addWidget(cxGrid1);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TRicordaScadenze::BitBtn1Click);
    // Stands until setAlarmPlayer() or a like assignment puts another function in its place.
    m_playAlarm = [this](const QString &file) { playAlarm(file); };
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(35000);
    connect(Timer1, &QTimer::timeout, this, &TRicordaScadenze::Timer1Timer);
    // Counting starts now, not when the window first appears.
    Timer1->start();
}

TRicordaScadenze::~TRicordaScadenze()
{
    // Covers destruction without a close; if the hold was already released, m_trattiene is false
    // and nothing happens.
    trattieniControllo(false);
}

// data must not be null, as its TabDestinatari feeds the name column. Meant for one call, since
// the columns are added anew each time.
void TRicordaScadenze::setDataModule(TDataModule1 *data)
{
    using namespace Schema::Campo;
    m_data = data;
    cxGrid1->setDataSet(m_controllaScade);
    cxGrid1->addColumn(GridColumn::plain(u"cxGrid1DBTableView1Column1"_s, Data, u"Data Scadenza"_s, 80));
    cxGrid1->addColumn(GridColumn::lookup(u"cxGrid1DBNominativo"_s, IDDestinatari, u"Nome"_s, data->TabDestinatari,
                                          IDDestinatari, Nome, 150));
    GridColumn importo = GridColumn::plain(u"cxGrid1DBTImporto"_s, Importo, Importo, 85);
    importo.alignment = Qt::AlignRight | Qt::AlignVCenter;
    cxGrid1->addColumn(importo);
    cxGrid1->addColumn(GridColumn::plain(u"cxGrid1DBTableView1Column2"_s, Descrizione, Descrizione, 220));
    // The grid only lists: rows can be neither changed, added nor deleted from the reminder.
    cxGrid1->setEditing(false);
    cxGrid1->setInserting(false);
    cxGrid1->setDeleting(false);
    cxGrid1->setNavigatorVisible(false);
    cxGrid1->setFilterRowVisible(false);
}

void TRicordaScadenze::setActivationTracker(ActivationTracker *tracker)
{
    tracker->watch(this);
    connect(tracker, &ActivationTracker::activated, this, [this](QWidget *window, QWidget *previous) {
        // The tracker reports every window's activations, so only those reaching this one from
        // elsewhere count.
        if (window == this && previous != this)
            FormActivate();
    });
}

void TRicordaScadenze::showEvent(QShowEvent *event)
{
    centreOnScreen(this);
    QWidget::showEvent(event);
}

void TRicordaScadenze::FormActivate()
{
    // Looked for in the working directory at each activation: a missing file
    // just means no sound.
    const QFileInfo alarm(QDir::current().filePath(alarmFileName()));
    if (alarm.exists())
        m_playAlarm(alarm.absoluteFilePath());
    // A countdown under way keeps its remaining time; after a close had stopped it, a full 35
    // seconds begin.
    if (!Timer1->isActive())
        Timer1->start();
    trattieniControllo(true);
}

void TRicordaScadenze::trattieniControllo(bool trattieni)
{
    // A repeated request changes nothing, so hold() and release() stay paired however often the
    // window is activated. The pointer is tested as well because the timer may be destroyed before
    // this window.
    if (trattieni == m_trattiene || !m_controlloPeriodico)
        return;
    m_trattiene = trattieni;
    if (trattieni)
        m_controlloPeriodico->hold();
    else
        m_controlloPeriodico->release();
}

void TRicordaScadenze::playAlarm(const QString &file)
{
    // The effect is made on first use so that a run that never reminds never
    // touches the sound system.
    if (!m_sound)
        m_sound = new QSoundEffect(this);
    // Stopped first, so an alarm still sounding does not run on into the new one.
    m_sound->stop();
    m_sound->setSource(QUrl::fromLocalFile(file));
    m_sound->play();
}

void TRicordaScadenze::BitBtn1Click()
{
    // Stopped by hand because the timer is not single-shot; FormActivate() starts it again at the
    // next activation.
    Timer1->stop();
    close();
}

// Ends the same way as the button, once the interval has run out.
void TRicordaScadenze::Timer1Timer()
{
    Timer1->stop();
    close();
}

void TRicordaScadenze::FormCloseQuery()
{
    // Only its own hold: a dialog may hold the check as well.
    trattieniControllo(false);
}

void TRicordaScadenze::closeEvent(QCloseEvent *event)
{
    // Every close passes here, whatever began it, so the check cannot stay held by a closed
    // window.
    FormCloseQuery();
    event->accept();
}
