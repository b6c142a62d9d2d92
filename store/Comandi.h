// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

// The statements the program runs on the archive besides its table cursors,
// each as its lines are written. Values always go in through the parameters.
namespace Comandi {

// Open deadlines due on or before :DataAttuale, oldest first, with the fields
// the reminder shows. A deadline never marked either way (NULL, in archives
// made elsewhere) is open; the condition is written as the archive's index on
// open deadlines is, so the engine reads only those.
inline QStringList controllaScade()
{
    return {QStringLiteral("SELECT Movimenti.TrRowId, Movimenti.Data, Movimenti.Descrizione, Movimenti.Saldata, "
                           "Movimenti.IDDestinatari, Movimenti.Importo, Movimenti.Note FROM Movimenti"), QStringLiteral("WHERE Movimenti.Data <= :DataAttuale AND"),
            QStringLiteral("(Movimenti.Saldata = 0 OR Movimenti.Saldata IS NULL)"),
            QStringLiteral("ORDER BY Movimenti.Data ASC")};
}

// Every instalment of the series :IDSerie.
inline QStringList cancellaSerie()
{
    return {QStringLiteral("DELETE FROM Movimenti"), QStringLiteral("WHERE Movimenti.TrGrpRow= :IDSerie")};
}

// Every deadline due on or before :DataScade.
inline QStringList cancellaFinoA()
{
    return {QStringLiteral("DELETE FROM Movimenti"), QStringLiteral("WHERE Movimenti.Data <= :DataScade")};
}

// The partial payments of the deadline :IDMovimento added up, as the
// archive holds them (another PC may have added some since they were read).
inline QStringList sommaAcconti()
{
    return {QStringLiteral("SELECT COALESCE(SUM(ImportoAcconto), 0) AS ImportoAcconto FROM Acconti"),
            QStringLiteral("WHERE IDMovimento = :IDMovimento")};
}

}
