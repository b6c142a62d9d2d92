// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/datagrid/DataGridView.h"
#include "components/recordstore/Connection.h"
#include "components/recordstore/TableCursor.h"
#include "components/recordstore/TableDef.h"
#include "components/values/Currency.h"

#include <QFile>
#include <QIcon>
#include <QLocale>
#include <QSqlQuery>

#include <memory>

// The small deadline-like tables the grid's tests bind to.
namespace GridTables {

inline TableDef entriesTable()
{
    using namespace Qt::StringLiterals;
    return {u"Movimenti"_s,
            u"Id"_s,
            {FieldDef::key(u"Id"_s), FieldDef::smallInt(u"TipoScadenza"_s), FieldDef::date(u"Data"_s),
             FieldDef::text(u"Descrizione"_s, 40), FieldDef::integer(u"IDDestinatari"_s),
             FieldDef::currency(u"Importo"_s), FieldDef::boolean(u"Saldata"_s)}};
}

inline TableDef partiesTable()
{
    using namespace Qt::StringLiterals;
    return {u"Destinatari"_s, u"IDDestinatari"_s, {FieldDef::key(u"IDDestinatari"_s), FieldDef::text(u"Nome"_s, 40)}};
}

inline Currency amount(const char *text)
{
    return *Currency::parse(QString::fromLatin1(text), QLocale::c());
}

// Appends an entry with these values and leaves it pending, so a test can
// fill in more fields before it posts.
inline void appendEntry(TableCursor *entries, int type, const QVariant &date, const QString &text,
                        const QVariant &party, const char *value, const QVariant &settled)
{
    using namespace Qt::StringLiterals;
    entries->append();
    entries->setValue(u"TipoScadenza"_s, type);
    entries->setValue(u"Data"_s, date);
    entries->setValue(u"Descrizione"_s, text);
    entries->setValue(u"IDDestinatari"_s, party);
    entries->setValue(u"Importo"_s, QVariant::fromValue(amount(value)));
    entries->setValue(u"Saldata"_s, settled);
}

// The columns the grid tests show over the entries table: kind, date,
// description, counterparty (looked up in `parties`), amount, settled.
inline void addEntryColumns(DataGridView &view, TableCursor *parties)
{
    using namespace Qt::StringLiterals;
    view.addColumn(GridColumn::imageList(u"cxTipo"_s, u"TipoScadenza"_s, u"Tipo"_s,
                                         {{0, QIcon(), u"Entrata"_s}, {1, QIcon(), u"Uscita"_s}}));
    view.addColumn(GridColumn::plain(u"cxData"_s, u"Data"_s, u"Data"_s));
    view.addColumn(GridColumn::plain(u"cxDescrizione"_s, u"Descrizione"_s, u"Descrizione"_s, 150));
    view.addColumn(GridColumn::lookup(u"cxDestinatario"_s, u"IDDestinatari"_s, u"Destinatario"_s, parties,
                                      u"IDDestinatari"_s, u"Nome"_s));
    view.addColumn(GridColumn::plain(u"cxImporto"_s, u"Importo"_s, u"Importo"_s));
    view.addColumn(GridColumn::plain(u"cxSaldata"_s, u"Saldata"_s, u"Saldata"_s, 50));
}

// A fresh archive at `path` holding `entries` and the counterparties Rossi
// Mario (1), Bianchi Anna (2) and Verdi Luca (3), both tables open. False
// when the tables could not be made.
inline bool openArchive(const QString &path, const TableDef &entries, std::unique_ptr<Connection> &connection,
                        TableCursor *&partiesCursor, TableCursor *&entriesCursor)
{
    using namespace Qt::StringLiterals;
    QFile::remove(path);
    connection = std::make_unique<Connection>();
    connection->setDataSource(path);
    connection->open(Engine::OpenMode::CreateIfMissing);
    QSqlQuery q(connection->database());
    if (!q.exec(connection->engine().createTableSql(entries)) || !q.exec(connection->engine().createTableSql(partiesTable())))
        return false;
    partiesCursor = new TableCursor(connection.get(), partiesTable(), connection.get());
    entriesCursor = new TableCursor(connection.get(), entries, connection.get());
    partiesCursor->open();
    entriesCursor->open();
    for (const QString &name : {u"Rossi Mario"_s, u"Bianchi Anna"_s, u"Verdi Luca"_s}) {
        partiesCursor->append();
        partiesCursor->setValue(u"Nome"_s, name);
        partiesCursor->post();
    }
    return true;
}

}
