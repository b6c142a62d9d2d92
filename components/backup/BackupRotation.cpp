// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/backup/BackupRotation.h"

#include <QSet>

#include <algorithm>

namespace BackupRotation {

namespace {

// Sorts copies newest first, marks those that some rule keeps, and returns the unmarked ones. The
// rules only ever add marks, so a copy goes only when none of them wants it. Days and months are
// turned into consecutive integers so that ages can be subtracted across a year's end: December
// 2025 is 24311 and January 2026 is 24312.
int monthNumber(const QDate &day)
{
    return day.year() * 12 + day.month() - 1;
}

// Marks the newest copy of each period (day or month) that lies within
// `periods` of now's period; `copies` run newest first.
template<typename PeriodOf>
void keepNewestPerPeriod(const QList<BackupCopy> &copies, QList<bool> &keep, int periods, int nowPeriod,
                         PeriodOf periodOf)
{
    QSet<int> seen;
    for (qsizetype i = 0; i < copies.size(); ++i) {
        const int period = periodOf(copies[i].made.date());
        // With 14 periods, today and the 13 days before it qualify; a difference of 14 does not.
        // As copies run newest first, the first one seen in a period is its newest.
        if (nowPeriod - period >= periods || seen.contains(period))
            continue;
        seen.insert(period);
        keep[i] = true;
    }
}

}

QList<BackupCopy> toDelete(QList<BackupCopy> copies, const BackupPolicy &policy, const QDateTime &now)
{
    std::stable_sort(copies.begin(), copies.end(),
                     [](const BackupCopy &a, const BackupCopy &b) { return a.made > b.made; });
    QList<bool> keep(copies.size(), false);
    for (qsizetype i = 0; i < copies.size(); ++i) {
        const BackupCopy &copy = copies[i];
        keep[i] = i < policy.latest || copy.made > now
            || (copy.pinned && copy.made.daysTo(now) < policy.pinnedDays);
    }
    const QDate today = now.date();
    keepNewestPerPeriod(copies, keep, policy.dailyDays, int(today.toJulianDay()),
                        [](const QDate &day) { return int(day.toJulianDay()); });
    keepNewestPerPeriod(copies, keep, policy.monthlyMonths, monthNumber(today), monthNumber);
    QList<BackupCopy> dropped;
    // Walking backwards turns the newest-first order into oldest first.
    for (qsizetype i = copies.size() - 1; i >= 0; --i)
        if (!keep[i])
            dropped.append(copies[i]);
    return dropped;
}

}
