// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/appointments/Appointment.h"
#include "components/appointments/Recurrence.h"
#include "components/appointments/SchedulerStorage.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

// Shows one appointment for editing: subject, place, start and end, all-day,
// show-as state, label, resource, reminder and description. Accepted, it
// holds the edited appointment, or a request to delete it; it never writes
// anything itself.
class AppointmentDialog : public QDialog
{
    Q_OBJECT

public:
    AppointmentDialog(const Appointment &appointment, bool isNew, const QList<SchedulerResource> &resources,
                      QWidget *parent = nullptr);

    Appointment appointment() const;
    bool deleteRequested() const { return m_deleteRequested; }
    bool isModified() const { return appointment() != m_original || m_typedLeadTime || m_recurrenceChanged; }

    // Opens the recurrence dialog for the appointment: accepted, the
    // appointment becomes a recurring pattern with the rule chosen (or
    // single again); false when the user cancelled.
    bool editRecurrence();
    void setRecurrence(const RecurrencePattern &pattern, const QDateTime &start, const QDateTime &finish);

    // Tells whether an appointment as edited overlaps another one; while it
    // does, a notice shows at the top.
    void setConflictCheck(std::function<bool(const Appointment &)> check);
    bool showsConflict() const;

    // The OK button's work: checks, then accepts; false when it refused.
    bool save();
    void requestDelete();

public Q_SLOTS:
    void reject() override;

private:
    void build(const QList<SchedulerResource> &resources);
    void load(const Appointment &appointment);
    void updateTitle();
    void updateAllDay();
    void updateConflict();

    Appointment m_original;
    bool m_isNew;
    bool m_deleteRequested = false;
    bool m_typedLeadTime = false;
    bool m_recurrenceChanged = false;
    QLineEdit *m_subject;
    QLineEdit *m_location;
    QComboBox *m_label;
    QDateEdit *m_startDate;
    QTimeEdit *m_startTime;
    QDateEdit *m_finishDate;
    QTimeEdit *m_finishTime;
    QCheckBox *m_allDay;
    QComboBox *m_state;
    QComboBox *m_resource;
    QCheckBox *m_reminder;
    QComboBox *m_leadTime;
    QPlainTextEdit *m_description;
    QPushButton *m_delete;
    QPushButton *m_recurrence;
    QLabel *m_conflict;
    std::function<bool(const Appointment &)> m_conflictCheck;
};
