// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/appointments/SchedulerModel.h"
#include "components/scheduler/SchedulerSurface.h"
#include "components/scheduler/SchedulerViewKind.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLineEdit;
class QMenu;
class QScrollBar;

// The drawn calendar of a scheduler: a time grid of days (day and week
// views), a grid of whole weeks (month view) or twelve month strips (year
// view). It holds the selected days, the selected time cell and the selected
// appointment, and carries out every edit through the model, so each change
// is stored at once. Resources on show split each day of the time grid into
// one column per resource, under the day's header; appointments without a
// resource show in every column. Its boxes, columns and hit tests are those
// of SchedulerSurface, through which its accessibility reads it.
class SchedulerView : public QWidget, public SchedulerSurface
{
    Q_OBJECT

public:
    using Kind = SchedulerViewKind;

    explicit SchedulerView(QWidget *parent = nullptr);
    ~SchedulerView() override;

    void setModel(SchedulerModel *model);
    SchedulerModel *model() const override { return m_model; }

    Kind kind() const override { return m_kind; }
    void setKind(Kind kind);
    // Sorted, never empty.
    const QList<QDate> &selectedDays() const { return m_days; }
    void setSelectedDays(QList<QDate> days);
    QDate firstShownDay() const;
    QDate lastShownDay() const;
    // The days the grid shows: the selected days in the day view, a week, whole weeks or a year.
    QList<QDate> shownDays() const override;

    // The resources whose columns show; none means one column per day.
    void setShownResources(const QList<SchedulerResource> &resources);
    const QList<SchedulerResource> &shownResources() const { return m_resources; }

    // One time cell (an all-day cell when `allDay`) becomes the selection.
    void selectTimeCell(const QDateTime &start, qint64 resource = 0, bool allDay = false) override;
    QDateTime cellStart() const override { return m_cellStart; }
    QDateTime cellFinish() const override { return m_cellFinish; }
    qint64 cellResource() const override { return m_cellResource; }
    bool cellAllDay() const override { return m_cellAllDay; }
    qint64 selectedAppointment() const override { return m_selectedId; }
    // For a recurring appointment, `occurrenceStart` tells which of its
    // occurrences is meant (opening, deleting); without it, the first drawn.
    void selectAppointment(qint64 id, const QDateTime &occurrenceStart = {}) override;
    // The selected occurrence of a series; recurrenceIndex -1 for a single appointment.
    const Occurrence &selectedOccurrence() const { return m_selectedOccurrence; }

    // Whether the occurrence of `id` starting at `occurrenceStart` is the
    // selected one: of a series, only the occurrence picked is.
    bool isSelected(qint64 id, const QDateTime &occurrenceStart) const override;
    // The day the user is on: that of the selected appointment or cell when
    // it is among the selected days, otherwise the first selected day.
    QDate chosenDay() const;

    // The year view shows the whole year, or the half-year or quarter of the first selected day.
    int yearMonths() const { return m_yearMonths; }
    void setYearMonths(int months); // 12, 6 or 3

    int minutesPerRow() const override { return m_minutesPerRow; }
    void setMinutesPerRow(int minutes);
    void scrollToTime(const QTime &time);
    // Working time shaded on the time grid, Monday to Friday.
    static QTime workStart() { return QTime(8, 0); }
    static QTime workFinish() { return QTime(17, 0); }

    const QList<Item> &items() const override { return m_items; }
    const QList<Column> &columns() const override { return m_columns; }
    // First box of the appointment (of its occurrence starting at
    // `occurrenceStart`, when given), -1 when not drawn.
    int itemOf(qint64 id, const QDateTime &occurrenceStart = {}) const override;
    // The cell's box on screen; null when it is not shown.
    QRect timeCellRect(const QDateTime &start, qint64 resource = 0) const override;
    QRect allDayCellRect(const QDate &day, qint64 resource = 0) const override;
    QRect dayRect(const QDate &day) const; // month and year views
    QDate dayAt(const QPoint &pos) const;   // month and year views; invalid elsewhere
    QRect timeArea() const;
    Hit hitTest(const QPoint &pos) const override;
    // Appointments a day holds beyond the room of its month cell.
    int hiddenCount(const QDate &day) const { return m_hidden.value(day); }

    // Editing; every change is written at once and a refusal is shown.
    void beginTyping(const QString &text);
    QLineEdit *inlineEditor() const { return m_editor; }
    void newAppointment(bool allDay);
    void newRecurringAppointment();
    void openAppointment(qint64 id);
    void deleteAppointment(qint64 id);
    void setAppointmentState(qint64 id, int state);
    void setAppointmentLabel(qint64 id, int label);
    void reschedule(qint64 id, const QDateTime &start, const QDateTime &finish, qint64 resource);
    void goToDate();
    void goToToday();

    QMenu *createCellMenu();
    QMenu *createAppointmentMenu(qint64 id);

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
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class DragMode { None, Move, ResizeStart, ResizeFinish, Cells };
    struct Drag
    {
        DragMode mode = DragMode::None;
        QPoint origin;
        bool moved = false;
        Appointment appointment;
        bool wholeDays = false; // drawn in the all-day band or a day cell: it moves by days only
        Hit pressed;
        QDateTime start;
        QDateTime finish;
        qint64 resource = 0;
    };

    Qt::DayOfWeek firstDayOfWeek() const;
    bool isTimeGrid() const { return m_kind == Kind::Day || m_kind == Kind::Week; }
    void relayout();
    void layoutTimeGrid();
    void layoutMonth();
    void layoutYear();
    void placeTimedItems(int column, const QList<Occurrence> &occurrences);
    void placeAllDayItems(const QList<Occurrence> &occurrences);
    bool showsIn(const Occurrence &o, const Column &column) const;
    int rowsPerDay() const { return 24 * 60 / m_minutesPerRow; }
    int rowTop(int row) const;
    // The column under x, or -1.
    int columnAt(int x) const;
    // The time of the row under y (snapped to the grid), clamped to the day.
    QTime timeAt(int y) const;
    QRect monthCellRect(int index) const;
    QRect yearCellRect(int month, int day) const;
    QDate firstYearMonth() const;
    QRect boxFor(const QDateTime &start, const QDateTime &finish, qint64 resource) const;

    void paintTimeGrid(QPainter &painter);
    void paintMonth(QPainter &painter);
    void paintYear(QPainter &painter);
    void paintItem(QPainter &painter, const Item &item, bool timed) const;
    void paintDragPreview(QPainter &painter) const;

    void pressAt(const QPoint &pos, Qt::KeyboardModifiers modifiers);
    void dragTo(const QPoint &pos);
    void finishDrag();
    void commitTyping();
    void dropTyping();
    Appointment newAppointmentAtCell(bool allDay) const;
    void showDialog(Appointment appointment, bool isNew, bool recurrenceFirst = false);
    // Whether `a`, as selected, is one occurrence of a series (opening or
    // deleting it asks whether the occurrence or the series is meant).
    bool isSeriesOccurrence(const Appointment &a) const;
    // The row a series' occurrence is written as when it alone changes.
    Appointment occurrenceRow(const Appointment &pattern) const;
    // Writes a series as edited, with the rows of its changed and deleted occurrences.
    void changeSeries(const Appointment &changed);
    // Deletes what `a` stands for: a single appointment, a whole series, or
    // one occurrence of a series (kept as a removed-occurrence row).
    void removeShown(const Appointment &a);
    // Reads the appointment, lets `change` alter it and writes it back.
    void changeAppointment(qint64 id, const std::function<void(Appointment &)> &change);
    void moveCellSelection(int rows);
    void moveCellSideways(int steps);

    QPointer<SchedulerModel> m_model;
    Kind m_kind = Kind::Day;
    QList<QDate> m_days;
    QList<SchedulerResource> m_resources;
    QDateTime m_cellStart;
    QDateTime m_cellFinish;
    qint64 m_cellResource = 0;
    bool m_cellAllDay = false;
    qint64 m_selectedId = 0;
    Occurrence m_selectedOccurrence; // its appointment pointer is not kept: rows move
    int m_minutesPerRow = 30;
    int m_yearMonths = 12;

    QScrollBar *m_scroll;
    QLineEdit *m_editor = nullptr;
    Appointment m_typingInto; // what the inline editor's text is the subject of
    Drag m_drag;

    // Laid out by relayout().
    QList<Item> m_items;
    QList<Column> m_columns;
    QHash<QDate, int> m_hidden;
    QList<Occurrence> m_occurrences;
    std::set<QDate> m_busy;
    int m_headerHeight = 0;
    int m_rulerWidth = 0;
    int m_rowHeight = 0;
    int m_lineHeight = 0;
    int m_allDayTop = 0;
    int m_allDayHeight = 0;
    int m_timeTop = 0;
    int m_weeks = 0;
};
