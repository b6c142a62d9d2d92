// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/spreadsheet/XlsWriter.h"

#include "components/Errors.h"
#include "components/values/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QTemporaryFile>
#include <QtEndian>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Record identifiers used here.
enum : quint16 {
    RecEof = 0x000A,
    RecDateMode = 0x0022,
    RecFont = 0x0031,
    RecContinue = 0x003C,
    RecWindow1 = 0x003D,
    RecCodePage = 0x0042,
    RecDefColWidth = 0x0055,
    RecColInfo = 0x007D,
    RecGuts = 0x0080,
    RecWsBool = 0x0081,
    RecBoundSheet = 0x0085,
    RecXf = 0x00E0,
    RecMergedCells = 0x00E5,
    RecSst = 0x00FC,
    RecLabelSst = 0x00FD,
    RecExtSst = 0x00FF,
    RecDimensions = 0x0200,
    RecNumber = 0x0203,
    RecBoolErr = 0x0205,
    RecRow = 0x0208,
    RecWindow2 = 0x023E,
    RecStyle = 0x0293,
    RecFormat = 0x041E,
    RecBof = 0x0809,
};

// The most a record may carry after its four-byte header.
constexpr int MaxRecordData = 8224;

// Cell formats; each has a normal and a bold XF after the 15 style XFs.
enum Format { General, Amount, Date, DateTime, FormatCount };
// globals() writes exactly this many style XFs before the cell XFs, so this number and that loop
// must stay in step, or cells would show another cell's format.
constexpr int FirstCellXf = 15;
constexpr quint16 BuiltInAmountFormat = 4; // #,##0.00
constexpr quint16 DateFormat = 164;
constexpr quint16 DateTimeFormat = 165;
// Font index 4 does not exist in BIFF: the fifth FONT record is font 5.
constexpr quint16 BoldFont = 5;

// The cell XFs lie in pairs, normal then bold, in the order of Format, as globals() writes them. A
// bold Date gives 15 + 2 * 2 + 1 = 20.
quint16 xfOf(Format format, bool bold)
{
    return quint16(FirstCellXf + format * 2 + (bold ? 1 : 0));
}

// Appends little-endian values and records to a byte array.
class Bytes
{
public:
    QByteArray data;

    void u8(quint8 v) { data.append(char(v)); }
    void u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        data.append(b, 2);
    }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        data.append(b, 4);
    }
    void f64(double v)
    {
        char b[8];
        qToLittleEndian(v, b);
        data.append(b, 8);
    }
    void raw(const char *p, qsizetype n) { data.append(p, n); }

    // Opens a record whose length is filled in by end().
    void begin(quint16 id)
    {
        u16(id);
        // Remembers where the length goes. There is one such place, so records cannot nest: each
        // begin() needs its end() before the next one.
        m_lengthAt = data.size();
        u16(0);
    }
    void end()
    {
        // The length leaves out the four header bytes: a first record with one quint16 has
        // m_lengthAt at 2 and a size of 6, which gives 2. It is cut to 16 bits, so the caller has
        // to keep the data within MaxRecordData.
        qToLittleEndian(quint16(data.size() - m_lengthAt - 2), data.data() + m_lengthAt);
    }
    qsizetype recordData() const { return data.size() - m_lengthAt - 2; }
    qsizetype recordStart() const { return m_lengthAt - 2; }

private:
    qsizetype m_lengthAt = 0;
};

// One-byte text holds the low byte of each UTF-16 unit, so it serves up to U+00FF: the letter
// U+00E9 fits, while a single euro sign, U+20AC, makes the whole string wide.
bool needsWide(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return true;
    return false;
}

// The caller settles `wide` with needsWide() first, since the narrow form drops the high byte of
// each unit. The flags byte written before the characters must agree with it.
void appendChars(Bytes &out, QStringView text, bool wide)
{
    if (wide) {
        for (QChar c : text)
            out.u16(c.unicode());
    } else {
        const qsizetype at = out.data.size();
        out.data.resize(at + text.size());
        char *p = out.data.data() + at;
        for (QChar c : text)
            *p++ = char(c.unicode());
    }
}

// A string with an 8-bit length, as sheet and font names are stored.
void shortString(Bytes &out, QStringView text)
{
    const bool wide = needsWide(text);
    out.u8(quint8(text.size()));
    out.u8(wide ? 1 : 0);
    appendChars(out, text, wide);
}

// A string with a 16-bit length that fits in its record.
void longString(Bytes &out, QStringView text)
{
    const bool wide = needsWide(text);
    out.u16(quint16(text.size()));
    out.u8(wide ? 1 : 0);
    appendChars(out, text, wide);
}

void simpleRecord(Bytes &out, quint16 id, std::initializer_list<quint16> words)
{
    out.begin(id);
    for (quint16 w : words)
        out.u16(w);
    out.end();
}

void bof(Bytes &out, quint16 kind)
{
    out.begin(RecBof);
    out.u16(0x0600); // BIFF8
    out.u16(kind);   // 0x0005 workbook globals, 0x0010 worksheet
    out.u16(0x0DBB); // build
    out.u16(0x07CC); // year
    out.u32(0);      // file history
    out.u32(0x06);   // lowest version that can read it
    out.end();
}

void font(Bytes &out, bool bold)
{
    out.begin(RecFont);
    out.u16(200);    // height in twentieths of a point: 10 pt
    out.u16(bold ? 1 : 0); // the old bold bit, which some readers still go by besides the weight
    out.u16(0x7FFF); // automatic colour
    out.u16(bold ? 700 : 400);
    out.u16(0);      // no super/subscript
    out.u8(0);       // no underline
    out.u8(2);       // swiss family
    out.u8(0);       // ANSI character set
    out.u8(0);
    shortString(out, u"Arial");
    out.end();
}

void xf(Bytes &out, quint16 fontIndex, quint16 formatIndex, bool style)
{
    out.begin(RecXf);
    out.u16(fontIndex);
    out.u16(formatIndex);
    out.u16(style ? 0xFFF5 : 0x0001); // style XF with no parent / locked cell XF of style 0
    out.u8(0x20);                     // bottom-aligned
    out.u8(0);                        // no rotation
    out.u8(0);
    // Which attribute groups the cell XF sets itself; a style XF lists the ones it leaves open.
    out.u8(style ? 0xF4 : ((formatIndex ? 0x04 : 0) | (fontIndex ? 0x08 : 0)));
    out.u32(0); // no borders
    out.u32(0);
    out.u16(0x20C0); // pattern colours: automatic
    out.end();
}

// Replaces the forbidden characters, then cuts the name to leave room for the suffix, so the
// number that tells sheets apart survives: for the second sheet a base of 31 characters becomes
// its first 27 and " (2)".
QString sheetNameFor(const QString &base, int number)
{
    // Excel allows 31 characters and none of : \ / ? * [ ]
    QString name = base;
    for (QChar &c : name)
        if (QStringView(u":\\/?*[]").contains(c))
            c = u'_';
    if (name.trimmed().isEmpty())
        name = u"Sheet"_s;
    const QString suffix = number > 1 ? u" (%1)"_s.arg(number) : QString();
    return name.left(31 - suffix.size()) + suffix;
}

// A GsfOutput writing into a QIODevice, from the position it had when
// wrapped; the compound file is written with seeks back to its header.
struct DeviceOutput
{
    // Must stay the first member: GObject and asDevice() take a pointer to the structure and one
    // to its parent as the same address.
    GsfOutput parent;
    QIODevice *device;
    qint64 base;
};

struct DeviceOutputClass
{
    GsfOutputClass parent;
};

GType deviceOutputType();

DeviceOutput *asDevice(GsfOutput *output)
{
    return reinterpret_cast<DeviceOutput *>(output);
}

// A QIODevice may take fewer bytes than it is given, so the loop goes on until all are written.
// Zero or less counts as failure; without that test a device that accepts nothing would keep it
// looping for ever.
gboolean deviceWrite(GsfOutput *output, size_t size, const guint8 *data)
{
    DeviceOutput *self = asDevice(output);
    qint64 done = 0;
    while (done < qint64(size)) {
        const qint64 n = self->device->write(reinterpret_cast<const char *>(data) + done, qint64(size) - done);
        // gsf_output_set_error() returns FALSE, so recording the device's reason and reporting the
        // failure are one step.
        if (n <= 0)
            return gsf_output_set_error(output, 0, "%s", qPrintable(self->device->errorString()));
        done += n;
    }
    return TRUE;
}

gboolean deviceSeek(GsfOutput *output, gsf_off_t offset, GSeekType whence)
{
    DeviceOutput *self = asDevice(output);
    gsf_off_t position = offset;
    if (whence == G_SEEK_CUR)
        position += output->cur_offset;
    else if (whence == G_SEEK_END)
        position += output->cur_size;
    if (!self->device->seek(self->base + position))
        return gsf_output_set_error(output, 0, "%s", qPrintable(self->device->errorString()));
    return TRUE;
}

gboolean deviceClose(GsfOutput *)
{
    return TRUE;
}

void deviceOutputClassInit(gpointer klass, gpointer)
{
    GsfOutputClass *output = static_cast<GsfOutputClass *>(klass);
    output->Write = deviceWrite;
    output->Seek = deviceSeek;
    output->Close = deviceClose;
}

GType deviceOutputType()
{
    // A GObject type name can be registered only once in a process; the static makes the first
    // call register it and later ones reuse it.
    static const GType type = [] {
        GTypeInfo info{};
        info.class_size = sizeof(DeviceOutputClass);
        info.class_init = deviceOutputClassInit;
        info.instance_size = sizeof(DeviceOutput);
        return g_type_register_static(GSF_OUTPUT_TYPE, "TempolibrioDeviceOutput", &info, GTypeFlags(0));
    }();
    return type;
}

// The caller owns the one reference and has to drop it. The base is taken here, so the device must
// already stand where the workbook is to begin.
GsfOutput *wrapDevice(QIODevice &device)
{
    auto *self = static_cast<DeviceOutput *>(g_object_new(deviceOutputType(), nullptr));
    self->device = &device;
    self->base = device.pos();
    return &self->parent;
}

[[noreturn]] void failWriting(const QString &reason)
{
    throw Error(u"Impossibile scrivere il foglio di calcolo: %1"_s.arg(reason));
}

// The device's own reason when it refused, else the container's.
QString gsfReason(GsfOutput *sink, GsfOutput *stream)
{
    for (GsfOutput *output : {sink, stream})
        if (const GError *error = output ? gsf_output_error(output) : nullptr)
            if (error->message)
                return QString::fromUtf8(error->message);
    return u"errore di scrittura"_s;
}

struct Unref
{
    void operator()(void *object) const
    {
        if (object)
            g_object_unref(object);
    }
};

}

struct XlsWriter::Private
{
    struct Sheet
    {
        QString name;
        // Bounds of this sheet's ROW and cell records in the spool; its head and tail are not
        // there but are built in finish().
        qint64 cellsStart = 0;
        qint64 cellsEnd = 0;
        // Rows written so far, the header among them, so also the index of the next row.
        int rows = 0;
        int maxLevel = 0;
        QList<quint16> spanningRows; // rows whose one cell is merged over all columns
    };

    QString baseName;
    QList<XlsColumn> columns;
    bool headerRow = true;
    std::vector<Sheet> sheets;

    // Distinct texts in order of first use, and the count of text cells.
    QHash<QString, quint32> stringIndex;
    // A text's place here is the index that stringIndex holds for it and that cells store, so
    // nothing may be removed or reordered.
    QStringList strings;
    // Counts repeats too: cells reading "a", "b", "a" make 3 here and 2 strings. The string table
    // starts with both numbers.
    quint32 textCells = 0;

    QTemporaryFile spool;
    // Excel reads rows in blocks of 32: the block's ROW records, then its cells.
    Bytes rowRecords;
    Bytes cellRecords;
    int rowsInBlock = 0;
    bool finished = false;

    quint32 stringFor(const QString &text)
    {
        ++textCells;
        auto it = stringIndex.constFind(text);
        if (it != stringIndex.cend())
            return *it;
        const quint32 index = quint32(strings.size());
        stringIndex.insert(text, index);
        strings.append(text);
        return index;
    }

    // The pending block belongs to the sheet before, so it is flushed first; only then does
    // spool.pos() mark where the new sheet starts. For the first sheet nothing is pending, and
    // flushBlock() returns before it would touch the empty list of sheets.
    void startSheet()
    {
        flushBlock();
        Sheet sheet;
        sheet.name = sheetNameFor(baseName, int(sheets.size()) + 1);
        sheet.cellsStart = sheet.cellsEnd = spool.pos();
        sheets.push_back(sheet);
        if (!headerRow)
            return;
        QList<QVariant> header;
        for (const XlsColumn &column : std::as_const(columns))
            header.append(column.caption);
        writeRow(header, 0, true);
    }

    // Puts one ROW record and the row's cells in the two block buffers; they reach the spool with
    // flushBlock(). The caller makes sure the sheet has room, as the row number is only 16 bits
    // wide.
    void writeRow(const QList<QVariant> &cells, int level, bool bold)
    {
        Sheet &sheet = sheets.back();
        const quint16 row = quint16(sheet.rows++);
        sheet.maxLevel = std::max(sheet.maxLevel, level);
        const int count = std::min(int(cells.size()), int(columns.size()));

        rowRecords.begin(RecRow);
        rowRecords.u16(row);
        rowRecords.u16(0);
        rowRecords.u16(quint16(std::max(count, 1)));
        rowRecords.u16(0x00FF); // default height
        rowRecords.u16(0);
        rowRecords.u16(0);
        rowRecords.u16(quint16(0x0100 | level)); // the 0x100 bit is always set
        rowRecords.u16(FirstCellXf);
        rowRecords.end();

        for (int column = 0; column < count; ++column)
            writeCell(row, quint16(column), cells.at(column), bold);

        if (++rowsInBlock == 32)
            flushBlock();
    }

    void number(quint16 row, quint16 column, quint16 xfIndex, double value)
    {
        cellRecords.begin(RecNumber);
        cellRecords.u16(row);
        cellRecords.u16(column);
        cellRecords.u16(xfIndex);
        cellRecords.f64(value);
        cellRecords.end();
    }

    // Empty text returns before stringFor(), which keeps the count of text cells equal to the
    // number of RecLabelSst records.
    void text(quint16 row, quint16 column, bool bold, const QString &value)
    {
        if (value.isEmpty())
            return;
        cellRecords.begin(RecLabelSst);
        cellRecords.u16(row);
        cellRecords.u16(column);
        cellRecords.u16(xfOf(General, bold));
        cellRecords.u32(stringFor(value.size() > MaxTextLength ? value.left(MaxTextLength) : value));
        cellRecords.end();
    }

    // Picks the record and format from the value's type. Currency is not a built-in meta type, so
    // its id is known only at run time and cannot be a case label; it is compared before the
    // switch.
    void writeCell(quint16 row, quint16 column, const QVariant &value, bool bold)
    {
        if (!value.isValid() || value.isNull())
            return;
        // Day 0 of the serials is 30 December 1899; Excel miscounts the days
        // before March 1900 (it holds 1900 a leap year), so those go as text.
        static const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
        static const QDate firstSafeDate(1900, 3, 1);
        const int type = value.userType();
        if (type == qMetaTypeId<Currency>()) {
            number(row, column, xfOf(Amount, bold), value.value<Currency>().toDouble());
            return;
        }
        switch (type) {
        case QMetaType::QString:
            text(row, column, bold, value.toString());
            return;
        case QMetaType::Bool:
            cellRecords.begin(RecBoolErr);
            cellRecords.u16(row);
            cellRecords.u16(column);
            cellRecords.u16(xfOf(General, bold));
            cellRecords.u8(value.toBool() ? 1 : 0);
            cellRecords.u8(0);
            cellRecords.end();
            return;
        case QMetaType::QDate: {
            const QDate date = value.toDate();
            // 1 March 1900 gives serial 61. Earlier dates become text, and an invalid one writes
            // nothing.
            if (date >= firstSafeDate)
                number(row, column, xfOf(Date, bold), double(date.toJulianDay() - epoch));
            else if (date.isValid())
                text(row, column, bold, date.toString(u"dd/MM/yyyy"_s));
            return;
        }
        case QMetaType::QDateTime: {
            const QDateTime when = value.toDateTime();
            if (when.date() >= firstSafeDate) {
                const double day = double(when.date().toJulianDay() - epoch);
                // The time is a fraction of the day: noon on 1 March 1900 is 61.5. Date and time
                // are taken as the QDateTime gives them, with no zone conversion.
                number(row, column, xfOf(DateTime, bold), day + when.time().msecsSinceStartOfDay() / 86400000.0);
            } else if (when.isValid()) {
                text(row, column, bold, when.toString(u"dd/MM/yyyy HH:mm"_s));
            }
            return;
        }
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Float:
        case QMetaType::Double: {
            const double v = value.toDouble();
            if (std::isfinite(v))
                number(row, column, xfOf(General, bold), v);
            return;
        }
        default:
            text(row, column, bold, value.toString());
        }
    }

    // Writes the block's ROW records and then its cells, and moves the sheet's end along. Besides
    // full blocks, it has to run before a new sheet and before finish() reads the spool, or the
    // last rows, when fewer than 32, would be lost.
    void flushBlock()
    {
        if (rowsInBlock == 0)
            return;
        if (spool.write(rowRecords.data) != rowRecords.data.size()
            || spool.write(cellRecords.data) != cellRecords.data.size())
            failWriting(spool.errorString());
        rowRecords.data.clear();
        cellRecords.data.clear();
        rowsInBlock = 0;
        sheets.back().cellsEnd = spool.pos();
    }

    QByteArray sheetHead(const Sheet &sheet) const
    {
        Bytes out;
        bof(out, 0x0010);
        // Group rows stand above their rows, so the outline's buttons go above too.
        const int levels = sheet.maxLevel > 0 ? sheet.maxLevel + 1 : 0;
        // A deepest level of 2 gives levels = 3 and a gutter of 12 * 3 + 5 = 41; a sheet with no
        // groups gets zeros.
        simpleRecord(out, RecGuts, {quint16(levels ? 12 * levels + 5 : 0), 0, quint16(levels), 0});
        // Bit 0x0040 stands for summaries below their rows, so it stays clear.
        simpleRecord(out, RecWsBool, {0x0481 & ~0x0040});
        simpleRecord(out, RecDefColWidth, {8});
        for (int i = 0; i < columns.size(); ++i) {
            const double width = std::clamp(columns.at(i).width, 0.0, 255.0);
            out.begin(RecColInfo);
            out.u16(quint16(i));
            out.u16(quint16(i));
            // Widths are in 1/256 of a character: 10 becomes 2560. The clamp to 255 keeps the
            // product, at most 65280, within 16 bits.
            out.u16(quint16(std::lround(width * 256)));
            out.u16(FirstCellXf);
            out.u16(0);
            out.u16(0);
            out.end();
        }
        out.begin(RecDimensions);
        out.u32(0);
        out.u32(quint32(sheet.rows));
        out.u16(0);
        out.u16(quint16(columns.size()));
        out.u16(0);
        out.end();
        return out.data;
    }

    // A record holds at most this many merged ranges.
    static constexpr int MergesPerRecord = (MaxRecordData - 2) / 8;

    // finish() calls this twice for each sheet, once for the size and once for the bytes, so it
    // must give the same result both times.
    QByteArray sheetTail(const Sheet &sheet, bool first) const
    {
        Bytes out;
        out.begin(RecWindow2);
        out.u16(first ? 0x06B6 : 0x00B6); // grid, headers, zeros, outline symbols; the first sheet selected
        out.u16(0);
        out.u16(0);
        out.u32(64); // header colour: automatic
        out.u16(0);
        out.u16(0);
        out.u32(0);
        out.end();
        const QList<quint16> &spanning = sheet.spanningRows;
        // Long lists are split over several records: 1500 headings make one of 1027 and one of
        // 473. With a single column there is nothing to merge.
        for (qsizetype first = 0; first < spanning.size() && columns.size() > 1; first += MergesPerRecord) {
            const qsizetype count = std::min<qsizetype>(MergesPerRecord, spanning.size() - first);
            out.begin(RecMergedCells);
            out.u16(quint16(count));
            for (qsizetype i = first; i < first + count; ++i) {
                out.u16(spanning[i]);
                out.u16(spanning[i]);
                out.u16(0);
                out.u16(quint16(columns.size() - 1));
            }
            out.end();
        }
        simpleRecord(out, RecEof, {});
        return out.data;
    }

    // The shared-string table: strings go on in CONTINUE records when one
    // record is full. A string's length and flags never split; its
    // characters may, and each continuation then starts with the flags byte
    // again. A surrogate pair is never split.
    void sharedStrings(Bytes &out) const
    {
        // Strings are indexed in buckets that grow with the table, so there are at most 128
        // entries: 10000 strings give buckets of 79 and 127 entries, which fit easily in one
        // record.
        const quint32 bucketSize = std::max<quint32>(8, quint32(strings.size()) / 128 + 1);
        struct Bucket
        {
            quint32 position;
            quint16 offset;
        };
        std::vector<Bucket> buckets;

        out.begin(RecSst);
        out.u32(textCells);
        out.u32(quint32(strings.size()));
        for (qsizetype i = 0; i < strings.size(); ++i) {
            const QString &s = strings.at(i);
            const bool wide = needsWide(s);
            const int unit = wide ? 2 : 1;
            // Bytes the first character needs: 4 for a surrogate pair, as both halves must fit,
            // and none for an empty string.
            const int first = s.isEmpty() ? 0 : (wide && s.at(0).isHighSurrogate() ? 4 : unit);
            // Starts a new record if the three bytes of length and flags and the first character
            // do not fit together. This also makes sure that the loop below can take at least one
            // unit on its first turn.
            if (out.recordData() + 3 + first > MaxRecordData) {
                out.end();
                out.begin(RecContinue);
            }
            // Comes after the possible new record and before the length is written, as it notes
            // where the string itself begins: once from the start of the stream, which the globals
            // open, and once from its record's header.
            if (i % bucketSize == 0)
                buckets.push_back({quint32(out.data.size()), quint16(out.data.size() - out.recordStart())});
            out.u16(quint16(s.size()));
            out.u8(wide ? 1 : 0);
            qsizetype at = 0;
            while (at < s.size()) {
                // A first string of 32767 narrow characters finds 8224 - 11 = 8213 bytes left in
                // its record. Continuations hold 8223, as the flags byte takes one, so the string
                // is cut into 8213, 8223, 8223 and 8108.
                qsizetype take = std::min<qsizetype>((MaxRecordData - out.recordData()) / unit, s.size() - at);
                if (take < s.size() - at && take > 0 && s.at(at + take - 1).isHighSurrogate())
                    --take;
                appendChars(out, QStringView(s).mid(at, take), wide);
                at += take;
                if (at < s.size()) {
                    out.end();
                    out.begin(RecContinue);
                    out.u8(wide ? 1 : 0);
                }
            }
        }
        out.end();

        out.begin(RecExtSst);
        out.u16(quint16(bucketSize));
        for (const Bucket &b : buckets) {
            out.u32(b.position);
            out.u16(b.offset);
            out.u16(0);
        }
        out.end();
    }

    // The sheets' offsets depend on the size of this very block, so the RecBoundSheet records are
    // written with zeros and filled in once the rest is done. `sheetSizes` needs one entry for
    // each sheet, in order.
    QByteArray globals(const std::vector<qint64> &sheetSizes) const
    {
        Bytes out;
        bof(out, 0x0005);
        simpleRecord(out, RecCodePage, {1200}); // UTF-16
        out.begin(RecWindow1);
        out.u16(0);
        out.u16(0);
        out.u16(0x4000);
        out.u16(0x2000);
        out.u16(0x0038); // horizontal and vertical scroll bars, sheet tabs
        out.u16(0);      // active sheet
        out.u16(0);      // first visible tab
        out.u16(1);      // selected sheets
        out.u16(0x0258); // tab bar width ratio
        out.end();
        simpleRecord(out, RecDateMode, {0}); // serials count from 1900
        // Four normal fonts fill indexes 0 to 3, which makes the bold one the fifth record, with
        // index 5.
        for (int i = 0; i < 4; ++i)
            font(out, false);
        font(out, true);
        const std::pair<quint16, QString> formats[] = {{DateFormat, u"dd/mm/yyyy"_s},
                                                       {DateTimeFormat, u"dd/mm/yyyy hh:mm"_s}};
        for (const auto &[index, code] : formats) {
            out.begin(RecFormat);
            out.u16(index);
            longString(out, code);
            out.end();
        }
        for (int i = 0; i < FirstCellXf; ++i)
            xf(out, 0, 0, true);
        // Follows the order of Format, and each turn of the loop writes normal before bold; xfOf()
        // counts on both.
        const quint16 formatCodes[FormatCount] = {0, BuiltInAmountFormat, DateFormat, DateTimeFormat};
        for (int format = 0; format < FormatCount; ++format) {
            xf(out, 0, formatCodes[format], false);
            xf(out, BoldFont, formatCodes[format], false);
        }
        out.begin(RecStyle);
        out.u16(0x8000); // built-in style on XF 0
        out.u8(0);       // Normal
        out.u8(0xFF);
        out.end();

        std::vector<qsizetype> offsetAt;
        for (const Sheet &sheet : sheets) {
            out.begin(RecBoundSheet);
            offsetAt.push_back(out.data.size());
            out.u32(0);
            out.u8(0); // visible
            out.u8(0); // worksheet
            shortString(out, sheet.name);
            out.end();
        }
        sharedStrings(out);
        simpleRecord(out, RecEof, {});

        // The first sheet begins right where the globals end, and later ones after those before
        // them: with globals of 5000 bytes and a first sheet of 3000, the offsets are 5000 and
        // 8000.
        qint64 position = out.data.size();
        for (size_t i = 0; i < sheets.size(); ++i) {
            qToLittleEndian(quint32(position), out.data.data() + offsetAt[i]);
            position += sheetSizes[i];
        }
        return out.data;
    }
};

XlsWriter::XlsWriter(const QString &sheetName, const QList<XlsColumn> &columns, Header header)
    : d(std::make_unique<Private>())
{
    d->baseName = sheetName;
    d->columns = columns.mid(0, MaxColumns);
    d->headerRow = header == Header::Bold;
    if (!d->spool.open())
        failWriting(d->spool.errorString());
    // Comes last, as it reads the name, the columns and the header choice and asks the open spool
    // for its position.
    d->startSheet();
}

XlsWriter::~XlsWriter() = default;

int XlsWriter::sheetCount() const
{
    return int(d->sheets.size());
}

void XlsWriter::addRow(const QList<QVariant> &cells, int outlineLevel, RowStyle style)
{
    if (d->finished)
        return;
    // The header counts as a row: with it a sheet takes 65535 rows of data, so 70000 rows fill one
    // sheet and leave 4465 for the second.
    if (d->sheets.back().rows == MaxRowsPerSheet)
        d->startSheet();
    d->writeRow(cells, std::clamp(outlineLevel, 0, MaxOutlineLevel), style == RowStyle::Bold);
}

void XlsWriter::addSpanningRow(const QVariant &value, RowStyle style)
{
    if (d->finished)
        return;
    if (d->sheets.back().rows == MaxRowsPerSheet)
        d->startSheet();
    // Notes the row number before writeRow() raises it, and after the possible change of sheet, so
    // that the merge lands in the sheet that gets the row.
    d->sheets.back().spanningRows.append(quint16(d->sheets.back().rows));
    d->writeRow({value}, 0, style == RowStyle::Bold);
}

// Works out all sizes first, then writes the globals and, for each sheet, its head, its spooled
// rows and its tail. The offsets in the globals hold only if exactly the bytes counted are
// written, in this order.
void XlsWriter::finish(QIODevice &device)
{
    if (d->finished)
        return;
    // Set before any work, so a finish() that throws leaves the writer spent as well.
    d->finished = true;
    d->flushBlock();
    if (!d->spool.flush())
        failWriting(d->spool.errorString());

    std::vector<QByteArray> heads;
    std::vector<qint64> sizes;
    for (size_t i = 0; i < d->sheets.size(); ++i) {
        const Private::Sheet &sheet = d->sheets[i];
        heads.push_back(d->sheetHead(sheet));
        sizes.push_back(heads.back().size() + (sheet.cellsEnd - sheet.cellsStart) + d->sheetTail(sheet, i == 0).size());
    }
    const QByteArray globals = d->globals(sizes);

    static const bool initialised = [] {
        gsf_init();
        return true;
    }();
    Q_UNUSED(initialised);

    // Declared in this order so that the stream goes before the compound
    // file, and that before the sink it writes to.
    const std::unique_ptr<GsfOutput, Unref> sink(wrapDevice(device));
    const std::unique_ptr<GsfOutfile, Unref> ole(gsf_outfile_msole_new(sink.get()));
    const std::unique_ptr<GsfOutput, Unref> stream(ole ? gsf_outfile_new_child(ole.get(), "Workbook", FALSE) : nullptr);
    if (!stream)
        failWriting(gsfReason(sink.get(), nullptr));
    auto put = [&](const char *data, qint64 size) {
        // The compound file does not always pass on the sink's refusal.
        if (size > 0 && (!gsf_output_write(stream.get(), size_t(size), reinterpret_cast<const guint8 *>(data))
                         || gsf_output_error(sink.get())))
            failWriting(gsfReason(sink.get(), stream.get()));
    };

    put(globals.constData(), globals.size());
    QByteArray chunk;
    for (size_t i = 0; i < d->sheets.size(); ++i) {
        const Private::Sheet &sheet = d->sheets[i];
        put(heads[i].constData(), heads[i].size());
        if (!d->spool.seek(sheet.cellsStart))
            failWriting(d->spool.errorString());
        for (qint64 left = sheet.cellsEnd - sheet.cellsStart; left > 0;) {
            chunk = d->spool.read(std::min<qint64>(left, 1 << 20));
            // An empty read means an error or an early end; without this test the loop would never
            // finish.
            if (chunk.isEmpty())
                failWriting(d->spool.errorString());
            put(chunk.constData(), chunk.size());
            left -= chunk.size();
        }
        const QByteArray tail = d->sheetTail(sheet, i == 0);
        put(tail.constData(), tail.size());
    }

    // The stream is closed before the compound file, which completes its directory and header only
    // on closing. Those last writes can fail too, so the sink is asked once more.
    if (!gsf_output_close(stream.get()) || !gsf_output_close(GSF_OUTPUT(ole.get())) || gsf_output_error(sink.get()))
        failWriting(gsfReason(sink.get(), stream.get()));
    if (!gsf_output_is_closed(sink.get()))
        gsf_output_close(sink.get());
    d->spool.close();
}
