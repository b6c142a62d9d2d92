// SPDX-License-Identifier: GPL-3.0-or-later
#include "list/StiliScadenze.h"

namespace StiliScadenze {

// Turns a deadline's settled flag and due date into a row state, and that state into the style its
// row is drawn with. The settled flag is tested first, so a settled row with a past date stays
// grey, and an invalid date leaves the row normal.
StatoRiga statoRiga(bool saldata, const QDate &data, const QDate &oggi)
{
    if (saldata)
        return StatoRiga::Saldata;
    if (data.isValid() && data <= oggi)
        return StatoRiga::Scaduta;
    return StatoRiga::Normale;
}

bool importoEvidenziato(const Currency &importo)
{
    return importo < Currency::fromInteger(1);
}

GridStyle cxStyleSaldata()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    return {std::nullopt, font, QColor(0x88, 0x88, 0x88)};
}

GridStyle cxStyleScaduto()
{
    return {std::nullopt, std::nullopt, QColor(0x80, 0x00, 0x80)};
}

GridStyle cxStyleNegativo()
{
    return {std::nullopt, std::nullopt, QColor(0xFF, 0x00, 0x00)};
}

GridStyle cxStyle32()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    return {std::nullopt, font, std::nullopt};
}

// A normal row gets nullopt, not an empty style, so the caller can tell it has nothing to apply.
std::optional<GridStyle> stileRiga(StatoRiga stato)
{
    switch (stato) {
    case StatoRiga::Saldata:
        return cxStyleSaldata();
    case StatoRiga::Scaduta:
        return cxStyleScaduto();
    case StatoRiga::Normale:
        break;
    }
    return std::nullopt;
}

}
