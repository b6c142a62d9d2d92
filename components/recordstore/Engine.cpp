// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/recordstore/Engine.h"

#include "components/values/Currency.h"

#include <QDateTime>
#include <QSqlError>

using namespace Qt::StringLiterals;

// Engine-independent helpers: one picks the text that tells why an SQL call failed, the other
// turns in-memory field values into plain numbers and ISO text.
QString Engine::ownText(const QSqlError &error)
{
    const QString database = error.databaseText().trimmed();
    return database.isEmpty() ? error.driverText().trimmed() : database;
}

QVariant Engine::toStorage(FieldType type, const QVariant &value) const
{
    // A missing boolean becomes 0; for the other types the invalid QVariant is bound as NULL.
    if (!value.isValid() || value.isNull())
        return type == FieldType::Boolean ? QVariant(0) : QVariant();
    switch (type) {
    case FieldType::Integer:
        return QVariant(value.toLongLong());
    case FieldType::Date:
        return QVariant(value.toDate().toString(Qt::ISODate));
    case FieldType::DateTime:
        // The format has no milliseconds: 14:07:09.500 is stored as 14:07:09.
        return QVariant(value.toDateTime().toString(u"yyyy-MM-ddTHH:mm:ss"_s));
    case FieldType::Currency:
        return QVariant(value.value<Currency>().units());
    case FieldType::Boolean:
        return QVariant(value.toBool() ? 1 : 0);
    case FieldType::Text:
        return QVariant(value.toString());
    }
    return value;
}
