// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/jet/JetLongValue.h"

#include "components/Errors.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace JetLongValue {

namespace {

// Gathers a long value by walking its chain through the caller's `rowAt`: the first bytes of each
// row name the next one and the rest is data. `linkOf` reads four bytes unchecked, so a row's size
// is tested before it is called.
constexpr qsizetype LinkSize = 4;

quint32 linkOf(const QByteArray &row)
{
    const auto *p = reinterpret_cast<const unsigned char *>(row.constData());
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

}

QByteArray followChain(quint32 first, qsizetype wanted, const RowAt &rowAt)
{
    QByteArray bytes;
    QSet<quint32> visited;
    for (quint32 pageRow = first; pageRow != 0 && bytes.size() < wanted;) {
        if (visited.contains(pageRow))
            throw Error(u"testo lungo danneggiato: la catena delle pagine torna su se stessa"_s);
        visited.insert(pageRow);
        const std::optional<QByteArray> row = rowAt(pageRow);
        if (!row || row->size() < LinkSize)
            throw Error(u"testo lungo su una pagina non leggibile"_s);
        // With 10 bytes wanted and 8 gathered, a 20-byte row gives 2, which ends the walk.
        bytes.append(row->constData() + LinkSize, qMin(row->size() - LinkSize, wanted - bytes.size()));
        pageRow = linkOf(*row);
    }
    return bytes;
}

}
