// SPDX-License-Identifier: GPL-3.0-or-later
#include "list/ComandiScadenze.h"

#include "components/Clock.h"
#include "components/dialogs/BusyCursor.h"
#include "components/dialogs/MessageBox.h"
#include "components/recordstore/Query.h"
#include "store/Comandi.h"
#include "store/ModuloDati.h"
#include "store/Schema.h"

using namespace Qt::StringLiterals;
using namespace Schema::Campo;

namespace ComandiScadenze {

// Applies the list's commands to the current record of the deadline cursor, each starting with a
// shared row check that ends an empty table in a notice and no change. Single records change
// through the cursor itself, while a series is deleted by a statement on the same connection,
// after which the cursor is refreshed. Both deletions stop at any answer but Yes.
bool guardia(QWidget *parent, ModuloDati *data)
{
    if (data->movimenti()->recordCount() > 0)
        return true;
    MessageBox::notice(parent, u"Nessun movimento selezionato"_s);
    return false;
}

void cambiaStato(QWidget *parent, ModuloDati *data)
{
    if (!guardia(parent, data))
        return;
    TableCursor *t = data->movimenti();
    t->edit();
    try {
        t->setValue(DataSaldo, Clock::today());
        const bool saldata = !t->asBoolean(Saldata);
        t->setValue(Saldata, saldata);
        // Today's date was written before the flag was known: an open deadline keeps it, a
        // reopened one ends with Saldata false and no date.
        if (!saldata)
            t->setValue(DataSaldo, QVariant());
        t->post();
    } catch (...) {
        // A state that was not saved must not stay on show, nor be saved
        // by whatever moves the cursor next.
        t->cancel();
        throw;
    }
}

void cancellaScadenza(QWidget *parent, ModuloDati *data)
{
    if (!guardia(parent, data))
        return;
    if (MessageBox::question(parent, u"Vuoi Cancellare la scadenza selezionata?"_s) != MessageBox::Answer::Yes)
        return;
    data->movimenti()->deleteRecord();
}

void cancellaSerie(QWidget *parent, ModuloDati *data)
{
    if (!guardia(parent, data))
        return;
    if (MessageBox::question(parent, u"Vuoi Cancellare la serie di scadenze selezionate?"_s) != MessageBox::Answer::Yes)
        return;
    data->copiaPrimaDiUnaModificaDiMassa(u"prima della cancellazione di una serie"_s);
    const BusyCursor occupato;
    Query cancellazioneSerie(data->connessione());
    cancellazioneSerie.setSql(Comandi::cancellaSerie());
    // The current record's TrGrpRow picks the series, so it is read before the refresh.
    cancellazioneSerie.setParameter(0, data->movimenti()->asInteger(TrGrpRow));
    cancellazioneSerie.execute();
    MessageBox::notice(parent, u"Cancellazione avvenuto con successo"_s);
    // The statement bypassed the cursor, which would otherwise still hold the deleted rows.
    data->movimenti()->refresh();
}

}
