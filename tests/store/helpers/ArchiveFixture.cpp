// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveFixture.h"

#include "components/dialogs/MessageBox.h"
#include "store/Schema.h"

using namespace Schema::Campo;

// Opens an archive for a test and fills it through the same cursors the program uses. The
// constructor puts message boxes in test mode, connects the module's notices to them and only then
// opens the archive, so notices given while opening are caught too. The add functions leave their
// cursor on the row they posted, which callers use to edit it further. Amounts are in
// ten-thousandths of a euro.
void wireMessages(ModuloDati &data)
{
    data.informa = [](const QString &text) { MessageBox::information(nullptr, text); };
}

ArchiveFixture::ArchiveFixture(const QDateTime &now, const QString &archive) : clock(now)
{
    MessageBox::setTestMode(true);
    data = std::make_unique<ModuloDati>(dir.path());
    // A named archive is recorded and saved in the configuration before apriAllAvvio() runs. With
    // an empty name nothing is recorded.
    if (!archive.isEmpty()) {
        data->archivi().records = {ArchivioRecord{archive, dir.path()}};
        data->archivi().saveToFile(data->configFile());
    }
    wireMessages(*data);
    data->apriAllAvvio();
}

ArchiveFixture::~ArchiveFixture()
{
    // Closed while message boxes are still in test mode, so a notice given on the way out opens no
    // real window.
    data.reset();
    MessageBox::setTestMode(false);
}

qint64 ArchiveFixture::addCounterparty(const QString &name)
{
    TableCursor *t = data->destinatari();
    t->append();
    t->setValue(Nome, name);
    t->post();
    return t->asInteger(IDDestinatari);
}

qint64 ArchiveFixture::addDeadline(const QDate &due, qint64 counterparty, qint64 amountUnits)
{
    TableCursor *t = data->movimenti();
    t->append();
    t->setValue(Data, due);
    t->setValue(IDDestinatari, counterparty);
    t->setValue(Importo, QVariant::fromValue(Currency::fromUnits(amountUnits)));
    t->post();
    // Read after the post, when the row is complete; tests use this key to find the deadline
    // again.
    return t->asInteger(TrRowId);
}

// Sets the amount alone and does not say which deadline the payment belongs to.
void ArchiveFixture::addPartialPayment(qint64 amountUnits)
{
    TableCursor *t = data->acconti();
    t->append();
    t->setValue(ImportoAcconto, QVariant::fromValue(Currency::fromUnits(amountUnits)));
    t->post();
}

// Searches the rows in the cursor's present order without moving it; -1 means that no row has the
// key.
int ArchiveFixture::rowOfDeadline(qint64 key) const
{
    const TableCursor *t = data->movimenti();
    const int keyField = t->fieldIndex(TrRowId);
    for (int row = 0; row < t->recordCount(); ++row)
        if (t->valueAt(row, keyField).toLongLong() == key)
            return row;
    return -1;
}

void ArchiveFixture::changeAmount(qint64 key, qint64 amountUnits)
{
    TableCursor *t = data->movimenti();
    // Moves the cursor to the deadline and leaves it there. An unknown key throws, so that no
    // other row is changed by mistake.
    if (!t->locate(TrRowId, key))
        throw Error(QStringLiteral("Nessuna scadenza con chiave %1").arg(key));
    t->edit();
    t->setValue(Importo, QVariant::fromValue(Currency::fromUnits(amountUnits)));
    t->post();
}
