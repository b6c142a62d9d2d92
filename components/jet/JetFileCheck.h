// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/jet/JetReader.h"

#include <QByteArrayView>
#include <QString>

struct JetFile;

// What is checked of an Access file before libmdb reads its catalog. libmdb
// believes what it reads: a file cut short or with a stretch of zeros sends
// its reading of the catalog round without end, its memory growing all the
// while. A file whose length or catalog does not hold together is refused
// as damaged instead. Each check tells why, in words for the user; empty
// when the file passes.
namespace JetFileCheck {

qint64 pageSize(JetReader::Format format);

// A file of `bytes` bytes holds whole pages, at least up to the catalog's.
QString sizeProblem(qint64 bytes, JetReader::Format format);

// The catalog's pages, and the pages of the tables' property lists it
// points to, are inside the file, and each property list can be read.
QString catalogProblem(JetFile &file);

// A table's property list as the catalog stores it ("KKD" or "MR2"): every
// record and every part of one lies within the list and has a length that
// moves the reader on. A list of another kind is not read, so it passes.
bool propertiesReadable(QByteArrayView stored);

}
