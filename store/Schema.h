// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/recordstore/TableDef.h"

class Connection;

// The archive's tables as the program uses them, and how an archive is made
// and recognised.
namespace Schema {

// Stamped on every archive we create ("TPLB"), so a database of another
// program is told apart from ours.
constexpr qint64 ApplicationId = 0x54504C42;
constexpr int Version = 1;

namespace Tabella {
inline const QString Movimenti = QStringLiteral("Movimenti");
inline const QString Destinatari = QStringLiteral("Destinatari");
inline const QString Cadenza = QStringLiteral("Cadenza");
inline const QString Acconti = QStringLiteral("Acconti");
inline const QString Events = QStringLiteral("Events");
inline const QString Nominativi = QStringLiteral("Nominativi");
}

// Columns that code refers to by name.
namespace Campo {
inline const QString TrRowId = QStringLiteral("TrRowId");
inline const QString TipoScadenza = QStringLiteral("TipoScadenza");
inline const QString Data = QStringLiteral("Data");
inline const QString Descrizione = QStringLiteral("Descrizione");
inline const QString Note = QStringLiteral("Note");
inline const QString IDDestinatari = QStringLiteral("IDDestinatari");
inline const QString NumScadenze = QStringLiteral("NumScadenze");
inline const QString IDCadenze = QStringLiteral("IDCadenze");
inline const QString Importo = QStringLiteral("Importo");
inline const QString Saldata = QStringLiteral("Saldata");
inline const QString Anno = QStringLiteral("Anno");
inline const QString Ricorsivo = QStringLiteral("Ricorsivo");
inline const QString TrGrpRow = QStringLiteral("TrGrpRow");
inline const QString AnnoMese = QStringLiteral("AnnoMese");
inline const QString NumeroScadenze = QStringLiteral("NumeroScadenze");
inline const QString DataSaldo = QStringLiteral("DataSaldo");
inline const QString DataDocumento = QStringLiteral("DataDocumento");
inline const QString NumDocumento = QStringLiteral("NumDocumento");
inline const QString TotaleAcconto = QStringLiteral("TotaleAcconto");
inline const QString NomeDestinatario = QStringLiteral("NomeDestinatario");
inline const QString Nome = QStringLiteral("Nome");
inline const QString IDCadenza = QStringLiteral("IDCadenza");
inline const QString IDProgressivo = QStringLiteral("IDProgressivo");
inline const QString DataAcconto = QStringLiteral("DataAcconto");
inline const QString IDMovimento = QStringLiteral("IDMovimento");
inline const QString ImportoAcconto = QStringLiteral("ImportoAcconto");
inline const QString IDAutomezzo = QStringLiteral("IDAutomezzo");
// Raised at every change of a row on a server, so that a change made on one
// PC is never silently overwritten by another.
inline const QString Versione = QStringLiteral("Versione");
}

TableDef movimenti();
TableDef destinatari();
TableDef cadenza();
TableDef acconti();
TableDef events();
TableDef nominativi();
QList<TableDef> allTables();

// The cadences a new archive holds, in this order (the program's date steps
// are bound to these identifiers).
QStringList cadenceDescriptions();

// Builds the tables, indexes and cadences on an empty database, in one
// transaction, and stamps it as ours.
void createArchive(Connection &connection);

// A database on a server: an empty one gets the archive (in one
// transaction), one that holds our archive is verified, anything else
// (other tables than ours, a newer version) is refused untouched.
void prepareServerArchive(Connection &connection);

// Throws a clear Error when the open database is not an archive we can use:
// another program's database, a newer version, or missing tables or columns.
void verifyArchive(Connection &connection);

}
