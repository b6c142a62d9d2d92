// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/recordstore/PackedNumbers.h"
#include "components/values/Field.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUtf8StringView>
#include <QVariant>

#include <vector>

// The rows of a data set, held column by column in native values rather than
// one QVariant per value: a deadline table of 100,000 rows would otherwise
// cost about a kilobyte a row. Integers, amounts (in units), booleans (0/1)
// and dates (Julian days) are numbers, each column's in as few bytes as its
// values need (see PackedNumbers); texts are kept once each as UTF-8 in one
// block, a text that repeats (a year, a month, the description of a series)
// usually only once. A column whose rows all hold the same value (often all null: notes,
// document numbers) holds just that value. Values go in and come out in their
// in-memory types (see FieldType); a null stays apart from 0, from empty text
// and from the zero date.
class RowStore
{
public:
    // No rows, the columns of these types.
    void reset(const QList<FieldType> &types);
    void clear() { reset(types()); }
    // Room for this many rows in all, known before reading (a count of the
    // table): a million rows are then read without copying any column as it
    // grows.
    void reserve(int rows);
    // Gives back what growing the texts while reading left unused. The
    // columns are kept as they grew: shrinking one would copy it whole, and
    // the room a large column never used was never touched either.
    void squeeze();

    int rowCount() const { return m_rowCount; }
    int columnCount() const { return int(m_columns.size()); }
    QList<FieldType> types() const;

    QVariant value(int row, int column) const;
    bool isNull(int row, int column) const;
    // The value as a whole number: the integer, the amount in units, 0/1, the
    // Julian day; 0 for a null; text read as a number.
    qint64 number(int row, int column) const;
    RecordValues row(int row) const;
    // A text column's value as the UTF-8 it is held in, without making a
    // QString; empty for a null.
    QUtf8StringView textView(int row, int column) const;
    // Whether a row of `other`, a store of the same column types, holds the
    // same values as `row`: comparing native values, without a QVariant, so
    // that a whole table read again is compared with the one held quickly.
    bool sameRow(int row, const RowStore &other, int otherRow) const;
    // Whether the column holds whole numbers (not texts nor date-times), and
    // one of them with what a null reads as: a quicker number().
    bool isNumeric(int column) const;
    qint64 numberOr(int row, int column, qint64 nullValue) const;
    // numberOr() of many rows at once, into `numbers`: sorting or grouping a
    // million rows reads the column in one loop instead of a call a value.
    void numbersOr(const int *rows, size_t count, int column, qint64 nullValue, qint64 *numbers) const;

    // Values of the columns' in-memory types, or null.
    void appendRow(const RecordValues &values);
    void setRow(int row, const RecordValues &values);
    void setValue(int row, int column, const QVariant &value);
    void removeRow(int row);

    // Reading a row straight from an engine: each column appended once, in
    // order (a number as number() gives it, a text as UTF-8, or any value of
    // the column's in-memory type), then endRow().
    void appendNull(int column);
    void appendNumber(int column, qint64 number);
    void appendText(int column, QUtf8StringView text);
    void appendValue(int column, const QVariant &value);
    void endRow() { ++m_rowCount; }

    // Heap bytes the rows take, roughly: for telling what a table costs.
    qint64 bytesUsed() const;

private:
    // Where a text starts in m_textBytes; 0 stands for null.
    using TextRef = quint32;
    static constexpr TextRef NullText = 0;

    // A number or a text reference with its null flag: one cell as a column
    // holds it.
    struct Cell
    {
        bool null = true;
        qint64 number = 0; // numbers: the value; texts: the TextRef

        bool operator==(const Cell &) const = default;
    };

    struct Column
    {
        FieldType type = FieldType::Text;
        // While every row holds the same cell, only that cell and the count.
        bool uniform = true;
        int uniformRows = 0;
        Cell uniformCell;
        size_t reserved = 0; // rows, taken once the rows stop being alike
        PackedNumbers values;
        std::vector<bool> nulls; // empty while no row is null

        bool isNullAt(int row) const { return !nulls.empty() && nulls[size_t(row)]; }
        void markNull(size_t row, bool null);
        std::vector<QVariant> others; // date-times, as they are read

        bool holdsCells() const { return type != FieldType::DateTime; }
        Cell cellAt(int row) const;
        void push(const Cell &cell);
        void put(int row, const Cell &cell);
        void remove(int row);
        void spread();
        void reserve(size_t rows);
    };

    static qint64 numberOf(FieldType type, const QVariant &value);
    Cell cellOf(int column, FieldType type, const QVariant &value);
    QVariant valueOf(const Column &column, int row) const;
    QUtf8StringView textAt(TextRef ref) const;
    TextRef textRef(int column, QUtf8StringView text);

    std::vector<Column> m_columns;
    int m_rowCount = 0;
    // Every text once, each as its length then its UTF-8 bytes. Changed texts
    // are added, never overwritten: the block is rebuilt on the next reading.
    QByteArray m_textBytes;
    // Where a text was last added, by a hash of its bytes: texts that repeat
    // are found again without a table of every text. One table a text
    // column, so that a column of a million different descriptions does not
    // push the few years of another out: their references then stay close
    // together, and narrow.
    std::vector<std::vector<TextRef>> m_recentTexts;
};
