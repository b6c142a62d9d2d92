// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/scheduler/SchedulerView.h"

#include <QWidget>

class MonthCalendar;
class ResourceNavigator;

// A complete scheduler: the drawn view, the resource navigator under it and
// a month navigator of five months stacked in one column beside it, with
// week numbers and the days holding appointments in bold. Picking days on
// the navigator selects them in the view and the view's days show on the
// navigator. Resources show a page at a time.
class Scheduler : public QWidget
{
    Q_OBJECT

public:
    static constexpr int NavigatorMonths = 5;
    static constexpr int ResourcesPerPage = 3;

    explicit Scheduler(QWidget *parent = nullptr);

    void setModel(SchedulerModel *model);
    SchedulerModel *model() const { return m_view->model(); }
    SchedulerView *view() const { return m_view; }
    ResourceNavigator *resourceNavigator() const { return m_resources; }
    MonthCalendar *navigatorMonth(int index) const { return m_months.at(index); }

    // The first and last day the month navigator shows.
    QDate navigatorFirstDay() const;
    QDate navigatorLastDay() const;

    // Moves the selected days so that today is among them: nothing moves when
    // it already is; otherwise they keep their number and spacing from today
    // on, in the week and month views widened to whole weeks.
    void bringToToday();

private:
    void showResourcePage(int first);
    void followView();
    void followNavigator(int index, const QDate &first, const QDate &last);
    void stepNavigator(int index, int year, int month);
    void showNavigatorFrom(const QDate &month);
    void markBusyDays();

    SchedulerView *m_view;
    ResourceNavigator *m_resources;
    QList<MonthCalendar *> m_months;
    int m_resourceFirst = 0;
    bool m_syncing = false;
};
