// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/filter/LikePattern.h"
#include "components/values/Field.h"

#include <QString>

#include <vector>

enum class FilterComparison : quint8 { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual };

// One node of a parsed criterion. A comparison holds its literal already as
// its field's key (see ValueKeys), so evaluating converts nothing.
struct FilterNode
{
    enum class Kind : quint8 { All, Any, Not, Compare, Like, IsNull, IsNotNull };

    Kind kind = Kind::Compare;
    FilterComparison comparison = FilterComparison::Equal;
    FieldType type = FieldType::Text;
    int field = -1;
    // Integer value, currency units, 0/1, Julian day, or wall-clock
    // milliseconds (Julian day * ms per day + ms since midnight).
    qint64 number = 0;
    QString text;
    LikePattern pattern;
    std::vector<FilterNode> children;
};
