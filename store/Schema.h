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
// The firm's own data, one row, shared by every PC of the archive.
inline const QString Azienda = QStringLiteral("Azienda");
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
// The firm's own data (Azienda) and a counterparty's tax codes (Destinatari).
inline const QString IDAzienda = QStringLiteral("IDAzienda");
inline const QString RagioneSociale = QStringLiteral("RagioneSociale");
inline const QString PartitaIVA = QStringLiteral("PartitaIVA");
inline const QString CodiceFiscale = QStringLiteral("CodiceFiscale");
inline const QString SaldoIniziale = QStringLiteral("SaldoIniziale");
}

TableDef movimenti();
TableDef destinatari();
TableDef cadenza();
TableDef acconti();
TableDef events();
TableDef nominativi();
QList<TableDef> allTables();
// Added after the first archives were made: an archive without it is still
// ours, and gets it when it can be written (see completeArchive).
TableDef azienda();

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

// Adds what later versions of the program use and an archive may lack (made
// by an older copy or another tool): the Azienda table, the counterparties'
// tax-code columns and the program's indexes. All or nothing, in one
// transaction; never on an archive that can only be read, and a failure
// (another PC holding a lock) leaves the archive as it was and usable.
void completeArchive(Connection &connection);

// Whether the counterparties carry their VAT number and tax code (an archive
// that could not be completed lacks the columns).
bool hasTaxCodes(Connection &connection);

// Throws a clear Error when the open database is not an archive we can use:
// another program's database, a newer version, or missing tables or columns.
void verifyArchive(Connection &connection);

}
