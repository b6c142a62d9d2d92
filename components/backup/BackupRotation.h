// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// How many backup copies are kept: the newest `latest` copies, the newest
// copy of each of the last `dailyDays` days and of each of the last
// `monthlyMonths` months (today and this month included), and every pinned
// copy younger than `pinnedDays` days.
struct BackupPolicy
{
    int latest = 10;
    int dailyDays = 14;
    int monthlyMonths = 12;
    int pinnedDays = 30;

    bool operator==(const BackupPolicy &) const = default;
};

struct BackupCopy
{
    QString path;
    QDateTime made;
    // Kept `pinnedDays` whatever the rest of the policy says.
    bool pinned = false;
};

namespace BackupRotation {

// The copies among `copies` that `policy` no longer keeps at `now`, oldest
// first. A copy dated after `now` (the clock was put back) is kept.
QList<BackupCopy> toDelete(QList<BackupCopy> copies, const BackupPolicy &policy, const QDateTime &now);

}
