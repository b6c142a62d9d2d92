// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/appointments/Appointment.h"
#include "components/appointments/SchedulerModel.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>

class QMenu;
class QWidget;

// What the user can do to appointments in a scheduler: create them, open,
// delete, move or mark them, with the dialogs and the question whether one
// occurrence or the whole series is meant, and the context menus offering
// all that. Each action is told what it acts on - an appointment, or one
// occurrence of a series - and never looks at a view's selection, so a menu
// opened on one box still acts on that box once the selection moved. Every
// change is written at once and a refusal is shown.
class AppointmentActions : public QObject
{
    Q_OBJECT

public:
    // An appointment as shown: of a series, one occurrence (its number and the
    // times it shows at); recurrenceIndex -1 for anything else.
    struct Target
    {
        qint64 id = 0;
        int recurrenceIndex = -1;
        QDateTime start;
        QDateTime finish;

        static Target of(const Occurrence &occurrence);
    };
    // The time cells a new appointment fills.
    struct Cell
    {
        QDateTime start;
        QDateTime finish;
        qint64 resource = 0;
        bool allDay = false;
    };

    // `parent` owns the dialogs and message boxes.
    explicit AppointmentActions(QWidget *parent);

    void setModel(SchedulerModel *model) { m_model = model; }

    // The appointment a new one in `cell` starts as; all-day when either says so.
    static Appointment newAppointmentIn(const Cell &cell, bool allDay);
    void newAppointment(const Cell &cell, bool allDay);
    void newRecurringAppointment(const Cell &cell);
    void open(const Target &target);
    void remove(const Target &target);
    void setState(const Target &target, int state);
    void setLabel(const Target &target, int label);
    // Moving one occurrence of a series moves that occurrence only.
    void reschedule(const Target &target, const QDateTime &start, const QDateTime &finish, qint64 resource);

    // Menus owned by `parent`, for the caller to show and delete.
    QMenu *createAppointmentMenu(const Target &target, QWidget *parent);
    // The entries creating an appointment in `cell`.
    QMenu *createCellMenu(const Cell &cell, QWidget *parent);

Q_SIGNALS:
    // A row was added for what the user edited (a new appointment, or an
    // occurrence changed alone): it is what the user now has in hand.
    void added(qint64 id);
    // The user deleted `target`, or the whole series it is an occurrence of.
    void removed(const AppointmentActions::Target &target);

private:
    // Whether `a`, as `target` shows it, is one occurrence of a series
    // (opening or deleting it asks whether the occurrence or the series is meant).
    static bool isSeriesOccurrence(const Appointment &a, const Target &target);
    // The row the occurrence `target` of the series `pattern` is written as when it alone changes.
    static Appointment occurrenceRow(const Appointment &pattern, const Target &target);
    void showDialog(Appointment appointment, bool isNew, bool recurrenceFirst = false);
    // Writes a series as edited, with the rows of its changed and deleted occurrences.
    void changeSeries(const Appointment &changed);
    // Deletes what `a` stands for: a single appointment, a whole series, or
    // one occurrence of a series (kept as a removed-occurrence row).
    void removeShown(const Appointment &a);
    // Reads the appointment, lets `change` alter it and writes it back.
    void changeAppointment(qint64 id, const std::function<void(Appointment &)> &change);
    void addAndSelect(const Appointment &a);

    QWidget *m_parent;
    QPointer<SchedulerModel> m_model;
};
