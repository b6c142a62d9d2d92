#include "reminders/FinestraPromemoria.h"

#include "ui_FinestraPromemoria.h"

#include "components/app/ActivationTracker.h"
#include "components/app/HeldTimer.h"
#include "components/app/WindowPlacement.h"
#include "components/datagrid/DataGridView.h"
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

FinestraPromemoria::FinestraPromemoria(Query *controllaScade, HeldTimer *controlloPeriodico, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
    , ui(std::make_unique<Ui::FinestraPromemoria>())
    , Timer1(new QTimer(this))
    , m_controllaScade(controllaScade)
    , m_controlloPeriodico(controlloPeriodico)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("RicordaScadenze"));
    auto *gridLayout = new QVBoxLayout(ui->cxGrid1Host);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    cxGrid1 = new DataGridView(ui->cxGrid1Host);
    cxGrid1->setObjectName(u"cxGrid1"_s);
    gridLayout->addWidget(cxGrid1);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &FinestraPromemoria::chiudi);
    m_playAlarm = [this](const QString &file) { playAlarm(file); };
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(35000);
    connect(Timer1, &QTimer::timeout, this, &FinestraPromemoria::chiusuraAutomaticaScaduta);
    // Counting starts now, not when the window first appears.
    Timer1->start();
}

FinestraPromemoria::~FinestraPromemoria()
{
    trattieniControllo(false);
}

void FinestraPromemoria::setDataModule(ModuloDati *data)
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
    cxGrid1->setEditing(false);
    cxGrid1->setInserting(false);
    cxGrid1->setDeleting(false);
    cxGrid1->setNavigatorVisible(false);
    cxGrid1->setFilterRowVisible(false);
}

void FinestraPromemoria::setActivationTracker(ActivationTracker *tracker)
{
    tracker->watch(this);
    connect(tracker, &ActivationTracker::activated, this, [this](QWidget *window, QWidget *previous) {
        if (window == this && previous != this)
            attivata();
    });
}

void FinestraPromemoria::showEvent(QShowEvent *event)
{
    centreOnScreen(this);
    QWidget::showEvent(event);
}

void FinestraPromemoria::attivata()
{
    // Looked for in the working directory at each activation: a missing file
    // just means no sound.
    const QFileInfo alarm(QDir::current().filePath(alarmFileName()));
    if (alarm.exists())
        m_playAlarm(alarm.absoluteFilePath());
    if (!Timer1->isActive())
        Timer1->start();
    trattieniControllo(true);
}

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
    m_sound->stop();
    m_sound->setSource(QUrl::fromLocalFile(file));
    m_sound->play();
}

void FinestraPromemoria::chiudi()
{
    Timer1->stop();
    close();
}

void FinestraPromemoria::chiusuraAutomaticaScaduta()
{
    Timer1->stop();
    close();
}

void FinestraPromemoria::allaChiusura()
{
    // Only its own hold: a dialog may hold the check as well.
    trattieniControllo(false);
}

void FinestraPromemoria::closeEvent(QCloseEvent *event)
{
    allaChiusura();
    event->accept();
}
