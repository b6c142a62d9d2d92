// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/appointments/Appointment.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// How a recurring appointment repeats, in the terms its dialog offers:
// every N days or every working day; every N weeks on chosen weekdays;
// day N (or the first..last day of a kind) of every N months; a date (or the
// first..last day of a kind in a month) every year; with no end, an end after
// a number of occurrences or an end date; and the occurrences removed from
// the series. The appointment's own start gives the time of day and where the
// series begins; a start on a day the pattern does not give is no occurrence
// itself, the series begins on the first day the pattern gives.
struct RecurrencePattern
{
    enum class Frequency { Daily, Weekly, Monthly, Yearly };
    // Which days "the first..last" counts among: every day, working days
    // (Monday to Friday), weekend days, or one named weekday.
    enum class DayKind { Day, WorkingDay, WeekendDay, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday, Sunday };
    enum class End { Never, AfterCount, ByDate };
    static constexpr int LastPosition = -1;

    Frequency frequency = Frequency::Weekly;
    int interval = 1; // days, weeks, months or years between occurrences
    bool everyWorkingDay = false; // daily: Monday to Friday instead of every N days
    int weekDays = 0; // weekly: bit 0 Monday .. bit 6 Sunday
    bool byPosition = false; // monthly, yearly: "the first..last <kind>" instead of a day number
    int dayOfMonth = 1; // 1-31; in a month without that day, its last day
    int month = 1; // yearly: 1-12
    int position = 1; // 1-4 or LastPosition
    DayKind dayKind = DayKind::Day;
    End end = End::Never;
    int count = 10;
    QDate until; // the last day an occurrence may start on
    QList<QDateTime> removed; // starts of occurrences taken out of the series

    static int weekDayBit(int dayOfWeek) { return 1 << (dayOfWeek - 1); }

    bool operator==(const RecurrencePattern &) const = default;
};

// One occurrence of a series: its number counting from 0 at the first
// occurrence (removed ones keep their numbers, so the numbers of the others
// never shift), and its time.
struct SeriesOccurrence
{
    int index = 0;
    QDateTime start;
    QDateTime finish;

    bool operator==(const SeriesOccurrence &) const = default;
};

// A pattern kept as RFC 5545 content lines (an RRULE line, then one EXDATE
// line per removed occurrence, local times without a zone), so other
// calendar tools can read and write it, and expanded with libical.
namespace Recurrence {

QString toInfo(const RecurrencePattern &pattern);

// The pattern stored in `info` for a series starting at `firstStart`, or
// nullopt when the text is no rule this calendar can show; the caller then
// shows the appointment as a single one and must leave the text as it is.
std::optional<RecurrencePattern> fromInfo(const QString &info, const QDateTime &firstStart);

// A pattern read for expanding: the removed starts as wall-clock times
// (see wallClock) in a set, so that neither reading thousands of them nor
// looking one up costs time-zone work; `pattern.removed` is left empty.
struct ReadSeries
{
    RecurrencePattern pattern;
    QSet<qint64> removed;
};
std::optional<ReadSeries> readSeries(const QString &info, const QDateTime &firstStart);

// The RRULE libical walks for `pattern`, without COUNT: a walk that starts
// part-way through the series counts the occurrences itself.
QByteArray iterationRule(const RecurrencePattern &pattern);

constexpr qint64 SecondsPerDay = 24 * 60 * 60;

// A local date and time as seconds on the wall clock from a fixed day: quick
// to compare and to hash, and free of the time-zone look-up that building a
// QDateTime costs.
qint64 wallClock(const QDate &date, const QTime &time);

// Whether an appointment from `start` to `finish` shows in [from, to); one
// that ends where it starts counts at its start.
bool overlaps(const QDateTime &start, const QDateTime &finish, const QDateTime &from, const QDateTime &to);

// Each occurrence of a series whose first one spans firstStart..firstFinish,
// in order, removed ones left out, until `visit` returns false.
void forEach(const RecurrencePattern &pattern, const QDateTime &firstStart, const QDateTime &firstFinish,
             const std::function<bool(const SeriesOccurrence &)> &visit);

// The occurrences of such a series that overlap [from, to), in order;
// removed ones left out. Rows of their own are not looked at here: what a
// series shows is SeriesOccurrences' to say.
QList<SeriesOccurrence> occurrences(const RecurrencePattern &pattern, const QDateTime &firstStart,
                              const QDateTime &firstFinish, const QDateTime &from, const QDateTime &to);

}
