// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QList>
#include <QRect>

class QPainter;
class QWidget;
class SchedulerLayout;
struct SchedulerSelection;

// Paints a scheduler view from its layout: the time grid, the month or the
// year, the appointments' boxes, the selection and the outline of an
// appointment being dragged. It lays nothing out; the rows of the time grid
// are drawn shifted by the scroll offset.
class SchedulerPainter
{
public:
    // `style` lends its palette, font and locale.
    SchedulerPainter(const SchedulerLayout &layout, const SchedulerSelection &selection, const QWidget &style);

    void setScroll(int scroll) { m_scroll = scroll; }
    // The year view marks the days selected.
    void setSelectedDays(const QList<QDate> &days) { m_selectedDays = days; }
    // Where a dragged appointment would land, in content coordinates; null when nothing is dragged.
    void setDragPreview(const QRect &box) { m_dragPreview = box; }

    // Over a background already filled.
    void paint(QPainter &painter) const;

private:
    void paintTimeGrid(QPainter &painter) const;
    void paintTimeRows(QPainter &painter) const;
    void paintTimeHeaders(QPainter &painter) const;
    void paintMonth(QPainter &painter) const;
    void paintYear(QPainter &painter) const;
    void paintItem(QPainter &painter, int item, bool timed) const;
    void paintDragPreview(QPainter &painter) const;

    const SchedulerLayout &m_layout;
    const SchedulerSelection &m_selection;
    const QWidget &m_style;
    int m_scroll = 0;
    QList<QDate> m_selectedDays;
    QRect m_dragPreview;
};
