// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/scheduler/SchedulerLayout.h"

#include "components/appointments/LaneLayout.h"

#include <QFontMetrics>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int MinutesPerDay = 24 * 60;
constexpr int EdgeGrip = 4;
constexpr int YearColumns = 37; // a month starting on the last weekday spans 37 columns

// Clips a moment to the given day, so a span can be cut per column: 22:00 to 02:00 gives 1320 to
// 1440 on the first day and 0 to 120 on the second.
int minutesOfDay(const QDateTime &moment, const QDate &day)
{
    if (moment.date() < day)
        return 0;
    if (moment.date() > day)
        return MinutesPerDay;
    return moment.time().hour() * 60 + moment.time().minute();
}

// The last day an occurrence shows on: one that ends at midnight ends the day before.
QDate lastDayOf(const Occurrence &o)
{
    // The key comparison keeps an appointment of no length at midnight on its own day instead of
    // moving it to the day before.
    if (o.finish.time() == QTime(0, 0) && o.finishKey > o.startKey)
        return o.finish.date().addDays(-1);
    return o.finish.date();
}

}

// Margins are measured from sample texts in the view's font plus some padding, so they grow with
// the font.
SchedulerLayout::Metrics SchedulerLayout::metricsOf(const QFontMetrics &fm)
{
    Metrics m;
    m.lineHeight = fm.height() + 4;
    m.rulerWidth = fm.horizontalAdvance(u"00:00"_s) + 14;
    m.monthLabelWidth = fm.horizontalAdvance(u"Settembre"_s) + 10;
    return m;
}

bool SchedulerLayout::isLongOrAllDay(const Occurrence &o)
{
    // The keys are compared in minutes. Timed appointments of 24 hours or more go to the band too,
    // while one from 22:00 to 02:00 stays among the rows.
    return o.isAllDay() || o.finishKey - o.startKey >= MinutesPerDay;
}

bool SchedulerLayout::isTimeGrid() const
{
    return m_frame.kind == SchedulerViewKind::Day || m_frame.kind == SchedulerViewKind::Week;
}

SchedulerLayout SchedulerLayout::build(const Frame &frame, const SchedulerModel &model)
{
    SchedulerLayout layout;
    // Later steps take the first day and divide by minutesPerRow. The layout returned here keeps
    // the default frame, whose 30 minutes per row let rowsPerDay() and timeAt() still divide.
    if (frame.days.isEmpty() || frame.minutesPerRow <= 0)
        return layout;
    // Must come before isTimeGrid() below, which reads the kind from the stored frame.
    layout.m_frame = frame;
    const int lineHeight = frame.metrics.lineHeight;
    layout.m_rowHeight = lineHeight + 2;
    layout.m_headerHeight = lineHeight + 2;
    layout.m_rulerWidth = layout.isTimeGrid() ? frame.metrics.rulerWidth : 0;
    switch (frame.kind) {
    case SchedulerViewKind::Day:
    case SchedulerViewKind::Week:
        layout.buildTimeGrid(model);
        break;
    case SchedulerViewKind::Month:
        layout.buildMonth(model);
        break;
    case SchedulerViewKind::Year:
        layout.buildYear(model);
        break;
    }
    return layout;
}

// The time grid: one column per day (per resource of each day), the all-day
// band above them, and under it the day's rows, each column's appointments
// side by side where they overlap.

void SchedulerLayout::placeColumns()
{
    // With no resources there is still one column per day. With two, the columns run day 1 first,
    // day 1 second, day 2 first, and so on.
    const int perDay = std::max<int>(1, int(m_frame.resources.size()));
    const int total = int(m_frame.days.size()) * perDay;
    const int room = std::max(0, m_frame.size.width() - m_rulerWidth - m_frame.scrollBarWidth);
    for (int i = 0; i < total; ++i) {
        Column c;
        c.date = m_frame.days.at(i / perDay);
        if (!m_frame.resources.isEmpty()) {
            c.resource = m_frame.resources.at(i % perDay).id;
            c.resourceName = m_frame.resources.at(i % perDay).name;
        }
        // Both edges are computed from the column's index, so rounding never builds up and no gaps
        // appear: 100 pixels over three columns give widths of 33, 33 and 34.
        c.left = m_rulerWidth + i * room / total;
        c.width = m_rulerWidth + (i + 1) * room / total - c.left;
        m_columns.append(c);
    }
}

void SchedulerLayout::buildTimeGrid(const SchedulerModel &model)
{
    // The order matters: the all-day items need the columns, the band's height comes from those
    // items, and the timed boxes need the row top that follows from that height.
    placeColumns();
    // A second header line is kept when the columns are split by resource.
    m_allDayTop = m_headerHeight * (m_frame.resources.isEmpty() ? 1 : 2);
    const QList<Occurrence> occurrences = model.occurrencesBetween(m_frame.days.first(), m_frame.days.last());
    QList<Occurrence> longOnes, timed;
    for (const Occurrence &o : occurrences)
        (isLongOrAllDay(o) ? longOnes : timed).append(o);
    placeAllDayItems(longOnes);
    m_timeTop = m_allDayTop + m_allDayHeight + 1;
    for (int c = 0; c < m_columns.size(); ++c)
        placeTimedItems(c, timed);
}

bool SchedulerLayout::showsIn(const Occurrence &o, const Column &column) const
{
    if (o.start.date() > column.date || lastDayOf(o) < column.date)
        return false;
    if (m_frame.resources.isEmpty())
        return true;
    const qint64 resource = o.appointment->resourceId;
    // An appointment with resource 0 shows in the columns of all resources.
    return resource == 0 || resource == column.resource;
}

void SchedulerLayout::placeAllDayItems(const QList<Occurrence> &occurrences)
{
    const int lineHeight = m_frame.metrics.lineHeight;
    // The band keeps one line even when empty, so there is still an all-day cell to click.
    int lines = 1;
    for (int c = 0; c < m_columns.size(); ++c) {
        const Column &column = m_columns.at(c);
        int line = 0;
        for (const Occurrence &o : occurrences) {
            if (!showsIn(o, column))
                continue;
            const QRect box(column.left + 1, m_allDayTop + 2 + line * lineHeight, column.width - 2, lineHeight - 1);
            // A long appointment gets a separate item in each column it covers. Lines are counted
            // per column, so its boxes need not be at the same height from one day to the next.
            m_items.append({o, box, c});
            ++line;
        }
        lines = std::max(lines, line);
    }
    // The column with the most lines sets the height for all: three lines of 20 pixels make 64.
    m_allDayHeight = lines * lineHeight + 4;
}

void SchedulerLayout::placeTimedItems(int columnIndex, const QList<Occurrence> &occurrences)
{
    const Column &column = m_columns.at(columnIndex);
    const int minutesPerRow = m_frame.minutesPerRow;
    QList<Occurrence> mine;
    QList<LaneLayout::Span> spans;
    for (const Occurrence &o : occurrences) {
        if (!showsIn(o, column))
            continue;
        mine.append(o);
        const int from = minutesOfDay(o.start, column.date);
        const int to = minutesOfDay(o.finish, column.date);
        // Spans are in pixels from the top of the rows, not from the top of the content. With
        // 22-pixel rows of 30 minutes, 9:00 is 540 * 22 / 30 = 396.
        spans.append({from * m_rowHeight / minutesPerRow, to * m_rowHeight / minutesPerRow});
    }
    // Each box is at least a line high, so its text shows and it can be
    // clicked; boxes that would then cover each other share the column.
    const QList<LaneLayout::Place> places = LaneLayout::place(spans, m_frame.metrics.lineHeight + 1);
    // Six pixels stay free at the left of the column and two at the right.
    const int usable = column.width - 8;
    for (qsizetype i = 0; i < mine.size(); ++i) {
        // Places are matched to appointments by index, so mine and spans must be filled together.
        const LaneLayout::Place &p = places.at(i);
        // Lane edges are computed like column edges, so 100 usable pixels in three lanes split at
        // 33 and 66.
        const int left = column.left + 6 + p.lane * usable / p.lanes;
        const int right = column.left + 6 + (p.lane + 1) * usable / p.lanes;
        m_items.append({mine.at(i), QRect(left, m_timeTop + p.top + 1, right - left - 1, p.bottom - p.top - 1), columnIndex});
    }
}

// The month view: whole weeks, seven cells a row, each listing what fits of
// its day's appointments and counting the rest.

void SchedulerLayout::buildMonth(const SchedulerModel &model)
{
    const QList<QDate> &days = m_frame.days;
    const int weeks = std::max(1, int(days.size()) / 7);
    const int w = m_frame.size.width(), h = m_frame.size.height() - m_headerHeight;
    for (int index = 0; index < days.size(); ++index) {
        const int column = index % 7, row = index / 7;
        const int left = column * w / 7, right = (column + 1) * w / 7;
        // Row edges come from the index as well, so the weeks fill the height without gaps.
        const int top = m_headerHeight + row * h / weeks, bottom = m_headerHeight + (row + 1) * h / weeks;
        m_dayCells.append(QRect(left, top, right - left, bottom - top));
    }
    const QDate first = days.first();
    const QList<Occurrence> occurrences = model.occurrencesBetween(first, days.last());
    QList<QList<int>> perDay(days.size());
    for (int i = 0; i < occurrences.size(); ++i) {
        const Occurrence &o = occurrences.at(i);
        const QDate to = std::min(lastDayOf(o), days.last());
        // An appointment is listed on each day it covers, cut to the days shown, so the index into
        // perDay stays in range.
        for (QDate d = std::max(o.start.date(), first); d <= to; d = d.addDays(1))
            perDay[first.daysTo(d)].append(i);
    }
    const int lineHeight = m_frame.metrics.lineHeight;
    for (int index = 0; index < days.size(); ++index) {
        const QRect cell = m_dayCells.at(index);
        // The cell's top line is left free of appointments. A cell 100 pixels high with 20-pixel
        // lines has room for (100 - 20 - 2) / 20 = 3.
        const int room = std::max(0, (cell.height() - lineHeight - 2) / lineHeight);
        const QList<int> &here = perDay.at(index);
        // When not everything fits, one line is given up for the count of the rest: with room for
        // 3 and 5 appointments, 2 are shown and 3 are counted as hidden.
        const int shown = here.size() <= room ? int(here.size()) : std::max(0, room - 1);
        for (int line = 0; line < shown; ++line) {
            const QRect box(cell.left() + 2, cell.top() + lineHeight + 1 + line * lineHeight, cell.width() - 4,
                            lineHeight - 1);
            m_items.append({occurrences.at(here.at(line)), box, index});
        }
        if (here.size() > shown)
            m_hidden.insert(days.at(index), int(here.size()) - shown);
    }
}

// The year view: a strip per month, its days under the weekday columns they
// fall in, marked when anything is on them.

void SchedulerLayout::buildYear(const SchedulerModel &model)
{
    const QList<QDate> &days = m_frame.days;
    const int label = m_frame.metrics.monthLabelWidth;
    const int room = m_frame.size.width() - label;
    const int h = m_frame.size.height() - m_headerHeight;
    const int months = std::max(1, m_frame.yearMonths);
    for (const QDate &day : days) {
        const QDate monthStart(day.year(), day.month(), 1);
        // Counts months from the first day shown, across years: from November to the next February
        // is 12 + 2 - 11 = 3.
        const int strip = (day.year() - days.first().year()) * 12 + day.month() - days.first().month();
        // Adding 7 keeps the remainder from going negative. A month starting on Wednesday has its
        // 1st in column 2 when weeks start on Monday, and in column 3 when they start on Sunday.
        const int offset = (monthStart.dayOfWeek() - m_frame.firstDayOfWeek + 7) % 7;
        const int column = offset + day.day() - 1;
        const int left = label + column * room / YearColumns, right = label + (column + 1) * room / YearColumns;
        const int top = m_headerHeight + strip * h / months, bottom = m_headerHeight + (strip + 1) * h / months;
        m_dayCells.append(QRect(left, top, right - left, bottom - top));
    }
    // Only busy days are kept here and no items are made, so a hit test in the year view finds
    // days, not appointments.
    m_busy = model.busyDays(days.first(), days.last());
}

int SchedulerLayout::itemOf(qint64 id, const QDateTime &occurrenceStart) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        const Occurrence &o = m_items.at(i).occurrence;
        // An appointment can have several items, by recurrence or by covering several columns or
        // days; without a valid start the first one laid out is taken.
        if (o.appointment->id == id && (!occurrenceStart.isValid() || o.start == occurrenceStart))
            return i;
    }
    return -1;
}

QRect SchedulerLayout::timeArea() const
{
    const int width = m_frame.size.width() - m_rulerWidth - m_frame.scrollBarWidth;
    return QRect(m_rulerWidth, m_timeTop, width, m_frame.size.height() - m_timeTop);
}

QRect SchedulerLayout::toView(const QRect &content, int scroll) const
{
    // Headers and the all-day band stay put. A scrolled rectangle may end up above timeTop(), so
    // drawing it needs clipping to timeArea().
    return isTimeGrid() && content.top() >= m_timeTop ? content.translated(0, -scroll) : content;
}

QPoint SchedulerLayout::toContent(const QPoint &view, int scroll) const
{
    return isTimeGrid() && view.y() >= m_timeTop ? view + QPoint(0, scroll) : view;
}

const SchedulerLayout::Column *SchedulerLayout::columnOf(const QDate &day, qint64 resource) const
{
    // Resource 0 takes the day's first column. The pointer leads into m_columns and lasts only as
    // long as that list is unchanged.
    for (const Column &c : m_columns)
        if (c.date == day && (m_frame.resources.isEmpty() || c.resource == resource || resource == 0))
            return &c;
    return nullptr;
}

QRect SchedulerLayout::timeCellRect(const QDateTime &start, qint64 resource) const
{
    const Column *c = isTimeGrid() ? columnOf(start.date(), resource) : nullptr;
    if (!c)
        return {};
    // A time inside a row gives that row: 9:50 is 590 minutes, and 590 / 30 = 19 is the 9:30 row.
    const int row = (start.time().hour() * 60 + start.time().minute()) / m_frame.minutesPerRow;
    return QRect(c->left, m_timeTop + row * m_rowHeight, c->width, m_rowHeight);
}

QRect SchedulerLayout::allDayCellRect(const QDate &day, qint64 resource) const
{
    if (!isTimeGrid())
        return dayRect(day);
    const Column *c = columnOf(day, resource);
    return c ? QRect(c->left, m_allDayTop, c->width, m_allDayHeight) : QRect();
}

QRect SchedulerLayout::dayRect(const QDate &day) const
{
    if (m_dayCells.isEmpty())
        return {};
    // The index is the distance from the first day, which holds only because the frame's days
    // follow one another without gaps.
    const qint64 index = m_frame.days.first().daysTo(day);
    return index >= 0 && index < m_dayCells.size() ? m_dayCells.at(index) : QRect();
}

QDate SchedulerLayout::dayAt(const QPoint &pos) const
{
    for (int i = 0; i < m_dayCells.size(); ++i)
        if (m_dayCells.at(i).contains(pos))
            return m_frame.days.at(i);
    return {};
}

int SchedulerLayout::columnAt(int x) const
{
    // The right edge is exclusive, so an x on a shared border belongs to the column on the right.
    for (int c = 0; c < m_columns.size(); ++c)
        if (x >= m_columns.at(c).left && x < m_columns.at(c).left + m_columns.at(c).width)
            return c;
    return -1;
}

QTime SchedulerLayout::timeAt(int y) const
{
    // Expects y in content coordinates. With timeTop 70 and 22-pixel rows, y = 500 gives 430 / 22
    // = 19, or 9:30 with 30-minute rows. A y above or below the rows gives the first or last row.
    const int row = std::clamp((y - m_timeTop) / std::max(1, m_rowHeight), 0, rowsPerDay() - 1);
    return QTime(0, 0).addSecs(row * m_frame.minutesPerRow * 60);
}

QRect SchedulerLayout::boxFor(const QDateTime &start, const QDateTime &finish, qint64 resource) const
{
    // The midnight cell supplies the column and the top of the rows; it is null when the start day
    // has no column.
    const QRect first = timeCellRect(QDateTime(start.date(), QTime(0, 0)), resource);
    if (first.isNull())
        return {};
    const int minutesPerRow = m_frame.minutesPerRow;
    const int from = minutesOfDay(start, start.date());
    // Short appointments get at least half a row: 10:00 to 10:05 is drawn as 600 to 615 minutes. A
    // finish on a later day is cut at midnight.
    const int to = std::max(from + minutesPerRow / 2, minutesOfDay(finish, start.date()));
    return QRect(first.left() + 6, first.top() + from * m_rowHeight / minutesPerRow, first.width() - 8,
                 (to - from) * m_rowHeight / minutesPerRow);
}

// Takes content coordinates, so a point from a scrolled view must go through toContent() first.
SchedulerLayout::Hit SchedulerLayout::hitTest(const QPoint &pos) const
{
    Hit hit;
    const bool timeGrid = isTimeGrid();
    // Goes backwards, so where boxes overlap the one laid out last wins.
    for (int i = int(m_items.size()) - 1; i >= 0; --i) {
        const Item &item = m_items.at(i);
        if (!item.rect.contains(pos))
            continue;
        hit.kind = HitKind::Appointment;
        hit.item = i;
        // On a box 21 pixels high, the first 4 rows of pixels are the top edge, the last 4 the
        // bottom edge, and the 13 between move it. The top is tested first, so it wins on a very
        // low box.
        if (timeGrid && !isLongOrAllDay(item.occurrence))
            hit.edge = pos.y() < item.rect.top() + EdgeGrip ? -1 : pos.y() > item.rect.bottom() - EdgeGrip ? 1 : 0;
        if (timeGrid)
            hit.resource = m_columns.at(item.column).resource;
        return hit;
    }
    if (timeGrid) {
        const int c = columnAt(pos.x());
        // The ruler, the header and the strip kept for the scroll bar hit nothing.
        if (c < 0 || pos.y() < m_allDayTop)
            return hit;
        const Column &column = m_columns.at(c);
        hit.resource = column.resource;
        if (pos.y() < m_timeTop) {
            hit.kind = HitKind::AllDayCell;
            hit.start = QDateTime(column.date, QTime(0, 0));
        } else {
            hit.kind = HitKind::TimeCell;
            hit.start = QDateTime(column.date, timeAt(pos.y()));
        }
        return hit;
    }
    if (const QDate day = dayAt(pos); day.isValid()) {
        hit.kind = HitKind::Day;
        hit.start = QDateTime(day, QTime(0, 0));
    }
    return hit;
}
