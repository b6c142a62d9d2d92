// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>

#include <functional>
#include <optional>

// How a data cell looks. Every attribute is optional so that styles from
// several rules can be laid over one another, each keeping what the others
// left unset.
struct GridStyle
{
    std::optional<QColor> background;
    std::optional<QFont> font;
    std::optional<QColor> textColor;

    // This style's attributes, the unset ones taken from `base`.
    GridStyle over(const GridStyle &base) const
    {
        return {background ? background : base.background, font ? font : base.font,
                textColor ? textColor : base.textColor};
    }

    bool operator==(const GridStyle &) const = default;
};

// A rule giving the style of a data row of the bound data set, or none.
using GridStyleCallback = std::function<std::optional<GridStyle>(int dataSetRow)>;
