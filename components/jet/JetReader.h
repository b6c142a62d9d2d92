// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/values/Field.h"

#include <QString>
#include <QStringList>

#include <memory>

struct JetFile;
struct JetCursor;

// How a value of an Access column is handed over:
//   Boolean -> bool      Integer -> qint64     Currency -> Currency (exact)
//   Float   -> double    DateTime -> QDateTime (UTC, to the second)
//   Text    -> QString   Binary  -> QByteArray  Other -> QString
// A null value is an invalid QVariant; so is an OLE object, which is not read.
enum class JetType { Boolean, Integer, Currency, Float, DateTime, Text, Binary, Other };

struct JetColumn
{
    QString name;
    JetType type = JetType::Other;
    bool dateOnly = false; // a date-time column whose format shows the date alone
};

// The rows of one table of an Access file, read in table order. Rows that
// sit on pages the reader cannot make sense of are skipped: the difference
// between `declaredRows` and the rows read tells how many were lost.
class JetTable
{
public:
    JetTable(JetTable &&) noexcept;
    ~JetTable();

    QString name() const;
    const QList<JetColumn> &columns() const { return m_columns; }
    int columnIndex(const QString &name) const; // case-insensitive, -1 when absent
    qint64 declaredRows() const;
    // The next row, one value per column; false after the last. A value
    // that cannot be read is null, and `problem` tells which and why.
    bool next(RecordValues &row, QString *problem = nullptr);

private:
    friend class JetReader;
    explicit JetTable(std::unique_ptr<JetCursor> cursor);
    std::unique_ptr<JetCursor> m_cursor;
    QList<JetColumn> m_columns;
};

// Reads Access (Jet 3, Jet 4 and ACE) database files through libmdb. The
// file is opened read-only and never changed.
class JetReader
{
public:
    enum class Format { NotJet, Jet3, Jet4, Ace };

    // Told by the file's header, whatever its name; NotJet for a file that
    // cannot be read.
    static Format formatOf(const QString &path);
    // Days since 1899-12-30, the fraction being the time of day (after
    // midnight even for days before that one), rounded to the second. An
    // invalid QDateTime when the value is no date.
    static QDateTime dateTimeOf(double days);

    // Throws Error when the file is missing, is no Access file, or is
    // damaged in a way that would lead libmdb astray.
    explicit JetReader(const QString &path);
    ~JetReader();

    QStringList tableNames() const; // the user tables
    bool hasTable(const QString &name) const;
    // Throws Error when the table is missing or cannot be read.
    JetTable table(const QString &name);

private:
    void readCatalog();

    QString m_path;
    std::shared_ptr<JetFile> m_file;
    QStringList m_tables;
};
