// SPDX-License-Identifier: GPL-3.0-or-later
#include "editing/DialogoScadenza.h"

#include "ui_DialogoScadenza.h"

#include "components/Clock.h"
#include "components/datagrid/GridItemDelegate.h"
#include "components/datagrid/GridTreeView.h"
#include "components/dialogs/Guard.h"
#include "components/dialogs/MessageBox.h"
#include "components/Errors.h"
#include "components/recordstore/TableCursor.h"
#include "editing/DateSerie.h"
#include "editing/SerieScadenze.h"
#include "editing/TotaleAcconti.h"
#include "store/ModuloDati.h"
#include "store/ResiduoScadenza.h"
#include "store/Schema.h"

#include <QButtonGroup>
#include <QCollator>
#include <QFocusEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace Schema::Campo;

namespace {

// Bound controls are not reloaded while a save or the closing step writes
// record after record; the dialog reads the record once at the end.
class SospendiCaricamento
{
public:
    explicit SospendiCaricamento(int &contatore) : m_contatore(contatore) { ++m_contatore; }
    ~SospendiCaricamento() { --m_contatore; }

private:
    int &m_contatore;
};

bool stessoValore(const QVariant &a, const QVariant &b)
{
    return a.isNull() == b.isNull() && (a.isNull() || a == b);
}

// Leaving a control for a popup, a message box or another window is not
// leaving it: the user comes back to the same control.
bool lasciaDavvero(const QFocusEvent *event)
{
    switch (event->reason()) {
    case Qt::PopupFocusReason:
    case Qt::ActiveWindowFocusReason:
    case Qt::MenuBarFocusReason:
        return false;
    default:
        return true;
    }
}

} // namespace

DialogoScadenza::DialogoScadenza(ModuloDati *data, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DialogoScadenza)
    , m_data(data)
    , TabMovimenti(data->movimenti())
    , TabAcconti(data->acconti())
    , m_serie(new SerieScadenze(data, this))
{
    ui->setupUi(this);
    // The comma rule of the amount box and the date format are Italian
    // whatever the system's language.
    setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(881, 276);
    // The controls sit at fixed pixel positions laid out for an 8-point font;
    // a larger system font would make the captions run into their boxes.
    QFont carattere = font();
    if (carattere.pointSizeF() > 8)
        carattere.setPointSizeF(8);
    setFont(carattere);
    // The two banners keep their centre but never cut their text.
    for (QLabel *fascia : {ui->LabelGruppo, ui->Label9}) {
        const int serve = fascia->fontMetrics().horizontalAdvance(fascia->text()) + 6;
        if (serve > fascia->width())
            fascia->setGeometry(fascia->geometry().adjusted(-(serve - fascia->width() + 1) / 2, 0,
                                                            (serve - fascia->width()) / 2, 0));
    }
    ui->LabelGruppo->hide();
    // NumeroScadenze holds at most three characters.
    ui->cxDBSpinScadenze->setMaximum(SerieScadenze::MassimoScadenze);

    auto *tipo = new QButtonGroup(this);
    tipo->addButton(ui->RadioCredito, 0);
    tipo->addButton(ui->RadioDebito, 1);
    connect(tipo, &QButtonGroup::idClicked, this, [this](int id) { tipoScelto(id); });

    connect(ui->BitBtn2, &QPushButton::clicked, this, [this] { salva(); });
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { annulla(); });
    connect(ui->cxButton1, &QPushButton::clicked, this, [this] { mostraAnagrafica(); });
    connect(ui->cxDBLookupCadenza, &QComboBox::currentIndexChanged, this,
            [this](int index) { cadenzaCambiata(index); });

    preparaLegami();
    preparaGrigliaAcconti();
    TabAcconti->setBeforePostRule([this](TableCursor &acconti) { confermaAccontoOltreIlResiduo(acconti); });

    auto ricarica = [this] {
        if (m_caricamentoSospeso == 0)
            caricaTutto();
    };
    connect(TabMovimenti, &DataSet::currentChanged, this, ricarica);
    connect(TabMovimenti, &DataSet::reset, this, ricarica);
    connect(TabMovimenti, &DataSet::stateChanged, this, ricarica);
    connect(TabMovimenti, &DataSet::rowChanged, this, [this, ricarica](int row) {
        if (row == TabMovimenti->currentRow())
            ricarica();
    });

    // The counterparty register may change names while this dialog is open;
    // the choice list is rebuilt once the changes have settled.
    auto destinatariCambiati = [this] {
        if (m_destinatariDaRileggere)
            return;
        m_destinatariDaRileggere = true;
        QTimer::singleShot(0, this, [this] {
            if (m_destinatariDaRileggere)
                caricaDestinatari();
        });
    };
    TableCursor *destinatari = data->destinatari();
    connect(destinatari, &DataSet::reset, this, destinatariCambiati);
    connect(destinatari, &DataSet::rowInserted, this, destinatariCambiati);
    connect(destinatari, &DataSet::rowRemoved, this, destinatariCambiati);
    connect(destinatari, &DataSet::rowChanged, this, destinatariCambiati);
}

DialogoScadenza::~DialogoScadenza()
{
    // Destroyed while still open (its owner went away): nothing half-typed
    // may stay pending on the shared cursor.
    if (m_aperto && m_data && TabMovimenti->isEditing())
        TabMovimenti->cancel();
    if (m_data)
        TabAcconti->setBeforePostRule({});
    delete ui;
}

void DialogoScadenza::preparaLegami()
{
    auto testo = [this](QLineEdit *box, const QString &field) {
        const TableDef &tabella = TabMovimenti->table();
        box->setMaxLength(tabella.fields.at(tabella.indexOf(field)).size);
        m_legami.append({box,
                         [this, box, field] {
                             if (!(box->hasFocus() && box->isModified()) && box->text() != TabMovimenti->asText(field))
                                 box->setText(TabMovimenti->asText(field));
                         },
                         [this, box, field] { scriviTesto(field, box->text()); }});
    };
    auto data = [this](DateBox *box, const QString &field) {
        m_legami.append({box,
                         [this, box, field] {
                             if (!(box->hasFocus() && box->isModified()))
                                 box->setDate(TabMovimenti->asDate(field));
                         },
                         [this, box, field] { scriviData(field, box); }});
        connect(box, &DateBox::datePicked, this, [this, box, field] {
            Guard::run(this, [&] { scriviData(field, box); });
        });
    };

    m_legami.append({ui->RadioCredito,
                     [this] {
                         const QVariant tipo = TabMovimenti->value(TipoScadenza);
                         // Neither item is checked for a record without a type.
                         ui->RadioCredito->group()->setExclusive(false);
                         ui->RadioCredito->setChecked(!tipo.isNull() && tipo.toLongLong() == 0);
                         ui->RadioDebito->setChecked(!tipo.isNull() && tipo.toLongLong() == 1);
                         ui->RadioCredito->group()->setExclusive(true);
                     },
                     {}});
    m_legami.append({ui->DesDestinatario,
                     [this] {
                         const QVariant key = TabMovimenti->value(IDDestinatari);
                         ui->DesDestinatario->setCurrentIndex(
                             key.isNull() ? -1 : ui->DesDestinatario->findData(key.toLongLong()));
                     },
                     [this] {
                         const int index = ui->DesDestinatario->currentIndex();
                         if (index >= 0)
                             scriviCampo(IDDestinatari, ui->DesDestinatario->itemData(index));
                     }});
    connect(ui->DesDestinatario, &QComboBox::activated, this, [this](int index) {
        Guard::run(this, [&] { scriviCampo(IDDestinatari, ui->DesDestinatario->itemData(index)); });
    });
    testo(ui->DesDescrizione, Descrizione);
    m_legami.append({ui->cxDBCurrencyImporto,
                     [this] {
                         CurrencyBox *box = ui->cxDBCurrencyImporto;
                         if (!(box->hasFocus() && box->isModified()))
                             box->setAmount(TabMovimenti->isNull(Importo)
                                                ? std::nullopt
                                                : std::optional<Currency>(TabMovimenti->asCurrency(Importo)));
                     },
                     [this] { importoLasciato(); }});
    data(ui->cxDBDateEdit1, DataDocumento);
    testo(ui->cxDBTextEdit1, NumDocumento);
    data(ui->DataScadenza, Data);
    m_legami.append({ui->cxDBSpinScadenze,
                     [this] {
                         const qint64 quante = TabMovimenti->asInteger(NumScadenze);
                         ui->cxDBSpinScadenze->setValue(
                             int(std::clamp<qint64>(quante, 0, SerieScadenze::MassimoScadenze)));
                     },
                     [this] { numeroScadenzeLasciato(); }});
    m_legami.append({ui->cxDBLookupCadenza,
                     [this] {
                         const QVariant key = TabMovimenti->value(IDCadenze);
                         ui->cxDBLookupCadenza->setCurrentIndex(
                             key.isNull() ? -1 : ui->cxDBLookupCadenza->findData(key.toLongLong()));
                     },
                     {}});
    connect(ui->cxDBLookupCadenza, &QComboBox::activated, this, [this](int index) {
        Guard::run(this, [&] { scriviCampo(IDCadenze, ui->cxDBLookupCadenza->itemData(index)); });
    });
    data(ui->DataSaldo, DataSaldo);

    for (const Legame &legame : std::as_const(m_legami))
        legame.controllo->installEventFilter(this);
}

bool DialogoScadenza::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && lasciaDavvero(static_cast<QFocusEvent *>(event))) {
        for (const Legame &legame : std::as_const(m_legami)) {
            if (legame.controllo != watched || !legame.lascia)
                continue;
            // Whatever happened, the control shows the record afterwards: a
            // value that could not be written is not left on screen as if it
            // had been.
            Guard::run(this, legame.lascia);
            if (m_caricamentoSospeso == 0)
                legame.carica();
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool DialogoScadenza::lasciaControlloAttivo()
{
    // A button pressed from the keyboard does not take the focus, so the
    // control being typed in has not been left yet: leave it now.
    QWidget *focus = focusWidget();
    for (const Legame &legame : std::as_const(m_legami)) {
        if (legame.controllo == focus && legame.lascia) {
            const bool scritto = Guard::run(this, legame.lascia);
            // Still focused, the box would keep what was typed; it shows
            // the record, as it does once left.
            if (auto *box = qobject_cast<QLineEdit *>(legame.controllo))
                box->setModified(false);
            legame.carica();
            return scritto;
        }
    }
    return true;
}

void DialogoScadenza::scriviCampo(const QString &field, const QVariant &value)
{
    const int index = TabMovimenti->requireField(field);
    const QVariant nuovo = TableCursor::coerce(TabMovimenti->fields().at(index), value);
    if (stessoValore(TabMovimenti->value(field), nuovo))
        return;
    if (!TabMovimenti->isEditing())
        TabMovimenti->edit();
    TabMovimenti->setValue(field, nuovo);
}

void DialogoScadenza::scriviTesto(const QString &field, const QString &text)
{
    scriviCampo(field, text.isEmpty() ? QVariant() : QVariant(text));
}

void DialogoScadenza::scriviData(const QString &field, DateBox *box)
{
    QDate date;
    if (!box->readDate(date))
        throw Error(box->notADateMessage());
    scriviCampo(field, date.isValid() ? QVariant(date) : QVariant());
}

void DialogoScadenza::caricaTutto()
{
    if (!TabMovimenti->isOpen() || TabMovimenti->currentRow() < 0)
        return;
    for (const Legame &legame : std::as_const(m_legami))
        legame.carica();
}

void DialogoScadenza::caricaDestinatari()
{
    m_destinatariDaRileggere = false;
    const TableCursor *destinatari = m_data ? m_data->destinatari() : nullptr;
    QList<std::pair<QString, qint64>> voci;
    if (destinatari && destinatari->isOpen()) {
        const int nome = destinatari->requireField(Nome);
        const int chiave = destinatari->requireField(IDDestinatari);
        voci.reserve(destinatari->recordCount());
        for (int row = 0; row < destinatari->recordCount(); ++row)
            voci.append({destinatari->valueAt(row, nome).toString(), destinatari->valueAt(row, chiave).toLongLong()});
    }
    QCollator collator(locale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(voci.begin(), voci.end(),
                     [&collator](const auto &a, const auto &b) { return collator.compare(a.first, b.first) < 0; });

    QComboBox *lista = ui->DesDestinatario;
    const QSignalBlocker blocker(lista);
    lista->clear();
    for (const auto &[testo, chiave] : std::as_const(voci))
        lista->addItem(testo, chiave);
    if (TabMovimenti->isOpen() && TabMovimenti->currentRow() >= 0) {
        const QVariant key = TabMovimenti->value(IDDestinatari);
        lista->setCurrentIndex(key.isNull() ? -1 : lista->findData(key.toLongLong()));
    } else {
        lista->setCurrentIndex(-1);
    }
}

void DialogoScadenza::caricaCadenze()
{
    const TableCursor *cadenze = m_data->cadenze();
    QComboBox *lista = ui->cxDBLookupCadenza;
    const QSignalBlocker blocker(lista);
    lista->clear();
    if (!cadenze->isOpen())
        return;
    // Table order: the end-of-month rule goes by the position in this list.
    const int descrizione = cadenze->requireField(Descrizione);
    const int chiave = cadenze->requireField(IDCadenza);
    for (int row = 0; row < cadenze->recordCount(); ++row)
        lista->addItem(cadenze->valueAt(row, descrizione).toString(), cadenze->valueAt(row, chiave).toLongLong());
    lista->setCurrentIndex(-1);
}

void DialogoScadenza::centraSulloSchermo()
{
    const QScreen *schermo = parentWidget() ? parentWidget()->screen() : screen();
    if (schermo)
        move(schermo->availableGeometry().center() - rect().center());
}

void DialogoScadenza::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_aperto)
        return;
    m_aperto = true;
    m_salvato = false;
    m_aperturaFallita = false;
    centraSulloSchermo();
    if (!Guard::run(this, [this] { preparaApertura(); })) {
        // A dialog that could not set up its record is of no use; it goes
        // away as soon as the modal loop runs, leaving nothing pending.
        m_aperturaFallita = true;
        Guard::run(this, [this] { annullaModifiche(); });
        QTimer::singleShot(0, this, [this] { QDialog::done(Rejected); });
    }
}

void DialogoScadenza::preparaApertura()
{
    {
        const SospendiCaricamento sospeso(m_caricamentoSospeso);
        caricaCadenze();
        caricaDestinatari();
        ui->cxButton1->setEnabled(bool(apriAnagrafica));

        const bool rata = modalita == ModalitaScadenza::NuovaRata;
        if (rata)
            AggiungiRicorsivo();
        if (modalita != ModalitaScadenza::Modifica) {
            ui->cxGroupRicorsivo->setVisible(true);
            TabMovimenti->append();
            TabMovimenti->setValue(TipoScadenza, 1);
            TabMovimenti->setValue(Data, Clock::today());
            ui->cxGrid1->setEnabled(false);
        } else {
            TabMovimenti->edit();
            ui->cxGroupRicorsivo->setVisible(false);
            ui->cxGrid1->setEnabled(true);
        }
        if (rata)
            FineRicorsivo();
        else
            ui->DesDestinatario->setFocus(Qt::OtherFocusReason);
        ui->DataSaldo->setEnabled(TabMovimenti->asBoolean(Saldata));

        TabAcconti->setFilterText(QStringLiteral("IDMovimento = %1").arg(TabMovimenti->asInteger(TrRowId)));
        TabAcconti->setFiltered(true);
    }
    caricaTutto();
}

void DialogoScadenza::AggiungiRicorsivo()
{
    m_serie->AggiungiRicorsivo();
}

void DialogoScadenza::FineRicorsivo()
{
    ui->cxGroupGenerale->setEnabled(false);
    ui->LabelGruppo->show();
    ui->LabelGruppo->raise();
    m_serie->FineRicorsivo();
}

void DialogoScadenza::salva()
{
    // What could not be written (a date that is no date) must not be saved
    // as the value it replaced.
    if (!lasciaControlloAttivo())
        return;
    const bool salvato = Guard::run(this, [this] {
        if (m_salvato)
            return; // saved before; only the closing step was refused
        const SospendiCaricamento sospeso(m_caricamentoSospeso);
        if (TabMovimenti->isOpen())
            m_serie->SalvaScadenza(modalita, ui->CheckBoxFineMese->isChecked());
        m_salvato = true;
    });
    // After a failed save the cursor may be in any state a lost server left
    // it in: showing it must not end the program.
    Guard::run(this, [this] { caricaTutto(); });
    if (salvato)
        done(Accepted);
}

void DialogoScadenza::annullaModifiche()
{
    if (TabMovimenti->isEditing())
        TabMovimenti->cancel();
}

void DialogoScadenza::annulla()
{
    Guard::run(this, [this] { annullaModifiche(); });
    done(Rejected);
}

void DialogoScadenza::reject()
{
    annulla();
}

void DialogoScadenza::done(int result)
{
    if (m_aperto && !m_aperturaFallita && !Guard::run(this, [this] { SommaAcconti(); })) {
        Guard::run(this, [this] { caricaTutto(); });
        return;
    }
    m_aperto = false;
    QDialog::done(result);
}

void DialogoScadenza::SommaAcconti()
{
    const SospendiCaricamento sospeso(m_caricamentoSospeso);
    // An amount still in the grid's cell editor (a button pressed from the
    // keyboard does not take the focus from it) belongs to the row too.
    const auto *celle = qobject_cast<GridItemDelegate *>(ui->cxGrid1->treeView()->itemDelegate());
    if (celle && celle->openEditor())
        ui->cxGrid1->postRecord();
    // Going to the first record saves a payment still being typed.
    TabAcconti->first();
    if (modalita == ModalitaScadenza::Modifica || m_salvato)
        TotaleAcconti::aggiorna(*m_data);
}

Currency DialogoScadenza::residuoDaPagare(const TableCursor &acconti) const
{
    const int movimento = acconti.requireField(IDMovimento);
    const int importo = acconti.requireField(ImportoAcconto);
    const qint64 scadenza = acconti.asInteger(IDMovimento);
    Currency pagati;
    for (int riga = 0; riga < acconti.recordCount(); ++riga)
        if (riga != acconti.currentRow() && acconti.numberAt(riga, movimento, 0) == scadenza)
            pagati += Currency::fromUnits(acconti.numberAt(riga, importo, 0));
    return ResiduoScadenza::residuo(TabMovimenti->asCurrency(Importo), pagati);
}

void DialogoScadenza::confermaAccontoOltreIlResiduo(TableCursor &acconti)
{
    if (TabMovimenti->isNull(Importo) || acconti.asCurrency(ImportoAcconto) <= residuoDaPagare(acconti))
        return;
    if (MessageBox::question(this, u"L'acconto supera il residuo da pagare. Salvarlo comunque?"_s)
        != MessageBox::Answer::Yes)
        throw SilentAbort();
}

void DialogoScadenza::tipoScelto(int id)
{
    Guard::run(this, [&] {
        scriviCampo(TipoScadenza, id);
        if (TabMovimenti->isNull(Importo))
            return;
        const Currency importo = TabMovimenti->asCurrency(Importo).abs();
        scriviCampo(Importo, QVariant::fromValue(id == 1 ? -importo : importo));
    });
}

void DialogoScadenza::importoLasciato()
{
    CurrencyBox *box = ui->cxDBCurrencyImporto;
    std::optional<Currency> importo;
    if (!box->readAmount(importo))
        throw Error(QStringLiteral("«%1» non è un importo valido.").arg(box->text().trimmed()));
    if (!importo) {
        scriviCampo(Importo, QVariant());
        return;
    }
    // The sign follows the kind: a debit is kept negative, a credit
    // positive, whatever was typed.
    const bool debito = ResiduoScadenza::debito(TabMovimenti->asInteger(TipoScadenza));
    scriviCampo(Importo, QVariant::fromValue(debito ? -importo->abs() : importo->abs()));
}

void DialogoScadenza::numeroScadenzeLasciato()
{
    const int quante = ui->cxDBSpinScadenze->value();
    scriviCampo(NumScadenze, quante > 0 ? QVariant(quante) : QVariant());
    if (TabMovimenti->asInteger(NumScadenze) > 0)
        scriviCampo(IDCadenze, qint64(DateSerie::Giornaliera));
}

void DialogoScadenza::cadenzaCambiata(int index)
{
    // Positions 2 to 5 are the cadences counted in months.
    const bool mensile = index >= 2 && index <= 5;
    ui->CheckBoxFineMese->setEnabled(mensile);
    if (!mensile)
        ui->CheckBoxFineMese->setChecked(false);
}

void DialogoScadenza::mostraAnagrafica()
{
    if (apriAnagrafica)
        Guard::run(this, [this] { apriAnagrafica(this); });
    caricaDestinatari();
}

void DialogoScadenza::preparaGrigliaAcconti()
{
    DataGridView *griglia = ui->cxGrid1;
    griglia->addColumn(GridColumn::plain(u"cxGrid1DBDataAcconto"_s, DataAcconto, u"Data Acconto"_s, 90));
    GridColumn importo = GridColumn::plain(u"cxGrid1DBImportoAcconto"_s, ImportoAcconto, u"Importo Acconto"_s, 100);
    importo.alignment = Qt::AlignRight | Qt::AlignVCenter;
    griglia->addColumn(importo);
    griglia->setDataSet(TabAcconti);
    griglia->setFooterSum(ImportoAcconto);
    griglia->setEditing(true);
    griglia->setInserting(true);
    // The grid would ask before deleting; partial payments go at once, so
    // the deletion is ours (cancellaAcconto) and the grid's is switched off.
    griglia->setDeleting(false);
    griglia->setNavigatorVisible(true);
    griglia->setNavigatorButtons(GridNavigator::First | GridNavigator::Prior | GridNavigator::Next
                                 | GridNavigator::Last | GridNavigator::Insert | GridNavigator::Delete
                                 | GridNavigator::Edit | GridNavigator::Post | GridNavigator::Cancel);
    griglia->setNoDataText(u"Nessun Acconto"_s);
    griglia->setFilterRowVisible(false);
    griglia->setHeaderFiltersEnabled(false);
    griglia->treeView()->setAccessibleName(u"Acconti"_s);

    // Connected after the grid's own handlers, so these run once the grid has
    // set its buttons.
    auto navigatore = [this] { aggiornaNavigatore(); };
    connect(TabAcconti, &DataSet::currentChanged, this, navigatore);
    connect(TabAcconti, &DataSet::stateChanged, this, navigatore);
    connect(griglia->model(), &DataGridModel::contentUpdated, this, navigatore);
    connect(griglia->treeView()->selectionModel(), &QItemSelectionModel::currentChanged, this, navigatore);
    connect(griglia->navigator(), &GridNavigator::clicked, this, [this](GridNavigator::Button button) {
        if (button == GridNavigator::Delete)
            cancellaAcconto();
        aggiornaNavigatore();
    });
    if (auto *albero = qobject_cast<GridTreeView *>(griglia->treeView()))
        connect(albero, &GridTreeView::deleteRequested, this, [this] { cancellaAcconto(); });
    aggiornaNavigatore();
}

void DialogoScadenza::aggiornaNavigatore()
{
    GridNavigator *navigatore = ui->cxGrid1->navigator();
    // Shown but never usable, as the program's partial-payment grid has
    // always had them; the rows are few and the grid scrolls.
    for (GridNavigator::Button button :
         {GridNavigator::First, GridNavigator::Prior, GridNavigator::Next, GridNavigator::Last})
        navigatore->button(button)->setEnabled(false);
    navigatore->button(GridNavigator::Delete)
        ->setEnabled(TabAcconti->isOpen() && TabAcconti->currentRow() >= 0);
}

void DialogoScadenza::cancellaAcconto()
{
    Guard::run(this, [this] {
        if (!ui->cxGrid1->isEnabled() || !TabAcconti->isOpen() || TabAcconti->currentRow() < 0)
            return;
        TabAcconti->deleteRecord();
    });
}
