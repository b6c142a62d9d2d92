// SPDX-License-Identifier: GPL-3.0-or-later
#include "copie/CartellaCopie.h"

#include "components/backup/BackupName.h"
#include "components/files/AtomicFile.h"
#include "components/recordstore/PostgresAddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// Keeps track of the backup copies of one archive in one folder, with the folder itself as the
// only record: listings are read from disk on each call. A copy's time comes from its file name
// through BackupName, while its reason, count and flag sit in a text file beside it as key=value
// lines. These three keys are shared by the writer and the reader of that file, so changing one
// makes existing files lose that value when read. Rotation builds on the same listing and removes
// a copy together with its details.
const QString ChiaveMotivo = u"Motivo"_s;
const QString ChiaveScadenze = u"Scadenze"_s;
const QString ChiaveModifica = u"PrimaDiUnaModifica"_s;

QString baseDi(const QString &archivio)
{
    // For a file only the last extension goes: "studio.2024.mdb" gives "studio.2024". A server
    // address gives its database name.
    if (!PostgresAddress::isAddress(archivio))
        return QFileInfo(archivio).completeBaseName();
    try {
        return PostgresAddress::parse(archivio).database;
    } catch (...) {
        // An address that cannot be parsed still gets a base name, so building the object does not
        // fail on it.
        return u"server"_s;
    }
}

}

// Base and extension are settled once here and shape the patterns below: "studio-*.mdb" for a
// file, "studio-*.dump" for a server database.
CartellaCopie::CartellaCopie(const QString &cartella, const QString &archivio)
    : m_cartella(cartella)
    , m_base(baseDi(archivio))
    , m_estensione(PostgresAddress::isAddress(archivio) ? u".dump"_s : u".mdb"_s)
{
}

QList<CopiaFatta> CartellaCopie::copie() const
{
    QList<CopiaFatta> trovate;
    const QStringList nomi = QDir(m_cartella).entryList({m_base + u"-*"_s + m_estensione}, QDir::Files);
    // The wildcard is loose and would also match "studio-nuovo.mdb"; a file counts as a copy only
    // if BackupName::parse finds a time in its name.
    for (const QString &nome : nomi)
        if (const auto fatta = BackupName::parse(nome, m_base, m_estensione))
            trovate.append(leggi(nome, *fatta));
    // Newest first.
    std::sort(trovate.begin(), trovate.end(), [](const CopiaFatta &a, const CopiaFatta &b) { return a.fatta > b.fatta; });
    return trovate;
}

std::optional<QDateTime> CartellaCopie::ultima() const
{
    std::optional<QDateTime> piuRecente;
    const QStringList nomi = QDir(m_cartella).entryList({m_base + u"-*"_s + m_estensione}, QDir::Files);
    // Works from the names alone, without opening details files or asking for sizes as copie()
    // does. With no copies the result stays empty.
    for (const QString &nome : nomi)
        if (const auto fatta = BackupName::parse(nome, m_base, m_estensione); fatta && (!piuRecente || *fatta > *piuRecente))
            piuRecente = fatta;
    return piuRecente;
}

CopiaFatta CartellaCopie::leggi(const QString &nome, const QDateTime &fatta) const
{
    CopiaFatta copia;
    copia.percorso = QDir(m_cartella).filePath(nome);
    copia.fatta = fatta;
    copia.dimensione = QFileInfo(copia.percorso).size();
    QFile dettagli(fileDettagli(copia.percorso));
    // A copy without readable details is still listed, with path, time and size set and the other
    // fields at their defaults.
    if (!dettagli.open(QIODevice::ReadOnly | QIODevice::Text))
        return copia;
    QTextStream in(&dettagli);
    while (!in.atEnd()) {
        const QString riga = in.readLine();
        // Only the first equals sign divides the line, so a reason such as "a=b" comes back whole.
        // Lines without one are skipped.
        const qsizetype uguale = riga.indexOf(u'=');
        if (uguale < 0)
            continue;
        const QString chiave = riga.left(uguale), valore = riga.mid(uguale + 1);
        if (chiave == ChiaveMotivo)
            copia.motivo = valore;
        else if (chiave == ChiaveScadenze)
            copia.scadenze = valore.toLongLong();
        else if (chiave == ChiaveModifica)
            copia.primaDiUnaModifica = valore == u"1"_s;
    }
    return copia;
}

QString CartellaCopie::nomeLibero(const QDateTime &quando) const
{
    QDateTime secondo = quando;
    QString nome;
    // If the names for 10:00:00 and 10:00:01 are taken, the result is the one for 10:00:02, so a
    // name may carry a slightly later time than `quando`.
    do {
        nome = QDir(m_cartella).filePath(BackupName::make(m_base, secondo, m_estensione));
        secondo = secondo.addSecs(1);
    } while (QFileInfo::exists(nome));
    return nome;
}

QString CartellaCopie::fileDettagli(const QString &copia)
{
    return copia + u".txt"_s;
}

void CartellaCopie::scriviDettagli(const CopiaFatta &copia)
{
    writeFileAtomically(fileDettagli(copia.percorso), [&](QIODevice &device) {
        QTextStream out(&device);
        // leggi() reads line by line, so a line break inside the reason would cut it short and
        // could pass the rest off as another key.
        out << ChiaveMotivo << u'=' << QString(copia.motivo).replace(u'\n', u' ') << u'\n';
        out << ChiaveScadenze << u'=' << copia.scadenze << u'\n';
        out << ChiaveModifica << u'=' << (copia.primaDiUnaModifica ? 1 : 0) << u'\n';
    });
}

QStringList CartellaCopie::ruota(const BackupPolicy &politica, const QDateTime &adesso) const
{
    QList<BackupCopy> elenco;
    for (const CopiaFatta &copia : copie())
        elenco.append({copia.percorso, copia.fatta, copia.primaDiUnaModifica});
    QStringList cancellate;
    for (const BackupCopy &vecchia : BackupRotation::toDelete(elenco, politica, adesso)) {
        // A copy that cannot be removed keeps its details and is left out of the result, which
        // lists only what was really deleted.
        if (!QFile::remove(vecchia.path))
            continue;
        QFile::remove(fileDettagli(vecchia.path));
        cancellate << vecchia.path;
    }
    // Also clears temporary files left behind, hidden ones included. They must be unmodified for
    // more than 24 hours, so that a copy still being written is not taken away, and they do not
    // appear in the result.
    const QFileInfoList avanzi = QDir(m_cartella).entryInfoList({m_base + u"-*.tmp"_s}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &avanzo : avanzi)
        if (BackupName::isTemporary(avanzo.fileName(), m_base, m_estensione) && avanzo.lastModified().secsTo(adesso) > 24 * 3600)
            QFile::remove(avanzo.filePath());
    return cancellate;
}
