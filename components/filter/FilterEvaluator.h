// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/filter/RecordView.h"
#include "components/values/Field.h"

struct FilterNode;

// Evaluates a parsed criterion against one record, reading each value as its
// field's key and comparing it with the literal converted while parsing. A
// NULL compares as its type's default; only IS [NOT] NULL tells it apart.
class FilterEvaluator
{
public:
    static bool matches(const FilterNode &node, const RecordValues &record);
    static bool matches(const FilterNode &node, const RecordView &record);
};
