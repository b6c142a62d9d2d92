// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/Clock.h"
#include "components/appointments/SchedulerModel.h"
#include "components/scheduler/AppointmentActions.h"
#include "components/scheduler/SchedulerCellEditor.h"
#include "components/scheduler/SchedulerDrag.h"
#include "components/scheduler/SchedulerLayout.h"
#include "components/scheduler/SchedulerSelection.h"
#include "components/scheduler/SchedulerSurface.h"
#include "components/scheduler/SchedulerViewKind.h"

#include <QDate>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

class QMenu;

// The drawn calendar of a scheduler: a time grid of days (day and week
// views), a grid of whole weeks (month view) or twelve month strips (year
// view). It holds the selected days, the selected time cell and the selected
// appointment, handles the mouse, the keys and typing into a cell, and
// leaves the rest to its parts: SchedulerLayout places everything (laid out
// again only when the days, the size, the data or the kind change, never on
// a scroll), SchedulerPainter draws it, SchedulerDrag works out where a drag
// goes, AppointmentActions carries out every edit through the model, so each
// change is stored at once. Resources on show
// split each day of the time grid into one column per resource, under the
// day's header; appointments without a resource show in every column.
class SchedulerView : public QWidget, public SchedulerSurface
{
    Q_OBJECT

public:
    using Kind = SchedulerViewKind;
    using Item = SchedulerLayout::Item;
    using Column = SchedulerLayout::Column;
    using Hit = SchedulerLayout::Hit;
    using HitKind = SchedulerLayout::HitKind;

    explicit SchedulerView(QWidget *parent = nullptr);
    ~SchedulerView() override;

    void setModel(SchedulerModel *model);
    SchedulerModel *model() const override { return m_model; }
    AppointmentActions *actions() const { return m_actions; }

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    // Sorted, never empty.
    const QList<QDate> &selectedDays() const { return m_days; }
    void setSelectedDays(QList<QDate> days);
    QDate firstShownDay() const { return shownDays().first(); }
    QDate lastShownDay() const { return shownDays().last(); }
    // The days the grid shows: the selected days in the day view, a week, whole weeks or a year.
    QList<QDate> shownDays() const;

    // The resources whose columns show; none means one column per day.
    void setShownResources(const QList<SchedulerResource> &resources);
    const QList<SchedulerResource> &shownResources() const { return m_resources; }

    // One time cell (an all-day cell when `allDay`) becomes the selection.
    void selectTimeCell(const QDateTime &start, qint64 resource = 0, bool allDay = false) override;
    QDateTime cellStart() const { return m_selection.cellStart; }
    QDateTime cellFinish() const { return m_selection.cellFinish; }
    qint64 cellResource() const { return m_selection.cellResource; }
    bool cellAllDay() const { return m_selection.cellAllDay; }
    qint64 selectedAppointment() const { return m_selection.appointment; }
    // For a recurring appointment, `occurrenceStart` tells which of its
    // occurrences is meant (opening, deleting); without it, the first drawn.
    void selectAppointment(qint64 id, const QDateTime &occurrenceStart = {}) override;
    // The selected occurrence of a series; recurrenceIndex -1 for a single appointment.
    const Occurrence &selectedOccurrence() const { return m_selection.occurrence; }
    const SchedulerSelection &selection() const override { return m_selection; }
    bool isSelected(qint64 id, const QDateTime &occurrenceStart) const
    {
        return m_selection.isSelected(id, occurrenceStart);
    }
    // The day the user is on: that of the selected appointment or cell when
    // it is among the selected days, otherwise the first selected day.
    QDate chosenDay() const;

    // The year view shows the whole year, or the half-year or quarter of the first selected day.
    int yearMonths() const { return m_yearMonths; }
    void setYearMonths(int months); // 12, 6 or 3

    int minutesPerRow() const { return m_minutesPerRow; }
    void setMinutesPerRow(int minutes);
    void scrollToTime(const QTime &time);
    static QTime workStart() { return SchedulerLayout::workStart(); }
    static QTime workFinish() { return SchedulerLayout::workFinish(); }

    // What is drawn where, in content coordinates.
    const SchedulerLayout &layout() const override { return m_layout; }
    int scrollOffset() const override { return isTimeGrid() ? m_scroll->value() : 0; }
    // The boxes in content coordinates; itemRect() is where one shows.
    const QList<Item> &items() const { return m_layout.items(); }
    const QList<Column> &columns() const { return m_layout.columns(); }
    int itemOf(qint64 id, const QDateTime &occurrenceStart = {}) const { return m_layout.itemOf(id, occurrenceStart); }
    int hiddenCount(const QDate &day) const { return m_layout.hiddenCount(day); }
    // In the view's coordinates, as shown now; null when not shown.
    QRect itemRect(int item) const;
    QRect timeCellRect(const QDateTime &start, qint64 resource = 0) const
    {
        return m_layout.toView(m_layout.timeCellRect(start, resource), scrollOffset());
    }
    // Neither the all-day band nor a day cell scrolls.
    QRect allDayCellRect(const QDate &day, qint64 resource = 0) const { return m_layout.allDayCellRect(day, resource); }
    QRect dayRect(const QDate &day) const { return m_layout.dayRect(day); } // month and year views
    QDate dayAt(const QPoint &pos) const { return m_layout.dayAt(pos); }     // month and year views
    QRect timeArea() const { return m_layout.timeArea(); }
    Hit hitTest(const QPoint &pos) const { return m_layout.hitTest(m_layout.toContent(pos, scrollOffset())); }

    // Editing; every change is written at once and a refusal is shown. An
    // id other than the selected appointment's stands for the appointment
    // itself, not one occurrence of it.
    void beginTyping(const QString &text);
    QLineEdit *inlineEditor() const { return m_editor; }
    void newAppointment(bool allDay) { m_actions->newAppointment(selectedCell(), allDay); }
    void newRecurringAppointment() { m_actions->newRecurringAppointment(selectedCell()); }
    void openAppointment(qint64 id) { m_actions->open(targetOf(id)); }
    void deleteAppointment(qint64 id) { m_actions->remove(targetOf(id)); }
    void setAppointmentState(qint64 id, int state) { m_actions->setState(targetOf(id), state); }
    void setAppointmentLabel(qint64 id, int label) { m_actions->setLabel(targetOf(id), label); }
    void reschedule(qint64 id, const QDateTime &start, const QDateTime &finish, qint64 resource)
    {
        m_actions->reschedule(targetOf(id), start, finish, resource);
    }
    void goToDate();
    void goToToday() { setSelectedDays({Clock::today()}); }

    // A cell's menu adds the view's own ways of moving about to the entries
    // creating an appointment; an appointment's is all AppointmentActions'.
    QMenu *createCellMenu();
    QMenu *createAppointmentMenu(qint64 id) { return m_actions->createAppointmentMenu(targetOf(id), this); }

Q_SIGNALS:
    void selectedDaysChanged();
    void kindChanged();
    // The boxes and cells were laid out anew (accessibility follows this).
    void laidOut();
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    Qt::DayOfWeek firstDayOfWeek() const;
    bool isTimeGrid() const { return m_kind == Kind::Day || m_kind == Kind::Week; }
    void relayout();
    void placeScrollBar();
    // What an action on `id` acts on: the occurrence selected, when it is of `id`.
    AppointmentActions::Target targetOf(qint64 id) const;
    AppointmentActions::Cell selectedCell() const;

    void pressAt(const QPoint &pos, Qt::KeyboardModifiers modifiers);
    void dragTo(const QPoint &pos);
    void finishDrag();
    void commitTyping();
    void dropTyping();
    void moveCellSelection(int rows);
    void moveCellSideways(int steps);
    void addNavigation(QMenu *menu);

    QPointer<SchedulerModel> m_model;
    AppointmentActions *m_actions;
    Kind m_kind = Kind::Day;
    QList<QDate> m_days;
    QList<SchedulerResource> m_resources;
    SchedulerSelection m_selection;
    int m_minutesPerRow = 30;
    int m_yearMonths = 12;

    QScrollBar *m_scroll;
    SchedulerCellEditor *m_editor = nullptr;
    Appointment m_typingInto; // what the inline editor's text is the subject of
    SchedulerDrag m_drag;
    SchedulerLayout m_layout;
};
