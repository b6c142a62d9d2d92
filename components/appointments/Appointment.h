// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

// One appointment as the scheduler keeps it. The numeric encodings are fixed
// so that other tools can write appointments into the same table:
// kind 0 single, 1 recurring pattern, 2 removed occurrence, 3 changed
// occurrence; label 0-10 (0 = none); state 0 free, 1 tentative, 2 busy,
// 3 out of office; option bits 1 all-day, 4 reminder on. Start and finish are
// local date-times.
struct Appointment
{
    enum class Kind { Single = 0, Pattern = 1, RemovedOccurrence = 2, ChangedOccurrence = 3 };
    enum Option { AllDay = 1, ReminderOn = 4 };
    static constexpr int LabelCount = 11;
    static constexpr int StateCount = 4;
    static constexpr int DefaultReminderMinutes = 15;
    // The longest subject and place a store must take; editors stop there.
    static constexpr int MaxTextLength = 255;

    qint64 id = 0; // 0 until the storage has written it
    qint64 parentId = 0; // the pattern of a changed or removed occurrence
    Kind kind = Kind::Single;
    QDateTime start;
    QDateTime finish;
    int options = 0;
    QString caption;
    int recurrenceIndex = -1;
    QString recurrenceInfo;
    QString location;
    QString message;
    QDateTime reminderDate;
    int reminderMinutes = DefaultReminderMinutes;
    qint64 resourceId = 0; // 0 = no resource
    int state = 0;
    int label = 0;
    QDateTime actualStart;
    QDateTime actualFinish;
    QString syncId; // carried unchanged for other tools

    bool isAllDay() const { return options & AllDay; }
    bool hasReminder() const { return options & ReminderOn; }
    void setOption(Option option, bool on) { options = on ? (options | option) : (options & ~option); }

    bool operator==(const Appointment &) const = default;
};
