// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class QIODevice;

// One column of a written sheet: its header text and its width in
// characters of the default font.
struct XlsColumn
{
    QString caption;
    double width = 10;
};

// Writes an Excel 97-2003 workbook (BIFF8 in an OLE2 compound file) row by
// row. Each sheet starts with a bold header row; when a sheet is full the
// rows go on in a new one with the header repeated. Rows are spooled to a
// temporary file until finish(), because the shared-string table and the
// sheets' offsets must precede them in the file: only the distinct texts
// stay in memory.
//
// Cells take their type from the QVariant: text, numbers, Currency (a
// number shown with two decimals), QDate and QDateTime (date serials with a
// date format), bool. An invalid value or empty text leaves the cell empty.
// Failures throw Error.
class XlsWriter
{
public:
    static constexpr int MaxRowsPerSheet = 65536;
    static constexpr int MaxColumns = 256;
    static constexpr int MaxTextLength = 32767;
    static constexpr int MaxOutlineLevel = 7;

    enum class RowStyle { Normal, Bold };
    // Whether each sheet starts with the columns' captions in bold.
    enum class Header { Bold, None };

    // `sheetName` names the first sheet; later ones add " (2)", " (3)"...
    XlsWriter(const QString &sheetName, const QList<XlsColumn> &columns, Header header = Header::Bold);
    ~XlsWriter();
    XlsWriter(const XlsWriter &) = delete;
    XlsWriter &operator=(const XlsWriter &) = delete;

    // Cells beyond the declared columns are ignored.
    void addRow(const QList<QVariant> &cells, int outlineLevel = 0, RowStyle style = RowStyle::Normal);
    // A row of one cell merged over all the declared columns, as a heading.
    void addSpanningRow(const QVariant &value, RowStyle style = RowStyle::Normal);
    int sheetCount() const;

    // Writes the whole workbook to `device`, which must be open for writing
    // and seekable. The writer is spent afterwards.
    void finish(QIODevice &device);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
