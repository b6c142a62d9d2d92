#include "components/scheduler/SchedulerAccessibility.h"

#include "components/scheduler/SchedulerView.h"

#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHash>
#include <QLocale>
#include <QPointer>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// What a child stands for, so that it keeps pointing at the same appointment
// or cell when the view lays itself out again.
struct ChildKey
{
    bool isAppointment = false;
    qint64 appointment = 0;
    QDateTime cell;
    qint64 resource = 0;
    bool allDay = false;

    QString id() const
    {
        return isAppointment ? u"a%1"_s.arg(appointment)
                             : u"c%1/%2/%3"_s.arg(cell.toString(Qt::ISODate)).arg(resource).arg(allDay);
    }
};

QString timeText(const QLocale &locale, const QDateTime &start, const QDateTime &finish, bool allDay)
{
    const QString day = locale.toString(start.date(), QLocale::LongFormat);
    if (allDay) {
        const QDate last = finish.addSecs(-1).date();
        return last > start.date() ? day + u" - "_s + locale.toString(last, QLocale::LongFormat) : day;
    }
    const QString end = finish.date() == start.date() ? finish.toString(u"HH:mm"_s)
                                                      : locale.toString(finish.date(), QLocale::LongFormat) + u' '
                                                            + finish.toString(u"HH:mm"_s);
    return day + u' ' + start.toString(u"HH:mm"_s) + u" - "_s + end;
}

class ViewAccessible;

class ChildAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    ChildAccessible(SchedulerView *view, ChildKey key) : m_view(view), m_key(std::move(key)) {}

    bool isValid() const override { return m_view && (!m_key.isAppointment || m_view->itemOf(m_key.appointment) >= 0); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation) const override
    {
        return {};
    }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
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
            const Occurrence &o = m_view->items().at(m_view->itemOf(m_key.appointment)).occurrence;
            if (t == QAccessible::Name)
                return o.appointment->caption;
            if (t == QAccessible::Description)
                return timeText(m_view->locale(), o.start, o.finish, o.isAllDay());
            return {};
        }
        const QLocale locale = m_view->locale();
        QString name = m_key.allDay ? locale.toString(m_key.cell.date(), QLocale::LongFormat)
                                    : locale.toString(m_key.cell.date(), QLocale::LongFormat) + u' '
                                          + m_key.cell.toString(u"HH:mm"_s);
        if (m_key.resource != 0 && m_view->model())
            name += u", "_s + m_view->model()->resourceName(m_key.resource);
        if (t == QAccessible::Name)
            return name;
        if (t == QAccessible::Description) {
            const QDateTime finish = m_key.allDay ? m_key.cell.addDays(1) : m_key.cell.addSecs(m_view->minutesPerRow() * 60);
            return timeText(locale, m_key.cell, finish, m_key.allDay);
        }
        return {};
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        QRect local;
        if (m_key.isAppointment)
            local = m_view->items().at(m_view->itemOf(m_key.appointment)).rect;
        else if (m_key.allDay)
            local = m_view->allDayCellRect(m_key.cell.date(), m_key.resource);
        else
            local = m_view->timeCellRect(m_key.cell, m_key.resource);
        return QRect(m_view->mapToGlobal(local.topLeft()), local.size());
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
        if (m_key.isAppointment)
            s.selected = m_view->selectedAppointment() == m_key.appointment;
        else
            s.selected = m_view->selectedAppointment() == 0 && m_view->cellAllDay() == m_key.allDay
                         && m_view->cellStart() <= m_key.cell && m_key.cell < m_view->cellFinish()
                         && (m_key.resource == 0 || m_key.resource == m_view->cellResource());
        const QRect box = rect();
        s.invisible = box.isEmpty();
        s.offscreen = !QRect(m_view->mapToGlobal(QPoint(0, 0)), m_view->size()).intersects(box);
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), setFocusAction(), showMenuAction()}; }
    void doAction(const QString &action) override
    {
        if (!isValid())
            return;
        select();
        if (action == showMenuAction()) {
            const QRect box = rect();
            QContextMenuEvent event(QContextMenuEvent::Keyboard, m_view->mapFromGlobal(box.center()), box.center());
            QCoreApplication::sendEvent(m_view.data(), &event);
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    void select() const
    {
        m_view->setFocus(Qt::OtherFocusReason);
        if (m_key.isAppointment)
            m_view->selectAppointment(m_key.appointment);
        else
            m_view->selectTimeCell(m_key.cell, m_key.resource, m_key.allDay);
    }

    QPointer<SchedulerView> m_view;
    ChildKey m_key;
};

class ViewAccessible : public QAccessibleWidget
{
public:
    explicit ViewAccessible(SchedulerView *view) : QAccessibleWidget(view, QAccessible::Table)
    {
        QObject::connect(view, &QObject::destroyed, [ids = m_ids] {
            for (QAccessible::Id id : ids->values())
                QAccessible::deleteAccessibleInterface(id);
        });
    }

    SchedulerView *view() const { return static_cast<SchedulerView *>(widget()); }

    int childCount() const override { return int(view()->items().size() + cells().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const auto &items = view()->items();
        if (index < 0)
            return nullptr;
        if (index < items.size()) {
            ChildKey key;
            key.isAppointment = true;
            key.appointment = items.at(index).occurrence.appointment->id;
            return cached(key);
        }
        const QList<ChildKey> all = cells();
        index -= int(items.size());
        return index < all.size() ? cached(all.at(index)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint pos = view()->mapFromGlobal(QPoint(x, y));
        const SchedulerView::Hit hit = view()->hitTest(pos);
        if (hit.kind == SchedulerView::HitKind::Appointment)
            return child(hit.item);
        if (hit.kind == SchedulerView::HitKind::None)
            return nullptr;
        ChildKey key;
        key.cell = hit.start;
        key.resource = hit.resource;
        key.allDay = hit.kind != SchedulerView::HitKind::TimeCell;
        return cached(key);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return u"Scheduler"_s;
        return QAccessibleWidget::text(t);
    }

private:
    QList<ChildKey> cells() const
    {
        QList<ChildKey> keys;
        SchedulerView *v = view();
        const auto kind = v->kind();
        if (kind == SchedulerView::Kind::Month || kind == SchedulerView::Kind::Year) {
            for (const QDate &day : v->shownDays())
                keys.append({false, 0, QDateTime(day, QTime(0, 0)), 0, true});
            return keys;
        }
        const int rows = 24 * 60 / v->minutesPerRow();
        for (const SchedulerView::Column &c : v->columns()) {
            keys.append({false, 0, QDateTime(c.date, QTime(0, 0)), c.resource, true});
            for (int row = 0; row < rows; ++row)
                keys.append({false, 0, QDateTime(c.date, QTime(0, 0).addSecs(row * v->minutesPerRow() * 60)), c.resource, false});
        }
        return keys;
    }

    QAccessibleInterface *cached(const ChildKey &key) const
    {
        const QString id = key.id();
        if (const auto found = m_ids->constFind(id); found != m_ids->constEnd())
            return QAccessible::accessibleInterface(*found);
        auto *child = new ChildAccessible(view(), key);
        m_ids->insert(id, QAccessible::registerAccessibleInterface(child));
        return child;
    }

    // Shared with the clean-up run when the view goes.
    std::shared_ptr<QHash<QString, QAccessible::Id>> m_ids = std::make_shared<QHash<QString, QAccessible::Id>>();
};

}

namespace SchedulerAccessibility {

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == u"SchedulerView"_s && object && object->isWidgetType())
        return new ViewAccessible(static_cast<SchedulerView *>(object));
    return nullptr;
}

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    Q_UNUSED(installed);
}

}
