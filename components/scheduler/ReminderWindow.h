// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/appointments/ReminderSchedule.h"

#include <QWidget>

#include <memory>

namespace Ui {
class ReminderWindow;
}

// Lists the reminders that are due, with the subject and start time of the
// one selected, and lets the user dismiss them (one, the selected or all),
// open the appointment, or snooze the selected ones for a chosen lead time.
// It only asks: the signals tell the owner, which writes the change through
// ReminderSchedule; the entries acted on leave the list at once, and the
// window hides when none is left.
class ReminderWindow : public QWidget
{
    Q_OBJECT

public:
    explicit ReminderWindow(QWidget *parent = nullptr);
    ~ReminderWindow() override;

    // Replaces the list, keeping the selection of entries still in it; a new
    // list selects its first entry.
    void setReminders(const QList<DueReminder> &due);
    QList<DueReminder> reminders() const { return m_due; }
    QList<DueReminder> selectedReminders() const;
    void selectReminders(const QList<int> &rows);

    // The snooze choice offered first.
    static constexpr int DefaultSnoozeMinutes = 5;

Q_SIGNALS:
    void dismissed(const QList<DueReminder> &reminders);
    void snoozed(const QList<DueReminder> &reminders, int minutes);
    void openRequested(const DueReminder &reminder);

private:
    void applyTexts();
    void showSelection();
    void updateTitle();
    void dismissSelected();
    void dismissAll();
    void openSelected();
    void snoozeSelected();
    void removeEntries(const QList<DueReminder> &gone);

    std::unique_ptr<Ui::ReminderWindow> ui;
    QList<DueReminder> m_due;
};
