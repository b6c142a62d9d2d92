// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QVariant>

// A record's values read one field at a time, for records that are not held
// as a list of values (a data set keeps its rows column by column). A field
// the record does not have reads as null.
class RecordView
{
public:
    virtual ~RecordView() = default;
    virtual QVariant value(int field) const = 0;
};
