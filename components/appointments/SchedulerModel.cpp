// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/appointments/SchedulerModel.h"

#include "components/Errors.h"
#include "components/appointments/SchedulerTexts.h"
#include "components/appointments/SeriesOccurrences.h"

#include <QHash>

#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Keeps the scheduler's rows in memory as a table, writes changes to the storage, and works out
// what shows on a range of days. occurrencesBetween expands the rows into occurrences, compares
// them by whole-minute keys and sorts them; busyDays and overlapsAnother build on its answer. The
// last answer stays in m_lastAsked, and its occurrences point at the model's rows, so whatever
// alters m_appointments must also clear it.
constexpr qint64 MinutesPerDay = 24 * 60;

// The key of the day's midnight, on the same scale as minuteKey, so days and moments compare
// directly.
qint64 dayKey(const QDate &day)
{
    return day.toJulianDay() * MinutesPerDay;
}

// A finish at midnight belongs to the day before: an appointment that ends
// at 00:00 does not show on the next day.
bool touches(const Occurrence &o, qint64 fromKey, qint64 toKey)
{
    // The second clause is for appointments of no length: one at 00:00 has finishKey equal to
    // fromKey and would fail the first test, yet it belongs to that day.
    return o.startKey < toKey && (o.finishKey > fromKey || (o.finishKey == o.startKey && o.startKey >= fromKey));
}

// The result keeps the address of `a`, so `a` must outlive it.
Occurrence single(const Appointment &a, const QDateTime &start, const QDateTime &finish)
{
    Occurrence o;
    o.appointment = &a;
    o.start = start;
    // A missing finish, or one before the start, becomes the start, so finishKey is never below
    // startKey.
    o.finish = finish.isValid() && finish >= start ? finish : start;
    o.startKey = SchedulerModel::minuteKey(o.start);
    o.finishKey = SchedulerModel::minuteKey(o.finish);
    return o;
}

}

SchedulerModel::SchedulerModel(SchedulerStorage *storage, QObject *parent) : QAbstractTableModel(parent), m_storage(storage)
{
    connect(m_storage, &SchedulerStorage::reloaded, this, &SchedulerModel::reload);
    // The rows are read during construction, so the storage must already be able to load.
    reload();
}

// Seconds are dropped: 01:30:00 and 01:30:59 both give the day's key plus 90.
qint64 SchedulerModel::minuteKey(const QDateTime &moment)
{
    const QTime time = moment.time();
    return dayKey(moment.date()) + time.hour() * 60 + time.minute();
}

int SchedulerModel::rowCount(const QModelIndex &parent) const
{
    // Cells of a table have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_appointments.size());
}

int SchedulerModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SchedulerModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Appointment &a = m_appointments.at(index.row());
    if (role == IdRole)
        return a.id;
    // Gives the row number, not the appointment itself; the caller passes it to appointment().
    if (role == AppointmentRole)
        return QVariant::fromValue(index.row());
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case CaptionColumn:
        return a.caption;
    case StartColumn:
        return a.start;
    case FinishColumn:
        return a.finish;
    case LocationColumn:
        return a.location;
    case ResourceColumn:
        return resourceName(a.resourceId);
    }
    return {};
}

QVariant SchedulerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Indexed by section, so the order must follow the Column enum.
    static const char *const ids[] = {"scxSubject", "scxStartTime", "scxEndTime", "scxLocation", "scxResource"};
    if (section < 0 || section >= ColumnCount)
        return {};
    return SchedulerTexts::text(QString::fromLatin1(ids[section])).remove(u'&');
}

int SchedulerModel::rowOf(qint64 id) const
{
    for (int row = 0; row < m_appointments.size(); ++row)
        if (m_appointments.at(row).id == id)
            return row;
    return -1;
}

QString SchedulerModel::resourceName(qint64 id) const
{
    for (const SchedulerResource &r : m_resources)
        if (r.id == id)
            return r.name;
    return {};
}

QList<Occurrence> SchedulerModel::occurrencesBetween(const QDate &from, const QDate &to) const
{
    // Only the very same pair of days is answered from the last result; a narrower range inside it
    // is worked out anew.
    if (m_lastAsked.valid && m_lastAsked.from == from && m_lastAsked.to == to)
        return m_lastAsked.occurrences;
    const qint64 fromKey = dayKey(from);
    // The midnight after `to`, as an exclusive end: for a single day the range is exactly 1440
    // minutes.
    const qint64 toKey = dayKey(to.addDays(1));
    // The expansion gets a day's margin each side: which finishes count as
    // touching a day is decided here, the same for every appointment.
    const QDateTime expandFrom(from.addDays(-1), QTime(0, 0));
    const QDateTime expandTo(to.addDays(2), QTime(0, 0));
    QList<Occurrence> result;
    SeriesOccurrences::forEachShown(m_appointments, expandFrom, expandTo, &m_seriesCache,
                                    [&](const Appointment &row, const SeriesOccurrence &shown) {
                                        // `row` is the stored row the occurrence points at; for a
                                        // recurring one, the times come from `shown`.
                                        Occurrence o = single(row, shown.start, shown.finish);
                                        o.recurrenceIndex = shown.index;
                                        if (touches(o, fromKey, toKey))
                                            result.append(o);
                                    });
    // At equal starts the longer appointment comes first; full ties keep the order in which the
    // expansion gave them.
    std::stable_sort(result.begin(), result.end(), [](const Occurrence &l, const Occurrence &r) {
        return l.startKey != r.startKey ? l.startKey < r.startKey : l.finishKey > r.finishKey;
    });
    m_lastAsked = {true, from, to, result};
    return result;
}

std::set<QDate> SchedulerModel::busyDays(const QDate &from, const QDate &to) const
{
    std::set<QDate> days;
    for (const Occurrence &o : occurrencesBetween(from, to)) {
        // A finish at 00:00 does not book that day: Monday 22:00 to Wednesday 00:00 marks Monday
        // and Tuesday. An appointment of no length at midnight still marks its own day.
        QDate last = o.finish.date();
        if (o.finish.time() == QTime(0, 0) && o.finishKey > o.startKey)
            last = last.addDays(-1);
        // Starts no earlier than `from` and stops at `to`, so a long booking adds only days that
        // were asked for.
        for (QDate d = std::max(o.start.date(), from); d <= last && d <= to; d = d.addDays(1))
            days.insert(d);
    }
    return days;
}

bool SchedulerModel::overlapsAnother(const Appointment &appointment) const
{
    const Occurrence edited = single(appointment, appointment.start, appointment.finish);
    // A finish on a day before the start is raised to the start's day, so the range asked for
    // below never runs backwards.
    const QDate last = appointment.finish.isValid() ? std::max(appointment.finish.date(), appointment.start.date())
                                                    : appointment.start.date();
    // An occurrence of a series being changed alone is not yet a row of its
    // own: on the calendar it still shows as its series' occurrence.
    const auto isItself = [&](const Occurrence &o) {
        // With an id of its own, every occurrence carrying that id is itself, so a series does not
        // clash with its own occurrences. Id 0 means it is not stored yet.
        if (appointment.id != 0)
            return o.appointment->id == appointment.id;
        return appointment.parentId != 0 && o.appointment->id == appointment.parentId
               && o.recurrenceIndex == appointment.recurrenceIndex;
    };
    for (const Occurrence &o : occurrencesBetween(appointment.start.date(), last)) {
        const qint64 resource = o.appointment->resourceId;
        // Resource 0 on either side stands for no resource and clashes with every one.
        const bool sameResource = resource == 0 || appointment.resourceId == 0 || resource == appointment.resourceId;
        // Both comparisons are strict, so 10:00 to 11:00 and 11:00 to 12:00 do not overlap.
        if (!isItself(o) && sameResource && o.startKey < edited.finishKey && edited.startKey < o.finishKey)
            return true;
    }
    return false;
}

// The store would refuse a text past its column by the column's name; the
// user knows the field by its caption.
void SchedulerModel::checkTexts(const Appointment &appointment)
{
    const std::pair<const QString *, const char *> texts[] = {{&appointment.caption, "scxSubject"},
                                                              {&appointment.location, "scxLocation"}};
    // Stops at the first text that is too long, so one error names one field. The length is
    // counted in QString's UTF-16 units, so some characters count as two.
    for (const auto &[text, caption] : texts)
        if (text->size() > Appointment::MaxTextLength)
            throw Error(u"Il testo di «%1» è troppo lungo: %2 caratteri, al massimo %3."_s
                            .arg(SchedulerTexts::plainText(caption).remove(u':').trimmed())
                            .arg(text->size())
                            .arg(Appointment::MaxTextLength));
}

qint64 SchedulerModel::addAppointment(Appointment appointment)
{
    checkTexts(appointment);
    // The storage goes first: if it throws, no row has been added. The row then carries the id the
    // store assigned.
    appointment.id = m_storage->insertAppointment(appointment);
    const int row = int(m_appointments.size());
    beginInsertRows({}, row, row);
    m_appointments.append(appointment);
    // Cleared before endInsertRows, because views may ask for occurrences as soon as they are told
    // of the row. Appending can also move the rows that the kept occurrences point at.
    m_lastAsked = {};
    endInsertRows();
    return appointment.id;
}

void SchedulerModel::changeAppointment(const Appointment &appointment)
{
    const int row = rowOf(appointment.id);
    // An unknown id is ignored before anything is checked or written.
    if (row < 0)
        return;
    checkTexts(appointment);
    m_storage->updateAppointment(appointment);
    m_appointments[row] = appointment;
    m_lastAsked = {};
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void SchedulerModel::changeAppointments(const QList<Appointment> &appointments)
{
    // Everything is written before the first row changes here, so a throw leaves the model as it
    // was. Ids without a row are handed to the storage as well, then skipped below.
    m_storage->updateAppointments(appointments);
    for (const Appointment &a : appointments) {
        const int row = rowOf(a.id);
        if (row < 0)
            continue;
        m_appointments[row] = a;
        m_lastAsked = {};
        Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
    }
}

void SchedulerModel::removeAppointment(qint64 id)
{
    const int row = rowOf(id);
    if (row < 0)
        return;
    m_storage->removeAppointment(id);
    beginRemoveRows({}, row, row);
    m_appointments.removeAt(row);
    m_lastAsked = {};
    endRemoveRows();
}

void SchedulerModel::removeSeries(qint64 patternId)
{
    // Rows of changed and removed occurrences name their pattern in parentId. The pattern itself
    // is already in the list, hence the test that keeps it from being added twice.
    QList<qint64> ids{patternId};
    for (const Appointment &a : std::as_const(m_appointments))
        if (a.parentId == patternId && a.id != patternId)
            ids.append(a.id);
    m_storage->removeAppointments(ids);
    // The rows may lie anywhere in the table, so one reset replaces a separate removal signal for
    // each.
    beginResetModel();
    m_appointments.removeIf([&](const Appointment &a) { return ids.contains(a.id); });
    m_lastAsked = {};
    endResetModel();
}

void SchedulerModel::changeSeries(const QList<Appointment> &changed, const QList<qint64> &removed)
{
    m_storage->changeAndRemoveAppointments(changed, removed);
    beginResetModel();
    for (const Appointment &a : changed) {
        const int row = rowOf(a.id);
        if (row >= 0)
            m_appointments[row] = a;
    }
    // Removal comes after the rewriting, so a row named in both lists ends up removed.
    m_appointments.removeIf([&](const Appointment &a) { return removed.contains(a.id); });
    m_lastAsked = {};
    endResetModel();
}

void SchedulerModel::reload()
{
    beginResetModel();
    m_appointments = m_storage->loadAppointments();
    m_resources = m_storage->loadResources();
    QSet<qint64> series;
    for (const Appointment &a : std::as_const(m_appointments))
        if (a.kind == Appointment::Kind::Pattern)
            series.insert(a.id);
    // Only series that are gone are forgotten. One whose rule or times changed may stay, since the
    // cache compares them at the next look-up and reads it again.
    m_seriesCache.keepOnly(series);
    m_lastAsked = {};
    endResetModel();
    // Sent after the reset has ended, so listeners find the new rows and resources in place.
    Q_EMIT resourcesChanged();
}
