// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PinnedClock.h"
#include "store/ModuloDati.h"

#include <QTemporaryDir>

#include <memory>

// Notices and refusals of the archive shown through the message box seam,
// as the program's windows show them.
void wireMessages(ModuloDati &data);

// A program folder of its own with a data module started on a fresh default
// archive (or on `archive`, a server database, when given), the clock pinned
// and message boxes recorded instead of shown.
struct ArchiveFixture
{
    explicit ArchiveFixture(const QDateTime &now = PinnedClock::standard(), const QString &archive = {});
    ~ArchiveFixture();

    QString folder() const { return dir.path(); }
    QString file(const QString &name) const { return dir.filePath(name); }

    // A deadline that passes the save rule; returns its key.
    qint64 addDeadline(const QDate &due, qint64 counterparty, qint64 amountUnits);
    qint64 addCounterparty(const QString &name);
    void addPartialPayment(qint64 amountUnits);
    // The row of the deadline cursor that holds `key`, or -1.
    int rowOfDeadline(qint64 key) const;
    // Changes a deadline's amount and saves it at once, as another PC would.
    void changeAmount(qint64 key, qint64 amountUnits);

    PinnedClock clock;
    QTemporaryDir dir;
    std::unique_ptr<ModuloDati> data;
};
