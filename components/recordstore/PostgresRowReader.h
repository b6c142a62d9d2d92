// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/recordstore/Engine.h"

struct pg_conn;
struct pg_result;

// Reads a whole table from a PostgreSQL server through libpq on Qt's own
// connection, several times faster than Qt SQL's results: values come in
// the server's binary format and go straight into the row store, with no
// text to parse and no QVariant on the way. Rows come through a cursor a
// batch at a time, so that the server sends the next batch while this one
// is taken in, and a large table never sits whole in memory twice. Only the
// column types the engine creates are read this way, each as the field's
// type asks; any other type or a value Qt SQL would read differently (a
// date outside years 1-9999, a fraction of a second) leaves the reading to
// Qt SQL.
class PostgresRowReader
{
public:
    // Rows a batch brings. On a table of 100,000 deadlines, batches of 1,000
    // to 20,000 rows read it in the same time (round trips stop counting
    // from about 1,000) and take the least work of ours from 2,500 to
    // 10,000; 50,000 costs a fifth more, the batch no longer fitting the
    // processor's caches.
    static constexpr int RowsPerFetch = 10000;

    PostgresRowReader(QSqlDatabase &db, const QList<FieldType> &types, RowStore &rows,
                      const Engine::RowVersions *versions);

    // As Engine::readRows.
    Engine::DirectRead read(const QString &sql, QSqlError &error);

private:
    enum class Decoding { Unsupported, Number, NonZero, Date, DateTime, Text };
    struct Column
    {
        Decoding decoding = Decoding::Unsupported;
        int width = 0; // bytes of a number, as the server sends it
    };

    bool speaksOurFormats() const;
    Engine::DirectRead fetchAll(QSqlError &error);
    // Sees the batch asked for in advance through when the reading is left
    // to Qt SQL.
    Engine::DirectRead dropPendingBatch(QSqlError &error);
    // Takes in one batch; false at the first value that is not ours to read.
    bool appendBatch(const pg_result *batch);
    bool decideColumns(const pg_result *batch);
    bool appendValue(const pg_result *batch, int row, int column);
    bool readNumber(const pg_result *batch, int row, int column, qint64 &value) const;
    // The one result of the command sent last; the connection is free again.
    pg_result *takeResult();
    QSqlError errorOf(const pg_result *result) const;
    // Brings the connection back to where it was before the reading began.
    void undo();

    pg_conn *m_connection;
    const QList<FieldType> &m_types;
    RowStore &m_rows;
    const Engine::RowVersions *m_versions;
    bool m_ownTransaction = false;
    QList<Column> m_columns; // the fields, then the version
};
