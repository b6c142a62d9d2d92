// SPDX-License-Identifier: GPL-3.0-or-later
#include "copie/VistaCopia.h"

#include "components/Errors.h"
#include "components/values/Currency.h"
#include "store/Schema.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QUuid>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Opens a backup copy on an SQLite connection of its own and lists its deadlines in a table. The
// constructor runs one query into a QSqlQueryModel, and a proxy over it turns raw values into
// readable text. Query, headers and proxy share the same column positions, so they have to change
// together. The destructor takes the models down before it drops the connection.
enum Colonna { ColData, ColDescrizione, ColNome, ColImporto, ColSaldata };

// Dates, amounts and the settled flag as the list shows them.
class ValoriLeggibili : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const QVariant grezzo = QIdentityProxyModel::data(index, role);
        // Other roles get the raw value. Nulls stay blank: converted, a missing amount would read
        // as zero and a missing flag as "No".
        if (role != Qt::DisplayRole || grezzo.isNull())
            return grezzo;
        switch (index.column()) {
        case ColData:
            // Only the date part is read, so "2013-01-31T00:00:00" shows as 31/01/2013; text that
            // is not an ISO date gives an empty cell.
            return QDate::fromString(grezzo.toString().left(10), Qt::ISODate).toString(u"dd/MM/yyyy"_s);
        case ColImporto:
            return Currency::fromUnits(grezzo.toLongLong()).toString();
        case ColSaldata:
            return grezzo.toLongLong() != 0 ? u"Sì"_s : u"No"_s;
        default:
            return grezzo;
        }
    }
};

QString interrogazione()
{
    using namespace Schema::Campo;
    // The LEFT JOIN keeps deadlines without a counterparty, with a null name. The row id settles
    // the order of deadlines due on the same date.
    return u"SELECT m.%1, m.%2, d.%3, m.%4, m.%5 FROM %6 m LEFT JOIN %7 d ON d.%8 = m.%8 ORDER BY m.%1, m.%9"_s
        .arg(Data, Descrizione, Nome, Importo, Saldata, Schema::Tabella::Movimenti, Schema::Tabella::Destinatari,
             IDDestinatari, TrRowId);
}

}

// The random connection name lets several views be open together: addDatabase replaces a
// connection whose name is already taken.
VistaCopia::VistaCopia(const QString &copia, const QString &titolo, QWidget *parent)
    : QDialog(parent)
    , m_connessione(u"vista-copia-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_tabella(new QTableView(this))
{
    setObjectName(u"VistaCopia"_s);
    setWindowTitle(titolo);
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connessione);
    db.setDatabaseName(copia);
    // Must come before open(), which is when the options are applied.
    db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
    auto *modello = new QSqlQueryModel(this);
    if (db.open())
        modello->setQuery(QSqlQuery(interrogazione(), db));
    if (!db.isOpen() || modello->lastError().isValid()) {
        // Read before the model is deleted and the connection closed, since both sources of the
        // message go with them.
        const QString motivo = db.isOpen() ? modello->lastError().text() : db.lastError().text();
        delete modello;
        db.close();
        throw Error(u"Impossibile leggere la copia «%1».\n(%2)"_s.arg(copia, motivo));
    }
    const QStringList titoli{u"Data"_s, u"Descrizione"_s, u"Cliente/Fornitore"_s, u"Importo"_s, u"Saldata"_s};
    for (int i = 0; i < titoli.size(); ++i)
        modello->setHeaderData(i, Qt::Horizontal, titoli[i]);
    auto *leggibili = new ValoriLeggibili(this);
    leggibili->setSourceModel(modello);
    m_tabella->setObjectName(u"ScadenzeCopia"_s);
    m_tabella->setModel(leggibili);
    m_tabella->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabella->setAlternatingRowColors(true);
    m_tabella->horizontalHeader()->setSectionResizeMode(ColDescrizione, QHeaderView::Stretch);
    m_tabella->verticalHeader()->hide();
    m_tabella->setAccessibleName(u"Scadenze della copia"_s);
    auto *pulsanti = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(pulsanti, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabella);
    layout->addWidget(pulsanti);
    resize(760, 520);
}

VistaCopia::~VistaCopia()
{
    // The models hold queries on the connection: they go first.
    qDeleteAll(findChildren<QAbstractItemModel *>(Qt::FindDirectChildrenOnly));
    // The false argument stops database() from reopening the connection. The temporary handle is
    // gone by the next statement, as removeDatabase needs.
    QSqlDatabase::database(m_connessione, false).close();
    QSqlDatabase::removeDatabase(m_connessione);
}
