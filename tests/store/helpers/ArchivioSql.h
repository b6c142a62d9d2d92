// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/Errors.h"
#include "components/recordstore/Connection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

// Reads the archive behind the cursors' back, so a test sees what was
// really written and not what a cursor holds in memory.
inline QList<QVariantList> righeSql(Connection &connection, const QString &sql, const QVariantList &valori = {})
{
    QSqlQuery q(connection.openDatabase());
    if (!q.prepare(sql))
        throw Error(q.lastError().text());
    for (const QVariant &v : valori)
        q.addBindValue(v);
    if (!q.exec())
        throw Error(q.lastError().text());
    QList<QVariantList> risultato;
    while (q.next()) {
        QVariantList riga;
        for (int i = 0; i < q.record().count(); ++i)
            riga.append(q.value(i));
        risultato.append(riga);
    }
    return risultato;
}

inline QVariant valoreSql(Connection &connection, const QString &sql, const QVariantList &valori = {})
{
    const QList<QVariantList> righe = righeSql(connection, sql, valori);
    return righe.isEmpty() ? QVariant() : righe.first().value(0);
}

inline void eseguiSql(Connection &connection, const QString &sql)
{
    QSqlQuery q(connection.openDatabase());
    if (!q.exec(sql))
        throw Error(q.lastError().text());
}
