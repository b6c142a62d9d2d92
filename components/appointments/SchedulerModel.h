// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/appointments/Appointment.h"
#include "components/appointments/SchedulerStorage.h"
#include "components/appointments/SeriesCache.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>

#include <set>

// One appearance of an appointment on the calendar. For a single appointment
// it is the appointment itself; an occurrence of a recurring pattern points
// at the pattern with its own start and finish.
struct Occurrence
{
    const Appointment *appointment = nullptr;
    QDateTime start;
    QDateTime finish;
    int recurrenceIndex = -1;
    // Minutes since the Julian epoch in local time: quick to compare, no
    // time-zone work on every comparison.
    qint64 startKey = 0;
    qint64 finishKey = 0;

    bool isAllDay() const { return appointment->isAllDay(); }
};

// The appointments and resources of a scheduler, one row per stored
// appointment. Views ask it for the occurrences within the days they show;
// every change goes to the storage first and reaches the rows only once it
// was written.
class SchedulerModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { CaptionColumn, StartColumn, FinishColumn, LocationColumn, ResourceColumn, ColumnCount };
    enum Role { IdRole = Qt::UserRole + 1, AppointmentRole };

    explicit SchedulerModel(SchedulerStorage *storage, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const Appointment &appointment(int row) const { return m_appointments.at(row); }
    const QList<Appointment> &appointments() const { return m_appointments; }
    int rowOf(qint64 id) const; // -1 when unknown
    const QList<SchedulerResource> &resources() const { return m_resources; }
    QString resourceName(qint64 id) const;

    // Everything that shows on any of the days `from` to `to`, in order of
    // start: single appointments, and each occurrence of a recurring pattern
    // (pointing at the pattern, with its own times and recurrenceIndex) or
    // the changed occurrence that replaces it.
    QList<Occurrence> occurrencesBetween(const QDate &from, const QDate &to) const;
    // The days from `from` to `to` on which something is booked.
    std::set<QDate> busyDays(const QDate &from, const QDate &to) const;

    // Whether another appointment of the same resource (or of none) takes
    // up some of the same time.
    bool overlapsAnother(const Appointment &appointment) const;

    // Each writes to the storage at once; a refusal throws and changes nothing here.
    qint64 addAppointment(Appointment appointment);
    void changeAppointment(const Appointment &appointment);
    // Several rows changed together (reminders dismissed at once): all or none.
    void changeAppointments(const QList<Appointment> &appointments);
    void removeAppointment(qint64 id);
    // A recurring pattern with the rows of its changed and removed
    // occurrences, all or none.
    void removeSeries(qint64 patternId);

    // A pattern changed with its occurrences' rows renumbered (`changed`) and
    // some dropped (`removed`), all or none.
    void changeSeries(const QList<Appointment> &changed, const QList<qint64> &removed);

    // Reads everything again from the storage.
    void reload();

    static qint64 minuteKey(const QDateTime &moment);

Q_SIGNALS:
    void resourcesChanged();

private:
    static void checkTexts(const Appointment &appointment);

    SchedulerStorage *m_storage;
    QList<Appointment> m_appointments;
    QList<SchedulerResource> m_resources;
    // Every layout asks for occurrences: each series is read once and each
    // range walked once, until the series' row changes.
    mutable SeriesCache m_seriesCache;
    // The last range asked and what it showed, until any row changes: a
    // repaint or a scroll step asks for the same days again.
    struct LastAsked
    {
        bool valid = false;
        QDate from;
        QDate to;
        QList<Occurrence> occurrences;
    };
    mutable LastAsked m_lastAsked;
};
