// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/scheduler/Scheduler.h"

#include "components/Clock.h"
#include "components/monthcalendar/MonthCalendar.h"
#include "components/scheduler/DaySelection.h"
#include "components/scheduler/ResourceNavigator.h"

#include <QGridLayout>
#include <QScopedValueRollback>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Keeps a scheduler view, a resource pager and a column of month calendars in step. Changes in the
// view reach the calendars through followView, and picks on a calendar reach the view through
// followNavigator. m_syncing is held while the calendars are changed from here, so that their
// signals are not taken for the user's picks. The pager and the model's resource changes both go
// through showResourcePage, and the bold days are fetched again when the calendars are turned or
// the model's rows change.
Scheduler::Scheduler(QWidget *parent)
    : QWidget(parent), m_view(new SchedulerView(this)), m_resources(new ResourceNavigator(this))
{
    setObjectName(u"Scheduler"_s);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    grid->addWidget(m_view, 0, 0);
    grid->addWidget(m_resources, 1, 0);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    for (int i = 0; i < NavigatorMonths; ++i) {
        auto *month = new MonthCalendar(this);
        month->setObjectName(u"NavigatorMonth%1"_s.arg(i));
        month->setWeekNumbersShown(true);
        column->addWidget(month);
        m_months.append(month);
        connect(month, &MonthCalendar::selectionChanged, this,
                [this, i](const QDate &first, const QDate &last) { followNavigator(i, first, last); });
        connect(month, &MonthCalendar::shownMonthChanged, this,
                [this, i](int year, int monthNumber) { stepNavigator(i, year, monthNumber); });
    }
    column->addStretch();
    grid->addLayout(column, 0, 1, 2, 1);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(0, 1);
    connect(m_view, &SchedulerView::selectedDaysChanged, this, &Scheduler::followView);
    connect(m_view, &SchedulerView::kindChanged, this, &Scheduler::followView);
    connect(m_resources, &ResourceNavigator::moved, this, &Scheduler::showResourcePage);
    // Needs the view to start with at least one selected day, since first() must not be called on
    // an empty list.
    showNavigatorFrom(m_view->selectedDays().first());
    followView();
}

void Scheduler::setModel(SchedulerModel *model)
{
    m_view->setModel(model);
    // A changed resource list stays on the current page as far as the new count allows.
    connect(model, &SchedulerModel::resourcesChanged, this, [this] { showResourcePage(m_resourceFirst); });
    connect(model, &QAbstractItemModel::modelReset, this, &Scheduler::markBusyDays);
    connect(model, &QAbstractItemModel::rowsInserted, this, &Scheduler::markBusyDays);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &Scheduler::markBusyDays);
    connect(model, &QAbstractItemModel::dataChanged, this, &Scheduler::markBusyDays);
    showResourcePage(0);
    markBusyDays();
}

QDate Scheduler::navigatorFirstDay() const
{
    return QDate(m_months.first()->shownYear(), m_months.first()->shownMonth(), 1);
}

QDate Scheduler::navigatorLastDay() const
{
    // One day back from the first of the next month gives the right length for any month, leap
    // years included.
    const QDate first(m_months.last()->shownYear(), m_months.last()->shownMonth(), 1);
    return first.addMonths(1).addDays(-1);
}

void Scheduler::bringToToday()
{
    const QDate today = Clock::today();
    const QList<QDate> &days = m_view->selectedDays();
    if (days.contains(today))
        return;
    QList<QDate> moved = DaySelection::shiftedTo(days, today);
    const auto kind = m_view->kind();
    // The shifted days may start in mid-week, so these two kinds are widened to weeks that begin
    // on the locale's first weekday.
    if (kind == SchedulerView::Kind::Week || kind == SchedulerView::Kind::Month)
        moved = DaySelection::wholeWeeks(moved, locale().firstDayOfWeek());
    m_view->setSelectedDays(moved);
}

void Scheduler::showResourcePage(int first)
{
    const QList<SchedulerResource> all = model() ? model()->resources() : QList<SchedulerResource>();
    m_resources->setPosition(first, ResourcesPerPage, int(all.size()));
    // Read back because the navigator clamps: asked for 6 of 7 resources, it answers 4, and the
    // view gets the last three. Without a model the list is empty and the position 0.
    m_resourceFirst = m_resources->first();
    m_view->setShownResources(all.mid(m_resourceFirst, ResourcesPerPage));
}

void Scheduler::followView()
{
    if (m_syncing)
        return;
    QScopedValueRollback guard(m_syncing, true);
    // A day view may hold scattered days, so its selection is used; the other kinds use the days
    // shown. A year view turns the calendars to its first selected day rather than the first day
    // it shows.
    const QList<QDate> shown = m_view->kind() == SchedulerView::Kind::Day ? m_view->selectedDays() : m_view->shownDays();
    const QDate first = m_view->kind() == SchedulerView::Kind::Year ? m_view->selectedDays().first() : shown.first();
    // The calendars turn only when the day lies outside their span: with January to May showing, a
    // day in March leaves them alone.
    if (first < navigatorFirstDay() || first > navigatorLastDay() || !navigatorFirstDay().isValid())
        showNavigatorFrom(first);
    for (MonthCalendar *month : std::as_const(m_months)) {
        // Noted before selecting and put back afterwards, so each calendar stays on its own month
        // whatever the selection does to it.
        const int year = month->shownYear(), number = month->shownMonth();
        if (m_view->kind() == SchedulerView::Kind::Day && shown.size() > 1) {
            // Scattered days picked one by one: only the first shows as picked.
            month->selectOnly(shown.first());
        } else if (m_view->kind() == SchedulerView::Kind::Year) {
            month->selectOnly(first);
        } else {
            month->selectRange(shown.first(), shown.last());
        }
        month->showMonth(year, number);
    }
}

void Scheduler::followNavigator(int index, const QDate &first, const QDate &last)
{
    if (m_syncing || !first.isValid())
        return;
    // The calendar's own list can hold days with gaps between them; the range from first to last
    // is used only when that list is empty.
    QList<QDate> days = m_months.at(index)->selectedDates();
    if (days.isEmpty())
        days = DaySelection::range(first, last);
    m_view->setSelectedDays(days);
    // Several weeks picked on the navigator read as a month of whole weeks.
    if (days.size() > 7 && m_view->kind() != SchedulerView::Kind::Year)
        m_view->setKind(SchedulerView::Kind::Month);
    // Called directly as well, so that the other calendars take up the pick even if the view
    // emitted nothing.
    followView();
}

void Scheduler::stepNavigator(int index, int year, int month)
{
    if (m_syncing)
        return;
    // Counts back to the top calendar: if the one at index 2 steps to June, the column starts at
    // April and June stays in third place.
    showNavigatorFrom(QDate(year, month, 1).addMonths(-index));
}

void Scheduler::showNavigatorFrom(const QDate &month)
{
    // Stops shownMonthChanged from coming back through stepNavigator. The rollback restores the
    // earlier value, so when called from followView the flag stays set after this returns.
    QScopedValueRollback guard(m_syncing, true);
    for (int i = 0; i < m_months.size(); ++i) {
        // Starting from the first of the month lets addMonths cross the year's end: November plus
        // 2 is January of the next year.
        const QDate shown = QDate(month.year(), month.month(), 1).addMonths(i);
        m_months.at(i)->showMonth(shown.year(), shown.month());
    }
    markBusyDays();
}

void Scheduler::markBusyDays()
{
    if (!model())
        return;
    // One query spans all the calendars, and each is given the same set.
    const std::set<QDate> busy = model()->busyDays(m_months.first()->firstShownDay(), m_months.last()->lastShownDay());
    for (MonthCalendar *month : std::as_const(m_months))
        month->setBoldDays(busy);
}
