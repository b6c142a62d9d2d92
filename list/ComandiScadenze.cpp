#include "list/ComandiScadenze.h"

#include "components/Clock.h"
#include "components/dialogs/MessageBox.h"
#include "components/recordstore/Query.h"
#include "store/Comandi.h"
#include "store/DataModulo.h"
#include "store/Schema.h"

using namespace Qt::StringLiterals;
using namespace Schema::Campo;

namespace ComandiScadenze {

bool guardia(QWidget *parent, TDataModule1 *data)
{
    if (data->TabMovimenti->recordCount() > 0)
        return true;
    MessageBox::notice(parent, u"Nessun movimento selezionato"_s);
    return false;
}

void cambiaStato(QWidget *parent, TDataModule1 *data)
{
    if (!guardia(parent, data))
        return;
    TableCursor *t = data->TabMovimenti;
    t->edit();
    t->setValue(DataSaldo, Clock::today());
    const bool saldata = !t->asBoolean(Saldata);
    t->setValue(Saldata, saldata);
    if (!saldata)
        t->setValue(DataSaldo, QVariant());
    t->post();
}

void cancellaScadenza(QWidget *parent, TDataModule1 *data)
{
    if (!guardia(parent, data))
        return;
    if (MessageBox::question(parent, u"Vuoi Cancellare la scadenza selezionata?"_s) != MessageBox::Answer::Yes)
        return;
    data->TabMovimenti->deleteRecord();
}

void cancellaSerie(QWidget *parent, TDataModule1 *data)
{
    if (!guardia(parent, data))
        return;
    if (MessageBox::question(parent, u"Vuoi Cancellare la serie di scadenze selezionate?"_s) != MessageBox::Answer::Yes)
        return;
    Query ADOQueryNScadenze(data->ADOConnection1);
    ADOQueryNScadenze.setSql(Comandi::cancellaSerie());
    ADOQueryNScadenze.setParameter(0, data->TabMovimenti->asInteger(TrGrpRow));
    ADOQueryNScadenze.execute();
    MessageBox::notice(parent, u"Cancellazione avvenuto con successo"_s);
    data->TabMovimenti->refresh();
}

}
