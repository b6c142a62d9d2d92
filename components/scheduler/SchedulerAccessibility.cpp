// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/scheduler/SchedulerAccessibility.h"

#include "components/scheduler/SchedulerLayout.h"
#include "components/scheduler/SchedulerSelection.h"
#include "components/scheduler/SchedulerSurface.h"

#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHash>
#include <QLocale>
#include <QPointer>
#include <QWidget>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// What a child stands for, so that it keeps pointing at the same appointment
// or cell when the view lays itself out again.
struct ChildKey
{
    // Decides which fields count: appointment and occurrence for an appointment, or cell, resource
    // and allDay for a cell.
    bool isAppointment = false;
    qint64 appointment = 0;
    QDateTime cell;
    qint64 resource = 0;
    bool allDay = false;
    QDateTime occurrence; // the start of one occurrence of a series; invalid for a single appointment

    // The key as text, used to look up the cache. The letters keep the two kinds apart, and an
    // invalid occurrence adds nothing, so single appointment 12 is "a12/".
    QString id() const
    {
        return isAppointment ? u"a%1/%2"_s.arg(appointment).arg(occurrence.toString(Qt::ISODate))
                             : u"c%1/%2/%3"_s.arg(cell.toString(Qt::ISODate)).arg(resource).arg(allDay);
    }
};

QString timeText(const QLocale &locale, const QDateTime &start, const QDateTime &finish, bool allDay)
{
    const QString day = locale.toString(start.date(), QLocale::LongFormat);
    if (allDay) {
        // An all-day finish is exclusive, so a second is taken off to get the last day covered:
        // from 6 May 00:00 to 8 May 00:00 reads as 6 to 7 May, and a finish of 7 May 00:00 as 6
        // May alone.
        const QDate last = finish.addSecs(-1).date();
        return last > start.date() ? day + u" - "_s + locale.toString(last, QLocale::LongFormat) : day;
    }
    // The end carries its own date only when it falls on another day, as with 22:00 to 01:00.
    const QString end = finish.date() == start.date() ? finish.toString(u"HH:mm"_s)
                                                      : locale.toString(finish.date(), QLocale::LongFormat) + u' '
                                                            + finish.toString(u"HH:mm"_s);
    return day + u' ' + start.toString(u"HH:mm"_s) + u" - "_s + end;
}

class ViewAccessible;

// One appointment or cell as assistive tools see it. It keeps only the key and looks the item up
// in the current layout on each call, so it outlives a new layout; an index kept here would go
// stale. An appointment that has left the layout makes it invalid, while a cell stays valid as
// long as the widget lives.
class ChildAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    ChildAccessible(QWidget *widget, SchedulerSurface *surface, ChildKey key)
        : m_widget(widget), m_surface(surface), m_key(std::move(key))
    {
    }

    // The widget is tested first, because m_surface may be used only while the widget exists.
    // itemOf gives a negative index for an appointment no longer laid out.
    bool isValid() const override
    {
        return m_widget && (!m_key.isAppointment || m_surface->layout().itemOf(m_key.appointment, m_key.occurrence) >= 0);
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_widget ? m_widget->window()->windowHandle() : nullptr; }
    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation) const override
    {
        return {};
    }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_widget.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void setText(QAccessible::Text, const QString &) override {}
    QAccessible::Role role() const override { return m_key.isAppointment ? QAccessible::ListItem : QAccessible::Cell; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (m_key.isAppointment) {
            const SchedulerLayout &layout = m_surface->layout();
            // isValid has just found this item, so itemOf gives an index that at() accepts.
            const Occurrence &o = layout.items().at(layout.itemOf(m_key.appointment, m_key.occurrence)).occurrence;
            if (t == QAccessible::Name)
                return o.appointment->caption;
            if (t == QAccessible::Description)
                return timeText(m_widget->locale(), o.start, o.finish, o.isAllDay());
            return {};
        }
        const QLocale locale = m_widget->locale();
        QString name = m_key.allDay ? locale.toString(m_key.cell.date(), QLocale::LongFormat)
                                    : locale.toString(m_key.cell.date(), QLocale::LongFormat) + u' '
                                          + m_key.cell.toString(u"HH:mm"_s);
        // Resource 0 means that the cell belongs to no particular resource, so no name is added.
        if (m_key.resource != 0 && m_surface->model())
            name += u", "_s + m_surface->model()->resourceName(m_key.resource);
        if (t == QAccessible::Name)
            return name;
        if (t == QAccessible::Description) {
            // A time cell lasts one row: at 30 minutes a row, the 09:00 cell reads 09:00 - 09:30.
            // An all-day cell finishes at the next midnight, which timeText turns back into a
            // single day.
            const QDateTime finish = m_key.allDay ? m_key.cell.addDays(1)
                                                  : m_key.cell.addSecs(m_surface->layout().minutesPerRow() * 60);
            return timeText(locale, m_key.cell, finish, m_key.allDay);
        }
        return {};
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const SchedulerLayout &layout = m_surface->layout();
        QRect content;
        if (m_key.isAppointment)
            content = layout.items().at(layout.itemOf(m_key.appointment, m_key.occurrence)).rect;
        else if (m_key.allDay)
            content = layout.allDayCellRect(m_key.cell.date(), m_key.resource);
        else
            content = layout.timeCellRect(m_key.cell, m_key.resource);
        // The layout works in content coordinates, so the scroll offset is applied first and the
        // result then mapped to the screen.
        const QRect local = layout.toView(content, m_surface->scrollOffset());
        return QRect(m_widget->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        // A cell counts as selected only while no appointment is. The selected time excludes its
        // end: 09:00 to 10:00 with 30-minute rows marks the 09:00 and 09:30 cells but not 10:00. A
        // cell with resource 0 matches whichever resource the selection has.
        const SchedulerSelection &selection = m_surface->selection();
        if (m_key.isAppointment)
            s.selected = selection.isSelected(m_key.appointment, m_key.occurrence);
        else
            s.selected = selection.appointment == 0 && selection.cellAllDay == m_key.allDay
                         && selection.cellStart <= m_key.cell && m_key.cell < selection.cellFinish
                         && (m_key.resource == 0 || m_key.resource == selection.cellResource);
        const QRect box = rect();
        s.invisible = box.isEmpty();
        // Both rectangles are in screen coordinates; a child scrolled out of the widget is
        // offscreen, while one with an empty rectangle is invisible.
        s.offscreen = !QRect(m_widget->mapToGlobal(QPoint(0, 0)), m_widget->size()).intersects(box);
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), setFocusAction(), showMenuAction()}; }
    // Whatever the action, the child is focused and selected first, so that a context menu opened
    // next finds it as the current selection. The menu is asked for with a keyboard event at the
    // child's centre, as if the menu key had been pressed.
    void doAction(const QString &action) override
    {
        if (!isValid())
            return;
        select();
        if (action == showMenuAction()) {
            const QRect box = rect();
            QContextMenuEvent event(QContextMenuEvent::Keyboard, m_widget->mapFromGlobal(box.center()), box.center());
            QCoreApplication::sendEvent(m_widget.data(), &event);
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    const ChildKey &key() const { return m_key; }

private:
    void select() const
    {
        m_widget->setFocus(Qt::OtherFocusReason);
        if (m_key.isAppointment)
            m_surface->selectAppointment(m_key.appointment, m_key.occurrence);
        else
            m_surface->selectTimeCell(m_key.cell, m_key.resource, m_key.allDay);
    }

    // Turns null by itself when the widget is destroyed, which is what isValid tests.
    QPointer<QWidget> m_widget;
    SchedulerSurface *m_surface; // the widget's own, valid while the widget is
    ChildKey m_key;
};

// Presents the scheduler as a table whose children are numbered with the appointments first, in
// layout order, and the cells after them. child turns an index into a key and indexOfChild turns a
// key back into an index; the two must stay exact opposites, so a change to the order of cells has
// to be made in both. Children are created when first asked for and cached by key, so the same
// appointment or cell gives the same object after a new layout.
class ViewAccessible : public QAccessibleWidget
{
public:
    ViewAccessible(QWidget *widget, SchedulerSurface *surface)
        : QAccessibleWidget(widget, QAccessible::Table), m_surface(surface)
    {
        // Captures the shared id table rather than this object, which may already be gone when the
        // widget is destroyed. Each child registered by cached is deleted here.
        QObject::connect(widget, &QObject::destroyed, [ids = m_ids] {
            for (QAccessible::Id id : ids->values())
                QAccessible::deleteAccessibleInterface(id);
        });
    }

    const SchedulerLayout &layout() const { return m_surface->layout(); }

    int childCount() const override { return int(layout().items().size()) + cellCount(); }

    QAccessibleInterface *child(int index) const override
    {
        const auto &items = layout().items();
        if (index < 0 || index >= childCount())
            return nullptr;
        if (index < items.size()) {
            ChildKey key;
            key.isAppointment = true;
            const Occurrence &o = items.at(index).occurrence;
            key.appointment = o.appointment->id;
            // Only an occurrence of a series carries its start. A single appointment thus keeps
            // its key, and its cached child, when its start moves.
            if (o.recurrenceIndex >= 0)
                key.occurrence = o.start;
            return cached(key);
        }
        // Cells are numbered after the appointments: with 4 of them, child 6 is cell 2.
        return cached(cellKey(index - int(items.size())));
    }

    // Worked out from the key, not by walking every child: a week of three
    // resources holds over a thousand cells.
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // A null pointer or an interface of another class fails the cast and is reported as not a
        // child.
        const auto *mine = dynamic_cast<const ChildAccessible *>(child);
        if (!mine || !mine->isValid())
            return -1;
        const ChildKey &key = mine->key();
        const SchedulerLayout &l = layout();
        if (key.isAppointment)
            return l.itemOf(key.appointment, key.occurrence);
        const int offset = int(l.items().size());
        if (!l.isTimeGrid()) {
            const QList<QDate> &days = l.days();
            // Counts days from the first one shown, which relies on the layout's days being
            // consecutive.
            const qint64 index = days.isEmpty() ? -1 : days.first().daysTo(key.cell.date());
            return index >= 0 && index < days.size() ? offset + int(index) : -1;
        }
        const int perColumn = l.rowsPerDay() + 1;
        for (int c = 0; c < l.columns().size(); ++c) {
            const SchedulerLayout::Column &column = l.columns().at(c);
            if (column.date != key.cell.date() || column.resource != key.resource)
                continue;
            const QTime time = key.cell.time();
            // Row 0 is the all-day cell. With 48 rows of 30 minutes a column holds 49 cells, and
            // 09:30 is row 1 + 570 / 30 = 20; in the second column, after 4 appointments, that is
            // child 4 + 49 + 20 = 73.
            const int row = key.allDay ? 0 : 1 + (time.hour() * 60 + time.minute()) / l.minutesPerRow();
            return offset + c * perColumn + row;
        }
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The way back from ChildAccessible::rect: screen to widget, then to content by the scroll
        // offset.
        const QPoint pos = widget()->mapFromGlobal(QPoint(x, y));
        const SchedulerLayout::Hit hit = layout().hitTest(layout().toContent(pos, m_surface->scrollOffset()));
        if (hit.kind == SchedulerLayout::HitKind::Appointment)
            return child(hit.item);
        if (hit.kind == SchedulerLayout::HitKind::None)
            return nullptr;
        // Start, resource and allDay have to equal what cellKey builds for the same cell;
        // otherwise the cell would get a second id and a second child.
        ChildKey key;
        key.cell = hit.start;
        key.resource = hit.resource;
        key.allDay = hit.kind != SchedulerLayout::HitKind::TimeCell;
        return cached(key);
    }

    QString text(QAccessible::Text t) const override
    {
        // A name set on the widget takes precedence over this fallback.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return u"Scheduler"_s;
        return QAccessibleWidget::text(t);
    }

private:
    // Day views: per column its all-day cell, then its time cells; month and
    // year views: one cell per day shown.
    int cellCount() const
    {
        if (!layout().isTimeGrid())
            return int(layout().days().size());
        return int(layout().columns().size()) * (layout().rowsPerDay() + 1);
    }

    ChildKey cellKey(int index) const
    {
        const SchedulerLayout &l = layout();
        // Without a time grid a cell is a whole day: midnight, no resource, all-day set.
        if (!l.isTimeGrid())
            return {false, 0, QDateTime(l.days().at(index), QTime(0, 0)), 0, true, {}};
        const int perColumn = l.rowsPerDay() + 1;
        // Undoes the sum in indexOfChild: cell 69 with 49 to a column is column 1, row 20, and (20
        // - 1) * 30 minutes is 09:30.
        const SchedulerLayout::Column &column = l.columns().at(index / perColumn);
        const int row = index % perColumn;
        if (row == 0)
            return {false, 0, QDateTime(column.date, QTime(0, 0)), column.resource, true, {}};
        return {false, 0, QDateTime(column.date, QTime(0, 0).addSecs((row - 1) * l.minutesPerRow() * 60)),
                column.resource, false, {}};
    }

    // Hands out one object per key. Registering gives the child to QAccessible, which owns it from
    // then on, so only its id is kept here and the clean-up deletes it by that id.
    QAccessibleInterface *cached(const ChildKey &key) const
    {
        const QString id = key.id();
        if (const auto found = m_ids->constFind(id); found != m_ids->constEnd())
            return QAccessible::accessibleInterface(*found);
        auto *child = new ChildAccessible(widget(), m_surface, key);
        m_ids->insert(id, QAccessible::registerAccessibleInterface(child));
        return child;
    }

    // Shared with the clean-up run when the view goes.
    std::shared_ptr<QHash<QString, QAccessible::Id>> m_ids = std::make_shared<QHash<QString, QAccessible::Id>>();
    SchedulerSurface *m_surface;
};

}

namespace SchedulerAccessibility {

// Qt offers each class name in an object's inheritance chain; a null answer leaves the object to
// other factories. isWidgetType has to be tested first, since the static_cast to QWidget rests on
// it, and a widget that is no SchedulerSurface is declined too.
QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className != u"SchedulerView"_s || !object || !object->isWidgetType())
        return nullptr;
    auto *surface = dynamic_cast<SchedulerSurface *>(object);
    return surface ? new ViewAccessible(static_cast<QWidget *>(object), surface) : nullptr;
}

void install()
{
    // The initialiser of a local static runs once, so calling install again does not add the
    // factory a second time.
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    Q_UNUSED(installed);
}

}
