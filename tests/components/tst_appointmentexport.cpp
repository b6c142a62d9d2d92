// SPDX-License-Identifier: GPL-3.0-or-later
#include "SchedulerTimes.h"
#include "XlsReaders.h"
#include "components/appointments/AppointmentExport.h"
#include "components/appointments/SchedulerTexts.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A timed, reminded, labelled appointment and an all-day one with an
// unknown state, no reminder and no label.
QList<Appointment> fixture()
{
    Appointment meeting;
    meeting.caption = u"Riunione"_s;
    meeting.location = u"Sede"_s;
    meeting.message = u"Bilancio"_s;
    meeting.start = at("2027-03-01T09:00");
    meeting.finish = at("2027-03-01T10:30");
    // State 2 counts from zero to the third state caption, Occupato. The holiday's 7 lies beyond
    // the four captions installed in initTestCase, so its Stato cell is expected to be empty.
    meeting.state = 2;
    meeting.setOption(Appointment::ReminderOn, true);
    meeting.reminderDate = at("2027-03-01T08:45");
    meeting.label = 1;

    Appointment holiday;
    holiday.caption = u"Ferie"_s;
    holiday.setOption(Appointment::AllDay, true);
    holiday.start = at("2027-08-02T00:00");
    holiday.finish = at("2027-08-03T00:00");
    holiday.state = 7;
    return {meeting, holiday};
}

// Passed to the export as its label lookup. Any number other than 1 gives Lavoro, a word found in
// no expected output, so captioning the unlabelled holiday would show up where an empty cell is
// expected.
QString labelCaption(int label)
{
    return label == 1 ? u"Importante"_s : u"Lavoro"_s;
}

// The bytes of a UTF-16 little-endian file with its byte-order mark, one
// CR LF after each line, spelled out without the code under test.
QByteArray utf16FileOf(const QStringList &lines)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QString &line : lines) {
        // The joined line is made into one QString that lives for the whole loop, so the line end
        // goes through the same byte splitting as the text.
        for (QChar c : QString(line + u"\r\n"_s)) {
            // Low byte first: the à of Località, U+00E0, becomes E0 00, and CR becomes 0D 00.
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
    }
    return bytes;
}

}

// The calendar's export to a text file and to a workbook.
class TestAppointmentExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Code that consults the default locale gets Italian from here on, so the expected texts
        // do not depend on the settings of the machine running the test.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        // Installed once, before the first test. Two pairs of words are in play: the all-day row
        // answers Si or No, while the reminder row answers TRUE or FALSE, so mixing the pairs up
        // breaks the comparison.
        SchedulerTexts::install({
            {u"secxSubject"_s, u"Oggetto"_s},       {u"secxLocation"_s, u"Località"_s},
            {u"secxDescription"_s, u"Descrizione"_s}, {u"secxAllDay"_s, u"Tutto il giorno"_s},
            {u"secxStart"_s, u"inizio"_s},          {u"secxFinish"_s, u"Fine"_s},
            {u"secxState"_s, u"Stato"_s},           {u"secxReminder"_s, u"Reminder"_s},
            {u"secxReminderDate"_s, u"ReminderDate"_s}, {u"secxCategories"_s, u"Categories"_s},
            {u"secxYes"_s, u"Si"_s},                {u"secxNo"_s, u"No"_s},
            {u"secxTrue"_s, u"TRUE"_s},             {u"secxFalse"_s, u"FALSE"_s},
            {u"scxFree"_s, u"Libero"_s},            {u"scxTentative"_s, u"Provvisorio"_s},
            {u"scxBusy"_s, u"Occupato"_s},          {u"scxOutOfOffice"_s, u"Fuori ufficio"_s},
            {u"scxEventLabel0"_s, u"Importante"_s},
        });
    }

    void textFileBytes()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        AppointmentExport::writeText(fixture(), labelCaption, buffer);
        // Each column is as wide as its longest text plus two spaces. Tutto il giorno has 15
        // characters, giving 17; a date with its time has 16, giving 18; so each line has 35
        // characters. An appointment takes twelve lines: a heading, ten fields and a blank line
        // that is padded as well.
        const QByteArray expected = utf16FileOf({
            u"Event 0                            "_s,
            u"Oggetto          Riunione          "_s,
            u"Località         Sede              "_s,
            u"Descrizione      Bilancio          "_s,
            u"Tutto il giorno  No                "_s,
            u"inizio           01/03/2027 09:00  "_s,
            u"Fine             01/03/2027 10:30  "_s,
            u"Stato            Occupato          "_s,
            u"Reminder         TRUE              "_s,
            u"ReminderDate     01/03/2027 08:45  "_s,
            u"Categories       Importante        "_s,
            u"                                   "_s,
            u"Event 1                            "_s,
            u"Oggetto          Ferie             "_s,
            u"Località                           "_s,
            u"Descrizione                        "_s,
            u"Tutto il giorno  Si                "_s,
            u"inizio           02/08/2027 00:00  "_s,
            u"Fine             03/08/2027 00:00  "_s,
            u"Stato                              "_s,
            u"Reminder         FALSE             "_s,
            u"ReminderDate                       "_s,
            u"Categories                         "_s,
            u"                                   "_s,
        });
        QCOMPARE(buffer.data(), expected);
    }

    void descriptionOfSeveralLinesStaysOnOneLine()
    {
        QList<Appointment> appointments = fixture().mid(0, 1);
        // One CR LF and one bare LF: each must turn into a single space, since a line break left
        // in the text would split the row and upset the count of lines below.
        appointments[0].message = u"Prima riga\r\nseconda\nterza"_s;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        AppointmentExport::writeText(appointments, labelCaption, buffer);
        // Skips the two bytes of the byte-order mark and halves the remaining size, because
        // fromUtf16 counts 16-bit units and not bytes.
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer.data().constData() + 2),
                                                (buffer.size() - 2) / 2);
        const QStringList lines = text.split(u"\r\n"_s);
        QCOMPARE(lines.size(), 13); // twelve rows, then nothing after the last CR LF
        QVERIFY2(lines[3].startsWith(u"Descrizione      Prima riga seconda terza"_s), qPrintable(lines[3]));
    }

    void workbookReadBack()
    {
        QTemporaryDir dir;
        // The name is given without an extension; writeFile adds the one of the format and returns
        // the path it really wrote, which is the path to read back.
        const QString path = AppointmentExport::writeFile(fixture(), labelCaption, dir.filePath(u"Organizer"_s),
                                                          AppointmentExport::Format::Excel);
        QCOMPARE(path, dir.filePath(u"Organizer.xls"_s));
        QString missing;
        // A text in missing means the reader could not be used here, and the test is then skipped
        // instead of failed.
        const QJsonArray sheets = XlsReaders::readWithXlrd(path, &missing);
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        QCOMPARE(sheets.size(), 1);
        const QJsonArray rows = sheets[0].toObject()[u"rows"_s].toArray();
        // The closing empty row holds no cell, so a reader ends the sheet before it.
        QCOMPARE(rows.size(), 23);
        // A cell is itself an array: its kind at index 0, its value at 1 and its bold flag at 3.
        // Rows and columns count from zero.
        auto cell = [&](int row, int column) { return rows[row].toArray()[column].toArray(); };
        // No header row: the first block's heading comes first, in bold,
        // spanning both columns.
        QCOMPARE(cell(0, 0)[1].toString(), u"Event 0"_s);
        QVERIFY(cell(0, 0)[3].toBool());
        // A merged range is first row, end row, first column, end column, with both ends
        // exclusive. The second block begins at row 12, after the twelve rows of the first, hence
        // 12, 13, 0, 2.
        const QJsonArray merged = sheets[0].toObject()[u"merged"_s].toArray();
        QCOMPARE(merged.size(), 2);
        QCOMPARE(merged[0].toArray(), (QJsonArray{0, 1, 0, 2}));
        QCOMPARE(merged[1].toArray(), (QJsonArray{12, 13, 0, 2}));
        QCOMPARE(cell(0, 1)[0].toString(), u"empty"_s);
        QCOMPARE(cell(2, 0)[1].toString(), u"Località"_s);
        QCOMPARE(cell(4, 1)[1].toString(), u"No"_s);
        // Dates stay dates.
        QCOMPARE(cell(5, 1)[0].toString(), u"date"_s);
        QCOMPARE(cell(5, 1)[1].toString(), u"2027-03-01T09:00:00"_s);
        QCOMPARE(cell(9, 1)[1].toString(), u"2027-03-01T08:45:00"_s);
        QCOMPARE(cell(10, 1)[1].toString(), u"Importante"_s);
        QCOMPARE(cell(11, 0)[0].toString(), u"empty"_s);
        QCOMPARE(cell(12, 0)[1].toString(), u"Event 1"_s);
        // Row 20 is the ninth row of the second block, 12 + 8, its reminder. The two rows after
        // it, reminder date and label, are empty because the holiday has neither.
        QCOMPARE(cell(20, 1)[1].toString(), u"FALSE"_s);
        QCOMPARE(cell(21, 1)[0].toString(), u"empty"_s);
        QCOMPARE(cell(22, 1)[0].toString(), u"empty"_s);
    }

    void fileNameTakesTheChosenFormat_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("excel");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension, text") << u"Organizer"_s << false << u"Organizer.txt"_s;
        // An extension of the other format is replaced, not added to: the result is Organizer.txt
        // and not Organizer.xls.txt.
        QTest::newRow("workbook name, text") << u"Organizer.xls"_s << false << u"Organizer.txt"_s;
        QTest::newRow("text name, workbook") << u"Organizer.txt"_s << true << u"Organizer.xls"_s;
        // Cutting at the last dot of the whole path would give a.xls, so the search for an
        // extension has to stay within the file name.
        QTest::newRow("dot in the folder only") << u"a.b/Organizer"_s << true << u"a.b/Organizer.xls"_s;
    }

    // "Organizer" with the text format writes Organizer.txt and nothing else.
    void fileNameTakesTheChosenFormat()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, excel);
        QFETCH(QString, written);
        QTemporaryDir dir;
        // Made for each row though one row alone uses it. The listing below takes files only, so
        // the empty folder does not disturb the other rows.
        QVERIFY(QDir(dir.path()).mkpath(u"a.b"_s));
        const auto format = excel ? AppointmentExport::Format::Excel : AppointmentExport::Format::Text;
        QCOMPARE(AppointmentExport::fileName(chosen, format), written);
        QCOMPARE(AppointmentExport::writeFile(fixture(), labelCaption, dir.filePath(chosen), format),
                 dir.filePath(written));
        QStringList files;
        // Subfolders are searched too, so a second file written under another name or in another
        // folder makes the comparison fail.
        QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(dir.path()).relativeFilePath(it.next());
        QCOMPARE(files, QStringList{written});
    }
};

QTEST_GUILESS_MAIN(TestAppointmentExport)
#include "tst_appointmentexport.moc"
