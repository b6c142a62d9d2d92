// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/values/Field.h"

// A table as a cursor reads it: its name, the columns it uses (other columns
// of the stored table are left alone) and the key that identifies a row.
struct TableDef
{
    QString name;
    QString keyField;
    QList<FieldDef> fields;
    // A counter the engine raises at every change of a row, on engines that
    // keep row versions (see Engine::keepsRowVersions); not one of `fields`.
    QString versionField = {};

    int indexOf(const QString &field) const
    {
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].name.compare(field, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};
