// SPDX-License-Identifier: GPL-3.0-or-later
#include "copie/CopiaArchivio.h"

#include "components/Clock.h"
#include "components/Errors.h"
#include "components/backup/BackupName.h"
#include "components/backup/PgDump.h"
#include "components/backup/SqliteBackup.h"
#include "components/recordstore/Connection.h"
#include "components/recordstore/PostgresAddress.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// Makes one backup copy of an archive and tells beforehand whether an archive can be copied.
// copiaArchivio checks the folder, picks a free name, lets PgDump or SqliteBackup write the copy
// according to the kind of archive, then writes its details and rotates the folder. For a file
// archive, verificaCopia runs on the provisional file from inside the copy, and the count it
// returns ends up in the details.
void preparaCartella(const QString &cartella)
{
    if (!QDir().mkpath(cartella) || !QFileInfo(cartella).isWritable())
        throw Error(u"Impossibile scrivere nella cartella delle copie di sicurezza «%1»."_s.arg(
            QDir::toNativeSeparators(cartella)));
}

bool eUnFileSqlite(const QString &archivio)
{
    QFile file(archivio);
    // The length is given because the 16 bytes include the closing zero, which a plain C string
    // would lose. A missing, unreadable or shorter file gives false.
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3\0", 16);
}

}

bool archivioCopiabile(const QString &archivio)
{
    return PostgresAddress::isAddress(archivio) || eUnFileSqlite(archivio);
}

qint64 verificaCopia(const QString &copia)
{
    Connection connection;
    connection.setDataSource(copia);
    connection.open(Engine::OpenMode::ExistingOnly);
    Schema::verifyArchive(connection);
    QSqlQuery conta(connection.openDatabase());
    if (!conta.exec(u"SELECT count(*) FROM "_s + Schema::Tabella::Movimenti) || !conta.next())
        throw Error(u"impossibile contare le scadenze della copia"_s);
    return conta.value(0).toLongLong();
}

CopiaFatta copiaArchivio(const RichiestaCopia &richiesta, QStringList *eliminate)
{
    preparaCartella(richiesta.cartella);
    const CartellaCopie cartella(richiesta.cartella, richiesta.archivio);
    CopiaFatta copia;
    copia.percorso = cartella.nomeLibero(Clock::now());
    // The time is read back from the name, as nomeLibero may have moved past a taken second: asked
    // for 10:00:05, it may give 10:00:06, and `fatta` must agree with the file.
    copia.fatta = *BackupName::parse(QFileInfo(copia.percorso).fileName(), cartella.nomeBase(), cartella.estensione());
    copia.motivo = richiesta.motivo;
    copia.primaDiUnaModifica = richiesta.primaDiUnaModifica;
    if (PostgresAddress::isAddress(richiesta.archivio)) {
        PgDump::dump(PostgresAddress::parse(richiesta.archivio), richiesta.password, copia.percorso);
    } else {
        SqliteBackup::copy(richiesta.archivio, copia.percorso,
                           [&](const QString &provvisoria) { copia.scadenze = verificaCopia(provvisoria); });
    }
    copia.dimensione = QFileInfo(copia.percorso).size();
    // Without its details the copy is still a good copy: listed without a reason.
    try {
        CartellaCopie::scriviDettagli(copia);
    } catch (const Error &) {
    }
    // Last on purpose: when the dump or the copy throws, this is not reached and the older copies
    // stay.
    const QStringList ruotate = cartella.ruota(richiesta.rotazione, Clock::now());
    if (eliminate)
        *eliminate = ruotate;
    return copia;
}
