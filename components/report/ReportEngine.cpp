// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/report/ReportEngine.h"

#include "components/Errors.h"
#include "components/values/Currency.h"
#include "components/values/DateText.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

bool isCurrency(const QVariant &value)
{
    // An exact test of the stored type: a number or a text that could be turned into a Currency
    // does not count as one, so sumOf and formatValue treat it by its own type.
    return value.typeId() == qMetaTypeId<Currency>();
}

bool isTextual(const ReportObject &o)
{
    return o.kind != ReportObject::Kind::Line && o.kind != ReportObject::Kind::Rect
           && o.kind != ReportObject::Kind::Picture;
}

// Measuring and drawing both take their font from here. A property set in only one of the two
// places would make the measured widths and heights disagree with what is printed.
QFont fontOf(const ReportObject &o)
{
    QFont font(o.fontFamily);
    font.setPointSizeF(o.fontSize);
    font.setBold(o.bold);
    font.setItalic(o.italic);
    return font;
}

// A growing text breaks between words, and inside a word longer than its
// column (an IBAN, an address), so that no part of it falls outside. Lines
// are spaced as QPainter::drawText spaces them.
double layOutWrapped(QTextLayout &layout, const ReportObject &o, double width, QPaintDevice *device)
{
    QTextOption option(o.alignment | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const double leading = QFontMetricsF(layout.font(), device).leading();
    layout.beginLayout();
    double height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

// Most texts fit on one line, and are measured and drawn without a layout
// of their own.
bool fitsOneLine(const QFontMetricsF &metrics, const QString &text, double width)
{
    return !text.contains(u'\n') && metrics.horizontalAdvance(text) <= width;
}

// QTextLayout does not break a line at '\n', only at the Unicode line separator, so texts go
// through here before they are laid out.
QString withLineSeparators(QString text)
{
    return text.replace(u'\n', QChar::LineSeparator);
}

// Figures, dates and page numbers mean nothing in part: they are made
// smaller to fit their box rather than cut short like a name.
bool showsFigures(const ReportObject &o, const QVariant &value)
{
    // For a plain field the answer depends on the type of the value in the current row, so the
    // same column may shrink a number and shorten a text. Any other field format counts as a
    // figure whatever the value is.
    switch (o.kind) {
    case ReportObject::Kind::Sum:
    case ReportObject::Kind::PageNumber:
        return true;
    case ReportObject::Kind::Field:
        if (o.format != ReportObject::Format::Plain)
            return true;
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            return true;
        default:
            return isCurrency(value);
        }
    default:
        return false;
    }
}

}

// Ignores case, and the first match wins when names repeat. The -1 for an unknown name is what
// checkFields relies on to refuse a template.
int ReportTable::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The state of one render() run, handed from method to method because the engine itself stays
// const while printing. Positions are kept in millimetres and pass through toDevice on their way
// to the painter; the device and the scale must be set before anything is measured.
struct ReportEngine::Page
{
    QPagedPaintDevice *device = nullptr;
    QPainter *painter = nullptr;
    double pxPerMmX = 1;
    double pxPerMmY = 1;
    int number = 1;
    QHash<QString, QVariant> sums;
    // Each object's font measured on the device once, not at every row.
    mutable QHash<const ReportObject *, QFontMetricsF> metrics;

    QRectF toDevice(double x, double y, double w, double h) const
    {
        return {x * pxPerMmX, y * pxPerMmY, w * pxPerMmX, h * pxPerMmY};
    }

    // The key is the object's address, so the template's bands must not be changed or copied
    // during a run. The reference points into the hash: do not hold it across a call for another
    // object, since an insertion may move the entries.
    const QFontMetricsF &metricsOf(const ReportObject &o) const
    {
        auto found = metrics.find(&o);
        if (found == metrics.end())
            found = metrics.insert(&o, QFontMetricsF(fontOf(o), device));
        return *found;
    }
};

ReportEngine::ReportEngine(ReportTemplate layout, const ReportData &data)
    : m_layout(std::move(layout))
    , m_data(data)
{
}

QPageLayout ReportEngine::pageLayout() const
{
    return QPageLayout(QPageSize(m_layout.pageSize, QPageSize::Millimeter),
                       m_layout.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, m_layout.margins,
                       QPageLayout::Millimeter);
}

// Later steps use what is checked here without looking again: drawBand calls the picture's
// function directly, and sumOf and textOf pass the field index straight on. A colour rule with an
// unknown name is not refused; the object then keeps its own colour.
void ReportEngine::checkFields() const
{
    for (const ReportBand &band : m_layout.bands)
        for (const ReportObject &o : band.objects) {
            if (o.kind == ReportObject::Kind::Picture && !m_pictures.contains(o.field))
                throw Error(u"Il modello di stampa chiede l'immagine «%1», che nessuno disegna."_s.arg(o.field));
            if ((o.kind == ReportObject::Kind::Field || o.kind == ReportObject::Kind::Sum)
                && m_data.fieldIndex(o.field) < 0)
                throw Error(u"Il modello di stampa chiede il campo «%1», che i dati da stampare non hanno."_s.arg(o.field));
        }
}

QString ReportEngine::formatValue(const ReportObject &o, const QVariant &value) const
{
    // A missing value prints as nothing, not as 0 or as an invalid date, whatever the format.
    if (!value.isValid() || value.isNull())
        return {};
    // A date and time in a plain field prints its date only, because toDate() drops the time.
    const bool date = value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime;
    if (o.format == ReportObject::Format::Date || (o.format == ReportObject::Format::Plain && date))
        return DateText::toShortText(value.toDate(), m_locale);
    if (isCurrency(value))
        return value.value<Currency>().toString(m_numberLocale, o.format == ReportObject::Format::Number ? o.decimals : 2);
    if (o.format == ReportObject::Format::Number) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        // A value that is not a number prints as it stands: under the Number format with 2
        // decimals, 1234.5 gets two decimals in the number locale, while the text "n/a" stays
        // "n/a".
        return ok ? m_numberLocale.toString(number, 'f', o.decimals) : value.toString();
    }
    return value.toString();
}

// Adds up every row of the data, not just those on the current page. Currency amounts are kept
// apart from plain numbers so that they do not pass through a double; one Currency among the rows
// makes the whole result a Currency. Currency 10, a plain 2.5 and a null give Currency 12.5.
// Without rows the result is the number 0, so a sum prints 0 rather than a blank.
QVariant ReportEngine::sumOf(const QString &field) const
{
    const int index = m_data.fieldIndex(field);
    Currency amount;
    double number = 0;
    bool anyCurrency = false;
    for (int row = 0; row < m_data.rowCount(); ++row) {
        const QVariant value = m_data.value(row, index);
        if (isCurrency(value)) {
            amount += value.value<Currency>();
            anyCurrency = true;
        } else {
            number += value.toDouble();
        }
    }
    return anyCurrency ? QVariant::fromValue(amount + Currency::fromDouble(number)) : QVariant(number);
}

// Gives the printed text and, through `value`, the raw value behind it, which the colour rules and
// showsFigures need. For fixed text `value` is left as the caller passed it. A row of -1 stands
// for a band without a record: its fields come out blank, while sums and page numbers still print.
QString ReportEngine::textOf(const Page &page, const ReportObject &o, int row, QVariant *value) const
{
    switch (o.kind) {
    case ReportObject::Kind::Text:
        return o.text;
    case ReportObject::Kind::PageNumber:
        *value = page.number;
        return QString(o.text).replace(u"%1"_s, QString::number(page.number));
    case ReportObject::Kind::Field:
        *value = row >= 0 ? m_data.value(row, m_data.fieldIndex(o.field)) : QVariant();
        return formatValue(o, *value);
    case ReportObject::Kind::Sum:
        *value = page.sums.value(o.field);
        return formatValue(o, *value);
    case ReportObject::Kind::Line:
    case ReportObject::Kind::Rect:
    case ReportObject::Kind::Picture:
        break;
    }
    return {};
}

// The height in millimetres the band needs for this row. Only textual objects marked to grow
// count, and the band never gets lower than the template says.
double ReportEngine::bandHeight(const Page &page, const ReportBand &band, int row) const
{
    double height = band.height;
    for (const ReportObject &o : band.objects) {
        if (!o.grow || !isTextual(o))
            continue;
        QVariant value;
        const QString text = textOf(page, o, row, &value);
        const QFont font = fontOf(o);
        const QFontMetricsF &metrics = page.metricsOf(o);
        const double width = o.width * page.pxPerMmX;
        double textHeight = 0;
        if (fitsOneLine(metrics, text, width)) {
            // Matches what layOutWrapped gives for a single line, so a text costs the same height
            // by either path.
            textHeight = std::ceil(metrics.leading()) + metrics.height();
        } else {
            QTextLayout layout(withLineSeparators(text), font, page.device);
            textHeight = layOutWrapped(layout, o, width, page.device);
        }
        // The space the template leaves around the object is kept: in a band of 6 mm, an object 5
        // mm high whose text needs 12 mm makes the band 6 + 12 - 5 = 13 mm. The tallest demand
        // among the objects wins.
        height = std::max(height, band.height + textHeight / page.pxPerMmY - o.height);
    }
    return height;
}

ReportEngine::Drawn ReportEngine::drawWrapped(Page &page, const ReportObject &o, const QString &text,
                                             const QRectF &rect) const
{
    const QRectF box = page.toDevice(rect.x(), rect.y(), rect.width(), rect.height());
    const QFont font = fontOf(o);
    // The same test as in bandHeight, on the same width: if the two chose differently, the text
    // could be drawn at a height the band was not given.
    if (fitsOneLine(page.metricsOf(o), text, box.width())) {
        page.painter->setFont(font);
        page.painter->drawText(box, int(o.alignment) | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, text);
        return {text, font, rect};
    }
    QTextLayout layout(withLineSeparators(text), font, page.device);
    // Also true for a long text in the title, header or footer, since those bands are drawn at
    // their template height and do not grow.
    const bool cut = layOutWrapped(layout, o, box.width(), page.device) > box.height();
    // A band cut to the page cuts its text with it, above the footer.
    if (cut) {
        page.painter->save();
        page.painter->setClipRect(box);
    }
    layout.draw(page.painter, box.topLeft());
    if (cut)
        page.painter->restore();
    return {text, font, rect};
}

ReportEngine::Drawn ReportEngine::fitOneLine(const Page &page, const ReportObject &o, const QVariant &value,
                                             QString text, const QRectF &rect) const
{
    text.replace(u'\n', u' ');
    const QFont font = fontOf(o);
    const double room = rect.width() * page.pxPerMmX;
    const QFontMetricsF &metrics = page.metricsOf(o);
    double width = metrics.horizontalAdvance(text);
    if (width <= room)
        return {text, font, rect};
    // Names and other texts end in an ellipsis, and the shortened text is what the observer
    // receives.
    if (!showsFigures(o, value))
        return {metrics.elidedText(text, Qt::ElideRight, room), font, rect};

    QFont smaller = font;
    while (width > room && smaller.pointSizeF() > 1) {
        // Width does not follow the point size exactly, so each turn measures again and shrinks by
        // at least 2% to be sure of advancing. With 100 px of room and a text 120 px wide, 10 pt
        // becomes 8.33; if it still measures 101 px, the next factor is 0.98 rather than 0.99,
        // giving 8.17. At 1 pt the loop stops even if the text is still too wide.
        smaller.setPointSizeF(std::max(1.0, smaller.pointSizeF() * std::min(0.98, room / width)));
        width = QFontMetricsF(smaller, page.device).horizontalAdvance(text);
    }
    // On the same baseline as the rest of the row.
    const double lower = (metrics.ascent() - QFontMetricsF(smaller, page.device).ascent()) / page.pxPerMmY;
    return {text, smaller, rect.adjusted(0, lower, 0, 0)};
}

ReportEngine::Drawn ReportEngine::drawOneLine(Page &page, const ReportObject &o, const QVariant &value,
                                              const QString &text, const QRectF &rect) const
{
    const Drawn fitted = fitOneLine(page, o, value, text, rect);
    const QRectF &r = fitted.rect;
    page.painter->setFont(fitted.font);
    // Made to fit already: a clip would only shave a glyph's overhang.
    page.painter->drawText(page.toDevice(r.x(), r.y(), r.width(), r.height()),
                           int(o.alignment) | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, fitted.text);
    return fitted;
}

// Draws the objects in template order, so a filled rectangle must come before the text that lies
// on it. `top` and `height` are in millimetres; `height` is the one place() settled on, or the
// template's own for the title, header and footer.
void ReportEngine::drawBand(Page &page, const ReportBand &band, double top, int row, double height) const
{
    QPainter &painter = *page.painter;
    // Every growing object gets the band's whole growth, not just what its own text asked for.
    // Rectangles, lines and pictures keep their template size.
    const double grown = height - band.height;
    for (const ReportObject &o : band.objects) {
        switch (o.kind) {
        case ReportObject::Kind::Rect:
            painter.fillRect(page.toDevice(o.x, top + o.y, o.width, o.height), o.fill);
            continue;
        case ReportObject::Kind::Line:
            painter.setPen(QPen(o.color, 0.2 * page.pxPerMmY));
            painter.drawLine(page.toDevice(o.x, top + o.y, o.width, 0).topLeft(),
                             page.toDevice(o.x, top + o.y, o.width, 0).topRight());
            continue;
        case ReportObject::Kind::Picture:
            // The picture's function may change pen, font, clip or transform; saving the painter
            // keeps that away from the objects drawn next.
            painter.save();
            m_pictures.value(o.field)(painter, page.toDevice(o.x, top + o.y, o.width, o.height));
            painter.restore();
            continue;
        default:
            break;
        }
        QVariant value;
        const QString text = textOf(page, o, row, &value);
        // The rule gets the raw value, not the formatted text, so it can compare amounts or dates.
        // For fixed text that value is invalid.
        QColor color = o.color;
        if (!o.rule.isEmpty())
            if (const auto rule = m_rules.constFind(o.rule); rule != m_rules.cend())
                color = (*rule)(value, color);
        const QRectF box(o.x, top + o.y, o.width, o.height + (o.grow ? grown : 0));
        // Set for each text, since a line drawn before leaves its own pen behind and
        // QTextLayout::draw takes its colour from the painter's pen.
        painter.setPen(color);
        const Drawn drawn = o.grow ? drawWrapped(page, o, text, box) : drawOneLine(page, o, value, text, box);
        if (m_observer)
            m_observer({page.number, drawn.rect, drawn.text, color, drawn.font,
                        o.kind == ReportObject::Kind::Field || o.kind == ReportObject::Kind::Sum ? o.field : QString()});
    }
}

// Prints the whole report and returns the number of pages. The title, header and footer are drawn
// at fixed places by startPage and endPage; rows and summary go through place(), which measures
// them and breaks the page when needed.
int ReportEngine::render(QPagedPaintDevice &device) const
{
    // Before the painter begins, so that a template that does not match the data is refused with
    // nothing printed.
    checkFields();
    QPainter painter;
    if (!painter.begin(&device))
        throw Error(u"La stampa non è potuta cominciare."_s);

    Page page;
    page.device = &device;
    page.painter = &painter;
    // Dots per inch over 25.4 mm per inch: 300 dpi gives about 11.8 px per mm.
    page.pxPerMmX = device.logicalDpiX() / 25.4;
    page.pxPerMmY = device.logicalDpiY() / 25.4;
    // Sums are worked out once per field before the first page, because a title or header may show
    // them before any row is drawn.
    for (const ReportBand &band : m_layout.bands)
        for (const ReportObject &o : band.objects)
            if (o.kind == ReportObject::Kind::Sum && !page.sums.contains(o.field))
                page.sums.insert(o.field, sumOf(o.field));

    const ReportBand *title = m_layout.band(ReportBand::Kind::ReportTitle);
    const ReportBand *header = m_layout.band(ReportBand::Kind::PageHeader);
    const ReportBand *master = m_layout.band(ReportBand::Kind::MasterData);
    const ReportBand *summary = m_layout.band(ReportBand::Kind::ReportSummary);
    const ReportBand *footer = m_layout.band(ReportBand::Kind::PageFooter);
    const double pageHeight = device.pageLayout().paintRect(QPageLayout::Millimeter).height();
    // Rows must end above this line: 277 mm of printable height with a footer of 10 mm leaves 267.
    const double bottom = pageHeight - (footer ? footer->height : 0);

    double y = 0;
    // A band taller than a page still goes on a page of its own.
    bool bodyOnPage = false;
    // Relies on page.number being up to date: it decides whether the title is printed and what the
    // header shows.
    auto startPage = [&] {
        y = 0;
        bodyOnPage = false;
        if (page.number == 1 && title) {
            drawBand(page, *title, y, -1, title->height);
            y += title->height;
        }
        if (header) {
            drawBand(page, *header, y, -1, header->height);
            y += header->height;
        }
    };
    auto endPage = [&] {
        if (footer)
            drawBand(page, *footer, bottom, -1, footer->height);
    };
    // A band grown taller than a whole page is cut to the page: its text
    // is clipped rather than run over the footer and off the paper.
    const double room = bottom - (header ? header->height : 0);
    auto place = [&](const ReportBand &band, int row) {
        // The cap applies to growth only: a band whose template height already exceeds the room
        // keeps that height.
        const double height = std::max(band.height, std::min(bandHeight(page, band, row), room));
        // With the bottom at 267, a row of 8 mm at y = 262 would end at 270 and moves to the next
        // page. Without bodyOnPage, a band that fits on no page would ask for new pages and still
        // be placed on one where it does not fit.
        if (y + height > bottom && bodyOnPage) {
            // The footer must be drawn before newPage(), while the painter is still on the old
            // page and page.number is still its number.
            endPage();
            if (!device.newPage())
                throw Error(u"La stampa si è interrotta a pagina %1."_s.arg(page.number));
            ++page.number;
            startPage();
        }
        drawBand(page, band, y, row, height);
        y += height;
        bodyOnPage = true;
    };

    // Runs even when there are no rows, so empty data still gives one page with its title, header
    // and footer.
    startPage();
    if (master)
        for (int row = 0; row < m_data.rowCount(); ++row)
            place(*master, row);
    // Placed like a row, so it moves to a new page when it does not fit under the last one. Its
    // row of -1 leaves plain fields blank.
    if (summary)
        place(*summary, -1);
    endPage();
    painter.end();
    return page.number;
}
