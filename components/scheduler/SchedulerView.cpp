// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/scheduler/SchedulerView.h"

#include "components/Clock.h"
#include "components/appointments/LaneLayout.h"
#include "components/appointments/SchedulerLabels.h"
#include "components/appointments/SchedulerTexts.h"
#include "components/appointments/SeriesOccurrences.h"
#include "components/dialogs/Guard.h"
#include "components/dialogs/MessageBox.h"
#include "components/scheduler/AppointmentDialog.h"
#include "components/scheduler/DaySelection.h"
#include "components/scheduler/GoToDateDialog.h"
#include "components/scheduler/OccurrenceChoiceDialog.h"
#include "components/scheduler/SchedulerAccessibility.h"
#include "components/scheduler/SchedulerColours.h"

#include <QAccessible>
#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int MinutesPerDay = 24 * 60;
constexpr int EdgeGrip = 4;
constexpr int YearColumns = 37; // a month starting on the last weekday spans 37 columns

int minutesOfDay(const QDateTime &moment, const QDate &day)
{
    if (moment.date() < day)
        return 0;
    if (moment.date() > day)
        return MinutesPerDay;
    return moment.time().hour() * 60 + moment.time().minute();
}

bool isLongOrAllDay(const Occurrence &o)
{
    return o.isAllDay() || o.finishKey - o.startKey >= MinutesPerDay;
}

bool isWorkingTime(const QDate &day, int minutes)
{
    const int start = SchedulerView::workStart().hour() * 60;
    const int finish = SchedulerView::workFinish().hour() * 60;
    return day.dayOfWeek() <= Qt::Friday && minutes >= start && minutes < finish;
}

// The last day an occurrence shows on: one that ends at midnight ends the day before.
QDate lastDayOf(const Occurrence &o)
{
    if (o.finish.time() == QTime(0, 0) && o.finishKey > o.startKey)
        return o.finish.date().addDays(-1);
    return o.finish.date();
}

}

SchedulerView::SchedulerView(QWidget *parent) : QWidget(parent), m_scroll(new QScrollBar(Qt::Vertical, this))
{
    SchedulerAccessibility::install();
    setObjectName(u"SchedulerView"_s);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_days = {Clock::today()};
    m_scroll->setObjectName(u"SchedulerScroll"_s);
    connect(m_scroll, &QScrollBar::valueChanged, this, [this] {
        relayout();
        update();
    });
    m_cellStart = QDateTime(Clock::today(), workStart());
    m_cellFinish = m_cellStart.addSecs(m_minutesPerRow * 60);
}

SchedulerView::~SchedulerView() = default;

void SchedulerView::setModel(SchedulerModel *model)
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    const auto changed = [this] {
        relayout();
        update();
    };
    connect(model, &QAbstractItemModel::modelReset, this, changed);
    connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::dataChanged, this, changed);
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        // The selected appointment may have gone with the re-read.
        if (m_selectedId != 0 && m_model->rowOf(m_selectedId) < 0)
            selectAppointment(0);
    });
    changed();
}

Qt::DayOfWeek SchedulerView::firstDayOfWeek() const
{
    return locale().firstDayOfWeek();
}

void SchedulerView::setKind(Kind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    relayout();
    // The working day comes into sight, from earlier when a time cell before it is selected.
    if (isTimeGrid())
        scrollToTime(m_cellStart.isValid() && !m_cellAllDay ? std::min(m_cellStart.time(), workStart()) : workStart());
    update();
    Q_EMIT kindChanged();
}

void SchedulerView::setSelectedDays(QList<QDate> days)
{
    days.removeIf([](const QDate &d) { return !d.isValid(); });
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    if (days.isEmpty())
        days = {Clock::today()};
    if (days == m_days)
        return;
    m_days = days;
    relayout();
    update();
    Q_EMIT selectedDaysChanged();
}

QList<QDate> SchedulerView::shownDays() const
{
    const QDate first = m_days.first();
    switch (m_kind) {
    case Kind::Day:
        return m_days;
    case Kind::Week:
        return DaySelection::wholeWeeks({first}, firstDayOfWeek());
    case Kind::Month:
        return m_days.size() >= 7 ? DaySelection::wholeWeeks(m_days, firstDayOfWeek())
                                  : DaySelection::monthInWholeWeeks(first, firstDayOfWeek());
    case Kind::Year: {
        const QDate from = firstYearMonth();
        return DaySelection::range(from, from.addMonths(m_yearMonths).addDays(-1));
    }
    }
    return m_days;
}

QDate SchedulerView::firstShownDay() const
{
    return shownDays().first();
}

QDate SchedulerView::lastShownDay() const
{
    return shownDays().last();
}

void SchedulerView::setShownResources(const QList<SchedulerResource> &resources)
{
    m_resources = resources;
    relayout();
    update();
}

void SchedulerView::selectTimeCell(const QDateTime &start, qint64 resource, bool allDay)
{
    m_cellAllDay = allDay;
    m_cellStart = allDay ? QDateTime(start.date(), QTime(0, 0)) : start;
    m_cellFinish = allDay ? m_cellStart.addDays(1) : start.addSecs(m_minutesPerRow * 60);
    m_cellResource = resource;
    m_selectedId = 0;
    update();
    Q_EMIT selectionChanged();
}

void SchedulerView::selectAppointment(qint64 id, const QDateTime &occurrenceStart)
{
    m_selectedId = id;
    const int item = id != 0 ? itemOf(id, occurrenceStart) : -1;
    m_selectedOccurrence = item >= 0 ? m_items.at(item).occurrence : Occurrence();
    m_selectedOccurrence.appointment = nullptr;
    update();
    Q_EMIT selectionChanged();
}

bool SchedulerView::isSelected(qint64 id, const QDateTime &occurrenceStart) const
{
    return id != 0 && id == m_selectedId
           && (m_selectedOccurrence.recurrenceIndex < 0 || occurrenceStart == m_selectedOccurrence.start);
}

QDate SchedulerView::chosenDay() const
{
    const QDate picked = m_selectedId != 0 && m_selectedOccurrence.start.isValid() ? m_selectedOccurrence.start.date()
                                                                                   : m_cellStart.date();
    return std::binary_search(m_days.begin(), m_days.end(), picked) ? picked : m_days.first();
}

void SchedulerView::setMinutesPerRow(int minutes)
{
    if (minutes <= 0 || MinutesPerDay % minutes != 0 || minutes == m_minutesPerRow)
        return;
    const QTime top = timeAt(m_timeTop);
    m_minutesPerRow = minutes;
    relayout();
    scrollToTime(top);
    update();
}

void SchedulerView::scrollToTime(const QTime &time)
{
    relayout();
    m_scroll->setValue((time.hour() * 60 + time.minute()) / m_minutesPerRow * m_rowHeight);
}

int SchedulerView::itemOf(qint64 id, const QDateTime &occurrenceStart) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        const Occurrence &o = m_items.at(i).occurrence;
        if (o.appointment->id == id && (!occurrenceStart.isValid() || o.start == occurrenceStart))
            return i;
    }
    return -1;
}

QRect SchedulerView::timeArea() const
{
    return QRect(m_rulerWidth, m_timeTop, width() - m_rulerWidth - m_scroll->width(), height() - m_timeTop);
}

// Layout

void SchedulerView::relayout()
{
    m_items.clear();
    m_columns.clear();
    m_hidden.clear();
    m_occurrences.clear();
    m_busy.clear();
    const QFontMetrics fm = fontMetrics();
    m_lineHeight = fm.height() + 4;
    m_rowHeight = m_lineHeight + 2;
    m_headerHeight = m_lineHeight + 2;
    m_rulerWidth = isTimeGrid() ? fm.horizontalAdvance(u"00:00"_s) + 14 : 0;
    m_scroll->setVisible(isTimeGrid());
    if (!m_model)
        return;
    switch (m_kind) {
    case Kind::Day:
    case Kind::Week:
        layoutTimeGrid();
        break;
    case Kind::Month:
        layoutMonth();
        break;
    case Kind::Year:
        layoutYear();
        break;
    }
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
    Q_EMIT laidOut();
}

void SchedulerView::layoutTimeGrid()
{
    const QList<QDate> days = shownDays();
    const int perDay = std::max<int>(1, int(m_resources.size()));
    const int total = int(days.size()) * perDay;
    const int scrollWidth = m_scroll->sizeHint().width();
    const int room = std::max(0, width() - m_rulerWidth - scrollWidth);
    for (int i = 0; i < total; ++i) {
        Column c;
        c.date = days.at(i / perDay);
        if (!m_resources.isEmpty()) {
            c.resource = m_resources.at(i % perDay).id;
            c.resourceName = m_resources.at(i % perDay).name;
        }
        c.left = m_rulerWidth + i * room / total;
        c.width = m_rulerWidth + (i + 1) * room / total - c.left;
        m_columns.append(c);
    }
    m_allDayTop = m_headerHeight * (m_resources.isEmpty() ? 1 : 2);
    m_occurrences = m_model->occurrencesBetween(days.first(), days.last());
    QList<Occurrence> longOnes, timed;
    for (const Occurrence &o : std::as_const(m_occurrences))
        (isLongOrAllDay(o) ? longOnes : timed).append(o);
    placeAllDayItems(longOnes);
    m_timeTop = m_allDayTop + m_allDayHeight + 1;
    const int content = rowsPerDay() * m_rowHeight;
    const int visible = std::max(0, height() - m_timeTop);
    m_scroll->setGeometry(width() - scrollWidth, m_timeTop, scrollWidth, visible);
    m_scroll->setRange(0, std::max(0, content - visible));
    m_scroll->setPageStep(visible);
    m_scroll->setSingleStep(m_rowHeight);
    for (int c = 0; c < m_columns.size(); ++c)
        placeTimedItems(c, timed);
}

bool SchedulerView::showsIn(const Occurrence &o, const Column &column) const
{
    if (o.start.date() > column.date || lastDayOf(o) < column.date)
        return false;
    if (m_resources.isEmpty())
        return true;
    const qint64 resource = o.appointment->resourceId;
    return resource == 0 || resource == column.resource;
}

void SchedulerView::placeAllDayItems(const QList<Occurrence> &occurrences)
{
    int lines = 1;
    for (int c = 0; c < m_columns.size(); ++c) {
        const Column &column = m_columns.at(c);
        int line = 0;
        for (const Occurrence &o : occurrences) {
            if (!showsIn(o, column))
                continue;
            const QRect box(column.left + 1, m_allDayTop + 2 + line * m_lineHeight, column.width - 2, m_lineHeight - 1);
            m_items.append({o, box, c});
            ++line;
        }
        lines = std::max(lines, line);
    }
    m_allDayHeight = lines * m_lineHeight + 4;
}

void SchedulerView::placeTimedItems(int columnIndex, const QList<Occurrence> &occurrences)
{
    const Column &column = m_columns.at(columnIndex);
    QList<Occurrence> mine;
    QList<LaneLayout::Span> spans;
    for (const Occurrence &o : occurrences) {
        if (!showsIn(o, column))
            continue;
        mine.append(o);
        const int from = minutesOfDay(o.start, column.date);
        const int to = minutesOfDay(o.finish, column.date);
        spans.append({from * m_rowHeight / m_minutesPerRow, to * m_rowHeight / m_minutesPerRow});
    }
    // Each box is at least a line high, so its text shows and it can be
    // clicked; boxes that would then cover each other share the column.
    const QList<LaneLayout::Place> places = LaneLayout::place(spans, m_lineHeight + 1);
    const int dayTop = m_timeTop - m_scroll->value();
    const int usable = column.width - 8;
    for (qsizetype i = 0; i < mine.size(); ++i) {
        const LaneLayout::Place &p = places.at(i);
        const int left = column.left + 6 + p.lane * usable / p.lanes;
        const int right = column.left + 6 + (p.lane + 1) * usable / p.lanes;
        m_items.append({mine.at(i), QRect(left, dayTop + p.top + 1, right - left - 1, p.bottom - p.top - 1), columnIndex});
    }
}

QRect SchedulerView::monthCellRect(int index) const
{
    const int weeks = std::max(1, m_weeks);
    const int top = m_headerHeight;
    const int w = width(), h = height() - top;
    const int column = index % 7, row = index / 7;
    const int left = column * w / 7, right = (column + 1) * w / 7;
    const int y = top + row * h / weeks, bottom = top + (row + 1) * h / weeks;
    return QRect(left, y, right - left, bottom - y);
}

void SchedulerView::layoutMonth()
{
    const QList<QDate> days = shownDays();
    m_weeks = int(days.size()) / 7;
    const QDate first = days.first();
    m_occurrences = m_model->occurrencesBetween(first, days.last());
    QList<QList<int>> perDay(days.size());
    for (int i = 0; i < m_occurrences.size(); ++i) {
        const Occurrence &o = m_occurrences.at(i);
        const QDate from = std::max(o.start.date(), first);
        const QDate to = std::min(lastDayOf(o), days.last());
        for (QDate d = from; d <= to; d = d.addDays(1))
            perDay[first.daysTo(d)].append(i);
    }
    for (int index = 0; index < days.size(); ++index) {
        const QRect cell = monthCellRect(index);
        const int room = std::max(0, (cell.height() - m_lineHeight - 2) / m_lineHeight);
        const QList<int> &here = perDay.at(index);
        const int shown = here.size() <= room ? int(here.size()) : std::max(0, room - 1);
        for (int line = 0; line < shown; ++line) {
            const QRect box(cell.left() + 2, cell.top() + m_lineHeight + 1 + line * m_lineHeight, cell.width() - 4,
                            m_lineHeight - 1);
            m_items.append({m_occurrences.at(here.at(line)), box, index});
        }
        if (here.size() > shown)
            m_hidden.insert(days.at(index), int(here.size()) - shown);
    }
}

QDate SchedulerView::firstYearMonth() const
{
    // A half-year or a quarter is the one holding the first selected day.
    const QDate first = m_days.first();
    const int month = (first.month() - 1) / m_yearMonths * m_yearMonths + 1;
    return QDate(first.year(), month, 1);
}

void SchedulerView::setYearMonths(int months)
{
    if (months != 12 && months != 6 && months != 3)
        return;
    m_yearMonths = months;
    relayout();
    update();
}

QRect SchedulerView::yearCellRect(int month, int day) const
{
    const int year = m_days.first().year();
    const QDate first(year, month, 1);
    const int strip = month - firstYearMonth().month();
    const int offset = (first.dayOfWeek() - firstDayOfWeek() + 7) % 7;
    const int labelWidth = fontMetrics().horizontalAdvance(u"Settembre"_s) + 10;
    const int room = width() - labelWidth;
    const int column = offset + day - 1;
    const int left = labelWidth + column * room / YearColumns, right = labelWidth + (column + 1) * room / YearColumns;
    const int h = height() - m_headerHeight;
    const int top = m_headerHeight + strip * h / m_yearMonths, bottom = m_headerHeight + (strip + 1) * h / m_yearMonths;
    return QRect(left, top, right - left, bottom - top);
}

void SchedulerView::layoutYear()
{
    const QDate from = firstYearMonth();
    m_busy = m_model->busyDays(from, from.addMonths(m_yearMonths).addDays(-1));
}

QRect SchedulerView::dayRect(const QDate &day) const
{
    if (m_kind == Kind::Year) {
        const QDate from = firstYearMonth();
        return day >= from && day < from.addMonths(m_yearMonths) ? yearCellRect(day.month(), day.day()) : QRect();
    }
    if (m_kind != Kind::Month)
        return {};
    const QList<QDate> days = shownDays();
    const qint64 index = days.first().daysTo(day);
    return index >= 0 && index < days.size() ? monthCellRect(int(index)) : QRect();
}

int SchedulerView::rowTop(int row) const
{
    return m_timeTop - m_scroll->value() + row * m_rowHeight;
}

int SchedulerView::columnAt(int x) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (x >= m_columns.at(c).left && x < m_columns.at(c).left + m_columns.at(c).width)
            return c;
    return -1;
}

QTime SchedulerView::timeAt(int y) const
{
    const int row = std::clamp((y - m_timeTop + m_scroll->value()) / std::max(1, m_rowHeight), 0, rowsPerDay() - 1);
    return QTime(0, 0).addSecs(row * m_minutesPerRow * 60);
}

QRect SchedulerView::timeCellRect(const QDateTime &start, qint64 resource) const
{
    if (!isTimeGrid())
        return {};
    const int row = (start.time().hour() * 60 + start.time().minute()) / m_minutesPerRow;
    for (const Column &c : m_columns)
        if (c.date == start.date() && (m_resources.isEmpty() || c.resource == resource || resource == 0))
            return QRect(c.left, rowTop(row), c.width, m_rowHeight);
    return {};
}

QRect SchedulerView::allDayCellRect(const QDate &day, qint64 resource) const
{
    if (!isTimeGrid())
        return dayRect(day);
    for (const Column &c : m_columns)
        if (c.date == day && (m_resources.isEmpty() || c.resource == resource || resource == 0))
            return QRect(c.left, m_allDayTop, c.width, m_allDayHeight);
    return {};
}

QRect SchedulerView::boxFor(const QDateTime &start, const QDateTime &finish, qint64 resource) const
{
    const QRect first = timeCellRect(QDateTime(start.date(), QTime(0, 0)), resource);
    if (first.isNull())
        return {};
    const int from = minutesOfDay(start, start.date());
    const int to = std::max(from + m_minutesPerRow / 2, minutesOfDay(finish, start.date()));
    return QRect(first.left() + 6, first.top() + from * m_rowHeight / m_minutesPerRow, first.width() - 8,
                 (to - from) * m_rowHeight / m_minutesPerRow);
}

QDate SchedulerView::dayAt(const QPoint &pos) const
{
    for (const QDate &day : shownDays())
        if (dayRect(day).contains(pos))
            return day;
    return {};
}

SchedulerView::Hit SchedulerView::hitTest(const QPoint &pos) const
{
    Hit hit;
    for (int i = int(m_items.size()) - 1; i >= 0; --i) {
        const QRect box = m_items.at(i).rect;
        if (!box.contains(pos) || (isTimeGrid() && !isLongOrAllDay(m_items.at(i).occurrence) && pos.y() < m_timeTop))
            continue;
        hit.kind = HitKind::Appointment;
        hit.item = i;
        if (isTimeGrid() && !isLongOrAllDay(m_items.at(i).occurrence))
            hit.edge = pos.y() < box.top() + EdgeGrip ? -1 : pos.y() > box.bottom() - EdgeGrip ? 1 : 0;
        if (isTimeGrid())
            hit.resource = m_columns.at(m_items.at(i).column).resource;
        return hit;
    }
    if (isTimeGrid()) {
        const int c = columnAt(pos.x());
        if (c < 0 || pos.y() < m_allDayTop || pos.x() >= width() - m_scroll->width())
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

// Painting

void SchedulerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    switch (m_kind) {
    case Kind::Day:
    case Kind::Week:
        paintTimeGrid(painter);
        break;
    case Kind::Month:
        paintMonth(painter);
        break;
    case Kind::Year:
        paintYear(painter);
        break;
    }
}

void SchedulerView::paintItem(QPainter &painter, const Item &item, bool timed) const
{
    const Appointment &a = *item.occurrence.appointment;
    const QRect box = item.rect;
    painter.fillRect(box, SchedulerColours::labelColor(a.label));
    painter.fillRect(QRect(box.left(), box.top(), 5, box.height()), SchedulerColours::stateColor(a.state));
    const bool selected = isSelected(a.id, item.occurrence.start);
    painter.setPen(QPen(selected ? Qt::black : QColor(0x80, 0x80, 0x80), selected ? 2 : 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::black);
    QString text = a.caption;
    if (!a.location.isEmpty())
        text += u" ("_s + a.location + u')';
    if (!timed && !isLongOrAllDay(item.occurrence))
        text = item.occurrence.start.toString(u"HH:mm"_s) + u' ' + text;
    const QRect textBox = box.adjusted(8, 1, -2, -1);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    if (timed && textBox.height() > 2 * fontMetrics().height())
        painter.drawText(textBox, flags, text);
    else
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text, Qt::ElideRight, textBox.width()));
}

void SchedulerView::paintTimeGrid(QPainter &painter)
{
    const QPalette &pal = palette();
    const QColor grid(0xd5, 0xd5, 0xd5);
    const QColor working(0xff, 0xf9, 0xe0), resting(0xf2, 0xe6, 0xb8);
    const QColor header = pal.color(QPalette::Button);
    const QRect area = timeArea();
    const int firstRow = std::max(0, m_scroll->value() / std::max(1, m_rowHeight));
    const int lastRow = std::min(rowsPerDay() - 1, (m_scroll->value() + area.height()) / std::max(1, m_rowHeight));

    painter.save();
    painter.setClipRect(QRect(0, m_timeTop, width(), area.height()));
    for (const Column &c : m_columns) {
        for (int row = firstRow; row <= lastRow; ++row) {
            const QRect cell(c.left, rowTop(row), c.width, m_rowHeight);
            const int minutes = row * m_minutesPerRow;
            QColor fill = isWorkingTime(c.date, minutes) ? working : resting;
            const QDateTime start(c.date, QTime(0, 0).addSecs(minutes * 60));
            // A cell of no resource stands for every resource of its day.
            if (m_selectedId == 0 && !m_cellAllDay && start >= m_cellStart && start < m_cellFinish
                && (m_cellResource == 0 || c.resource == m_cellResource))
                fill = pal.color(QPalette::Highlight).lighter(150);
            painter.fillRect(cell, fill);
            painter.setPen(minutes % 60 == 0 ? grid.darker(115) : grid);
            painter.drawLine(cell.topLeft(), cell.topRight());
        }
        painter.setPen(grid.darker(130));
        painter.drawLine(c.left, m_timeTop, c.left, height());
    }
    // The ruler: hours large, the other rows by their minutes.
    painter.fillRect(QRect(0, m_timeTop, m_rulerWidth, area.height()), header);
    painter.setPen(pal.color(QPalette::ButtonText));
    for (int row = firstRow; row <= lastRow; ++row) {
        const int minutes = row * m_minutesPerRow;
        const QRect label(2, rowTop(row), m_rulerWidth - 6, m_rowHeight);
        if (minutes % 60 == 0 || m_minutesPerRow >= 60)
            painter.drawText(label, Qt::AlignRight | Qt::AlignTop, QTime(0, 0).addSecs(minutes * 60).toString(u"H:mm"_s));
        painter.drawLine(label.right() - 10, label.top(), label.right() + 4, label.top());
    }
    painter.setClipRect(area);
    for (const Item &item : std::as_const(m_items))
        if (!isLongOrAllDay(item.occurrence) && item.rect.intersects(area))
            paintItem(painter, item, true);
    if (!m_drag.wholeDays)
        paintDragPreview(painter);
    painter.restore();

    // Headers: each day above its resources, then the all-day band.
    painter.fillRect(QRect(0, 0, width(), m_allDayTop), header);
    painter.fillRect(QRect(0, m_allDayTop, width(), m_allDayHeight), pal.color(QPalette::Window));
    const QDate today = Clock::today();
    const int perDay = std::max<int>(1, int(m_resources.size()));
    for (int c = 0; c < m_columns.size(); ++c) {
        const Column &column = m_columns.at(c);
        painter.setPen(grid.darker(150));
        if (c % perDay == 0) {
            const int right = m_columns.at(c + perDay - 1).left + m_columns.at(c + perDay - 1).width;
            const QRect dayHeader(column.left, 0, right - column.left, m_headerHeight);
            if (column.date == today)
                painter.fillRect(dayHeader, QColor(0xf9, 0xd2, 0x7a));
            painter.drawRect(dayHeader.adjusted(0, 0, -1, -1));
            painter.setPen(pal.color(QPalette::ButtonText));
            const QString text = locale().toString(column.date, u"dddd d MMMM"_s);
            painter.drawText(dayHeader, Qt::AlignCenter, fontMetrics().elidedText(text, Qt::ElideRight, dayHeader.width() - 4));
        }
        if (!m_resources.isEmpty()) {
            const QRect resourceHeader(column.left, m_headerHeight, column.width, m_headerHeight);
            painter.setPen(grid.darker(150));
            painter.drawRect(resourceHeader.adjusted(0, 0, -1, -1));
            painter.setPen(pal.color(QPalette::ButtonText));
            painter.drawText(resourceHeader, Qt::AlignCenter,
                             fontMetrics().elidedText(column.resourceName, Qt::ElideRight, column.width - 4));
        }
        const QRect band(column.left, m_allDayTop, column.width, m_allDayHeight);
        if (m_selectedId == 0 && m_cellAllDay && m_cellStart.date() == column.date
            && (m_cellResource == 0 || column.resource == m_cellResource))
            painter.fillRect(band, pal.color(QPalette::Highlight).lighter(150));
        painter.setPen(grid.darker(130));
        painter.drawRect(band.adjusted(0, 0, -1, -1));
    }
    for (const Item &item : std::as_const(m_items))
        if (isLongOrAllDay(item.occurrence))
            paintItem(painter, item, false);
    if (m_drag.wholeDays)
        paintDragPreview(painter);
}

void SchedulerView::paintDragPreview(QPainter &painter) const
{
    if (!m_drag.moved || m_drag.mode == DragMode::None || m_drag.mode == DragMode::Cells)
        return;
    const QRect box = !isTimeGrid()      ? dayRect(m_drag.start.date())
                      : m_drag.wholeDays ? allDayCellRect(m_drag.start.date(), m_drag.resource)
                                         : boxFor(m_drag.start, m_drag.finish, m_drag.resource);
    if (box.isNull())
        return;
    painter.setPen(QPen(Qt::black, 2, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box.adjusted(1, 1, -1, -1));
}

void SchedulerView::paintMonth(QPainter &painter)
{
    const QPalette &pal = palette();
    const QList<QDate> days = shownDays();
    const QColor grid(0xc8, 0xc8, 0xc8);
    const QDate today = Clock::today();
    const int shownMonth = days.at(days.size() / 2).month();
    painter.fillRect(QRect(0, 0, width(), m_headerHeight), pal.color(QPalette::Button));
    painter.setPen(pal.color(QPalette::ButtonText));
    for (int column = 0; column < 7; ++column) {
        const QRect cell = monthCellRect(column);
        painter.drawText(QRect(cell.left(), 0, cell.width(), m_headerHeight), Qt::AlignCenter,
                         locale().standaloneDayName(days.at(column).dayOfWeek(), QLocale::LongFormat));
    }
    QFont bold = font();
    bold.setBold(true);
    for (int index = 0; index < days.size(); ++index) {
        const QDate day = days.at(index);
        const QRect cell = monthCellRect(index);
        QColor fill = day.month() == shownMonth ? QColor(0xff, 0xf9, 0xe0) : QColor(0xf2, 0xe6, 0xb8);
        if (m_selectedId == 0 && m_cellStart.date() == day)
            fill = pal.color(QPalette::Highlight).lighter(150);
        painter.fillRect(cell, fill);
        painter.setPen(grid);
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        const QRect title(cell.left() + 2, cell.top(), cell.width() - 6, m_lineHeight);
        if (day == today)
            painter.fillRect(title, QColor(0xf9, 0xd2, 0x7a));
        painter.setPen(Qt::black);
        painter.setFont(day.day() == 1 ? bold : font());
        const QString number = day.day() == 1 ? locale().toString(day, u"d MMMM"_s) : QString::number(day.day());
        painter.drawText(title, Qt::AlignRight | Qt::AlignVCenter, number);
        painter.setFont(font());
        if (const int more = m_hidden.value(day)) {
            painter.drawText(cell.adjusted(2, 0, -4, -1), Qt::AlignRight | Qt::AlignBottom, u"+"_s + QString::number(more));
        }
    }
    for (const Item &item : std::as_const(m_items))
        paintItem(painter, item, false);
    paintDragPreview(painter);
}

void SchedulerView::paintYear(QPainter &painter)
{
    const QPalette &pal = palette();
    const int year = m_days.first().year();
    const QColor busy(0x2f, 0x5f, 0xb8);
    painter.fillRect(QRect(0, 0, width(), m_headerHeight), pal.color(QPalette::Button));
    painter.setPen(pal.color(QPalette::ButtonText));
    const int firstMonth = firstYearMonth().month();
    QString title = QString::number(year);
    if (m_yearMonths == 6)
        title = SchedulerTexts::text(u"scxHalfYearShort"_s) + QString::number(firstMonth / 6 + 1) + u' ' + title;
    else if (m_yearMonths == 3)
        title = SchedulerTexts::text(u"scxQuarterShort"_s) + QString::number(firstMonth / 3 + 1) + u' ' + title;
    painter.drawText(QRect(4, 0, width(), m_headerHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
    QFont bold = font();
    bold.setBold(true);
    const QDate today = Clock::today();
    for (int month = firstMonth; month < firstMonth + m_yearMonths; ++month) {
        const QRect strip = yearCellRect(month, 1);
        painter.setPen(Qt::black);
        painter.drawText(QRect(4, strip.top(), strip.left() - 6, strip.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         locale().standaloneMonthName(month, QLocale::LongFormat));
        const int length = QDate(year, month, 1).daysInMonth();
        for (int day = 1; day <= length; ++day) {
            const QDate date(year, month, day);
            const QRect cell = yearCellRect(month, day);
            const bool marked = m_busy.count(date) > 0;
            QColor fill = date.dayOfWeek() >= Qt::Saturday ? QColor(0xf2, 0xe6, 0xb8) : QColor(0xff, 0xf9, 0xe0);
            if (std::binary_search(m_days.begin(), m_days.end(), date))
                fill = pal.color(QPalette::Highlight).lighter(150);
            painter.fillRect(cell, fill);
            painter.setPen(QColor(0xc8, 0xc8, 0xc8));
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
            if (date == today)
                painter.fillRect(cell.adjusted(1, 1, -1, -cell.height() + 4), QColor(0xe0, 0x8a, 0x00));
            painter.setFont(marked ? bold : font());
            painter.setPen(marked ? busy : Qt::black);
            painter.drawText(cell, Qt::AlignCenter, QString::number(day));
            if (marked)
                painter.fillRect(QRect(cell.left() + 2, cell.bottom() - 3, cell.width() - 4, 3), busy);
        }
    }
    painter.setFont(font());
}

void SchedulerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Mouse and keyboard

void SchedulerView::pressAt(const QPoint &pos, Qt::KeyboardModifiers modifiers)
{
    const Hit hit = hitTest(pos);
    m_drag = {};
    m_drag.origin = pos;
    m_drag.pressed = hit;
    switch (hit.kind) {
    case HitKind::Appointment: {
        const Occurrence &o = m_items.at(hit.item).occurrence;
        selectAppointment(o.appointment->id, o.start);
        m_drag.appointment = *o.appointment;
        m_drag.appointment.start = o.start;
        m_drag.appointment.finish = o.finish;
        m_drag.start = o.start;
        m_drag.finish = o.finish;
        m_drag.resource = o.appointment->resourceId;
        m_drag.wholeDays = !isTimeGrid() || isLongOrAllDay(o);
        if (m_kind != Kind::Year)
            m_drag.mode = hit.edge < 0 ? DragMode::ResizeStart : hit.edge > 0 ? DragMode::ResizeFinish : DragMode::Move;
        break;
    }
    case HitKind::TimeCell:
        if (modifiers & Qt::ShiftModifier && !m_cellAllDay && m_cellStart.date() == hit.start.date()) {
            const QDateTime from = std::min(m_cellStart, hit.start);
            const QDateTime to = std::max(m_cellFinish, hit.start.addSecs(m_minutesPerRow * 60));
            m_selectedId = 0;
            m_cellStart = from;
            m_cellFinish = to;
            update();
            Q_EMIT selectionChanged();
        } else {
            selectTimeCell(hit.start, hit.resource);
        }
        m_drag.mode = DragMode::Cells;
        break;
    case HitKind::AllDayCell:
        selectTimeCell(hit.start, hit.resource, true);
        break;
    case HitKind::Day:
        selectTimeCell(hit.start, 0, true);
        if (m_kind == Kind::Year)
            setSelectedDays({hit.start.date()});
        break;
    case HitKind::None:
        break;
    }
}

void SchedulerView::dragTo(const QPoint &pos)
{
    if (m_drag.mode == DragMode::None)
        return;
    if (!m_drag.moved && (pos - m_drag.origin).manhattanLength() < QApplication::startDragDistance())
        return;
    m_drag.moved = true;
    const Hit &pressed = m_drag.pressed;
    const qint64 seconds = m_drag.appointment.start.secsTo(m_drag.appointment.finish);
    const int step = m_minutesPerRow * 60;
    if (!isTimeGrid()) {
        const QDate origin = dayAt(m_drag.origin);
        const QDate target = dayAt(pos);
        if (m_drag.mode == DragMode::Move && origin.isValid() && target.isValid()) {
            m_drag.start = m_drag.appointment.start.addDays(origin.daysTo(target));
            m_drag.finish = m_drag.appointment.finish.addDays(origin.daysTo(target));
        }
        update();
        return;
    }
    const int c = columnAt(std::clamp(pos.x(), m_rulerWidth, width() - m_scroll->width() - 1));
    if (c < 0)
        return;
    const Column &column = m_columns.at(c);
    const QDateTime here(column.date, timeAt(pos.y()));
    switch (m_drag.mode) {
    case DragMode::Cells:
        if (here.date() == pressed.start.date()) {
            m_cellStart = std::min(pressed.start, here);
            m_cellFinish = std::max(pressed.start, here).addSecs(step);
            Q_EMIT selectionChanged();
        }
        break;
    case DragMode::Move: {
        const int pressedColumn = columnAt(m_drag.origin.x());
        const QDate pressedDate = pressedColumn >= 0 ? m_columns.at(pressedColumn).date : column.date;
        const QDateTime onDay = m_drag.appointment.start.addDays(pressedDate.daysTo(column.date));
        if (m_drag.wholeDays) {
            // Up and down in the all-day band means nothing: the days move, the times stay.
            m_drag.start = onDay;
            m_drag.finish = onDay.addSecs(seconds);
            if (!m_resources.isEmpty())
                m_drag.resource = column.resource;
            break;
        }
        const int rows = int(std::lround(double(pos.y() - m_drag.origin.y()) / m_rowHeight));
        const QDateTime moved = onDay.addSecs(qint64(rows) * step);
        // An appointment that started between two rows lands on the nearest one.
        const int minutes = moved.time().hour() * 60 + moved.time().minute();
        const int snapped = (minutes + m_minutesPerRow / 2) / m_minutesPerRow * m_minutesPerRow;
        m_drag.start = QDateTime(moved.date(), QTime(0, 0)).addSecs(qint64(snapped) * 60);
        m_drag.finish = m_drag.start.addSecs(seconds);
        if (!m_resources.isEmpty())
            m_drag.resource = column.resource;
        break;
    }
    case DragMode::ResizeStart: {
        const QDateTime limit = m_drag.appointment.finish.addSecs(-step);
        m_drag.start = std::min(here, limit);
        break;
    }
    case DragMode::ResizeFinish: {
        const QDateTime end = here.addSecs(step);
        m_drag.finish = std::max(end, m_drag.appointment.start.addSecs(step));
        break;
    }
    case DragMode::None:
        break;
    }
    update();
}

void SchedulerView::finishDrag()
{
    const Drag drag = std::exchange(m_drag, {});
    const bool appointmentDrag = drag.mode == DragMode::Move || drag.mode == DragMode::ResizeStart
                                 || drag.mode == DragMode::ResizeFinish;
    if (!drag.moved || !appointmentDrag) {
        update();
        return;
    }
    const Appointment &a = drag.appointment;
    if (drag.start != a.start || drag.finish != a.finish || drag.resource != a.resourceId)
        reschedule(a.id, drag.start, drag.finish, drag.resource);
    update();
}

void SchedulerView::mousePressEvent(QMouseEvent *event)
{
    commitTyping();
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton)
        pressAt(event->position().toPoint(), event->modifiers());
}

void SchedulerView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->buttons() & Qt::LeftButton) {
        dragTo(pos);
        return;
    }
    const Hit hit = hitTest(pos);
    setCursor(hit.kind == HitKind::Appointment && hit.edge != 0 ? Qt::SizeVerCursor : Qt::ArrowCursor);
}

void SchedulerView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        finishDrag();
}

void SchedulerView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_drag = {};
    const Hit hit = hitTest(event->position().toPoint());
    if (hit.kind == HitKind::Appointment) {
        const Occurrence &o = m_items.at(hit.item).occurrence;
        const qint64 id = o.appointment->id;
        selectAppointment(id, o.start);
        openAppointment(id);
    } else if (hit.kind == HitKind::TimeCell || hit.kind == HitKind::AllDayCell)
        newAppointment(hit.kind == HitKind::AllDayCell);
    else if (hit.kind == HitKind::Day && m_kind == Kind::Year) {
        setSelectedDays({hit.start.date()});
        setKind(Kind::Day);
    } else if (hit.kind == HitKind::Day)
        newAppointment(true);
}

void SchedulerView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Delete:
        if (m_selectedId != 0)
            deleteAppointment(m_selectedId);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_selectedId != 0)
            openAppointment(m_selectedId);
        else
            newAppointment(m_cellAllDay);
        return;
    case Qt::Key_Up:
        moveCellSelection(-1);
        return;
    case Qt::Key_Down:
        moveCellSelection(1);
        return;
    case Qt::Key_Left:
        moveCellSideways(-1);
        return;
    case Qt::Key_Right:
        moveCellSideways(1);
        return;
    case Qt::Key_Escape:
        selectAppointment(0);
        return;
    default:
        break;
    }
    const QString text = event->text();
    const bool typing = !text.isEmpty() && text.at(0).isPrint()
                        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typing && m_selectedId == 0 && m_kind != Kind::Year) {
        beginTyping(text);
        return;
    }
    QWidget::keyPressEvent(event);
}

void SchedulerView::moveCellSelection(int rows)
{
    if (!isTimeGrid() || m_cellAllDay || !m_cellStart.isValid())
        return;
    const QDateTime start = m_cellStart.addSecs(qint64(rows) * m_minutesPerRow * 60);
    if (start.date() != m_cellStart.date())
        return;
    selectTimeCell(start, m_cellResource);
    const QRect cell = timeCellRect(start, m_cellResource);
    if (cell.top() < m_timeTop)
        m_scroll->setValue(m_scroll->value() - (m_timeTop - cell.top()));
    else if (cell.bottom() > height())
        m_scroll->setValue(m_scroll->value() + cell.bottom() - height());
}

void SchedulerView::moveCellSideways(int steps)
{
    if (isTimeGrid()) {
        // Column by column: through the resources of a day, then to the next day.
        int current = -1;
        for (int c = 0; c < m_columns.size(); ++c)
            if (m_columns.at(c).date == m_cellStart.date() && (m_cellResource == 0 || m_columns.at(c).resource == m_cellResource))
                current = current < 0 ? c : current;
        const int target = current + steps;
        if (current < 0 || target < 0 || target >= m_columns.size())
            return;
        const Column &column = m_columns.at(target);
        selectTimeCell(QDateTime(column.date, m_cellStart.time()), column.resource, m_cellAllDay);
        return;
    }
    if (m_kind == Kind::Month) {
        const QDate day = m_cellStart.date().addDays(steps);
        if (!dayRect(day).isNull())
            selectTimeCell(QDateTime(day, QTime(0, 0)), 0, true);
    }
}

void SchedulerView::wheelEvent(QWheelEvent *event)
{
    if (isTimeGrid())
        m_scroll->setValue(m_scroll->value() - event->angleDelta().y() / QWheelEvent::DefaultDeltasPerStep * 3 * m_rowHeight);
    event->accept();
}

void SchedulerView::contextMenuEvent(QContextMenuEvent *event)
{
    commitTyping();
    const QPoint pos = event->reason() == QContextMenuEvent::Mouse ? event->pos() : QPoint(-1, -1);
    if (pos.x() >= 0) {
        const Hit hit = hitTest(pos);
        const bool keepCells = hit.kind == HitKind::TimeCell && m_selectedId == 0 && hit.start >= m_cellStart
                               && hit.start < m_cellFinish;
        if (!keepCells)
            pressAt(pos, {});
        m_drag = {};
    }
    std::unique_ptr<QMenu> menu(m_selectedId != 0 ? createAppointmentMenu(m_selectedId) : createCellMenu());
    menu->exec(event->globalPos());
}

void SchedulerView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void SchedulerView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

// Typing into a time cell

void SchedulerView::beginTyping(const QString &text)
{
    dropTyping();
    QRect box = m_cellAllDay ? allDayCellRect(m_cellStart.date(), m_cellResource)
                             : timeCellRect(m_cellStart, m_cellResource);
    if (box.isNull())
        return;
    if (m_cellAllDay)
        box.setHeight(m_lineHeight + 2);
    // The cell typed in is kept: a refused text stays in its editor while
    // the user may pick other cells.
    m_typingInto = newAppointmentAtCell(m_cellAllDay);
    m_editor = new QLineEdit(this);
    m_editor->setObjectName(u"SchedulerInlineEditor"_s);
    m_editor->setAccessibleName(SchedulerTexts::text(u"scxSubject"_s).remove(u'&'));
    m_editor->setMaxLength(Appointment::MaxTextLength);
    m_editor->setFrame(false);
    m_editor->setGeometry(box.adjusted(6, 0, -2, 0));
    m_editor->setText(text);
    m_editor->installEventFilter(this);
    m_editor->show();
    m_editor->setFocus(Qt::OtherFocusReason);
}

bool SchedulerView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_editor)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            commitTyping();
            return true;
        }
        if (key == Qt::Key_Escape) {
            dropTyping();
            setFocus();
            return true;
        }
    }
    // Clicking or tabbing elsewhere keeps what was typed, as Enter does; only
    // Escape throws it away. Leaving the window or opening a menu keeps the
    // editor open for the user to come back to.
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // Later, not inside the editor's own focus change; and only if it
            // is still the same editor by then.
            const QPointer<QLineEdit> leaving = m_editor;
            QMetaObject::invokeMethod(
                this, [this, leaving] { if (leaving && leaving == m_editor) commitTyping(); }, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SchedulerView::dropTyping()
{
    if (!m_editor)
        return;
    QLineEdit *editor = std::exchange(m_editor, nullptr);
    editor->removeEventFilter(this);
    editor->hide();
    editor->deleteLater();
}

void SchedulerView::commitTyping()
{
    if (!m_editor)
        return;
    const QString caption = m_editor->text().trimmed();
    // Focus stays where the user put it when the editor was left by a click
    // elsewhere; after Enter it returns to the cells.
    const bool typingHere = m_editor->hasFocus();
    if (caption.isEmpty()) {
        dropTyping();
        if (typingHere)
            setFocus();
        return;
    }
    Appointment a = m_typingInto;
    a.caption = caption;
    qint64 added = 0;
    // A refusal keeps the editor and what was typed in it, to be put right.
    if (!Guard::run(this, [&] { added = m_model->addAppointment(a); })) {
        if (m_editor)
            m_editor->setFocus(Qt::OtherFocusReason);
        return;
    }
    dropTyping();
    if (typingHere)
        setFocus();
    selectAppointment(added);
}

// Edits

Appointment SchedulerView::newAppointmentAtCell(bool allDay) const
{
    Appointment a;
    a.kind = Appointment::Kind::Single;
    a.state = 2;
    a.resourceId = m_cellResource;
    if (allDay || m_cellAllDay) {
        a.setOption(Appointment::AllDay, true);
        a.start = QDateTime(m_cellStart.date(), QTime(0, 0));
        a.finish = QDateTime(m_cellFinish.addSecs(-1).date().addDays(1), QTime(0, 0));
    } else {
        a.start = m_cellStart;
        a.finish = m_cellFinish;
    }
    return a;
}

void SchedulerView::newAppointment(bool allDay)
{
    if (!m_model)
        return;
    showDialog(newAppointmentAtCell(allDay), true);
}

void SchedulerView::newRecurringAppointment()
{
    if (!m_model)
        return;
    showDialog(newAppointmentAtCell(false), true, true);
}

bool SchedulerView::isSeriesOccurrence(const Appointment &a) const
{
    // The model numbers only the occurrences of a series whose rule it could
    // read; one that shows once, as a single appointment, has no number.
    return a.kind == Appointment::Kind::ChangedOccurrence
           || (a.kind == Appointment::Kind::Pattern && m_selectedOccurrence.recurrenceIndex >= 0);
}

Appointment SchedulerView::occurrenceRow(const Appointment &pattern) const
{
    Appointment row = pattern;
    row.id = 0;
    row.parentId = pattern.id;
    row.kind = Appointment::Kind::ChangedOccurrence;
    row.recurrenceInfo.clear();
    row.recurrenceIndex = m_selectedOccurrence.recurrenceIndex;
    row.start = m_selectedOccurrence.start;
    row.finish = m_selectedOccurrence.finish;
    row.actualStart = row.start;
    row.actualFinish = row.finish;
    if (row.hasReminder())
        row.reminderDate = row.start.addSecs(-qint64(row.reminderMinutes) * 60);
    return row;
}

void SchedulerView::openAppointment(qint64 id)
{
    const int row = m_model ? m_model->rowOf(id) : -1;
    if (row < 0)
        return;
    const Appointment a = m_model->appointment(row);
    if (!isSeriesOccurrence(a)) {
        showDialog(a, false);
        return;
    }
    const auto choice = OccurrenceChoiceDialog::ask(OccurrenceChoiceDialog::Purpose::Open, this);
    if (!choice)
        return;
    if (*choice == OccurrenceChoiceDialog::Choice::Series) {
        const int patternRow = a.kind == Appointment::Kind::Pattern ? row : m_model->rowOf(a.parentId);
        if (patternRow >= 0)
            showDialog(m_model->appointment(patternRow), false);
    } else {
        showDialog(a.kind == Appointment::Kind::Pattern ? occurrenceRow(a) : a, false);
    }
}

void SchedulerView::showDialog(Appointment appointment, bool isNew, bool recurrenceFirst)
{
    AppointmentDialog dialog(appointment, isNew, m_model->resources(), this);
    dialog.setConflictCheck([this](const Appointment &edited) { return m_model->overlapsAnother(edited); });
    if (recurrenceFirst && !dialog.editRecurrence())
        return;
    if (dialog.exec() != QDialog::Accepted)
        return;
    Guard::run(this, [&] {
        if (dialog.deleteRequested())
            removeShown(appointment);
        else if (appointment.id == 0) // new, or a series' occurrence changed alone
            selectAppointment(m_model->addAppointment(dialog.appointment()));
        else if (appointment.kind == Appointment::Kind::Pattern)
            changeSeries(dialog.appointment());
        else
            m_model->changeAppointment(dialog.appointment());
    });
}

void SchedulerView::changeSeries(const Appointment &changed)
{
    const int row = m_model->rowOf(changed.id);
    if (row < 0)
        return;
    const Appointment &before = m_model->appointment(row);
    const bool sameOccurrences = before.kind == changed.kind && before.recurrenceInfo == changed.recurrenceInfo
                                 && before.start == changed.start;
    if (sameOccurrences) {
        m_model->changeAppointment(changed);
        return;
    }
    // The rows of changed and deleted occurrences name theirs by number; the
    // numbers follow their dates into the new pattern. Those whose date it no
    // longer gives go, but only once the user agreed.
    const SeriesOccurrences::Renumbering renumbered = SeriesOccurrences::renumber(before, changed, m_model->appointments());
    if (!renumbered.lost.isEmpty()
        && MessageBox::question(this, SchedulerTexts::text(u"scxConfirmLostExceptions"_s)) != MessageBox::Answer::Yes)
        return;
    QList<qint64> dropped;
    for (const Appointment &a : renumbered.lost)
        dropped.append(a.id);
    m_model->changeSeries(QList<Appointment>{changed} + renumbered.kept, dropped);
}

void SchedulerView::removeShown(const Appointment &a)
{
    switch (a.kind) {
    case Appointment::Kind::Pattern:
        m_model->removeSeries(a.id);
        break;
    case Appointment::Kind::ChangedOccurrence: {
        // The occurrence stays out of the series: its row now says removed.
        Appointment removed = a;
        removed.kind = Appointment::Kind::RemovedOccurrence;
        if (a.id == 0)
            m_model->addAppointment(removed);
        else
            m_model->changeAppointment(removed);
        break;
    }
    case Appointment::Kind::Single:
    case Appointment::Kind::RemovedOccurrence:
        if (a.id != 0)
            m_model->removeAppointment(a.id);
        break;
    }
}

void SchedulerView::deleteAppointment(qint64 id)
{
    const int row = m_model && id != 0 ? m_model->rowOf(id) : -1;
    if (row < 0)
        return;
    const Appointment a = m_model->appointment(row);
    if (!isSeriesOccurrence(a)) {
        Guard::run(this, [&] { removeShown(a); });
    } else {
        const auto choice = OccurrenceChoiceDialog::ask(OccurrenceChoiceDialog::Purpose::Delete, this);
        if (!choice)
            return;
        Guard::run(this, [&] {
            if (*choice == OccurrenceChoiceDialog::Choice::Series)
                m_model->removeSeries(a.kind == Appointment::Kind::Pattern ? a.id : a.parentId);
            else
                removeShown(a.kind == Appointment::Kind::Pattern ? occurrenceRow(a) : a);
        });
    }
    if (m_selectedId == id)
        selectAppointment(0);
}

void SchedulerView::changeAppointment(qint64 id, const std::function<void(Appointment &)> &change)
{
    const int row = m_model ? m_model->rowOf(id) : -1;
    if (row < 0)
        return;
    Appointment a = m_model->appointment(row);
    change(a);
    Guard::run(this, [&] { m_model->changeAppointment(a); });
}

void SchedulerView::setAppointmentState(qint64 id, int state)
{
    changeAppointment(id, [state](Appointment &a) { a.state = state; });
}

void SchedulerView::setAppointmentLabel(qint64 id, int label)
{
    changeAppointment(id, [label](Appointment &a) { a.label = label; });
}

void SchedulerView::reschedule(qint64 id, const QDateTime &start, const QDateTime &finish, qint64 resource)
{
    const auto move = [&](Appointment &a) {
        a.start = start;
        a.finish = finish;
        a.resourceId = resource;
        a.actualStart = start;
        a.actualFinish = finish;
        // The reminder keeps its lead time, so it falls due as far before the new start.
        if (a.hasReminder())
            a.reminderDate = start.addSecs(-qint64(a.reminderMinutes) * 60);
    };
    const int row = m_model ? m_model->rowOf(id) : -1;
    if (row >= 0 && m_model->appointment(row).kind == Appointment::Kind::Pattern
        && m_selectedOccurrence.recurrenceIndex >= 0) {
        // Moving one occurrence of a series moves that occurrence only.
        Appointment occurrence = occurrenceRow(m_model->appointment(row));
        move(occurrence);
        Guard::run(this, [&] { selectAppointment(m_model->addAppointment(occurrence)); });
        return;
    }
    changeAppointment(id, move);
}

void SchedulerView::goToToday()
{
    setSelectedDays({Clock::today()});
}

void SchedulerView::goToDate()
{
    GoToDateDialog dialog(m_cellStart.isValid() ? m_cellStart.date() : m_days.first(), m_kind, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    setSelectedDays({dialog.date()});
    setKind(dialog.kind());
}

// Context menus

QMenu *SchedulerView::createCellMenu()
{
    auto *menu = new QMenu(this);
    const auto text = [](const char *id) { return SchedulerTexts::text(QString::fromLatin1(id)); };
    menu->addAction(text("scxpmNewEvent"), this, [this] { newAppointment(false); });
    menu->addAction(text("scxpmNewAllDayEvent"), this, [this] { newAppointment(true); });
    menu->addAction(text("scxpmNewRecurringEvent"), this, &SchedulerView::newRecurringAppointment);
    menu->addSeparator();
    menu->addAction(text("scxpmToday"), this, &SchedulerView::goToToday);
    if (m_kind != Kind::Day) {
        const QDate day = m_cellStart.date();
        menu->addAction(text("scxpmGotoThisDay"), this, [this, day] {
            setSelectedDays({day});
            setKind(Kind::Day);
        });
    }
    menu->addAction(text("scxpmGoToDate"), this, &SchedulerView::goToDate);
    if (m_kind == Kind::Year) {
        menu->addSeparator();
        auto *span = new QActionGroup(menu);
        static const std::pair<int, const char *> spans[] = {{12, "scxpmFullYear"}, {6, "scxpmHalfYear"}, {3, "scxpmQuarter"}};
        for (const auto &[months, id] : spans) {
            QAction *action = menu->addAction(text(id), this, [this, months] { setYearMonths(months); });
            action->setCheckable(true);
            action->setChecked(months == m_yearMonths);
            span->addAction(action);
        }
    }
    if (m_kind == Kind::Day) {
        menu->addSeparator();
        auto *scale = new QActionGroup(menu);
        static const std::pair<int, const char *> scales[] = {{60, "scxpm60Minutes"}, {30, "scxpm30Minutes"},
                                                               {15, "scxpm15Minutes"}, {10, "scxpm10Minutes"},
                                                               {6, "scxpm6Minutes"},   {5, "scxpm5Minutes"}};
        for (const auto &[minutes, id] : scales) {
            QAction *action = menu->addAction(text(id), this, [this, minutes] { setMinutesPerRow(minutes); });
            action->setCheckable(true);
            action->setChecked(minutes == m_minutesPerRow);
            scale->addAction(action);
        }
    }
    return menu;
}

QMenu *SchedulerView::createAppointmentMenu(qint64 id)
{
    auto *menu = new QMenu(this);
    const int row = m_model->rowOf(id);
    const Appointment a = row >= 0 ? m_model->appointment(row) : Appointment();
    const auto text = [](const char *textId) { return SchedulerTexts::text(QString::fromLatin1(textId)); };
    menu->addAction(text("scxpmOpen"), this, [this, id] { openAppointment(id); });
    menu->addSeparator();
    QMenu *states = menu->addMenu(text("scxpmShowTimeAs"));
    auto *stateGroup = new QActionGroup(states);
    for (int state = 0; state < Appointment::StateCount; ++state) {
        QAction *action = states->addAction(SchedulerLabels::stateMenuItem(state), this,
                                            [this, id, state] { setAppointmentState(id, state); });
        action->setCheckable(true);
        action->setChecked(a.state == state);
        stateGroup->addAction(action);
    }
    QMenu *labels = menu->addMenu(text("scxpmLabel"));
    auto *labelGroup = new QActionGroup(labels);
    for (int label = 0; label < Appointment::LabelCount; ++label) {
        QPixmap swatch(12, 12);
        swatch.fill(SchedulerColours::labelColor(label));
        QAction *action = labels->addAction(QIcon(swatch), SchedulerLabels::labelName(label), this,
                                            [this, id, label] { setAppointmentLabel(id, label); });
        action->setCheckable(true);
        action->setChecked(a.label == label);
        labelGroup->addAction(action);
    }
    menu->addSeparator();
    menu->addAction(text("scxpmDelete"), this, [this, id] { deleteAppointment(id); });
    return menu;
}
