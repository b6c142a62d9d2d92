// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/appointments/SeriesOccurrences.h"

#include <QHash>

#include <algorithm>
#include <functional>

namespace SeriesOccurrences {

namespace {

bool isOwnRow(const Appointment &a)
{
    return a.kind == Appointment::Kind::ChangedOccurrence || a.kind == Appointment::Kind::RemovedOccurrence;
}

std::optional<RecurrencePattern> ruleOf(const Appointment &series)
{
    if (series.kind != Appointment::Kind::Pattern)
        return std::nullopt;
    return Recurrence::fromInfo(series.recurrenceInfo, series.start);
}

// The one walk every question about a series' occurrences goes through.
void visitFree(const Appointment &series, const RecurrencePattern &rule, const QSet<int> &ownRows,
               const std::function<bool(const SeriesOccurrence &)> &visit)
{
    Recurrence::forEach(rule, series.start, series.finish, [&](const SeriesOccurrence &o) {
        return ownRows.contains(o.index) || visit(o);
    });
}

QList<SeriesOccurrence> freeBetween(const Appointment &series, const RecurrencePattern &rule,
                                    const QSet<int> &ownRows, const QDateTime &from, const QDateTime &to)
{
    QList<SeriesOccurrence> found;
    visitFree(series, rule, ownRows, [&](const SeriesOccurrence &o) {
        if (o.start >= to)
            return false;
        if (Recurrence::overlaps(o.start, o.finish, from, to))
            found.append(o);
        return true;
    });
    return found;
}

// Each occurrence's date by its number, for the numbers asked about.
QHash<int, QDate> datesOf(const Appointment &series, const RecurrencePattern &rule, QSet<int> numbers)
{
    QHash<int, QDate> dates;
    RecurrencePattern all = rule;
    all.removed.clear();
    Recurrence::forEach(all, series.start, series.finish, [&](const SeriesOccurrence &o) {
        if (numbers.remove(o.index))
            dates.insert(o.index, o.start.date());
        return !numbers.isEmpty();
    });
    return dates;
}

// Each date's number in the series, for the dates asked about.
QHash<QDate, int> numbersOf(const Appointment &series, const RecurrencePattern &rule, QSet<QDate> dates)
{
    QHash<QDate, int> numbers;
    if (dates.isEmpty())
        return numbers;
    const QDate last = *std::max_element(dates.cbegin(), dates.cend());
    RecurrencePattern all = rule;
    all.removed.clear();
    Recurrence::forEach(all, series.start, series.finish, [&](const SeriesOccurrence &o) {
        if (dates.remove(o.start.date()))
            numbers.insert(o.start.date(), o.index);
        return !dates.isEmpty() && o.start.date() <= last;
    });
    return numbers;
}

}

QSet<int> withOwnRow(const QList<Appointment> &stored, qint64 patternId)
{
    QSet<int> numbers;
    for (const Appointment &a : stored)
        if (a.parentId == patternId && isOwnRow(a))
            numbers.insert(a.recurrenceIndex);
    return numbers;
}

std::optional<QList<SeriesOccurrence>> between(const Appointment &series, const QList<Appointment> &stored,
                                               const QDateTime &from, const QDateTime &to)
{
    const std::optional<RecurrencePattern> rule = ruleOf(series);
    if (!rule)
        return std::nullopt;
    return freeBetween(series, *rule, withOwnRow(stored, series.id), from, to);
}

std::optional<SeriesOccurrence> firstAfter(const Appointment &series, const QList<Appointment> &stored,
                                           const QDateTime &after)
{
    const std::optional<RecurrencePattern> rule = ruleOf(series);
    if (!rule)
        return std::nullopt;
    std::optional<SeriesOccurrence> next;
    visitFree(series, *rule, withOwnRow(stored, series.id), [&](const SeriesOccurrence &o) {
        if (o.start > after)
            next = o;
        return !next;
    });
    return next;
}

QList<Appointment> expand(const QList<Appointment> &stored, const QDateTime &from, const QDateTime &to)
{
    QHash<qint64, QSet<int>> ownRows;
    for (const Appointment &a : stored)
        if (isOwnRow(a))
            ownRows[a.parentId].insert(a.recurrenceIndex);

    QList<Appointment> shown;
    for (const Appointment &a : stored) {
        if (a.kind == Appointment::Kind::RemovedOccurrence)
            continue;
        const std::optional<RecurrencePattern> rule = ruleOf(a);
        if (!rule) {
            if (!Recurrence::overlaps(a.start, a.finish, from, to))
                continue;
            shown.append(a);
            if (a.kind == Appointment::Kind::Pattern)
                shown.last().recurrenceIndex = -1;
            continue;
        }
        for (const SeriesOccurrence &o : freeBetween(a, *rule, ownRows.value(a.id), from, to)) {
            Appointment occurrence = a;
            occurrence.start = o.start;
            occurrence.finish = o.finish;
            occurrence.recurrenceIndex = o.index;
            shown.append(occurrence);
        }
    }
    return shown;
}

Renumbering renumber(const Appointment &before, const Appointment &after, const QList<Appointment> &stored)
{
    Renumbering result;
    QList<Appointment> rows;
    for (const Appointment &a : stored)
        if (a.parentId == before.id && isOwnRow(a))
            rows.append(a);
    if (rows.isEmpty())
        return result;
    const std::optional<RecurrencePattern> oldRule = ruleOf(before);
    const std::optional<RecurrencePattern> newRule = ruleOf(after);
    if (!oldRule || !newRule) {
        result.lost = rows;
        return result;
    }
    QSet<int> numbers;
    for (const Appointment &row : std::as_const(rows))
        numbers.insert(row.recurrenceIndex);
    const QHash<int, QDate> dates = datesOf(before, *oldRule, numbers);
    const QList<QDate> dateList = dates.values();
    const QHash<QDate, int> newNumbers = numbersOf(after, *newRule, QSet<QDate>(dateList.begin(), dateList.end()));
    for (Appointment row : std::as_const(rows)) {
        const QDate date = dates.value(row.recurrenceIndex);
        if (!date.isValid() || !newNumbers.contains(date)) {
            result.lost.append(row);
            continue;
        }
        row.recurrenceIndex = newNumbers.value(date);
        result.kept.append(row);
    }
    return result;
}

}
