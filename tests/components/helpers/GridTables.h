#pragma once

#include "components/recordstore/TableDef.h"
#include "components/values/Currency.h"

#include <QLocale>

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

}
