// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/report/ReportTemplate.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QLocale>
#include <QPageLayout>
#include <QRectF>
#include <QStringList>
#include <QVariant>

#include <functional>

class QPagedPaintDevice;
class QPainter;

// The rows a report prints: fields by name, values by row.
class ReportData
{
public:
    virtual ~ReportData() = default;
    virtual int rowCount() const = 0;
    virtual int fieldIndex(const QString &name) const = 0; // -1 when unknown
    virtual QVariant value(int row, int field) const = 0;
};

// Rows held in memory.
class ReportTable : public ReportData
{
public:
    explicit ReportTable(QStringList fields) : m_fields(std::move(fields)) {}
    void append(QList<QVariant> row) { m_rows.append(std::move(row)); }
    void reserve(int rows) { m_rows.reserve(rows); }

    int rowCount() const override { return int(m_rows.size()); }
    int fieldIndex(const QString &name) const override;
    QVariant value(int row, int field) const override { return m_rows[row].value(field); }

private:
    QStringList m_fields;
    QList<QList<QVariant>> m_rows;
};

// One text as the engine drew it, for whoever wants to know.
struct DrawnText
{
    int page = 0; // from 1
    QRectF rect;  // millimetres from the page's printable top left
    QString text; // as drawn: whole, or cut short with "…" (never figures)
    QColor color;
    QFont font;   // as drawn: figures too wide for their box get a smaller size
    QString objectField; // the field or sum it shows, empty for other texts
};

// Lays a template out over the rows of a data source and paints the pages
// on a paged device (a PDF writer, a printer, the print preview), one page at
// a time: nothing of a page is kept once the next one starts, so memory does
// not grow with the pages written. Bands stack from the top of each page:
// the report title on the first page only, the page header, one master band
// per row (taller when a growing text wraps), the summary after the last
// row; the page footer sits at the bottom of every page. Nothing is drawn
// past its box: a growing text wraps (inside a word when it must), another
// text too wide ends in "…", and figures (amounts, dates, sums, page
// numbers) too wide for their box are drawn smaller, never cut.
class ReportEngine
{
public:
    // Decides an object's text colour from the value it shows.
    using Rule = std::function<QColor(const QVariant &value, const QColor &color)>;
    // Draws a picture object (a chart, a logo) into its box, given in the
    // painter's device coordinates.
    using Picture = std::function<void(QPainter &painter, const QRectF &box)>;

    // Keeps a copy of the layout; `data` must outlive the engine.
    ReportEngine(ReportTemplate layout, const ReportData &data);

    // Dates as the locale's short date, numbers with its separators.
    void setLocale(const QLocale &locale) { m_locale = m_numberLocale = locale; }
    // Numbers with the separators of another locale than dates.
    void setNumberLocale(const QLocale &locale) { m_numberLocale = locale; }
    void setRule(const QString &name, Rule rule) { m_rules.insert(name, std::move(rule)); }
    void setPicture(const QString &name, Picture picture) { m_pictures.insert(name, std::move(picture)); }
    void setTextObserver(std::function<void(const DrawnText &)> observer) { m_observer = std::move(observer); }

    // The template's page and margins.
    QPageLayout pageLayout() const;
    // Paints every page on `device`, using the device's own page layout so
    // that a page set up anew in the preview is laid out anew. Throws Error
    // when the template names a field the data lacks. Returns the pages.
    int render(QPagedPaintDevice &device) const;

    // Throws Error when the template names a field the data lacks, or a
    // picture nobody draws.
    void checkFields() const;

    // The text an object shows for a value.
    QString formatValue(const ReportObject &object, const QVariant &value) const;

private:
    struct Page;
    // A text as it is drawn in its box.
    struct Drawn
    {
        QString text;
        QFont font;
        QRectF rect; // millimetres
    };

    double bandHeight(const Page &page, const ReportBand &band, int row) const;
    Drawn drawWrapped(Page &page, const ReportObject &object, const QString &text, const QRectF &rect) const;
    Drawn fitOneLine(const Page &page, const ReportObject &object, const QVariant &value, QString text,
                     const QRectF &rect) const;
    Drawn drawOneLine(Page &page, const ReportObject &object, const QVariant &value, const QString &text,
                      const QRectF &rect) const;
    void drawBand(Page &page, const ReportBand &band, double top, int row, double height) const;
    QString textOf(const Page &page, const ReportObject &object, int row, QVariant *value) const;
    QVariant sumOf(const QString &field) const;

    ReportTemplate m_layout;
    const ReportData &m_data;
    QLocale m_locale;
    QLocale m_numberLocale;
    QHash<QString, Rule> m_rules;
    QHash<QString, Picture> m_pictures;
    std::function<void(const DrawnText &)> m_observer;
};
