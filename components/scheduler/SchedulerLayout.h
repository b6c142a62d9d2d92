// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/appointments/SchedulerModel.h"
#include "components/scheduler/SchedulerViewKind.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTime>

#include <set>

class QFontMetrics;

// Where a scheduler view draws everything: its columns or day cells, each
// appointment's box, and which of them a point falls on. It is plain data,
// built once per range, size, data or view kind, and kept in content
// coordinates: the time grid's headers and all-day band lie above the whole
// day of rows, of which the view shows a window. Scrolling therefore moves
// only the picture of what lies below timeTop() (toView(), toContent()) and
// lays nothing out again.
class SchedulerLayout
{
public:
    enum class HitKind { None, Appointment, TimeCell, AllDayCell, Day };
    struct Hit
    {
        HitKind kind = HitKind::None;
        int item = -1;  // into items()
        int edge = 0;   // -1 on an appointment's top edge, 1 on its bottom edge
        QDateTime start; // the cell's, or the day's at 00:00
        qint64 resource = 0;
    };
    // An appointment's box as drawn.
    struct Item
    {
        Occurrence occurrence;
        QRect rect;
        qint64 column = -1; // time grid: the column it was laid out in; month: the day's index
    };
    // A column of the time grid: one day, for one resource when resources show.
    struct Column
    {
        QDate date;
        qint64 resource = 0;
        QString resourceName;
        int left = 0;
        int width = 0;
    };
    // The sizes the font gives.
    struct Metrics
    {
        int lineHeight = 20;      // one line of an appointment's text
        int rulerWidth = 50;      // the time grid's hours at the left
        int monthLabelWidth = 80; // the year view's month names at the left
    };
    // Everything a layout depends on but the appointments.
    struct Frame
    {
        SchedulerViewKind kind = SchedulerViewKind::Day;
        QList<QDate> days; // shown, one after another, never empty
        QList<SchedulerResource> resources;
        Qt::DayOfWeek firstDayOfWeek = Qt::Monday;
        int minutesPerRow = 30;
        int yearMonths = 12;
        QSize size;
        int scrollBarWidth = 0; // kept free at the right of the time grid
        Metrics metrics;
    };

    static Metrics metricsOf(const QFontMetrics &fm);
    // Working time shaded on the time grid, Monday to Friday.
    static QTime workStart() { return QTime(8, 0); }
    static QTime workFinish() { return QTime(17, 0); }
    // Whether an occurrence belongs in the all-day band rather than among the time rows.
    static bool isLongOrAllDay(const Occurrence &o);

    SchedulerLayout() = default;
    // Lays out what `model` holds on the frame's days.
    static SchedulerLayout build(const Frame &frame, const SchedulerModel &model);

    const Frame &frame() const { return m_frame; }
    SchedulerViewKind kind() const { return m_frame.kind; }
    bool isTimeGrid() const;
    const QList<QDate> &days() const { return m_frame.days; }
    int minutesPerRow() const { return m_frame.minutesPerRow; }
    int rowsPerDay() const { return 24 * 60 / m_frame.minutesPerRow; }

    const QList<Item> &items() const { return m_items; }
    const QList<Column> &columns() const { return m_columns; }
    // First box of the appointment (of its occurrence starting at
    // `occurrenceStart`, when given), -1 when not drawn.
    int itemOf(qint64 id, const QDateTime &occurrenceStart = {}) const;
    // Appointments a day holds beyond the room of its month cell.
    int hiddenCount(const QDate &day) const { return m_hidden.value(day); }
    // Year view: whether anything is on the day.
    bool isBusy(const QDate &day) const { return m_busy.count(day) > 0; }

    int headerHeight() const { return m_headerHeight; }
    int lineHeight() const { return m_frame.metrics.lineHeight; }
    int rowHeight() const { return m_rowHeight; }
    int rulerWidth() const { return m_rulerWidth; }
    int allDayTop() const { return m_allDayTop; }
    int allDayHeight() const { return m_allDayHeight; }
    // Where the time rows start; what lies below scrolls.
    int timeTop() const { return m_timeTop; }
    // The height of the whole day of rows, of which the view shows a window.
    int dayHeight() const { return rowsPerDay() * m_rowHeight; }
    // The window onto the rows, in the view.
    QRect timeArea() const;

    // Content to view and back, with the rows scrolled down by `scroll`.
    QRect toView(const QRect &content, int scroll) const;
    QPoint toContent(const QPoint &view, int scroll) const;

    // All in content coordinates; null rectangles for what is not shown.
    QRect timeCellRect(const QDateTime &start, qint64 resource = 0) const;
    QRect allDayCellRect(const QDate &day, qint64 resource = 0) const; // a day's cell outside the time grid
    QRect dayRect(const QDate &day) const;                             // month and year views
    QDate dayAt(const QPoint &pos) const;                               // month and year views
    int columnAt(int x) const;                                          // -1 outside the columns
    // The time of the row under y (snapped to the grid), clamped to the day.
    QTime timeAt(int y) const;
    // Where an appointment from `start` to `finish` would be drawn in the time grid.
    QRect boxFor(const QDateTime &start, const QDateTime &finish, qint64 resource) const;
    Hit hitTest(const QPoint &pos) const;

private:
    void buildTimeGrid(const SchedulerModel &model);
    void buildMonth(const SchedulerModel &model);
    void buildYear(const SchedulerModel &model);
    void placeColumns();
    void placeAllDayItems(const QList<Occurrence> &occurrences);
    void placeTimedItems(int column, const QList<Occurrence> &occurrences);
    bool showsIn(const Occurrence &o, const Column &column) const;
    const Column *columnOf(const QDate &day, qint64 resource) const;

    Frame m_frame;
    QList<Item> m_items;
    QList<Column> m_columns;
    QList<QRect> m_dayCells; // month and year views: one per day of the frame, in order
    QHash<QDate, int> m_hidden;
    std::set<QDate> m_busy;
    int m_headerHeight = 0;
    int m_rowHeight = 0;
    int m_rulerWidth = 0;
    int m_allDayTop = 0;
    int m_allDayHeight = 0;
    int m_timeTop = 0;
};
