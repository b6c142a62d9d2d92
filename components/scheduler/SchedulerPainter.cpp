// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/scheduler/SchedulerPainter.h"

#include "components/Clock.h"
#include "components/appointments/SchedulerTexts.h"
#include "components/scheduler/SchedulerColours.h"
#include "components/scheduler/SchedulerLayout.h"
#include "components/scheduler/SchedulerSelection.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The paper of the time grid, month and year: the first for working hours, the month shown and
// weekdays, the second for the rest. Selected cells take a light highlight from the palette
// instead.
const QColor WorkingFill(0xff, 0xf9, 0xe0);
const QColor RestingFill(0xf2, 0xe6, 0xb8);
const QColor TodayFill(0xf9, 0xd2, 0x7a);

// Whether a row beginning `minutes` after midnight is working time, Monday to Friday. Only the
// hours of the two layout times count, and the finish is exclusive: with work from 8 to 18, the
// row at 17:30 (1050) counts and the row at 18:00 (1080) does not.
bool isWorkingTime(const QDate &day, int minutes)
{
    const int start = SchedulerLayout::workStart().hour() * 60;
    const int finish = SchedulerLayout::workFinish().hour() * 60;
    return day.dayOfWeek() <= Qt::Friday && minutes >= start && minutes < finish;
}

}

// Keeps references only, so the layout, the selection and the widget must outlive the painter.
// SchedulerView::paintEvent() builds one on the stack for each paint, out of its own members.
SchedulerPainter::SchedulerPainter(const SchedulerLayout &layout, const SchedulerSelection &selection,
                                   const QWidget &style)
    : m_layout(layout), m_selection(selection), m_style(style)
{
}

void SchedulerPainter::paint(QPainter &painter) const
{
    // The month and year painters take a middle or first day from this list without asking, so an
    // empty list has to stop here.
    if (m_layout.days().isEmpty())
        return;
    switch (m_layout.kind()) {
    case SchedulerViewKind::Day:
    case SchedulerViewKind::Week:
        paintTimeGrid(painter);
        break;
    case SchedulerViewKind::Month:
        paintMonth(painter);
        break;
    case SchedulerViewKind::Year:
        paintYear(painter);
        break;
    }
}

// Draws one box in layers: label colour, a state strip 5 pixels wide, the outline, then the text.
// `index` counts into m_layout.items(), and the occurrence there must still point to a live
// appointment. `timed` is true for boxes among the scrolled rows. The box is drawn in whatever
// coordinates the caller has set up.
void SchedulerPainter::paintItem(QPainter &painter, int index, bool timed) const
{
    const SchedulerLayout::Item &item = m_layout.items().at(index);
    const Appointment &a = *item.occurrence.appointment;
    const QRect box = item.rect;
    const QFontMetrics fm = m_style.fontMetrics();
    painter.fillRect(box, SchedulerColours::labelColor(a.label));
    painter.fillRect(QRect(box.left(), box.top(), 5, box.height()), SchedulerColours::stateColor(a.state));
    const bool selected = m_selection.isSelected(a.id, item.occurrence.start);
    painter.setPen(QPen(selected ? Qt::black : QColor(0x80, 0x80, 0x80), selected ? 2 : 1));
    painter.setBrush(Qt::NoBrush);
    // With a one-pixel pen drawRect() covers one pixel more than the rectangle's size each way.
    // Cutting the box by one keeps the right and bottom edges inside: a box 100 wide is outlined
    // over columns 0 to 99.
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::black);
    QString text = a.caption;
    if (!a.location.isEmpty())
        text += u" ("_s + a.location + u')';
    // A month box does not show the time by its place, so a short appointment gets its start in
    // front, as in "09:30 Review (Room 2)".
    if (!timed && !SchedulerLayout::isLongOrAllDay(item.occurrence))
        text = item.occurrence.start.toString(u"HH:mm"_s) + u' ' + text;
    const QRect textBox = box.adjusted(8, 1, -2, -1);
    // Text wraps only when the box is taller than two lines: at a line height of 15 it needs 31.
    // Lower boxes and untimed ones get a single line, cut with an ellipsis.
    if (timed && textBox.height() > 2 * fm.height())
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    else
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(text, Qt::ElideRight, textBox.width()));
}

// The halves use different coordinates: the rows are shifted by the scroll and restore the painter
// when done, then the headers are drawn in place. Each half draws the appointments and the drag
// outline of its own area.
void SchedulerPainter::paintTimeGrid(QPainter &painter) const
{
    paintTimeRows(painter);
    paintTimeHeaders(painter);
}

// The rows are drawn in content coordinates, shifted up by the scroll and
// clipped to the window onto them.
void SchedulerPainter::paintTimeRows(QPainter &painter) const
{
    const QPalette &pal = m_style.palette();
    const QColor grid(0xd5, 0xd5, 0xd5);
    const QRect area = m_layout.timeArea();
    // At least 1, because the scroll is divided by it below.
    const int rowHeight = std::max(1, m_layout.rowHeight());
    const int minutesPerRow = m_layout.minutesPerRow();
    // Only rows touching the window are drawn. With rows 20 high, a scroll of 250 and an area 400
    // high, these are rows 12 (250 / 20) to 32 (650 / 20), partly hidden ones included.
    const int firstRow = std::max(0, m_scroll / rowHeight);
    const int lastRow = std::min(m_layout.rowsPerDay() - 1, (m_scroll + area.height()) / rowHeight);
    const int width = m_layout.frame().size.width();
    const int timeTop = m_layout.timeTop();
    const auto rowTop = [&](int row) { return timeTop + row * m_layout.rowHeight(); };

    painter.save();
    painter.translate(0, -m_scroll);
    // Set after the translation, so the clip is in content coordinates too: with timeTop 60 and a
    // scroll of 200 it begins at 260, which lands at 60 on the widget. It keeps a partly scrolled
    // row from running up into the headers.
    painter.setClipRect(QRect(0, timeTop + m_scroll, width, area.height()));
    for (const SchedulerLayout::Column &c : m_layout.columns()) {
        for (int row = firstRow; row <= lastRow; ++row) {
            const QRect cell(c.left, rowTop(row), c.width, m_layout.rowHeight());
            const int minutes = row * minutesPerRow;
            const QDateTime start(c.date, QTime(0, 0).addSecs(minutes * 60));
            QColor fill = isWorkingTime(c.date, minutes) ? WorkingFill : RestingFill;
            // The selection wins over the working and resting colours. When it names no resource,
            // the row lights up in every column of its day.
            if (m_selection.holdsTimeCell(start, c.resource))
                fill = pal.color(QPalette::Highlight).lighter(150);
            painter.fillRect(cell, fill);
            painter.setPen(minutes % 60 == 0 ? grid.darker(115) : grid);
            painter.drawLine(cell.topLeft(), cell.topRight());
        }
        painter.setPen(grid.darker(130));
        painter.drawLine(c.left, timeTop + m_scroll, c.left, timeTop + m_scroll + area.height());
    }
    // The ruler: hours large, the other rows by their minutes.
    const int rulerWidth = m_layout.rulerWidth();
    painter.fillRect(QRect(0, timeTop + m_scroll, rulerWidth, area.height()), pal.color(QPalette::Button));
    painter.setPen(pal.color(QPalette::ButtonText));
    for (int row = firstRow; row <= lastRow; ++row) {
        const int minutes = row * minutesPerRow;
        const QRect label(2, rowTop(row), rulerWidth - 6, m_layout.rowHeight());
        // Only rows on a full hour get a label, the others just their tick. Rows of an hour or
        // longer are all labelled: at 90 minutes they read 0:00, 1:30, 3:00.
        if (minutes % 60 == 0 || minutesPerRow >= 60)
            painter.drawText(label, Qt::AlignRight | Qt::AlignTop, QTime(0, 0).addSecs(minutes * 60).toString(u"H:mm"_s));
        painter.drawLine(label.right() - 10, label.top(), label.right() + 4, label.top());
    }
    const QRect shown = area.translated(0, m_scroll);
    painter.setClipRect(shown);
    const QList<SchedulerLayout::Item> &items = m_layout.items();
    // Long and all-day appointments are left to paintTimeHeaders(). The boxes are in content
    // coordinates, as `shown` is.
    for (int i = 0; i < items.size(); ++i)
        if (!SchedulerLayout::isLongOrAllDay(items.at(i).occurrence) && items.at(i).rect.intersects(shown))
            paintItem(painter, i, true);
    // A preview at or below timeTop belongs to the rows and has to be drawn while the shift and
    // the clip hold. One above it is drawn by paintTimeHeaders().
    if (m_dragPreview.top() >= timeTop)
        paintDragPreview(painter);
    painter.restore();
}

// Headers: each day above its resources, then the all-day band.
void SchedulerPainter::paintTimeHeaders(QPainter &painter) const
{
    const QPalette &pal = m_style.palette();
    const QColor grid(0xd5, 0xd5, 0xd5);
    const QFontMetrics fm = m_style.fontMetrics();
    const int width = m_layout.frame().size.width();
    const int headerHeight = m_layout.headerHeight();
    const QRect bandAll(0, m_layout.allDayTop(), width, m_layout.allDayHeight());
    painter.fillRect(QRect(0, 0, width, m_layout.allDayTop()), pal.color(QPalette::Button));
    painter.fillRect(bandAll, pal.color(QPalette::Window));
    const QDate today = Clock::today();
    const QList<SchedulerLayout::Column> &columns = m_layout.columns();
    // Columns run day by day, with one for each resource of the day. The floor of 1 serves views
    // without resources and keeps the modulo below from dividing by zero. With 2 resources and 3
    // days there are 6 columns, and the days begin at 0, 2 and 4.
    const int perDay = std::max<int>(1, int(m_layout.frame().resources.size()));
    for (int c = 0; c < columns.size(); ++c) {
        const SchedulerLayout::Column &column = columns.at(c);
        painter.setPen(grid.darker(150));
        if (c % perDay == 0) {
            // Relies on each day having all its columns, side by side; an incomplete last day
            // would put this index past the end.
            const SchedulerLayout::Column &last = columns.at(c + perDay - 1);
            const QRect dayHeader(column.left, 0, last.left + last.width - column.left, headerHeight);
            if (column.date == today)
                painter.fillRect(dayHeader, TodayFill);
            painter.drawRect(dayHeader.adjusted(0, 0, -1, -1));
            painter.setPen(pal.color(QPalette::ButtonText));
            const QString text = m_style.locale().toString(column.date, u"dddd d MMMM"_s);
            painter.drawText(dayHeader, Qt::AlignCenter, fm.elidedText(text, Qt::ElideRight, dayHeader.width() - 4));
        }
        if (!m_layout.frame().resources.isEmpty()) {
            const QRect resourceHeader(column.left, headerHeight, column.width, headerHeight);
            painter.setPen(grid.darker(150));
            painter.drawRect(resourceHeader.adjusted(0, 0, -1, -1));
            painter.setPen(pal.color(QPalette::ButtonText));
            painter.drawText(resourceHeader, Qt::AlignCenter,
                             fm.elidedText(column.resourceName, Qt::ElideRight, column.width - 4));
        }
        const QRect band(column.left, m_layout.allDayTop(), column.width, m_layout.allDayHeight());
        if (m_selection.holdsAllDayCell(column.date, column.resource))
            painter.fillRect(band, pal.color(QPalette::Highlight).lighter(150));
        painter.setPen(grid.darker(130));
        painter.drawRect(band.adjusted(0, 0, -1, -1));
    }
    const QList<SchedulerLayout::Item> &items = m_layout.items();
    // Drawn without the scroll shift, so the all-day band stays put while the rows move.
    for (int i = 0; i < items.size(); ++i)
        if (SchedulerLayout::isLongOrAllDay(items.at(i).occurrence))
            paintItem(painter, i, false);
    if (m_dragPreview.top() < m_layout.timeTop())
        paintDragPreview(painter);
}

// The outline is pulled in by 1 so that the 2-pixel pen stays within the box, and has no brush so
// that what lies beneath still shows.
void SchedulerPainter::paintDragPreview(QPainter &painter) const
{
    if (m_dragPreview.isNull())
        return;
    painter.setPen(QPen(Qt::black, 2, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(m_dragPreview.adjusted(1, 1, -1, -1));
}

// Draws the weekday names, the day cells, the appointments and last the drag outline. A cell's
// fill would cover any box drawn before it, so the cells are finished first.
void SchedulerPainter::paintMonth(QPainter &painter) const
{
    const QPalette &pal = m_style.palette();
    const QLocale locale = m_style.locale();
    const QList<QDate> &days = m_layout.days();
    const QColor grid(0xc8, 0xc8, 0xc8);
    const QDate today = Clock::today();
    // The list may reach into the neighbouring months, so the month shown is read from its middle.
    // If 42 days have the 1st at index 3, index 21 is the 19th.
    const int shownMonth = days.at(days.size() / 2).month();
    const int headerHeight = m_layout.headerHeight();
    const int lineHeight = m_layout.lineHeight();
    painter.fillRect(QRect(0, 0, m_layout.frame().size.width(), headerHeight), pal.color(QPalette::Button));
    painter.setPen(pal.color(QPalette::ButtonText));
    // The names come from the first seven days themselves, so they follow whichever weekday the
    // list begins with.
    for (int column = 0; column < 7 && column < days.size(); ++column) {
        const QRect cell = m_layout.dayRect(days.at(column));
        painter.drawText(QRect(cell.left(), 0, cell.width(), headerHeight), Qt::AlignCenter,
                         locale.standaloneDayName(days.at(column).dayOfWeek(), QLocale::LongFormat));
    }
    QFont bold = m_style.font();
    bold.setBold(true);
    for (const QDate &day : days) {
        const QRect cell = m_layout.dayRect(day);
        QColor fill = day.month() == shownMonth ? WorkingFill : RestingFill;
        if (m_selection.holdsDay(day))
            fill = pal.color(QPalette::Highlight).lighter(150);
        painter.fillRect(cell, fill);
        painter.setPen(grid);
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        const QRect title(cell.left() + 2, cell.top(), cell.width() - 6, lineHeight);
        if (day == today)
            painter.fillRect(title, TodayFill);
        painter.setPen(Qt::black);
        painter.setFont(day.day() == 1 ? bold : m_style.font());
        const QString number = day.day() == 1 ? locale.toString(day, u"d MMMM"_s) : QString::number(day.day());
        painter.drawText(title, Qt::AlignRight | Qt::AlignVCenter, number);
        // Back to the plain font, or the count and the boxes drawn later could come out bold.
        painter.setFont(m_style.font());
        if (const int more = m_layout.hiddenCount(day))
            painter.drawText(cell.adjusted(2, 0, -4, -1), Qt::AlignRight | Qt::AlignBottom, u"+"_s + QString::number(more));
    }
    for (int i = 0; i < m_layout.items().size(); ++i)
        paintItem(painter, i, false);
    paintDragPreview(painter);
}

// Draws each day as a small numbered cell. Appointments get no boxes here: a day that isBusy()
// reports is written bold in blue and underlined.
void SchedulerPainter::paintYear(QPainter &painter) const
{
    const QPalette &pal = m_style.palette();
    const QLocale locale = m_style.locale();
    const QDate first = m_layout.days().first();
    const int months = m_layout.frame().yearMonths;
    const int headerHeight = m_layout.headerHeight();
    const QColor busy(0x2f, 0x5f, 0xb8);
    painter.fillRect(QRect(0, 0, m_layout.frame().size.width(), headerHeight), pal.color(QPalette::Button));
    painter.setPen(pal.color(QPalette::ButtonText));
    QString title = QString::number(first.year());
    // Whole division turns the first month into the number of the half or quarter. Months 1 and 7
    // give halves 1 and 2 (7 / 6 + 1); months 1, 4, 7 and 10 give quarters 1 to 4.
    if (months == 6)
        title = SchedulerTexts::text(u"scxHalfYearShort"_s) + QString::number(first.month() / 6 + 1) + u' ' + title;
    else if (months == 3)
        title = SchedulerTexts::text(u"scxQuarterShort"_s) + QString::number(first.month() / 3 + 1) + u' ' + title;
    painter.drawText(QRect(4, 0, m_layout.frame().size.width(), headerHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
    QFont bold = m_style.font();
    bold.setBold(true);
    const QDate today = Clock::today();
    for (const QDate &date : m_layout.days()) {
        const QRect cell = m_layout.dayRect(date);
        // The month's name goes into the margin left of its first day, level with that day's row.
        if (date.day() == 1) {
            painter.setPen(Qt::black);
            painter.setFont(m_style.font());
            painter.drawText(QRect(4, cell.top(), cell.left() - 6, cell.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             locale.standaloneMonthName(date.month(), QLocale::LongFormat));
        }
        const bool marked = m_layout.isBusy(date);
        QColor fill = date.dayOfWeek() >= Qt::Saturday ? RestingFill : WorkingFill;
        // The search needs a sorted list, which SchedulerView::setSelectedDays() provides. This
        // view marks these days, not the cell in m_selection.
        if (std::binary_search(m_selectedDays.begin(), m_selectedDays.end(), date))
            fill = pal.color(QPalette::Highlight).lighter(150);
        painter.fillRect(cell, fill);
        painter.setPen(QColor(0xc8, 0xc8, 0xc8));
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        // A strip 3 pixels high inside the top edge: a cell 20 high loses 1 above and 16 below.
        // The fill stays visible, so today can also show as selected.
        if (date == today)
            painter.fillRect(cell.adjusted(1, 1, -1, -cell.height() + 4), QColor(0xe0, 0x8a, 0x00));
        painter.setFont(marked ? bold : m_style.font());
        painter.setPen(marked ? busy : Qt::black);
        painter.drawText(cell, Qt::AlignCenter, QString::number(date.day()));
        if (marked)
            painter.fillRect(QRect(cell.left() + 2, cell.bottom() - 3, cell.width() - 4, 3), busy);
    }
    painter.setFont(m_style.font());
}
