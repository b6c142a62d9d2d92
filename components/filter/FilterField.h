// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/values/Field.h"

#include <QString>

#include <functional>
#include <optional>

// Where a named field sits in a record and how its values are held.
struct FilterField
{
    int index = -1;
    FieldType type = FieldType::Text;
};

// Maps a field name written in a filter to its column; it decides how names
// compare (case-insensitively, as people type them).
using FieldResolver = std::function<std::optional<FilterField>(const QString &name)>;
