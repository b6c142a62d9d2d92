// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/appointments/IcsReader.h"

#include "components/appointments/Recurrence.h"

#include <QFile>

#include <libical/ical.h>

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace IcsReader {

namespace {

// A start before or after these years would have the scheduler walk a
// series across centuries at every repaint.
constexpr int FirstYear = 1900;
// Both years count as inside: withinYears tests the local year, so a UTC time close to New Year is
// judged by the year it falls in here.
constexpr int LastYear = 2199;
// A reminder longer before than a year is no reminder anyone set.
constexpr int MaxReminderMinutes = 366 * 24 * 60;

// libical returns a null pointer for a property the event lacks, so that case becomes an empty
// string and callers need no test of their own.
QString text(const char *value)
{
    return value ? QString::fromUtf8(value) : QString();
}

// Brings the forms a time can take in the file to local time. A date alone becomes local midnight,
// and 20270105T090000Z read in Rome becomes 10:00. Whatever does not form a valid time comes back
// as an invalid QDateTime, which callers must test for.
QDateTime toLocal(const icaltimetype &t)
{
    if (icaltime_is_null_time(t) || !QDate::isValid(t.year, t.month, t.day))
        return {};
    const QDate day(t.year, t.month, t.day);
    if (t.is_date)
        return QDateTime(day, QTime(0, 0));
    // QTime ends at 23:59:59, so an hour of 24 or a second of 60 makes the whole result invalid
    // instead of rolling over.
    if (!QTime::isValid(t.hour, t.minute, t.second))
        return {};
    // icaltime_as_timet takes the clock fields as UTC whatever the zone says, so it may be used
    // here and not for a zoned time, which needs the call below.
    if (icaltime_is_utc(t))
        return QDateTime::fromSecsSinceEpoch(icaltime_as_timet(t));
    if (t.zone)
        return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, t.zone));
    return QDateTime(day, QTime(t.hour, t.minute, t.second)); // floating: the wall clock wherever it is read
}

// libical names the zone of DTSTART and DTEND, but leaves the times of
// RECURRENCE-ID and RDATE floating whatever their TZID says: the zone is
// looked up as for the others, in the file's own VTIMEZONEs first.
icaltimetype inItsZone(icaltimetype t, icalproperty *property, icalcomponent *event)
{
    icalparameter *tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    // Without a TZID, or for a date, a UTC time or one that already has its zone, there is nothing
    // to look up.
    if (!tzid || t.is_date || icaltime_is_utc(t) || t.zone)
        return t;
    const char *name = icalparameter_get_tzid(tzid);
    icalcomponent *calendar = icalcomponent_get_parent(event);
    const icaltimezone *zone = calendar ? icalcomponent_get_timezone(calendar, name) : nullptr;
    // The first lookup knows libical's own long TZIDs, the second plain names such as
    // "Europe/Rome".
    if (!zone)
        zone = icaltimezone_get_builtin_timezone_from_tzid(name);
    if (!zone)
        zone = icaltimezone_get_builtin_timezone(name);
    // A TZID found nowhere leaves the zone null, and toLocal then reads the time as floating. The
    // zone is borrowed from the parsed calendar or libical's table, so the result must be
    // converted before the tree is freed.
    t.zone = zone;
    return t;
}

bool withinYears(const QDateTime &time)
{
    return time.isValid() && time.date().year() >= FirstYear && time.date().year() <= LastYear;
}

// Uses the property iterator that libical keeps inside the component, so calling this within a
// loop over the same event's properties would upset that loop.
int countProperties(icalcomponent *event, icalproperty_kind kind)
{
    int count = 0;
    for (icalproperty *p = icalcomponent_get_first_property(event, kind); p;
         p = icalcomponent_get_next_property(event, kind))
        ++count;
    return count;
}

// Minutes before the start at which the alarm rings; a trigger after the
// start counts as at the start.
std::optional<int> alarmMinutes(icalcomponent *alarm, const QDateTime &start, const QDateTime &finish)
{
    // No value means the alarm has no trigger or an unusable time; readAlarms then passes it over.
    icalproperty *trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
    if (!trigger)
        return std::nullopt;
    const icaltriggertype t = icalproperty_get_trigger(trigger);
    qint64 secondsBefore = 0;
    // A trigger holds either a moment or a duration; a null time means it is the duration that
    // counts.
    if (!icaltime_is_null_time(t.time)) {
        const QDateTime at = toLocal(t.time);
        if (!at.isValid())
            return std::nullopt;
        secondsBefore = at.secsTo(start);
    } else {
        icalparameter *related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
        const bool fromEnd = related && icalparameter_get_related(related) == ICAL_RELATED_END;
        // A duration before the start is negative in the file, hence the change of sign. One
        // related to the end is moved back by the event's length: -PT90M from the end of a
        // one-hour event gives 5400 - 3600 = 1800 seconds, so 30 minutes before the start.
        secondsBefore = -icaldurationtype_as_int(t.duration) - (fromEnd ? start.secsTo(finish) : 0);
    }
    // Part minutes are dropped, so 90 seconds count as 1. The clamp also keeps the value within an
    // int before the cast.
    return int(std::clamp<qint64>(secondsBefore / 60, 0, MaxReminderMinutes));
}

// The appointment has room for one reminder, so the alarm that rings first is kept: of 15 and 60
// minutes before, 60 wins. Start and finish must already be set, since triggers are measured
// against them.
void readAlarms(icalcomponent *event, Appointment &a)
{
    std::optional<int> earliest;
    for (icalcomponent *alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT); alarm;
         alarm = icalcomponent_get_next_component(event, ICAL_VALARM_COMPONENT)) {
        const std::optional<int> minutes = alarmMinutes(alarm, a.start, a.finish);
        if (minutes && (!earliest || *minutes > *earliest))
            earliest = minutes;
    }
    // With no usable alarm the option is switched off and reminderMinutes keeps whatever it held.
    a.setOption(Appointment::ReminderOn, earliest.has_value());
    if (earliest)
        a.reminderMinutes = *earliest;
}

// Expects the status trimmed and in upper case. Anything not listed, an empty value included,
// counts as 2, the same state readProperties starts from.
int busyState(const QByteArray &status)
{
    if (status == "FREE")
        return 0;
    if (status == "TENTATIVE")
        return 1;
    if (status == "OOF")
        return 3;
    return 2;
}

void readProperties(icalcomponent *event, Event &e)
{
    Appointment &a = e.appointment;
    // The cut is in UTF-16 units and applies to caption and location; the description is taken at
    // full length.
    a.caption = text(icalcomponent_get_summary(event)).left(Appointment::MaxTextLength);
    a.location = text(icalcomponent_get_location(event)).left(Appointment::MaxTextLength);
    a.message = text(icalcomponent_get_description(event));
    a.state = 2;
    if (icalproperty *transp = icalcomponent_get_first_property(event, ICAL_TRANSP_PROPERTY))
        a.state = icalproperty_get_transp(transp) == ICAL_TRANSP_TRANSPARENT ? 0 : 2;
    // Runs after TRANSP so that the finer value wins: an opaque event marked OOF ends as 3, not 2.
    // If the property is repeated, the last one counts.
    for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_X_PROPERTY)) {
        if (qstricmp(icalproperty_get_x_name(p), "X-MICROSOFT-CDO-BUSYSTATUS") == 0)
            a.state = busyState(QByteArray(icalproperty_get_x(p)).trimmed().toUpper());
    }
    // Categories may be spread over several properties, each with a comma-separated list; they all
    // end in one list.
    for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_CATEGORIES_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_CATEGORIES_PROPERTY)) {
        for (const QString &category : text(icalproperty_get_categories(p)).split(u',', Qt::SkipEmptyParts))
            e.categories << category.trimmed();
    }
    e.cancelled = icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED;
}

// Returns false with e.skipped filled when the event has no usable start or occurrence date. On
// true, start and finish are valid, within the years, and finish is not before start.
bool readTimes(icalcomponent *event, Event &e)
{
    Appointment &a = e.appointment;
    if (!icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY)) {
        e.skipped = u"senza data di inizio"_s;
        return false;
    }
    const icaltimetype start = icalcomponent_get_dtstart(event);
    a.start = toLocal(start);
    if (!withinYears(a.start)) {
        // The message about the years is for a start that could be read; an unreadable one is
        // reported like a missing one.
        e.skipped = a.start.isValid() ? u"data fuori dagli anni %1-%2"_s.arg(FirstYear).arg(LastYear)
                                      : u"senza data di inizio"_s;
        return false;
    }
    a.setOption(Appointment::AllDay, start.is_date);
    // For an event without DTEND libical works the end out from DTSTART and DURATION.
    a.finish = toLocal(icalcomponent_get_dtend(event));
    // An unusable end does not cost the event: an all-day one gets a day, so 5 January ends at
    // 0:00 on the 6th, and a timed one gets no length.
    if (!a.finish.isValid() || a.finish < a.start || !withinYears(a.finish))
        a.finish = start.is_date ? a.start.addDays(1) : a.start;
    a.actualStart = a.start;
    a.actualFinish = a.finish;
    if (icalproperty *recurrenceId = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)) {
        e.recurrenceId = toLocal(inItsZone(icalproperty_get_recurrenceid(recurrenceId), recurrenceId, event));
        // A null recurrenceId is how readEvent knows an ordinary event, so an override whose date
        // cannot be read is refused rather than passed on as one.
        if (!e.recurrenceId.isValid()) {
            e.skipped = u"occorrenza senza data valida"_s;
            return false;
        }
    }
    return true;
}

// A date of an EXDATE or RDATE; a date alone stands for the start's time on it.
QDateTime listedDate(const icaltimetype &t, const QDateTime &start)
{
    const QDateTime time = toLocal(t);
    // For a series at 09:00 the date 20270112 becomes 12 January 09:00. Left at midnight it would
    // match no occurrence.
    return t.is_date && time.isValid() ? QDateTime(time.date(), start.time()) : time;
}

// The rule in local terms (an UNTIL in UTC or in a zone becomes local), as
// the scheduler stores it.
QString localRule(icalproperty *property)
{
    icalrecurrencetype rule = icalproperty_get_rrule(property);
    // An UNTIL that is a date alone has no zone to convert and stays as written. An empty result
    // tells readRecurrence to refuse the rule.
    if (!icaltime_is_null_time(rule.until) && !rule.until.is_date) {
        const QDateTime until = toLocal(rule.until);
        if (!until.isValid())
            return {};
        // Built from a null time so that no zone is attached and the text gets no Z: in Rome
        // UNTIL=20270131T080000Z becomes UNTIL=20270131T090000.
        icaltimetype local = icaltime_null_time();
        local.year = until.date().year();
        local.month = until.date().month();
        local.day = until.date().day();
        local.hour = until.time().hour();
        local.minute = until.time().minute();
        local.second = until.time().second();
        rule.until = local;
    }
    // The _r variant hands over a buffer that the caller must free, which is done once the text is
    // copied.
    char *written = icalrecurrencetype_as_string_r(&rule);
    const QString result = text(written);
    std::free(written);
    return result;
}

// Reads RDATEs first, as they count without a rule too, then the rule, then the EXDATEs, which are
// stored in its pattern. On false e.skipped says why, though extraStarts may already be filled.
bool readRecurrence(icalcomponent *event, Event &e)
{
    const int rules = countProperties(event, ICAL_RRULE_PROPERTY);
    const int lists = countProperties(event, ICAL_EXDATE_PROPERTY) + countProperties(event, ICAL_RDATE_PROPERTY);
    // Checked before any date is converted, which also bounds the search for duplicates among the
    // removed dates below. Exactly MaxDateLists still passes.
    if (lists > MaxDateLists) {
        e.skipped = u"più di %1 date escluse o aggiunte"_s.arg(MaxDateLists);
        return false;
    }
    Appointment &a = e.appointment;
    for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype value = icalproperty_get_rdate(p);
        // An RDATE may be a period; its start is used and its length is not.
        const icaltimetype time = icaltime_is_null_time(value.time) ? value.period.start : value.time;
        const QDateTime extra = listedDate(inItsZone(time, p, event), a.start);
        // An extra date equal to the start would give that occurrence twice. Dates that are
        // invalid or out of range are left out without skipping the event.
        if (withinYears(extra) && extra != a.start)
            e.extraStarts << extra;
    }
    // Without a rule the event keeps its kind, and its EXDATEs have nothing to remove from.
    if (rules == 0)
        return true;
    icalproperty *ruleProperty = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
    // More than one rule gives an empty text, and so the same refusal as a rule that cannot be
    // converted.
    const QString rule = rules == 1 ? localRule(ruleProperty) : QString();
    std::optional<RecurrencePattern> pattern =
        rule.isEmpty() ? std::nullopt : Recurrence::fromInfo(u"RRULE:"_s + rule, a.start);
    if (!pattern) {
        e.skipped = u"ripetizione non gestita (%1)"_s.arg(text(icalproperty_get_value_as_string(ruleProperty)));
        return false;
    }
    for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        const QDateTime removed = listedDate(inItsZone(icalproperty_get_exdate(p), p, event), a.start);
        if (withinYears(removed) && !pattern->removed.contains(removed))
            pattern->removed << removed;
    }
    // The kind changes after the last point where the event can be refused, so a skipped event is
    // never left marked as a series.
    a.kind = Appointment::Kind::Pattern;
    a.recurrenceInfo = Recurrence::toInfo(*pattern);
    return true;
}

// The order matters: the texts come first so that a skipped event can still be named, the times
// before the recurrence, which is measured from the start, and the alarms last because they need
// start and finish.
Event readEvent(icalcomponent *event)
{
    Event e;
    e.uid = text(icalcomponent_get_uid(event));
    readProperties(event, e);
    // An override has its own times and no rule to read. The result of readRecurrence is not
    // needed, since a refusal shows in e.skipped, tested next.
    if (readTimes(event, e) && e.recurrenceId.isNull())
        readRecurrence(event, e);
    if (e.skipped.isEmpty())
        readAlarms(event, e.appointment);
    return e;
}

// libical reads a long unfolded line in time that grows with its square (a
// line of 30 MB takes many minutes) but a folded one in linear time: lines
// longer than any client writes are folded here first. Unfolding joins the
// parts octet for octet, so a cut inside a character does no harm.
QByteArray foldedForParser(QByteArray content)
{
    constexpr qsizetype LongestLine = 4096;
    qsizetype lineStart = 0;
    bool folded = false;
    QByteArray out;
    // A line of 10000 octets leaves in pieces of 4096, 4096 and 1808. One of exactly 4096 before
    // its line feed stays whole.
    for (qsizetype i = 0; i < content.size(); ++i) {
        if (content[i] == '\n') {
            if (folded)
                out.append(QByteArrayView(content).sliced(lineStart, i + 1 - lineStart));
            lineStart = i + 1;
        } else if (i - lineStart == LongestLine) {
            // Nothing is copied until the first cut, so a file without overlong lines is returned
            // as it came. From here on, out holds everything before lineStart.
            if (!folded) {
                folded = true;
                // Each cut adds three octets: CR, LF and the space that marks a continuation.
                out.reserve(content.size() + content.size() / LongestLine * 3 + 3);
                out.append(QByteArrayView(content).first(lineStart));
            }
            out.append(QByteArrayView(content).sliced(lineStart, i - lineStart)).append("\r\n ");
            lineStart = i;
        }
    }
    if (!folded)
        return content;
    out.append(QByteArrayView(content).sliced(lineStart));
    return out;
}

bool framedAsCalendar(QByteArrayView content)
{
    const QByteArrayView trimmed = content.trimmed();
    constexpr QByteArrayView Begin("BEGIN:VCALENDAR");
    constexpr QByteArrayView End("END:VCALENDAR");
    // The size test keeps first() and last() within bounds and the two markers from overlapping.
    // Several calendars one after another pass as well.
    return trimmed.size() >= Begin.size() + End.size()
        && trimmed.first(Begin.size()).compare(Begin, Qt::CaseInsensitive) == 0
        && trimmed.last(End.size()).compare(End, Qt::CaseInsensitive) == 0;
}

// libical wraps several top-level calendars in a root of another kind, while a single one is the
// root itself. The pointers belong to root and end with it.
QList<icalcomponent *> calendarsIn(icalcomponent *root)
{
    if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT)
        return {root};
    QList<icalcomponent *> found;
    for (icalcomponent *c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
        found << c;
    return found;
}

}

// Takes the content by value because it is changed on the way. The checks run from cheap to
// costly, before the parser sees anything; a refusal returns the error and no events.
Calendar read(QByteArray content)
{
    Calendar calendar;
    if (content.size() > MaxFileBytes) {
        calendar.error = u"il file supera i %1 MB"_s.arg(MaxFileBytes / (1024 * 1024));
        return calendar;
    }
    // Must go before the frame check, which wants BEGIN:VCALENDAR first; trimming does not remove
    // these three octets.
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);
    // The parser takes a C string and would stop at a NUL, losing the rest of the file without a
    // word.
    if (content.contains('\0') || !framedAsCalendar(content)) {
        calendar.error = u"non è un file iCalendar completo (BEGIN:VCALENDAR ... END:VCALENDAR)"_s;
        return calendar;
    }
    // Counted before parsing, so a file of a million tiny events is refused
    // before libical builds them all in memory.
    if (content.count("BEGIN:VEVENT") > MaxEvents) {
        calendar.error = u"il file contiene più di %1 appuntamenti"_s.arg(MaxEvents);
        return calendar;
    }
    content = foldedForParser(std::move(content));
    icalcomponent *root = icalparser_parse_string(content.constData());
    if (!root) {
        calendar.error = u"il contenuto non si può leggere come iCalendar"_s;
        return calendar;
    }
    for (icalcomponent *vcalendar : calendarsIn(root)) {
        for (icalcomponent *event = icalcomponent_get_first_component(vcalendar, ICAL_VEVENT_COMPONENT); event;
             event = icalcomponent_get_next_component(vcalendar, ICAL_VEVENT_COMPONENT))
            calendar.events << readEvent(event);
    }
    // Frees the calendars along with the root. This can happen only now, when the events hold Qt
    // values and nothing of libical's.
    icalcomponent_free(root);
    return calendar;
}

// A file that cannot be opened gives the system's message as the error; the other refusals come
// from read.
Calendar readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Calendar refused;
        refused.error = file.errorString();
        return refused;
    }
    // One octet past the limit is enough to know the file is too large.
    return read(file.read(MaxFileBytes + 1));
}

}
