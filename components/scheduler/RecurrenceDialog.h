// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/appointments/Recurrence.h"

#include <QDialog>

#include <array>
#include <memory>

namespace Ui {
class RecurrenceDialog;
}
class QCheckBox;
class QComboBox;

// Edits how an appointment repeats: the time of its occurrences, the
// pattern (daily, weekly, monthly, yearly) and the range of the series, with
// every caption from the scheduler's texts. "Remove recurrence" closes it
// accepted with recurrenceRemoved() true: the appointment becomes single.
class RecurrenceDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RecurrenceDialog(QWidget *parent = nullptr);
    ~RecurrenceDialog() override;

    // `start` and `finish` are the first occurrence's.
    void setPattern(const RecurrencePattern &pattern, const QDateTime &start, const QDateTime &finish);
    RecurrencePattern pattern() const;
    QDateTime start() const;
    QDateTime finish() const;

    // Offered only for an appointment that already repeats.
    void setRemoveAllowed(bool allowed);
    bool recurrenceRemoved() const { return m_removed; }

    void accept() override;

private:
    void applyTexts();
    void fillChoices();
    void setAccessibleNames();
    void connectControls();
    void showFrequency();
    void durationChosen();
    void timesChanged();
    void removeRecurrence();
    bool confirmPattern(const RecurrencePattern &pattern);
    bool longerThanItsRepeat(RecurrencePattern pattern) const;

    std::array<QCheckBox *, 7> weekDayChecks() const;
    void readDailyOrWeekly(RecurrencePattern &p) const;
    void readMonthlyOrYearly(RecurrencePattern &p) const;
    void showDailyAndWeekly(const RecurrencePattern &pattern, const QDate &start);
    void showMonthlyAndYearly(const RecurrencePattern &pattern, const QDate &start);
    void showRange(const RecurrencePattern &pattern, const QDate &start);
    void showTimes(const QDateTime &start, const QDateTime &finish);
    void setPositionChoice(QComboBox *position, QComboBox *kind, const RecurrencePattern &pattern);

    std::unique_ptr<Ui::RecurrenceDialog> ui;
    RecurrencePattern m_original;
    qint64 m_fullDays = 0; // whole days of an occurrence's length
    int m_namedDurations = 0; // the duration list's items before one of the user's own
    bool m_removed = false;
};
