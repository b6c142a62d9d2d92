// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/Errors.h"
#include "components/spreadsheet/XlsWriter.h"
#include "components/values/Currency.h"

#include "XlsReaders.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Accepts the first `room` bytes and refuses the rest, as a full disk does.
class FullDevice : public QIODevice
{
public:
    // Opened at once, so a test can pass it straight to finish().
    explicit FullDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }
    // Must stay false: for a sequential device pos() is always 0, and the check in writeData()
    // would then look at each write alone instead of the total.
    bool isSequential() const override { return false; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override
    {
        // A write that doesn't fit is refused whole, never in part. With room for 20000, a block
        // of 512 at position 19968 would end at 20480 and fails, while one ending exactly at 20000
        // passes.
        if (pos() + size > m_room) {
            setErrorString(u"No space left on device"_s);
            return -1;
        }
        // The bytes are dropped, but reporting them as written makes QIODevice move pos() on,
        // which is how the space gets used up.
        return size;
    }

private:
    qint64 m_room;
};

QString longText()
{
    // Over one record of the string table, with emoji (surrogate pairs)
    // sitting on every possible split point.
    QString text;
    // Every third piece, starting with the first, is the emoji of two UTF-16 units, and the others
    // have three, so a round is 8 units. The loop ends after 2500 rounds at exactly 20000, with a
    // surrogate pair at 0, 8, 16 and so on.
    for (int i = 0; text.size() < 20000; ++i)
        text += i % 3 ? u"à€b"_s : u"💶"_s;
    return text;
}

}

class tst_XlsWriter : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Fills the writer first and opens the file only for finish(). The file is closed on return,
    // so an outside reader finds it complete. An empty path means it could not be opened.
    QString write(const QString &name, const std::function<void(XlsWriter &)> &fill,
                  const QList<XlsColumn> &columns)
    {
        XlsWriter writer(u"Prova"_s, columns);
        fill(writer);
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        writer.finish(file);
        return path;
    }

    // Row 0 is the header, so the first added row is 1. A cell is an array of kind, value, number
    // format and bold. An index out of range gives an empty array instead of stopping the test, so
    // the comparison that follows fails.
    static QJsonArray cell(const QJsonArray &sheets, int sheet, int row, int column)
    {
        return sheets[sheet].toObject()[u"rows"_s].toArray()[row].toArray()[column].toArray();
    }

private Q_SLOTS:
    void valuesKeepTheirTypes_data()
    {
        // "expected" is the value as the reader reports it, not as it was added: numbers of any
        // kind come back as doubles, dates as ISO text.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<QString>("format");

        QTest::newRow("accented") << QVariant(u"Perché però è già più"_s) << "text"
                                  << QVariant(u"Perché però è già più"_s) << "General";
        QTest::newRow("emoji") << QVariant(u"Pagato 💶 🎉"_s) << "text" << QVariant(u"Pagato 💶 🎉"_s) << "General";
        QTest::newRow("long text") << QVariant(longText()) << "text" << QVariant(longText()) << "General";
        // Units are ten-thousandths, so -1234567 is -123.4567. All four decimals must survive
        // although the format shows two.
        QTest::newRow("negative amount") << QVariant::fromValue(Currency::fromUnits(-1234567)) << "number"
                                         << QVariant(-123.4567) << "#,##0.00";
        QTest::newRow("amount") << QVariant::fromValue(Currency::fromInteger(250)) << "number" << QVariant(250.0)
                                << "#,##0.00";
        QTest::newRow("integer") << QVariant(qint64(42)) << "number" << QVariant(42.0) << "General";
        QTest::newRow("date") << QVariant(QDate(2024, 2, 29)) << "date" << QVariant(u"2024-02-29T00:00:00"_s)
                              << "dd/mm/yyyy";
        // Excel counts a 29 February 1900 that never was, so day numbers agree with the calendar
        // only from 1 March 1900. Earlier dates, as in the next row, are written as text to keep
        // the day right.
        QTest::newRow("first safe date") << QVariant(QDate(1900, 3, 1)) << "date"
                                         << QVariant(u"1900-03-01T00:00:00"_s) << "dd/mm/yyyy";
        QTest::newRow("date Excel miscounts") << QVariant(QDate(1900, 2, 10)) << "text"
                                              << QVariant(u"10/02/1900"_s) << "General";
        QTest::newRow("date and time") << QVariant(QDateTime(QDate(2023, 12, 31), QTime(18, 30)))
                                       << "date" << QVariant(u"2023-12-31T18:30:00"_s) << "dd/mm/yyyy hh:mm";
        QTest::newRow("true") << QVariant(true) << "bool" << QVariant(true) << "General";
        QTest::newRow("false") << QVariant(false) << "bool" << QVariant(false) << "General";
        // Null, empty text and an invalid date all end as an empty cell with no special format.
        QTest::newRow("null") << QVariant() << "empty" << QVariant(u""_s) << "General";
        QTest::newRow("empty text") << QVariant(u""_s) << "empty" << QVariant(u""_s) << "General";
        QTest::newRow("invalid date") << QVariant(QDate()) << "empty" << QVariant(u""_s) << "General";
    }

    void valuesKeepTheirTypes()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, kind);
        QFETCH(QVariant, expected);
        QFETCH(QString, format);

        // A text before the value, so the cell of the value sits after others in the string table.
        const QString path = write(u"value.xls"_s, [&](XlsWriter &w) { w.addRow({u"prima"_s, value, 1}); },
                                   {{u"A"_s, 10}, {u"Valore"_s, 20}, {u"C"_s, 5}});
        // The reader puts a message here when it can't be used; the test is then skipped, not
        // failed.
        QString missing;
        const QJsonArray sheets = XlsReaders::readWithXlrd(path, &missing);
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        QCOMPARE(sheets.size(), 1);
        const QJsonArray got = cell(sheets, 0, 1, 1);
        QCOMPARE(got[0].toString(), kind);
        // Numbers are compared as doubles, with the small tolerance QCOMPARE allows them. Other
        // kinds must match as they are.
        if (expected.typeId() == QMetaType::Double)
            QCOMPARE(got[1].toDouble(), expected.toDouble());
        else
            QCOMPARE(got[1].toVariant(), expected);
        QCOMPARE(got[2].toString(), format);
        QCOMPARE(got[3].toBool(), false);
        // The cell after the value is checked too: a value of the wrong length in the file could
        // spoil what follows it.
        QCOMPARE(cell(sheets, 0, 1, 2)[1].toDouble(), 1.0);
    }

    void headerIsBoldAndOutlineLevelsAreKept()
    {
        const QString path = write(u"outline.xls"_s, [](XlsWriter &w) {
            // The arguments after the values are the outline level and the row style. Left out,
            // they give level 0 and no bold, as other tests here rely on.
            w.addRow({u"Gruppo: Rossi (2)"_s, QVariant::fromValue(Currency::fromInteger(-30))}, 0, XlsWriter::RowStyle::Bold);
            w.addRow({u"prima rata"_s, QVariant::fromValue(Currency::fromInteger(-10))}, 1);
            w.addRow({u"seconda rata"_s, QVariant::fromValue(Currency::fromInteger(-20))}, 1);
            w.addRow({u"Gruppo: Bianchi (1)"_s, QVariant::fromValue(Currency::fromInteger(5))}, 0, XlsWriter::RowStyle::Bold);
        }, {{u"Descrizione"_s, 30}, {u"Importo"_s, 12}});
        QString missing;
        const QJsonArray sheets = XlsReaders::readWithXlrd(path, &missing);
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QJsonObject sheet = sheets[0].toObject();
        QCOMPARE(sheet[u"name"_s].toString(), u"Prova"_s);
        QCOMPARE(cell(sheets, 0, 0, 0)[1].toString(), u"Descrizione"_s);
        QVERIFY(cell(sheets, 0, 0, 1)[3].toBool());
        QVERIFY(cell(sheets, 0, 1, 1)[3].toBool());
        QVERIFY(!cell(sheets, 0, 2, 1)[3].toBool());
        QCOMPARE(cell(sheets, 0, 1, 1)[1].toDouble(), -30.0);
        // Bold must not cost the amount its number format: the cell needs both at once.
        QCOMPARE(cell(sheets, 0, 1, 1)[2].toString(), u"#,##0.00"_s);
        // One level per row, the header included: its 0 comes first, then 0, 1, 1, 0 for the four
        // added rows.
        QCOMPARE(sheet[u"levels"_s].toArray(), QJsonArray({0, 0, 1, 1, 0}));
    }

    void rowsGoOnInNewSheetsWithTheHeader()
    {
        // Every row a distinct text, so the string table spans many records.
        const int total = 70000;
        const QString path = write(u"big.xls"_s, [&](XlsWriter &w) {
            for (int i = 1; i <= total; ++i)
                w.addRow({u"Scadenza n° %1"_s.arg(i), QDate(2024, 1, 1).addDays(i % 366), i});
            // The count is already right before finish(), because addRow() starts the second sheet
            // itself.
            QCOMPARE(w.sheetCount(), 2);
        }, {{u"Descrizione"_s, 30}, {u"Data"_s, 12}, {u"Numero"_s, 8}});

        QString missing;
        const QJsonArray sheets = XlsReaders::readWithXlrd(path, &missing);
        // A missing reader doesn't skip the test here as it does elsewhere, since the second
        // reader further down can still check the same file.
        if (missing.isEmpty()) {
            QCOMPARE(sheets.size(), 2);
            const QJsonArray first = sheets[0].toObject()[u"rows"_s].toArray();
            const QJsonArray second = sheets[1].toObject()[u"rows"_s].toArray();
            QCOMPARE(first.size(), XlsWriter::MaxRowsPerSheet);
            // A sheet holds 65536 rows, one of them the header, so the first takes 65535 of the
            // 70000. The other 4465 and a repeated header make 4466.
            QCOMPARE(second.size(), total - (XlsWriter::MaxRowsPerSheet - 1) + 1);
            QCOMPARE(sheets[1].toObject()[u"name"_s].toString(), u"Prova (2)"_s);
            QCOMPARE(cell(sheets, 1, 0, 0)[1].toString(), u"Descrizione"_s);
            // The header is row 0, so row number and text number agree on the first sheet, and the
            // next text opens the second sheet at row 1.
            QCOMPARE(cell(sheets, 0, 65535, 0)[1].toString(), u"Scadenza n° 65535"_s);
            QCOMPARE(cell(sheets, 1, 1, 0)[1].toString(), u"Scadenza n° 65536"_s);
            QCOMPARE(cell(sheets, 1, second.size() - 1, 0)[1].toString(), u"Scadenza n° 70000"_s);
            QCOMPARE(cell(sheets, 1, second.size() - 1, 2)[1].toDouble(), 70000.0);
            // A sample of 66 rows spread over the sheet, enough to notice texts that slip out of
            // step with their rows.
            for (int i = 1; i < first.size(); i += 997)
                QCOMPARE(first[i].toArray()[0].toArray()[1].toString(), u"Scadenza n° %1"_s.arg(i));
        } else {
            qInfo("%s", qPrintable(missing));
        }

        // A directory named after the test keeps the converted sheets apart from those of the
        // other test that converts.
        QDir(m_dir.path()).mkpath(QTest::currentTestFunction());
        const XlsReaders::SsconvertResult converted
            = XlsReaders::readWithSsconvert(path, m_dir.filePath(QTest::currentTestFunction()), &missing);
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        // Unlike a missing converter, one that runs and rejects the file is a failure, shown with
        // its own messages.
        QVERIFY2(converted.ok, qPrintable(converted.diagnostics));
        QCOMPARE(converted.sheets.size(), 2);
        // The text ends in a newline, and without SkipEmptyParts that would count as one more
        // line.
        const QStringList lines = converted.sheets[1].split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), total - (XlsWriter::MaxRowsPerSheet - 1) + 1);
        QCOMPARE(lines.first(), u"Descrizione,Data,Numero"_s);
        // 70000 % 366 is 94, and 94 days after 1 January 2024 is 4 April. The converter quotes the
        // text, which contains spaces.
        QCOMPARE(lines.last(), u"\"Scadenza n° 70000\",2024/04/04,70000"_s);
    }

    void gnumericReadsEveryKindOfCell()
    {
        const QString path = write(u"kinds.xls"_s, [](XlsWriter &w) {
            w.addRow({u"Perché 💶"_s, QVariant::fromValue(Currency::fromUnits(-125000)), QDate(2024, 5, 31), true, QVariant()}, 1);
            w.addRow({longText(), QVariant(), QVariant(), false, 7});
        }, {{u"Testo"_s, 20}, {u"Importo"_s, 10}, {u"Data"_s, 10}, {u"Saldata"_s, 8}, {u"N"_s, 4}});
        QString missing;
        QDir(m_dir.path()).mkpath(QTest::currentTestFunction());
        const XlsReaders::SsconvertResult converted
            = XlsReaders::readWithSsconvert(path, m_dir.filePath(QTest::currentTestFunction()), &missing);
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        QVERIFY2(converted.ok, qPrintable(converted.diagnostics));
        QCOMPARE(converted.sheets.size(), 1);
        const QStringList lines = converted.sheets[0].split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        // -125000 units are -12.5. The null at the end leaves nothing after the last comma.
        QCOMPARE(lines[1], u"\"Perché 💶\",-12.5,2024/05/31,TRUE,"_s);
        // Two empty cells between the text and FALSE make three commas. The long text has no
        // spaces, so it comes unquoted.
        QCOMPARE(lines[2], longText() + u",,,FALSE,7"_s);
    }

    void aRefusingDeviceIsAnError()
    {
        XlsWriter writer(u"Prova"_s, {{u"A"_s, 10}});
        // The texts alone have 43890 characters, far more than the 20000 bytes the device takes,
        // so finish() can't end before a write is refused.
        for (int i = 0; i < 5000; ++i)
            writer.addRow({u"riga %1"_s.arg(i)});
        FullDevice device(20000);
        try {
            writer.finish(device);
            QFAIL("a refused write went unnoticed");
        } catch (const Error &e) {
            // The device's own reason has to be in the message, so that the user learns why the
            // export failed.
            QVERIFY2(e.message().contains(u"No space left on device"_s), qPrintable(e.message()));
        }
    }

    void writesIntoAnyDevice()
    {
        XlsWriter writer(u"Prova"_s, {{u"A"_s, 10}});
        writer.addRow({u"uno"_s});
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        writer.finish(buffer);
        // The compound file's signature.
        QVERIFY(buffer.data().startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")));
        // A compound file is made of 512-byte sectors, so the last one must be filled up even for
        // a single short row.
        QCOMPARE(buffer.data().size() % 512, 0);
    }
};

QTEST_GUILESS_MAIN(tst_XlsWriter)
#include "tst_xlswriter.moc"
