// SPDX-License-Identifier: GPL-3.0-or-later
#include "editing/TotaleAcconti.h"

#include "components/recordstore/Connection.h"
#include "components/recordstore/Query.h"
#include "components/recordstore/TableCursor.h"
#include "store/Comandi.h"
#include "store/ModuloDati.h"
#include "store/Schema.h"

using namespace Schema::Campo;

namespace TotaleAcconti {

// Adds up the payments of the movement under the shared cursor with a query on the same
// connection, then stores the sum through that cursor. The transaction opens before the sum is
// read, so reading, posting and committing form one unit.
void aggiorna(ModuloDati &data)
{
    TableCursor *movimenti = data.movimenti();
    Transaction transazione(*data.connessione());
    Query somma(data.connessione());
    somma.setSql(Comandi::sommaAcconti());
    somma.setFieldTypes(Schema::acconti().fields);
    somma.setParameter(QStringLiteral("IDMovimento"), movimenti->asInteger(TrRowId));
    somma.open();
    const Currency totale = somma.asCurrency(ImportoAcconto);
    somma.close();
    // A record already in edit is not reopened: its pending values are posted together with the
    // total.
    if (!movimenti->isEditing())
        movimenti->edit();
    movimenti->setValue(TotaleAcconto, QVariant::fromValue(totale));
    movimenti->post();
    transazione.commit();
}

}
