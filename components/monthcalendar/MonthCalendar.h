// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <set>

class QToolButton;

// A compact month calendar for a side panel on which any set of days can be
// chosen, one by one or as ranges, with the mouse or the keyboard (which
// QCalendarWidget, with its single date, cannot do). It knows nothing of
// what the days stand for: callers read the selection and follow
// selectionChanged().
//
// The grid always holds six weeks starting on the locale's first day of the
// week; when the month itself starts on that day, the week before is shown,
// so that some days of both neighbouring months are always in reach.
class MonthCalendar : public QWidget
{
    Q_OBJECT

public:
    explicit MonthCalendar(QWidget *parent = nullptr);
    ~MonthCalendar() override;

    // Sorted, earliest first.
    QList<QDate> selectedDates() const;
    // Invalid when nothing is selected.
    QDate firstSelected() const;
    QDate lastSelected() const;
    bool isSelected(const QDate &day) const;

    // An invalid day clears the selection.
    void selectOnly(const QDate &day);
    // Selects every day between the two, in either order, and shows the
    // month of `from`; Shift then extends from `from`. An invalid bound
    // clears the selection.
    void selectRange(const QDate &from, const QDate &to);
    void clearSelection();

    // Ignored for a month that does not exist.
    void showMonth(int year, int month);
    int shownYear() const { return m_year; }
    int shownMonth() const { return m_month; }

    QDate today() const;
    // The day the keyboard acts on.
    QDate focusDay() const { return m_focusDay; }

    QDate firstShownDay() const;
    QDate lastShownDay() const;
    // The cell of a day on the grid; null when the day is not on it.
    QRect dayRect(const QDate &day) const;
    // Invalid outside the grid.
    QDate dayAt(const QPoint &pos) const;

    // A small widget (a button that goes to today, say) laid out at the
    // right of a strip under the days, so that it never covers one; the
    // calendar takes it as a child. Its size is kept if it was set, else its
    // size hint is used. Null removes the strip.
    void setFooterWidget(QWidget *widget);
    QWidget *footerWidget() const { return m_footer; }

    // A column of ISO week numbers at the left of the days.
    void setWeekNumbersShown(bool shown);
    bool weekNumbersShown() const { return m_weekNumbers; }
    // Days written in bold (days holding something, say).
    void setBoldDays(std::set<QDate> days);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // Once per gesture or call that changes the selection (while dragging,
    // once per change of the range); both invalid when it becomes empty.
    void selectionChanged(const QDate &first, const QDate &last);
    void shownMonthChanged(int year, int month);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    using Selection = std::set<QDate>;

    struct Areas
    {
        QRect header;
        QRect weekNumbers; // empty unless shown
        QRect weekdays;
        QRect grid;
        QRect footer; // empty without a footer widget
    };

    Areas areas() const;
    QRect cellRect(const QRect &grid, int index) const;
    QDate dayAtClamped(const QPoint &pos) const;
    bool isOnGrid(const QDate &day) const;
    QSize footerSize() const;
    int weekNumberWidth() const;
    void placeButtons();
    void stepMonth(int months);
    void showMonthOf(const QDate &day);
    void moveFocus(const QDate &to, bool extend);
    // Where the keyboard starts from: the focus day, brought into the shown
    // month when the month was changed under it.
    QDate keyboardOrigin() const;
    // Signals only when the days differ.
    void applySelection(Selection selection);

    static Selection range(const QDate &from, const QDate &to);

    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QPointer<QWidget> m_footer;
    int m_year = 0;
    int m_month = 0;
    Selection m_selected;
    QDate m_anchor;
    QDate m_focusDay;

    // A press with the left button, until its release.
    bool m_pressing = false;
    bool m_dragMoved = false;
    bool m_turnedOnRelease = false;
    QDate m_pressDay;
    QDate m_dragOrigin;
    QDate m_dragDay;
    Selection m_dragBase;
    Selection m_pressResult;

    int m_wheelDelta = 0;
    bool m_weekNumbers = false;
    std::set<QDate> m_bold;
};
