// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/appointments/IcsImport.h"

#include "components/appointments/AppointmentIcs.h"
#include "components/appointments/IcsWriter.h"
#include "components/appointments/Recurrence.h"
#include "components/appointments/SchedulerStorage.h"
#include "components/appointments/SeriesOccurrences.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace IcsImport {

namespace {

using Event = IcsReader::Event;

// The longest walk of a series to find the occurrences its overrides name:
// far more than any real series has before its last override, and a bound
// on what a file can make us do.
constexpr int MaxWalk = 200000;

// Writes parsed calendar events into the scheduler's storage and gathers a report line for what it
// writes or skips. apply() builds an Importing, which indexes the stored rows by UID, and calls
// run() inside the storage's allOrNothing(). run() sorts overrides from masters, then writes each
// usable master first, since its overrides need the stored row's id, followed by its overrides and
// its extra starts. Masters and extra starts share write(), which chooses between updating and
// inserting; overrides are inserted directly.
QString describe(const Appointment &a)
{
    const QString when = a.isAllDay() ? a.start.toString(u"dd/MM/yyyy"_s) : a.start.toString(u"dd/MM/yyyy HH:mm"_s);
    return u"«%1» del %2"_s.arg(a.caption, when);
}

// Keeps an index of the store taken at construction and updated by write(), so rows changed by
// others meanwhile are not seen. One object serves one import.
class Importing
{
public:
    Importing(SchedulerStorage &storage, const Options &options)
        : m_storage(storage)
        , m_options(options)
    {
        // Singles and patterns are found by UID. Changed and removed occurrences have no UID entry
        // of their own and are kept as row ids under their series, ready to be deleted when it is
        // replaced.
        for (const Appointment &a : m_storage.loadAppointments()) {
            if (a.kind == Appointment::Kind::Single || a.kind == Appointment::Kind::Pattern)
                m_byUid.insert(AppointmentIcs::uid(a, m_options.uidDomain), a);
            else
                m_ownRows[a.parentId].append(a.id);
        }
    }

    void run(const QList<Event> &events)
    {
        // Gathered in a first pass because an override may stand before its series in the file.
        QHash<QString, QList<const Event *>> overrides;
        QSet<QString> masters;
        for (const Event &e : events) {
            if (e.recurrenceId.isValid())
                overrides[e.uid].append(&e);
            else
                masters.insert(e.uid);
        }
        for (const Event &e : events) {
            if (e.recurrenceId.isValid()) {
                if (!masters.contains(e.uid))
                    skip(e, u"occorrenza di una serie che il file non contiene"_s);
                // An override whose master is in the file is dealt with when the loop reaches that
                // master.
                continue;
            }
            // A reason given by the reader takes precedence over the cancelled state.
            const QString reason = !e.skipped.isEmpty() ? e.skipped : e.cancelled ? u"annullato"_s : QString();
            if (!reason.isEmpty()) {
                skip(e, reason);
                for (const Event *o : overrides.value(e.uid))
                    skip(*o, u"la sua serie è stata saltata"_s);
                continue;
            }
            const Appointment written = writeMaster(e);
            writeOverrides(written, overrides.value(e.uid));
            writeExtraStarts(written, e);
        }
    }

    Result result;

private:
    void skip(const Event &e, const QString &reason)
    {
        result.lines << u"Saltato: %1: %2"_s.arg(describe(e.appointment), reason);
        ++result.skipped;
    }

    int labelOf(const Event &e) const
    {
        if (!m_options.labelOf)
            return 0;
        // The first category with a label wins: if the captions map to 0, 3 and 5, the result is
        // 3.
        for (const QString &category : e.categories)
            if (const int label = m_options.labelOf(category); label > 0)
                return label;
        return 0;
    }

    // One of our own UIDs names the row itself; any other is kept to be
    // found again next time.
    QString syncIdFor(const QString &uid) const
    {
        // "42@" plus our domain gives an empty syncId, as the row's id already says it; "abc@"
        // plus our domain is kept because abc is no number. The UIDs built for extra starts end in
        // a time, so they are kept too.
        const QString own = u"@"_s + m_options.uidDomain;
        if (uid.endsWith(own)) {
            bool number = false;
            uid.chopped(own.size()).toLongLong(&number);
            if (number)
                return {};
        }
        return uid;
    }

    // A reminder whose time has passed counts as dismissed: off for a single
    // appointment, moved to the next occurrence's reminder for a series.
    void settleReminder(Appointment &a) const
    {
        if (!a.hasReminder())
            return;
        // Computed in 64 bits, in seconds: 15 minutes is 900.
        const qint64 lead = qint64(a.reminderMinutes) * 60;
        if (a.kind != Appointment::Kind::Pattern) {
            // With a 09:30 start and 15 minutes' lead the reminder stays on until 09:14:59 and is
            // off from 09:15.
            a.setOption(Appointment::ReminderOn, a.start.addSecs(-lead) > m_options.now);
            return;
        }
        // Looks for an occurrence whose reminder is still to come, hence now plus the lead. At
        // 09:20 with 15 minutes' lead the search begins from 09:35, so today's 09:30 is passed
        // over. A series with none left has its reminder turned off.
        const std::optional<SeriesOccurrence> next = SeriesOccurrences::firstAfter(a, {}, m_options.now.addSecs(lead));
        a.setOption(Appointment::ReminderOn, next.has_value());
        // The reminder date is moved only when the first occurrence's reminder has passed;
        // otherwise it stays as read.
        if (next && a.start.addSecs(-lead) <= m_options.now)
            a.reminderDate = next->start.addSecs(-lead);
    }

    // Writes `a` under `uid`: over the row that has it, or as a new row.
    Appointment write(Appointment a, const QString &uid, const QString &what)
    {
        a.syncId = syncIdFor(uid);
        settleReminder(a);
        const auto found = m_byUid.constFind(uid);
        if (found != m_byUid.cend()) {
            a.id = found->id;
            // The stored row keeps its resource, so importing again does not move the appointment
            // to another one.
            a.resourceId = found->resourceId;
            m_storage.updateAppointment(a);
            // take() also empties the entry, so a second event with this UID does not try to
            // delete rows that are already gone.
            for (qint64 row : m_ownRows.take(a.id))
                m_storage.removeAppointment(row);
            result.lines << u"Aggiornato: %1%2"_s.arg(describe(a), what);
        } else {
            a.id = m_storage.insertAppointment(a);
            result.lines << u"Scritto: %1%2"_s.arg(describe(a), what);
        }
        // A later event in the file with the same UID then updates this row instead of adding
        // another.
        m_byUid.insert(uid, a);
        ++result.written;
        return a;
    }

    Appointment writeMaster(const Event &e)
    {
        Appointment a = e.appointment;
        a.label = labelOf(e);
        return write(a, e.uid, {});
    }

    void writeExtraStarts(const Appointment &master, const Event &e)
    {
        // Each extra start lasts as long as the master; secsTo gives 0 when either end is invalid.
        const qint64 duration = master.start.secsTo(master.finish);
        for (const QDateTime &start : e.extraStarts) {
            Appointment extra = master;
            extra.id = 0;
            extra.kind = Appointment::Kind::Single;
            extra.recurrenceInfo.clear();
            extra.reminderDate = {};
            // The master's reminder may already have been turned off for its own date. The file's
            // setting is restored here, and write() then judges it against this start.
            extra.setOption(Appointment::ReminderOn, e.appointment.hasReminder());
            extra.start = extra.actualStart = start;
            extra.finish = extra.actualFinish = start.addSecs(duration);
            // The start is made part of the UID so that each added date has its own row and is
            // found again at the next import.
            write(extra, e.uid + u'#' + QString::fromLatin1(IcsWriter::localTime(start)), u" (data aggiunta)"_s);
        }
    }

    // The number of each occurrence the overrides name, from one walk of the
    // series that stops past the latest of them.
    static QHash<QDateTime, int> occurrenceNumbers(const Appointment &series, const QList<const Event *> &overrides)
    {
        QHash<QDateTime, int> numbers;
        std::optional<RecurrencePattern> rule = Recurrence::fromInfo(series.recurrenceInfo, series.start);
        // With no rule to walk the result is empty, and writeOverrides then reports each override
        // as skipped.
        if (!rule)
            return numbers;
        QDateTime latest;
        for (const Event *o : overrides)
            if (!latest.isValid() || o->recurrenceId > latest)
                latest = o->recurrenceId;
        // An override may name a start that the rule also removes; clearing the list lets it still
        // get its number.
        rule->removed.clear();
        Recurrence::forEach(*rule, series.start, series.finish, [&](const SeriesOccurrence &o) {
            // Needs occurrences in time order. Those starting exactly at the latest override are
            // kept, and numbers from MaxWalk up are not, so their overrides are skipped.
            if (o.start > latest || o.index >= MaxWalk)
                return false;
            numbers.insert(o.start, o.index);
            return true;
        });
        return numbers;
    }

    void writeOverrides(const Appointment &series, const QList<const Event *> &overrides)
    {
        if (overrides.isEmpty())
            return;
        const QHash<QDateTime, int> numbers = occurrenceNumbers(series, overrides);
        const qint64 duration = series.start.secsTo(series.finish);
        for (const Event *o : overrides) {
            // The start must match exactly: an override for 09:00 finds nothing in a series that
            // starts at 09:30.
            const int index = numbers.value(o->recurrenceId, -1);
            if (series.kind != Appointment::Kind::Pattern || index < 0) {
                skip(*o, u"la serie non ha un'occorrenza il %1"_s.arg(o->recurrenceId.toString(u"dd/MM/yyyy HH:mm"_s)));
                continue;
            }
            if (!o->skipped.isEmpty()) {
                skip(*o, o->skipped);
                continue;
            }
            // A cancelled override takes its content from the series and its time from the
            // occurrence it names, so nothing else in the cancelled event is used.
            Appointment row = o->cancelled ? series : o->appointment;
            if (o->cancelled) {
                row.start = row.actualStart = o->recurrenceId;
                row.finish = row.actualFinish = o->recurrenceId.addSecs(duration);
            } else {
                row.label = labelOf(*o);
                settleReminder(row);
            }
            row.kind = o->cancelled ? Appointment::Kind::RemovedOccurrence : Appointment::Kind::ChangedOccurrence;
            // Parent id and occurrence number are what tie the row to its series. The rule is
            // cleared so that the row does not repeat, and the syncId because the UID belongs to
            // the series.
            row.parentId = series.id;
            row.recurrenceIndex = index;
            row.recurrenceInfo.clear();
            row.syncId.clear();
            // Always a new row: the series' earlier ones were deleted by write() when it updated
            // the master.
            row.id = m_storage.insertAppointment(row);
            result.lines << u"%1: %2 (occorrenza della serie)"_s.arg(o->cancelled ? u"Tolto"_s : u"Scritto"_s,
                                                                      describe(row));
            ++result.written;
        }
    }

    SchedulerStorage &m_storage;
    const Options &m_options;
    QHash<QString, Appointment> m_byUid;
    QHash<qint64, QList<qint64>> m_ownRows;
};

}

Result apply(SchedulerStorage &storage, const QList<Event> &events, const Options &options)
{
    Importing importing(storage, options);
    // The index is loaded before the transaction begins. If run() throws, the exception leaves
    // apply() as well, so no result is returned for writes that were rolled back.
    storage.allOrNothing([&] { importing.run(events); });
    return importing.result;
}

}
