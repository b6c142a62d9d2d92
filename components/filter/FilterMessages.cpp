// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/filter/FilterMessages.h"

#include "components/Errors.h"

using namespace Qt::Literals::StringLiterals;

namespace FilterMessages {

// Adds the closing full stop, so `detail` must come without one.
void fail(const QString &detail)
{
    throw Error(u"Filtro non valido: "_s + detail + u'.');
}

QString quoted(QStringView text)
{
    constexpr qsizetype Longest = 40;
    // Cuts after 40 UTF-16 units and marks the cut with an ellipsis inside the quotes.
    if (text.size() > Longest)
        return u"«"_s + text.first(Longest) + u"…»"_s;
    return u"«"_s + text + u"»"_s;
}

QString position(qsizetype at)
{
    // `at` counts from 0: offset 4 is shown as 5.
    return u" alla posizione %1"_s.arg(at + 1);
}

}
