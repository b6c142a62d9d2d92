// SPDX-License-Identifier: GPL-3.0-or-later
#include "prospetto/FinestraProspetto.h"

#include "components/Clock.h"
#include "components/Errors.h"
#include "components/dialogs/Guard.h"
#include "components/recordstore/TableCursor.h"
#include "editing/CurrencyBox.h"
#include "prospetto/EsportaProspetto.h"
#include "prospetto/ModelloProspetto.h"
#include "prospetto/StampaProspetto.h"
#include "prospetto/VistaGrafico.h"
#include "store/DatiAzienda.h"
#include "store/ModuloDati.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace ProspettoCassa;

namespace {

// Keeps the cash outlook's table and chart in step with the controls and with the deadline cursor.
// Changes end in ricalcola, which turns the controls into a Richiesta, has the columns worked out
// and fills the model, then the chart from the model. The user's choices call it directly, the
// cursor's signals through a timer. m_saldoIniziale holds the balance last read or saved, while
// the box may hold text still being typed. Picks in the chart and in the table meet in
// scegliColonna, which passes the days on through mostraPeriodo.
constexpr int Orizzonti[] = {3, 6, 12, 24};

QComboBox *elenco(QWidget *parent, const QString &nome, const QStringList &voci, int scelta)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(nome);
    combo->addItems(voci);
    combo->setCurrentIndex(scelta);
    return combo;
}

QLabel *etichetta(QWidget *parent, const QString &testo, QWidget *compagno)
{
    auto *label = new QLabel(testo, parent);
    label->setBuddy(compagno);
    return label;
}

}

FinestraProspetto::FinestraProspetto(ModuloDati *data, QWidget *parent)
    : QWidget(parent, Qt::Window), m_data(data), m_ricalcolo(new QTimer(this))
{
    setObjectName(u"FinestraProspetto"_s);
    setWindowTitle(u"Prospetto di cassa"_s);
    m_ricalcolo->setSingleShot(true);
    // A single shot of 0 ms fires once control is back in the event loop, so a burst of cursor
    // signals that keeps restarting it ends in one recalculation.
    m_ricalcolo->setInterval(0);
    // The controls must exist before they are connected. Their starting choices are also set
    // before that, so setting them does not start a calculation.
    costruisciControlli();
    collegaControlli();
    seguiArchivio();
    resize(960, 680);
}

void FinestraProspetto::costruisciControlli()
{
    // richiesta casts the index of this list, and of Visualizza below, straight to an enum: the
    // entries must keep the order of the enum's values.
    Periodo = elenco(this, u"Periodo"_s, {u"Mese"_s, u"Settimana"_s, u"Trimestre"_s}, 0);
    QStringList orizzonti;
    for (int n : Orizzonti)
        orizzonti << QString::number(n);
    // The entries come from Orizzonti in the same order, so an index picks its number there: the
    // starting index 2 stands for 12.
    Orizzonte = elenco(this, u"Orizzonte"_s, orizzonti, 2);
    Visualizza = elenco(this, u"Visualizza"_s, {u"Tutte le scadenze"_s, u"Crediti"_s, u"Debiti"_s}, 0);
    IncludiSaldate = new QCheckBox(u"Includi le scadenze saldate"_s, this);
    IncludiSaldate->setObjectName(u"IncludiSaldate"_s);
    SaldoIniziale = new CurrencyBox(this);
    SaldoIniziale->setObjectName(u"SaldoIniziale"_s);
    SaldoIniziale->setMinimumWidth(110);
    Esporta = new QPushButton(u"Esporta..."_s, this);
    Esporta->setObjectName(u"Esporta"_s);
    Stampa = new QPushButton(u"Stampa..."_s, this);
    Stampa->setObjectName(u"Stampa"_s);

    auto *scelte = new QHBoxLayout;
    scelte->addWidget(etichetta(this, u"Periodo"_s, Periodo));
    scelte->addWidget(Periodo);
    scelte->addWidget(etichetta(this, u"Orizzonte"_s, Orizzonte));
    scelte->addWidget(Orizzonte);
    scelte->addWidget(etichetta(this, u"Visualizza"_s, Visualizza));
    scelte->addWidget(Visualizza);
    scelte->addWidget(IncludiSaldate);
    scelte->addStretch();
    scelte->addWidget(etichetta(this, u"Saldo iniziale"_s, SaldoIniziale));
    scelte->addWidget(SaldoIniziale);
    scelte->addWidget(Esporta);
    scelte->addWidget(Stampa);

    Grafico = new VistaGrafico(this);
    Grafico->setObjectName(u"Grafico"_s);
    Grafico->setAccessibleName(u"Grafico di incassi, pagamenti e saldo progressivo"_s);
    Modello = new ModelloProspetto(this);
    Tabella = new QTableView(this);
    Tabella->setObjectName(u"Tabella"_s);
    Tabella->setAccessibleName(u"Prospetto di cassa per periodo"_s);
    Tabella->setModel(Modello);
    Tabella->setSelectionBehavior(QAbstractItemView::SelectRows);
    Tabella->setSelectionMode(QAbstractItemView::SingleSelection);
    Tabella->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tabella->verticalHeader()->hide();
    Tabella->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Tab moves on to the next control instead of walking through the cells.
    Tabella->setTabKeyNavigation(false);

    auto *divisore = new QSplitter(Qt::Vertical, this);
    divisore->addWidget(Grafico);
    divisore->addWidget(Tabella);
    divisore->setStretchFactor(0, 3);
    divisore->setStretchFactor(1, 2);
    divisore->setChildrenCollapsible(false);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(scelte);
    layout->addWidget(divisore, 1);
}

void FinestraProspetto::collegaControlli()
{
    for (QComboBox *combo : {Periodo, Orizzonte, Visualizza})
        connect(combo, &QComboBox::currentIndexChanged, this, Guard::slot(this, &FinestraProspetto::ricalcola));
    connect(IncludiSaldate, &QCheckBox::toggled, this, Guard::slot(this, &FinestraProspetto::ricalcola));
    // editingFinished also comes when the box merely loses the focus, so the slot has to cope with
    // an unchanged amount.
    connect(SaldoIniziale, &QLineEdit::editingFinished, this,
            Guard::slot(this, &FinestraProspetto::saldoInizialeLasciato));
    connect(Esporta, &QPushButton::clicked, this, Guard::slot(this, &FinestraProspetto::esporta));
    connect(Stampa, &QPushButton::clicked, this, Guard::slot(this, &FinestraProspetto::stampa));
    connect(Grafico, &VistaGrafico::colonnaScelta, this,
            [this](int colonna) { Guard::run(this, [&] { scegliColonna(colonna); }); });
    // A table row and a chart column share one number, because ricalcola builds the chart's
    // entries from the model row by row.
    auto riga = [this](const QModelIndex &index) { Guard::run(this, [&] { scegliColonna(index.row()); }); };
    connect(Tabella, &QTableView::clicked, this, riga);
    connect(Tabella, &QTableView::activated, this, riga);
    connect(m_ricalcolo, &QTimer::timeout, this, Guard::slot(this, &FinestraProspetto::ricalcola));
}

void FinestraProspetto::seguiArchivio()
{
    TableCursor *movimenti = m_data->movimenti();
    connect(movimenti, &DataSet::reset, this, &FinestraProspetto::ricalcolaPresto);
    connect(movimenti, &DataSet::rowInserted, this, &FinestraProspetto::ricalcolaPresto);
    connect(movimenti, &DataSet::rowRemoved, this, &FinestraProspetto::ricalcolaPresto);
    connect(movimenti, &DataSet::rowChanged, this, &FinestraProspetto::ricalcolaPresto);
    // The state is followed as well as the rows, because ricalcola does nothing while a record is
    // being edited and has to run again afterwards.
    connect(movimenti, &DataSet::stateChanged, this, &FinestraProspetto::ricalcolaPresto);
}

void FinestraProspetto::ricalcolaPresto()
{
    // A hidden window can skip the work: showEvent reads the balance and the figures again before
    // they are seen.
    if (isVisible())
        m_ricalcolo->start();
}

bool FinestraProspetto::archivioAperto() const
{
    return m_data->connessione()->isOpen() && m_data->movimenti()->isOpen();
}

void FinestraProspetto::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Guard::run(this, [this] { rileggi(); });
}

void FinestraProspetto::rileggi()
{
    // Without an open archive the balance is zero.
    m_saldoIniziale = archivioAperto() ? DatiAzienda::leggi(*m_data->connessione()).saldoIniziale : Currency();
    // Text being typed is not overwritten while the box has the focus. The figures use the balance
    // just read all the same.
    if (!SaldoIniziale->hasFocus())
        SaldoIniziale->setAmount(m_saldoIniziale);
    ricalcola();
}

ProspettoCassa::Richiesta FinestraProspetto::richiesta() const
{
    Richiesta r;
    r.oggi = Clock::today();
    r.periodo = static_cast<ProspettoCassa::Periodo>(Periodo->currentIndex());
    r.orizzonte = Orizzonti[Orizzonte->currentIndex()];
    r.visualizza = static_cast<ProspettoCassa::Visualizza>(Visualizza->currentIndex());
    r.includiSaldate = IncludiSaldate->isChecked();
    r.saldoIniziale = m_saldoIniziale;
    return r;
}

void FinestraProspetto::ricalcola()
{
    // This run does the work of a pending timer too; left running, the timer would repeat it.
    m_ricalcolo->stop();
    const TableCursor *movimenti = m_data->movimenti();
    // A record being typed is not a deadline yet, and the list's print
    // narrows the cursor for a moment: its saving, or its end, brings the
    // whole rows back here.
    if (movimenti->isEditing() || movimenti->isFiltered())
        return;
    const Richiesta r = richiesta();
    Prospetto prospetto;
    if (archivioAperto()) {
        prospetto = calcola(*movimenti, r);
    } else {
        // With no archive the periods are still laid out. The overdue column and each period carry
        // the opening balance unchanged, so the chart shows a flat line over empty columns.
        prospetto.periodi = periodi(r.oggi, r.periodo, r.orizzonte);
        prospetto.scaduto.saldoProgressivo = r.saldoIniziale;
        for (Colonna &colonna : prospetto.periodi)
            colonna.saldoProgressivo = r.saldoIniziale;
    }
    Modello->setProspetto(prospetto, r.periodo);
    QList<GraficoCassa::Voce> voci;
    // The entries are read back from the model, "Scaduto" in row 0 included, so that chart and
    // table cannot differ in order or number.
    for (int riga = 0; riga < Modello->rowCount(); ++riga)
        voci << GraficoCassa::Voce{Modello->nomeBreve(riga), Modello->colonna(riga)};
    Grafico->setVoci(voci);
}

void FinestraProspetto::scegliColonna(int riga)
{
    // The chart may report -1 for no column, and calling an empty std::function would throw, so
    // both cases end here.
    if (riga < 0 || riga >= Modello->rowCount() || !mostraPeriodo)
        return;
    const Colonna &colonna = Modello->colonna(riga);
    if (!colonna.dal.isValid())
        return;
    // Selecting the row makes a column picked in the chart show in the table too. It emits neither
    // clicked nor activated, so it does not lead back here.
    Tabella->selectRow(riga);
    mostraPeriodo(colonna.dal, colonna.al, Visualizza->currentIndex());
}

void FinestraProspetto::saldoInizialeLasciato()
{
    std::optional<Currency> scritto;
    if (!SaldoIniziale->readAmount(scritto)) {
        // The text is taken before setAmount replaces it, because the message quotes what was
        // typed.
        const QString testo = SaldoIniziale->text().trimmed();
        SaldoIniziale->setAmount(m_saldoIniziale);
        throw Error(u"«%1» non è un importo valido."_s.arg(testo));
    }
    // A box read successfully but holding no amount counts as a balance of zero.
    const Currency saldo = scritto.value_or(Currency());
    // Leaving the box without a real change ends here: the amount is shown afresh and nothing is
    // saved or worked out again.
    if (saldo == m_saldoIniziale) {
        SaldoIniziale->setAmount(saldo);
        return;
    }
    if (!archivioAperto())
        throw Error(u"Nessun archivio aperto: il saldo iniziale non può essere salvato."_s);
    DatiAzienda dati;
    dati.saldoIniziale = saldo;
    // A failed save puts the old balance back in the box and passes the exception on.
    // m_saldoIniziale is changed only after the save has succeeded, so it does not run ahead of
    // the archive.
    try {
        dati.scriviSaldoIniziale(*m_data->connessione());
    } catch (...) {
        SaldoIniziale->setAmount(m_saldoIniziale);
        throw;
    }
    m_saldoIniziale = saldo;
    SaldoIniziale->setAmount(saldo);
    ricalcola();
}

void FinestraProspetto::esporta()
{
    // The model and chart on screen are handed over as they are, so the export carries the figures
    // shown, without a new calculation.
    EsportaProspetto::esegui(this, *Modello, Grafico->grafico());
}

void FinestraProspetto::stampa()
{
    StampaProspetto::stampa(this, *Modello, Grafico->grafico());
}

QIcon FinestraProspetto::icona()
{
    QIcon risultato;
    for (int lato : {16, 24, 32}) {
        QPixmap immagine(lato, lato);
        immagine.fill(Qt::transparent);
        QPainter painter(&immagine);
        painter.setRenderHint(QPainter::Antialiasing);
        // The picture is designed on a grid of 16 units; u is 1, 1.5 or 2 pixels. At 32 pixels the
        // first bar runs from x 4 to 12.
        const double u = lato / 16.0;
        painter.fillRect(QRectF(2 * u, 3 * u, 4 * u, 5 * u), GraficoCassa::ColoreIncassi);
        painter.fillRect(QRectF(9 * u, 1 * u, 4 * u, 7 * u), GraficoCassa::ColoreIncassi);
        painter.fillRect(QRectF(2 * u, 8 * u, 4 * u, 3 * u), GraficoCassa::ColorePagamenti);
        painter.fillRect(QRectF(9 * u, 8 * u, 4 * u, 6 * u), GraficoCassa::ColorePagamenti);
        painter.setPen(QPen(Qt::black, u));
        // The axis lies at 8 units, where the green bars end and the red ones begin.
        painter.drawLine(QPointF(0.5 * u, 8 * u), QPointF(15.5 * u, 8 * u));
        painter.setPen(QPen(GraficoCassa::ColoreSaldo, 1.5 * u));
        painter.drawLine(QPointF(1 * u, 12 * u), QPointF(15 * u, 4 * u));
        // The painter must let go of the pixmap before the icon takes it.
        painter.end();
        risultato.addPixmap(immagine);
    }
    return risultato;
}
