// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/recordstore/Engine.h"

// A PostgreSQL server through Qt SQL's QPSQL driver, for an archive shared by
// several PCs. The data source is an address (see PostgresAddress). Tables
// hold native types: DATE, TIMESTAMP, BIGINT (currency in ten-thousandths),
// identity keys. Booleans are SMALLINT 0/1 as in SQLite, so that the
// statements the program writes by hand ("Saldata = 0") read the same on
// both engines. Names are written unquoted and so fold to lower case on the
// server; the record store matches names without regard to case.
class PostgresEngine : public Engine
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
    QStringList userTables(QSqlDatabase &db) const override;
    bool asksForPassword(const QString &engineText) const override;
    bool isConnectionLost(const QSqlError &error) const override;
    bool keepsRowVersions() const override { return true; }
    // Straight through libpq, where the build has it (see PostgresRowReader).
    DirectRead readRows(QSqlDatabase &db, const QString &sql, const QList<FieldType> &types, RowStore &rows,
                        const RowVersions *versions, QSqlError &error) const override;

    // Our own table of identity stamps, beside the archive's tables.
    static QString stampTable() { return QStringLiteral("recordstore_stamps"); }
};
