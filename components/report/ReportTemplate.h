// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>

class QIODevice;

// One thing drawn in a band, placed in millimetres from the band's top left.
struct ReportObject
{
    enum class Kind {
        Text,       // fixed text
        Field,      // a field of the current row
        Sum,        // the sum of a field over every row
        PageNumber, // the number of the page
        Line,       // a horizontal line `width` long
        Rect,       // a rectangle filled with `fill`
        Picture     // drawn by the hook the program registers under `field`
    };
    enum class Format { Plain, Date, Number };

    Kind kind = Kind::Text;
    double x = 0, y = 0, width = 0, height = 0;
    QString text;  // Text: what it says; PageNumber: a pattern with %1
    QString field; // Field, Sum
    QString fontFamily = QStringLiteral("Arial");
    double fontSize = 10;
    bool bold = false;
    bool italic = false;
    Qt::Alignment alignment = Qt::AlignLeft;
    QColor color = Qt::black;
    QColor fill;
    Format format = Format::Plain;
    int decimals = 2;
    // Text stretches downwards to hold all its wrapped lines.
    bool grow = false;
    // Names a hook the program registers with the engine.
    QString rule;
};

struct ReportBand
{
    enum class Kind { ReportTitle, PageHeader, MasterData, ReportSummary, PageFooter };

    Kind kind = Kind::MasterData;
    double height = 0;
    QList<ReportObject> objects;
};

// A report layout as read from a template file: the page and its bands. The
// file is XML of our own (see resources/ScadenzeData.fr3), checked element by
// element and attribute by attribute while it is read.
struct ReportTemplate
{
    QSizeF pageSize{210, 297};
    QMarginsF margins{10, 10, 10, 10};
    bool landscape = false;
    QList<ReportBand> bands;

    // nullptr when the template has no band of that kind.
    const ReportBand *band(ReportBand::Kind kind) const;

    // Both throw Error; its message names `sourceName` and the line of the
    // first fault.
    static ReportTemplate read(QIODevice &device, const QString &sourceName);
    static ReportTemplate load(const QString &path);
};
