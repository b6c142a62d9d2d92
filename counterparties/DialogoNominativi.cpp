// SPDX-License-Identifier: GPL-3.0-or-later
#include "counterparties/DialogoNominativi.h"

#include "ui_DialogoNominativi.h"

#include "components/app/WindowPlacement.h"
#include "components/datagrid/DataGridView.h"
#include "components/datagrid/GridExport.h"
#include "components/dialogs/Guard.h"
#include "components/dialogs/MessageBox.h"
#include "components/Errors.h"
#include "components/recordstore/Query.h"
#include "store/ModuloDati.h"
#include "store/Schema.h"

#include <QTreeView>

using namespace Qt::StringLiterals;
using namespace Schema::Campo;

namespace {

// Counted in the archive, not in the deadline cursor, so that deadlines
// hidden by whatever filter the list has count as well. :TrRowIdInSospeso
// names the deadline being edited when its pending counterparty is this one.
QStringList usoDestinatario()
{
    return {u"SELECT COUNT(*) AS Quante FROM Movimenti"_s,
            u"WHERE Movimenti.IDDestinatari = :IDDestinatari OR Movimenti.TrRowId = :TrRowIdInSospeso"_s};
}

}

DialogoNominativi::DialogoNominativi(ModuloDati *data, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , ui(std::make_unique<Ui::DialogoNominativi>())
    , UsoDestinatario(new Query(data->connessione(), this))
    , m_data(data)
{
    ui->setupUi(this);
    setObjectName(u"FrmNominativi"_s);
    Griglia = ui->cxGrid1;
    UsoDestinatario->setSql(usoDestinatario());
    UsoDestinatario->setFieldTypes({FieldDef::integer(u"Quante"_s)});
    preparaGriglia();
    m_data->destinatari()->setBeforeDeleteRule([this](TableCursor &cursor) { regolaCancellazioneNominativo(cursor); });
    // A counterparty still in use is refused before the user is asked to confirm.
    Griglia->setDeleteCheck([this] { return cancellazioneConsentita(); });
    connect(ui->BitBtn1, &QPushButton::clicked, this, Guard::slot(this, &DialogoNominativi::chiudi));
    connect(ui->BitBtn10, &QPushButton::clicked, this, Guard::slot(this, &DialogoNominativi::esportaNominativi));
}

DialogoNominativi::~DialogoNominativi()
{
    TableCursor *destinatari = m_data->destinatari();
    destinatari->setBeforeDeleteRule({});
    // Destroyed without closing (its owner went away): a half-typed row must
    // not stay pending on the shared cursor, and nobody is left to ask.
    try {
        if (destinatari->isEditing())
            destinatari->cancel();
        togliFiltro();
    } catch (...) {
    }
}

void DialogoNominativi::preparaGriglia()
{
    Griglia->setDataSet(m_data->destinatari());
    Griglia->addColumn(GridColumn::plain(u"cxGrid1DBTableView1Nome"_s, Nome, u"Descrizione"_s, 187));
    Griglia->addColumn(GridColumn::plain(u"cxGrid1DBTableView1Indirizzo"_s, u"Indirizzo"_s, u"Indirizzo"_s, 206));
    Griglia->addColumn(GridColumn::plain(u"cxGrid1DBTableView1Localita"_s, u"Localita"_s, u"Località"_s, 139));
    Griglia->addColumn(GridColumn::plain(u"cxGrid1DBTableView1Provincia"_s, u"Provincia"_s, u"Provincia"_s, 55));
    Griglia->addColumn(GridColumn::plain(u"cxGrid1DBTableView1CAP"_s, u"CAP"_s, u"CAP"_s, 47));
    Griglia->addColumn(GridColumn::plain(u"cxGrid1DBTableView1Note"_s, Note, u"Note"_s));
    Griglia->addColumn(GridColumn::plain(u"cxGrid1DBTableView1Telefono"_s, u"Telefono"_s, u"Telefono"_s));
    Griglia->addColumn(GridColumn::plain(u"cxGrid1DBTableView1Cellulare"_s, u"Cellulare"_s, u"Cellulare"_s));

    Griglia->setEditing(true);
    Griglia->setInserting(true);
    Griglia->setDeleting(true);
    Griglia->setDeleteConfirmation(u"Delete record?"_s);
    Griglia->setNavigatorVisible(true);
    Griglia->setNavigatorButtons(GridNavigator::First | GridNavigator::Prior | GridNavigator::Next
                                 | GridNavigator::Last | GridNavigator::Insert | GridNavigator::Delete
                                 | GridNavigator::Edit | GridNavigator::Post | GridNavigator::Cancel);
    Griglia->setFilterRowVisible(true);
    Griglia->setFilterRowInfoText(u"Clicca qui per definire un filtro"_s);
    Griglia->setNoDataText(u"<Nessun Clienti/Fonritore visualizzato>"_s);
    Griglia->setSortColumn(u"cxGrid1DBTableView1Nome"_s);
}

void DialogoNominativi::showEvent(QShowEvent *event)
{
    if (!m_centrato) {
        centreOnScreen(this);
        m_centrato = true;
    }
    QDialog::showEvent(event);
}

void DialogoNominativi::chiudi()
{
    accept();
}

void DialogoNominativi::esportaNominativi()
{
    // What is still in a cell's editor is what the user sees in the grid.
    Griglia->commitEditor();
    GridExport::run(*Griglia, this, u"EsportaDestinatari"_s, u"Destinatari"_s);
}

void DialogoNominativi::done(int result)
{
    if (!salvaRigaInSospeso())
        return;
    Guard::run(this, [this] { togliFiltro(); });
    QDialog::done(result);
}

bool DialogoNominativi::salvaRigaInSospeso()
{
    // What is still in a cell's editor belongs to the row as much as what
    // has reached the cursor.
    Griglia->commitEditor();
    TableCursor *destinatari = m_data->destinatari();
    if (!destinatari->isEditing())
        return true;
    return Guard::run(this, [destinatari] {
        // As when moving to another row: an untouched new row is dropped,
        // never saved as an empty counterparty.
        if (destinatari->isModified())
            destinatari->post();
        else
            destinatari->cancel();
    });
}

void DialogoNominativi::togliFiltro()
{
    if (!Griglia->conditions().isEmpty()) {
        Griglia->conditions().clear();
        Griglia->applyConditions();
    }
    // Choice lists elsewhere read the cursor's visible rows: left narrowed,
    // it would hide counterparties from them.
    TableCursor *destinatari = m_data->destinatari();
    if (destinatari->isFiltered() || !destinatari->filterText().isEmpty()) {
        destinatari->setFiltered(false);
        destinatari->setFilterText({});
    }
}

QString DialogoNominativi::testoCancellazioneRifiutata(const QString &nome, qint64 scadenze)
{
    return scadenze == 1 ? u"Impossibile cancellare «%1»: è usato da 1 scadenza."_s.arg(nome)
                         : u"Impossibile cancellare «%1»: è usato da %2 scadenze."_s.arg(nome).arg(scadenze);
}

bool DialogoNominativi::cancellazioneConsentita()
{
    TableCursor *destinatari = m_data->destinatari();
    const qint64 usate = scadenzeDelDestinatario(destinatari->asInteger(IDDestinatari));
    if (usate == 0)
        return true;
    MessageBox::information(this, testoCancellazioneRifiutata(destinatari->asText(Nome), usate));
    return false;
}

void DialogoNominativi::regolaCancellazioneNominativo(TableCursor &)
{
    // The grid asks first; this holds for any other way a delete arrives.
    if (!cancellazioneConsentita())
        throw SilentAbort();
}

qint64 DialogoNominativi::scadenzeDelDestinatario(qint64 idDestinatario)
{
    // The deadline dialog may be open under this one (its "C/F" button) with
    // this counterparty chosen but not saved yet. A deadline being moved to
    // another counterparty still counts for this one: it may yet be cancelled.
    TableCursor *movimenti = m_data->movimenti();
    const bool sceltoInSospeso = movimenti->isOpen() && movimenti->isEditing()
        && movimenti->asInteger(IDDestinatari) == idDestinatario;
    const bool nuovo = movimenti->state() == DataSet::State::Insert;

    Query *query = UsoDestinatario;
    query->close();
    query->setParameter(u"IDDestinatari"_s, idDestinatario);
    query->setParameter(u"TrRowIdInSospeso"_s, sceltoInSospeso && !nuovo ? movimenti->asInteger(TrRowId) : 0);
    query->open();
    qint64 usate = query->asInteger(u"Quante"_s);
    query->close();
    if (sceltoInSospeso && nuovo)
        ++usate;
    return usate;
}
