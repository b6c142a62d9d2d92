// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/recordstore/Engine.h"

// SQLite: dates as ISO text, currency as integer ten-thousandths, booleans 0/1.
class SqliteEngine : public Engine
{
public:
    QString driverName() const override;
    void configure(QSqlDatabase &db, const QString &dataSource, OpenMode mode) const override;
    void verifyOpened(QSqlDatabase &db, const QString &dataSource) const override;
    QString describeOpenFailure(const QString &dataSource, const QString &engineText) const override;
    QString describeWriteFailure(const QString &dataSource, const QSqlError &error) const override;
    bool isReadOnly(const QString &dataSource) const override;
    qint64 lastInsertKey(QSqlQuery &insert) const override;
    qint64 applicationId(QSqlDatabase &db) const override;
    void setApplicationId(QSqlDatabase &db, qint64 id) const override;
    int schemaVersion(QSqlDatabase &db) const override;
    QStringList indexNames(QSqlDatabase &db) const override;
    void setSchemaVersion(QSqlDatabase &db, int version) const override;
    QVariant fromStorage(FieldType type, const QVariant &stored) const override;
    QString createTableSql(const TableDef &table) const override;
    std::optional<bool> changedSince(QSqlQuery &query, const TableDef &table, QVariant &stamp) const override;
    DirectRead readRows(QSqlDatabase &db, const QString &sql, const QList<FieldType> &types, RowStore &rows,
                        const RowVersions *versions, QSqlError &error) const override;

    // How long a statement waits for another program's lock before failing.
    static constexpr int BusyTimeoutMs = 5000;
    // The most memory the page cache of one connection may take.
    static constexpr int CacheKiB = 4096;
};
