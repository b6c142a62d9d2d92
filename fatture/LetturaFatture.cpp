// SPDX-License-Identifier: GPL-3.0-or-later
#include "fatture/LetturaFatture.h"

#include "components/Errors.h"
#include "components/archives/ZipReader.h"
#include "components/signed/CmsContent.h"
#include "components/xml/XmlTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace LetturaFatture {

namespace {

// Turns paths into invoice sources in two stages: fileDa() flattens files and folders into a list,
// and leggi() turns one file of it into its sources. leggi() loads the bytes through
// contenutoDi(), which holds them to a size limit, and passes them to leggiContenuto(), once for a
// plain file or once per invoice entry of a .zip. An Error on the way ends as text in errore, so a
// bad file or entry does not stop the others.
bool fattura(const QString &nome)
{
    return nome.endsWith(u".xml"_s, Qt::CaseInsensitive) || nome.endsWith(u".p7m"_s, Qt::CaseInsensitive);
}

bool zip(const QString &nome)
{
    return nome.endsWith(u".zip"_s, Qt::CaseInsensitive);
}

// Rounds down: a file one byte over 32 MB is told as "32 MB, al massimo 32 MB".
QString megabyte(qint64 byte)
{
    return QString::number(byte / (1024 * 1024));
}

FonteFattura illeggibile(const QString &nome, const QString &perche)
{
    FonteFattura f;
    f.nome = nome;
    f.errore = perche;
    return f;
}

QByteArray contenutoDi(const QString &file, qint64 massimo)
{
    QFile f(file);
    if (!f.exists())
        throw Error(u"file non trovato"_s);
    // Refused before a byte is read, so a huge file costs nothing.
    if (f.size() > massimo)
        throw Error(u"file troppo grande (%1 MB, al massimo %2 MB)"_s.arg(megabyte(f.size()), megabyte(massimo)));
    if (!f.open(QIODevice::ReadOnly))
        throw Error(f.errorString());
    // The extra byte tells a file exactly at the limit from one that grew after the size() check.
    QByteArray bytes = f.read(massimo + 1);
    if (bytes.size() > massimo)
        throw Error(u"file troppo grande (al massimo %1 MB)"_s.arg(megabyte(massimo)));
    return bytes;
}

}

QStringList fileDa(const QStringList &percorsi)
{
    QStringList file;
    for (const QString &percorso : percorsi) {
        const QFileInfo info(percorso);
        // Only a folder's entries are filtered by extension; a path named directly is kept
        // whatever it is called.
        if (!info.isDir()) {
            file << info.absoluteFilePath();
            continue;
        }
        const QDir cartella(info.absoluteFilePath());
        for (const QFileInfo &voce : cartella.entryInfoList(QDir::Files, QDir::Name))
            if (fattura(voce.fileName()) || zip(voce.fileName()))
                file << voce.absoluteFilePath();
    }
    return file;
}

FonteFattura leggiContenuto(const QString &nome, const QByteArray &contenuto)
{
    FonteFattura fonte;
    fonte.nome = nome;
    try {
        const bool firmato = nome.endsWith(u".p7m"_s, Qt::CaseInsensitive);
        const XmlElement radice = XmlTree::parse(firmato ? CmsContent::extract(contenuto) : contenuto);
        if (!FatturaPA::eFattura(radice))
            fonte.scarto = u"non è una fattura elettronica"_s;
        else
            fonte.documenti = FatturaPA::leggi(radice);
    } catch (const Error &e) {
        fonte.errore = u"file danneggiato: "_s + e.message();
    }
    return fonte;
}

QList<FonteFattura> leggi(const QString &file)
{
    const QString nome = QDir::toNativeSeparators(file);
    try {
        if (!zip(file))
            return {leggiContenuto(nome, contenutoDi(file, DimensioneMassimaFattura))};
        ZipReader archivio(contenutoDi(file, DimensioneMassimaZip), ZipReader::Limits{});
        QList<FonteFattura> fonti;
        const QStringList voci = archivio.names();
        for (int i = 0; i < voci.size(); ++i) {
            // Other entries, a nested .zip included, leave no source, so the list can be empty.
            if (!fattura(voci[i]))
                continue;
            const QString nomeVoce = u"%1: %2"_s.arg(nome, voci[i]);
            // Caught here, a failing entry becomes one source; the outer catch would drop those
            // already gathered.
            try {
                fonti << leggiContenuto(nomeVoce, archivio.read(i));
            } catch (const Error &e) {
                fonti << illeggibile(nomeVoce, u"file danneggiato: "_s + e.message());
            }
        }
        return fonti;
    } catch (const Error &e) {
        return {illeggibile(nome, e.message().startsWith(u"file "_s) ? e.message() : u"file danneggiato: "_s + e.message())};
    }
}

}
