// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/appointments/Recurrence.h"

#include <QSet>

#include <libical/ical.h>

#include <array>
#include <functional>

using namespace Qt::StringLiterals;

namespace Recurrence {

namespace {

using Pattern = RecurrencePattern;

const std::array<QString, 7> DayCodes{u"MO"_s, u"TU"_s, u"WE"_s, u"TH"_s, u"FR"_s, u"SA"_s, u"SU"_s};
constexpr int WorkingDays = 0x1F;
constexpr int WeekendDays = 0x60;
constexpr int AllDays = 0x7F;
// The first day number some month lacks: from here on a day number falls on
// the last day of the shorter months.
constexpr int FirstMissingDay = 29;
// The parts of a rule this calendar reads; anything else is a rule it
// cannot show as it was meant.
const QSet<QString> KnownRuleParts{u"FREQ"_s,     u"INTERVAL"_s, u"BYDAY"_s, u"BYMONTHDAY"_s, u"BYMONTH"_s,
                                   u"BYSETPOS"_s, u"COUNT"_s,    u"UNTIL"_s, u"WKST"_s};

QString dayList(int mask)
{
    QStringList codes;
    for (int day = 0; day < 7; ++day)
        if (mask & (1 << day))
            codes << DayCodes[size_t(day)];
    return codes.join(u',');
}

int kindMask(Pattern::DayKind kind)
{
    switch (kind) {
    case Pattern::DayKind::Day: return AllDays;
    case Pattern::DayKind::WorkingDay: return WorkingDays;
    case Pattern::DayKind::WeekendDay: return WeekendDays;
    default: return 1 << (int(kind) - int(Pattern::DayKind::Monday));
    }
}

bool isNamedDay(Pattern::DayKind kind)
{
    return int(kind) >= int(Pattern::DayKind::Monday);
}

// The day within a month: "the last Friday" as usual (BYDAY=-1FR), the other
// kinds as a set of days and a position in it; a day number a month may lack
// as the last of the days from the 28th up to it, so that such months get
// their last day instead of no occurrence.
QString dayInMonth(const Pattern &p)
{
    if (p.byPosition && isNamedDay(p.dayKind))
        return u"BYDAY=%1%2"_s.arg(p.position).arg(dayList(kindMask(p.dayKind)));
    if (p.byPosition)
        return u"BYDAY=%1;BYSETPOS=%2"_s.arg(dayList(kindMask(p.dayKind))).arg(p.position);
    if (p.dayOfMonth < FirstMissingDay)
        return u"BYMONTHDAY=%1"_s.arg(p.dayOfMonth);
    QStringList days;
    for (int day = FirstMissingDay - 1; day <= p.dayOfMonth; ++day)
        days << QString::number(day);
    return u"BYMONTHDAY=%1;BYSETPOS=-1"_s.arg(days.join(u','));
}

QString localStamp(const QDateTime &time)
{
    return time.toString(u"yyyyMMdd'T'HHmmss"_s);
}

// With `withCount` false the rule has no COUNT: whoever walks it counts the
// occurrences itself (starting a walk part-way through the series).
QString ruleText(const Pattern &p, bool withCount = true)
{
    QStringList parts;
    switch (p.frequency) {
    case Pattern::Frequency::Daily:
        parts << u"FREQ=DAILY"_s << u"INTERVAL=%1"_s.arg(p.everyWorkingDay ? 1 : p.interval);
        if (p.everyWorkingDay)
            parts << u"BYDAY="_s + dayList(WorkingDays);
        break;
    case Pattern::Frequency::Weekly:
        // Without weekdays the series repeats on the first occurrence's one.
        parts << u"FREQ=WEEKLY"_s << u"INTERVAL=%1"_s.arg(p.interval);
        if (p.weekDays)
            parts << u"BYDAY="_s + dayList(p.weekDays);
        break;
    case Pattern::Frequency::Monthly:
        parts << u"FREQ=MONTHLY"_s << u"INTERVAL=%1"_s.arg(p.interval) << dayInMonth(p);
        break;
    case Pattern::Frequency::Yearly:
        parts << u"FREQ=YEARLY"_s << u"INTERVAL=%1"_s.arg(p.interval) << u"BYMONTH=%1"_s.arg(p.month)
              << dayInMonth(p);
        break;
    }
    if (p.end == Pattern::End::AfterCount && withCount)
        parts << u"COUNT=%1"_s.arg(p.count);
    else if (p.end == Pattern::End::ByDate)
        parts << u"UNTIL="_s + localStamp(QDateTime(p.until, QTime(23, 59, 59)));
    return parts.join(u';');
}

icaltimetype toIcal(const QDateTime &time)
{
    icaltimetype t = icaltime_null_time();
    t.year = time.date().year();
    t.month = time.date().month();
    t.day = time.date().day();
    t.hour = time.time().hour();
    t.minute = time.time().minute();
    t.second = time.time().second();
    return t;
}

QDateTime fromIcal(const icaltimetype &t, const QTime &timeOfDate = {})
{
    if (t.is_date)
        return QDateTime(QDate(t.year, t.month, t.day), timeOfDate);
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

// Walks the series from its first occurrence; `visit` returns false to stop.
void walk(const Pattern &pattern, const QDateTime &firstStart, const std::function<bool(int, const QDateTime &)> &visit)
{
    const QByteArray rule = ruleText(pattern).toUtf8();
    icalrecur_iterator *it = icalrecur_iterator_new(icalrecurrencetype_from_string(rule.constData()), toIcal(firstStart));
    if (!it)
        return;
    int index = 0;
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t); t = icalrecur_iterator_next(it)) {
        if (!visit(index++, fromIcal(t)))
            break;
    }
    icalrecur_iterator_free(it);
}

// --- reading a stored rule ---

template<size_t N>
QList<short> values(const short (&array)[N])
{
    QList<short> found;
    for (size_t i = 0; i < N && array[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        found << array[i];
    return found;
}

int qtDayOfWeek(icalrecurrencetype_weekday day)
{
    return day == ICAL_SUNDAY_WEEKDAY ? 7 : int(day) - 1;
}

bool hasOnlyKnownParts(const QString &rule)
{
    for (const QString &part : rule.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype equals = part.indexOf(u'=');
        if (equals <= 0 || !KnownRuleParts.contains(part.left(equals).toUpper()))
            return false;
    }
    return true;
}

// The weekdays of BYDAY as a mask, and the position they carry (0 = none).
struct DaySet
{
    int mask = 0;
    int position = 0;
    bool mixed = false; // days with different positions: no dialog state says that
};

DaySet daySet(const icalrecurrencetype &r)
{
    DaySet set;
    bool first = true;
    for (short day : values(r.by_day)) {
        const int position = icalrecurrencetype_day_position(day);
        if (!first && position != set.position)
            set.mixed = true;
        set.position = position;
        set.mask |= Pattern::weekDayBit(qtDayOfWeek(icalrecurrencetype_day_day_of_week(day)));
        first = false;
    }
    return set;
}

std::optional<Pattern::DayKind> kindOfMask(int mask)
{
    if (mask == AllDays)
        return Pattern::DayKind::Day;
    if (mask == WorkingDays)
        return Pattern::DayKind::WorkingDay;
    if (mask == WeekendDays)
        return Pattern::DayKind::WeekendDay;
    for (int day = 0; day < 7; ++day)
        if (mask == 1 << day)
            return Pattern::DayKind(int(Pattern::DayKind::Monday) + day);
    return std::nullopt;
}

bool validPosition(int position)
{
    return (position >= 1 && position <= 4) || position == Pattern::LastPosition;
}

// The day within the month of a monthly or yearly rule; the start's day when
// the rule names none, as the standard has it.
bool readDayInMonth(const icalrecurrencetype &r, const QDateTime &firstStart, Pattern &p)
{
    const QList<short> monthDays = values(r.by_month_day);
    const QList<short> setPositions = values(r.by_set_pos);
    const DaySet days = daySet(r);
    if (days.mask && !monthDays.isEmpty())
        return false;
    if (days.mask) {
        if (days.mixed || setPositions.size() > 1 || (days.position && !setPositions.isEmpty()))
            return false;
        const std::optional<Pattern::DayKind> kind = kindOfMask(days.mask);
        const int position = days.position ? days.position : setPositions.value(0, 0);
        if (!kind || !validPosition(position) || (days.position && !isNamedDay(*kind)))
            return false;
        p.byPosition = true;
        p.dayKind = *kind;
        p.position = position;
        return true;
    }
    if (monthDays.isEmpty()) {
        p.dayOfMonth = firstStart.date().day();
        return setPositions.isEmpty();
    }
    // Either one day number, or the 28th up to a later day with the last taken.
    const int day = monthDays.last();
    if (day < 1 || day > 31)
        return false;
    if (monthDays.size() > 1) {
        for (qsizetype i = 0; i < monthDays.size(); ++i)
            if (monthDays[i] != FirstMissingDay - 1 + i)
                return false;
        if (setPositions != QList<short>{-1})
            return false;
    } else if (!setPositions.isEmpty()) {
        return false;
    }
    p.dayOfMonth = day;
    return true;
}

bool readFrequency(const icalrecurrencetype &r, const QDateTime &firstStart, Pattern &p)
{
    const bool noMonthParts = values(r.by_month_day).isEmpty() && values(r.by_month).isEmpty()
                           && values(r.by_set_pos).isEmpty();
    const DaySet days = daySet(r);
    switch (r.freq) {
    case ICAL_DAILY_RECURRENCE:
        p.frequency = Pattern::Frequency::Daily;
        p.everyWorkingDay = days.mask == WorkingDays && !days.position && r.interval == 1;
        return noMonthParts && (days.mask == 0 || p.everyWorkingDay);
    case ICAL_WEEKLY_RECURRENCE:
        p.frequency = Pattern::Frequency::Weekly;
        p.weekDays = days.mask ? days.mask : Pattern::weekDayBit(firstStart.date().dayOfWeek());
        return noMonthParts && !days.position;
    case ICAL_MONTHLY_RECURRENCE:
        p.frequency = Pattern::Frequency::Monthly;
        return values(r.by_month).isEmpty() && readDayInMonth(r, firstStart, p);
    case ICAL_YEARLY_RECURRENCE: {
        p.frequency = Pattern::Frequency::Yearly;
        const QList<short> months = values(r.by_month);
        if (months.size() > 1)
            return false;
        p.month = months.isEmpty() ? firstStart.date().month() : months.first();
        return p.month >= 1 && p.month <= 12 && readDayInMonth(r, firstStart, p);
    }
    default:
        return false;
    }
}

// The text of one part of a rule ("INTERVAL=2" gives "2"); null when absent.
QString partText(const QString &rule, const QString &name)
{
    for (const QString &part : rule.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype equals = part.indexOf(u'=');
        if (part.left(equals).compare(name, Qt::CaseInsensitive) == 0)
            return part.mid(equals + 1);
    }
    return {};
}

// libical keeps INTERVAL in a short and COUNT in an int, wrapping what does
// not fit (65537 becomes 1): a number is taken only as it is written.
bool numberAsWritten(const QString &rule, const QString &name, int read)
{
    const QString written = partText(rule, name);
    if (written.isNull())
        return true;
    bool ok = false;
    const qlonglong value = written.toLongLong(&ok);
    return ok && value >= 1 && value == read;
}

// An end date that no calendar has (31 February) would give a series without
// occurrences, and could not be written back.
bool readEnd(const QString &rule, const icalrecurrencetype &r, Pattern &p)
{
    if (!numberAsWritten(rule, u"COUNT"_s, r.count))
        return false;
    if (r.count > 0) {
        p.end = Pattern::End::AfterCount;
        p.count = r.count;
        return true;
    }
    if (partText(rule, u"UNTIL"_s).isNull())
        return true;
    const QDate until(r.until.year, r.until.month, r.until.day);
    const bool validTime = r.until.is_date || QTime::isValid(r.until.hour, r.until.minute, r.until.second);
    if (icaltime_is_null_time(r.until) || !until.isValid() || !validTime)
        return false;
    p.end = Pattern::End::ByDate;
    p.until = until;
    return true;
}

bool readRule(const QString &rule, const QDateTime &firstStart, Pattern &p)
{
    if (!hasOnlyKnownParts(rule))
        return false;
    const QByteArray text = rule.toUtf8();
    const icalrecurrencetype r = icalrecurrencetype_from_string(text.constData());
    if (r.freq == ICAL_NO_RECURRENCE || r.interval < 1 || !numberAsWritten(rule, u"INTERVAL"_s, r.interval))
        return false;
    p.interval = r.interval;
    return readEnd(rule, r, p) && readFrequency(r, firstStart, p);
}

// Digits only, as a number; -1 otherwise.
int digits(QStringView text)
{
    int value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// A date or date-time as RFC 5545 writes it; the plain forms without a zone
// that this calendar writes are read by hand, quickly, and the others by libical.
icaltimetype icalTimeOf(QStringView text)
{
    const bool date = text.size() == 8;
    if (!date && (text.size() != 15 || text[8] != u'T'))
        return icaltime_from_string(text.toUtf8().constData());
    icaltimetype t = icaltime_null_time();
    const int fields[] = {digits(text.mid(0, 4)),  digits(text.mid(4, 2)),  digits(text.mid(6, 2)),
                          date ? 0 : digits(text.mid(9, 2)), date ? 0 : digits(text.mid(11, 2)),
                          date ? 0 : digits(text.mid(13, 2))};
    for (int field : fields)
        if (field < 0)
            return icaltime_from_string(text.toUtf8().constData());
    t.year = fields[0];
    t.month = fields[1];
    t.day = fields[2];
    t.hour = fields[3];
    t.minute = fields[4];
    t.second = fields[5];
    t.is_date = date;
    return t;
}

// "EXDATE:20270101T090000,20270108T090000", parameters before the colon
// allowed; a date without a time is at the series' time of day. Each removed
// start goes to `removed` as it was written, without time-zone work, so that a
// series with many thousands of them reads quickly.
bool readRemoved(QStringView line, const QTime &timeOfDay, const std::function<void(const QDate &, const QTime &)> &removed)
{
    const qsizetype colon = line.indexOf(u':');
    for (QStringView value : line.mid(colon + 1).tokenize(u',', Qt::SkipEmptyParts)) {
        const icaltimetype t = icalTimeOf(value.trimmed());
        if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
            return false;
        const QDate date(t.year, t.month, t.day);
        const QTime time = t.is_date ? timeOfDay : QTime(t.hour, t.minute, t.second);
        if (!date.isValid() || !time.isValid())
            return false;
        removed(date, time);
    }
    return true;
}

bool startsWithName(QStringView line, QStringView name)
{
    return line.startsWith(name, Qt::CaseInsensitive) && line.size() > name.size()
        && (line[name.size()] == u':' || line[name.size()] == u';');
}

// The text's lines, split at LF or CRLF, empty ones left out.
QList<QStringView> linesOf(QStringView text)
{
    QList<QStringView> lines;
    qsizetype begin = 0;
    while (begin <= text.size()) {
        qsizetype end = text.indexOf(u'\n', begin);
        const bool lineBreak = end >= 0;
        if (!lineBreak)
            end = text.size();
        QStringView line = text.mid(begin, end - begin);
        if (lineBreak && line.endsWith(u'\r'))
            line.chop(1);
        if (!line.isEmpty())
            lines << line;
        begin = end + 1;
    }
    return lines;
}

}

QString toInfo(const RecurrencePattern &pattern)
{
    QStringList lines{u"RRULE:"_s + ruleText(pattern)};
    for (const QDateTime &removed : pattern.removed)
        lines << u"EXDATE:"_s + localStamp(removed);
    return lines.join(u"\r\n"_s);
}

namespace {

std::optional<RecurrencePattern> parse(const QString &info, const QDateTime &firstStart,
                                       const std::function<void(const QDate &, const QTime &)> &removed)
{
    RecurrencePattern pattern;
    bool ruleSeen = false;
    for (QStringView line : linesOf(info)) {
        if (startsWithName(line, u"RRULE") && !ruleSeen) {
            ruleSeen = readRule(line.mid(line.indexOf(u':') + 1).toString(), firstStart, pattern);
            if (!ruleSeen)
                return std::nullopt;
        } else if (!startsWithName(line, u"EXDATE") || !readRemoved(line, firstStart.time(), removed)) {
            return std::nullopt;
        }
    }
    if (!ruleSeen || !firstStart.isValid())
        return std::nullopt;
    return pattern;
}

}

std::optional<RecurrencePattern> fromInfo(const QString &info, const QDateTime &firstStart)
{
    QList<QDateTime> removed;
    std::optional<RecurrencePattern> pattern =
        parse(info, firstStart, [&](const QDate &date, const QTime &time) { removed << QDateTime(date, time); });
    if (pattern)
        pattern->removed = removed;
    return pattern;
}

std::optional<ReadSeries> readSeries(const QString &info, const QDateTime &firstStart)
{
    ReadSeries read;
    std::optional<RecurrencePattern> pattern = parse(
        info, firstStart, [&](const QDate &date, const QTime &time) { read.removed.insert(wallClock(date, time)); });
    if (!pattern)
        return std::nullopt;
    read.pattern = std::move(*pattern);
    return read;
}

QByteArray iterationRule(const RecurrencePattern &pattern)
{
    return ruleText(pattern, false).toUtf8();
}

qint64 wallClock(const QDate &date, const QTime &time)
{
    return date.toJulianDay() * SecondsPerDay + time.msecsSinceStartOfDay() / 1000;
}

bool overlaps(const QDateTime &start, const QDateTime &finish, const QDateTime &from, const QDateTime &to)
{
    if (start >= to)
        return false;
    return finish > from || (finish <= start && start >= from);
}

void forEach(const RecurrencePattern &pattern, const QDateTime &firstStart, const QDateTime &firstFinish,
             const std::function<bool(const SeriesOccurrence &)> &visit)
{
    const qint64 duration = std::max<qint64>(0, firstStart.secsTo(firstFinish));
    QSet<qint64> removed;
    for (const QDateTime &start : pattern.removed)
        removed.insert(wallClock(start.date(), start.time()));
    walk(pattern, firstStart, [&](int index, const QDateTime &start) {
        if (removed.contains(wallClock(start.date(), start.time())))
            return true;
        return visit(SeriesOccurrence{index, start, start.addSecs(duration)});
    });
}

QList<SeriesOccurrence> occurrences(const RecurrencePattern &pattern, const QDateTime &firstStart,
                              const QDateTime &firstFinish, const QDateTime &from, const QDateTime &to)
{
    QList<SeriesOccurrence> found;
    forEach(pattern, firstStart, firstFinish, [&](const SeriesOccurrence &o) {
        if (o.start >= to)
            return false;
        if (overlaps(o.start, o.finish, from, to))
            found.append(o);
        return true;
    });
    return found;
}

}
