// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/appointments/AppointmentExport.h"

#include "components/Errors.h"
#include "components/appointments/SchedulerLabels.h"
#include "components/appointments/SchedulerTexts.h"
#include "components/files/AtomicFile.h"
#include "components/files/FileNames.h"
#include "components/spreadsheet/XlsWriter.h"
#include "components/values/DateText.h"

#include <QFileInfo>
#include <QIODevice>
#include <QLocale>
#include <QRegularExpression>
#include <QStringEncoder>

#include <array>

using namespace Qt::StringLiterals;
using SchedulerTexts::text;

namespace AppointmentExport {

namespace {

// Spaces after the widest cell of a column in the text file.
constexpr int ColumnGap = 2;

// Exports appointments as a two-column list of captions and values, either to an Excel workbook or
// to a UTF-16 text file. rowsOf builds the same rows for both formats; each writer first measures
// the widest text of each column and then writes. The workbook receives the values as they are,
// while the text file gets them through cellText and oneLine. writeFile settles the name and runs
// the chosen writer inside an atomic write.
struct Row
{
    // Caption first, then value; a heading fills only the first.
    std::array<QVariant, 2> cells;
    bool heading = false;
};

// Dates as QDateTime, so that the workbook keeps them as dates; the text file
// turns them into text.
QList<Row> rowsOf(const QList<Appointment> &appointments, const LabelCaption &labelCaption)
{
    // Each appointment takes twelve rows: a heading, ten fields and a blank one, so two
    // appointments give 24.
    QList<Row> rows;
    auto add = [&rows](const QVariant &caption, const QVariant &value) { rows.append(Row{{caption, value}}); };
    for (qsizetype i = 0; i < appointments.size(); ++i) {
        const Appointment &a = appointments[i];
        // Numbering starts at zero: the first heading is "Event 0".
        rows.append(Row{{u"Event %1"_s.arg(i), QVariant()}, true});
        add(text("secxSubject"), a.caption);
        add(text("secxLocation"), a.location);
        add(text("secxDescription"), a.message);
        add(text("secxAllDay"), text(a.isAllDay() ? "secxYes" : "secxNo"));
        add(text("secxStart"), a.start);
        add(text("secxFinish"), a.finish);
        add(text("secxState"), SchedulerLabels::stateName(a.state));
        add(text("secxReminder"), text(a.hasReminder() ? "secxTrue" : "secxFalse"));
        add(text("secxReminderDate"), a.reminderDate);
        // Label 0 means none, so the callback is asked only about labels above it.
        add(text("secxCategories"), a.label > 0 ? labelCaption(a.label) : QString());
        add(QVariant(), QVariant());
    }
    return rows;
}

// An invalid date-time and an empty QVariant both give an empty text. The workbook uses this for
// measuring only.
QString cellText(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime moment = value.toDateTime();
        const QLocale locale;
        return moment.isValid() ? locale.toString(moment, DateText::shortDateTimeFormat(locale)) : QString();
    }
    return value.toString();
}

// A description of several lines would break the file's one row per line.
QString oneLine(QString text)
{
    // The pair comes first in the pattern, so a "\r\n" becomes one space rather than two.
    static const QRegularExpression lineBreak(u"\r\n|[\r\n]"_s);
    return text.replace(lineBreak, u" "_s);
}

void writeAll(QIODevice &device, const QByteArray &bytes)
{
    // A partial write counts as a failure, as does the -1 of a device error.
    if (device.write(bytes) != bytes.size())
        throw Error(u"Impossibile scrivere l'esportazione: %1"_s.arg(device.errorString()));
}

}

QString fileName(const QString &chosen, Format format)
{
    return FileNames::withExtension(chosen, format == Format::Excel ? u".xls"_s : u".txt"_s);
}

void writeExcel(const QList<Appointment> &appointments, const LabelCaption &labelCaption, const QString &sheetName,
                QIODevice &device)
{
    const QList<Row> rows = rowsOf(appointments, labelCaption);
    // The braces set both widths to zero, which the std::max below starts from.
    std::array<qsizetype, 2> widths{};
    for (const Row &row : rows)
        for (size_t column = 0; column < row.cells.size(); ++column)
            widths[column] = std::max(widths[column], cellText(row.cells[column]).size());

    XlsWriter writer(sheetName, {{QString(), double(widths[0] + ColumnGap)}, {QString(), double(widths[1] + ColumnGap)}},
                     XlsWriter::Header::None);
    for (const Row &row : rows) {
        if (row.heading)
            writer.addSpanningRow(row.cells[0], XlsWriter::RowStyle::Bold);
        else
            writer.addRow({row.cells[0], row.cells[1]});
    }
    writer.finish(device);
}

void writeText(const QList<Appointment> &appointments, const LabelCaption &labelCaption, QIODevice &device)
{
    QList<std::array<QString, 2>> cells;
    std::array<qsizetype, 2> widths{};
    for (const Row &row : rowsOf(appointments, labelCaption)) {
        // Flattened before measuring, so that the widths fit what is written: "a\r\nb" counts as
        // three characters, not four.
        const std::array<QString, 2> line{oneLine(cellText(row.cells[0])), oneLine(cellText(row.cells[1]))};
        for (size_t column = 0; column < line.size(); ++column)
            widths[column] = std::max(widths[column], line[column].size());
        cells.append(line);
    }
    // The byte order mark is put in by hand because the encoder does not add one by default; it
    // tells readers the file is UTF-16 little-endian.
    QString out(QChar(0xFEFF));
    for (const auto &line : std::as_const(cells)) {
        // With a widest caption of 11 characters, the first column is padded to 13 and the values
        // line up. The last column is padded too.
        for (size_t column = 0; column < line.size(); ++column)
            out += line[column].leftJustified(widths[column] + ColumnGap, u' ');
        out += u"\r\n"_s;
    }
    QStringEncoder toUtf16(QStringEncoder::Utf16LE);
    writeAll(device, toUtf16(out));
}

QString writeFile(const QList<Appointment> &appointments, const LabelCaption &labelCaption, const QString &chosen,
                  Format format)
{
    // Settled once, so the file written, the sheet name and the returned path agree even when the
    // extension was added here.
    const QString path = fileName(chosen, format);
    writeFileAtomically(path, [&](QIODevice &device) {
        // The sheet name loses only the last extension: "agenda.2.xls" gives "agenda.2".
        if (format == Format::Excel)
            writeExcel(appointments, labelCaption, QFileInfo(path).completeBaseName(), device);
        else
            writeText(appointments, labelCaption, device);
    });
    return path;
}

}
