// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fatture/FatturaPA.h"

#include <QStringList>

// One file read: an invoice file, or one entry of a .zip. Either its
// documents, or why nothing could be taken from it.
struct FonteFattura
{
    QString nome; // the file, or "archivio.zip: voce.xml"
    QList<DocumentoFattura> documenti;
    QString errore;      // the file could not be read: nothing of it is used
    QString scarto;      // read, but no invoice (a receipt, a metadata file)
};

// Turns files and folders into the invoices they hold: .xml, .xml.p7m
// (signed, DER or base64) and .zip (read in memory). A folder gives every
// such file directly in it. Files above a size are refused before they are
// read.
namespace LetturaFatture {

constexpr qint64 DimensioneMassimaFattura = 32 * 1024 * 1024;
constexpr qint64 DimensioneMassimaZip = 100 * 1024 * 1024;

// The files to read, in name order within each folder; a path that does
// not exist is kept, to be told as unreadable.
QStringList fileDa(const QStringList &percorsi);

// One source per file, or per invoice inside a .zip.
QList<FonteFattura> leggi(const QString &file);

// The content of one invoice file whose bytes are at hand.
FonteFattura leggiContenuto(const QString &nome, const QByteArray &contenuto);

}
