// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/scheduler/AppointmentActions.h"

#include "components/appointments/SchedulerLabels.h"
#include "components/appointments/SchedulerTexts.h"
#include "components/appointments/SeriesOccurrences.h"
#include "components/dialogs/Guard.h"
#include "components/dialogs/MessageBox.h"
#include "components/scheduler/AppointmentDialog.h"
#include "components/scheduler/OccurrenceChoiceDialog.h"
#include "components/scheduler/SchedulerColours.h"

#include <QActionGroup>
#include <QMenu>
#include <QPixmap>
#include <QWidget>

using namespace Qt::StringLiterals;

using SchedulerTexts::text;

// Carries out what the user asks for on a scheduler's appointments. Actions on a target find the
// stored row anew by id and do nothing when the model is gone or the row is not found, so a target
// may outlive what it names. Creating and opening both end in showDialog(), which runs the editor
// and picks the write by the id and kind of the appointment it was given. An occurrence drawn from
// a pattern has no row of its own until it changes: occurrenceRow() then builds one with id 0,
// which is added to the model instead of updated.
AppointmentActions::Target AppointmentActions::Target::of(const Occurrence &occurrence)
{
    return {occurrence.appointment ? occurrence.appointment->id : 0, occurrence.recurrenceIndex, occurrence.start,
            occurrence.finish};
}

AppointmentActions::AppointmentActions(QWidget *parent) : QObject(parent), m_parent(parent) {}

Appointment AppointmentActions::newAppointmentIn(const Cell &cell, bool allDay)
{
    Appointment a;
    a.kind = Appointment::Kind::Single;
    a.state = 2;
    a.resourceId = cell.resource;
    if (allDay || cell.allDay) {
        a.setOption(Appointment::AllDay, true);
        a.start = QDateTime(cell.start.date(), QTime(0, 0));
        // The finish is the midnight after the last day touched. Stepping back one second first
        // keeps a cell that already ends at midnight from gaining a day: 10 March 00:00 to 11
        // March 00:00 steps back to 10 March 23:59:59, so the finish stays 11 March 00:00, the
        // same as for a cell from 09:00 to 09:30 on 10 March.
        a.finish = QDateTime(cell.finish.addSecs(-1).date().addDays(1), QTime(0, 0));
    } else {
        a.start = cell.start;
        a.finish = cell.finish;
    }
    return a;
}

void AppointmentActions::newAppointment(const Cell &cell, bool allDay)
{
    if (m_model)
        showDialog(newAppointmentIn(cell, allDay), true);
}

// Starts as a timed appointment unless the cell itself is all-day.
void AppointmentActions::newRecurringAppointment(const Cell &cell)
{
    if (m_model)
        showDialog(newAppointmentIn(cell, false), true, true);
}

bool AppointmentActions::isSeriesOccurrence(const Appointment &a, const Target &target)
{
    // The model numbers only the occurrences of a series whose rule it could
    // read; one that shows once, as a single appointment, has no number.
    return a.kind == Appointment::Kind::ChangedOccurrence
           || (a.kind == Appointment::Kind::Pattern && target.recurrenceIndex >= 0);
}

Appointment AppointmentActions::occurrenceRow(const Appointment &pattern, const Target &target)
{
    Appointment row = pattern;
    // Id 0 marks a row not stored yet: showDialog() and removeShown() add such a row rather than
    // change one. parentId and recurrenceIndex together tie it to its place in the series, while
    // the rule stays with the pattern.
    row.id = 0;
    row.parentId = pattern.id;
    row.kind = Appointment::Kind::ChangedOccurrence;
    row.recurrenceInfo.clear();
    row.recurrenceIndex = target.recurrenceIndex;
    row.start = target.start;
    row.finish = target.finish;
    row.actualStart = row.start;
    row.actualFinish = row.finish;
    // The copied reminder date belongs to the pattern, so it is worked out again from this
    // occurrence: 09:00 with 15 minutes gives 08:45. The cast comes before the multiplication so
    // that the product is 64-bit.
    if (row.hasReminder())
        row.reminderDate = row.start.addSecs(-qint64(row.reminderMinutes) * 60);
    return row;
}

void AppointmentActions::open(const Target &target)
{
    const int row = m_model ? m_model->rowOf(target.id) : -1;
    if (row < 0)
        return;
    // A copy, because the dialogs below run their own event loop and the model may change
    // meanwhile.
    const Appointment a = m_model->appointment(row);
    if (!isSeriesOccurrence(a, target)) {
        showDialog(a, false);
        return;
    }
    const auto choice = OccurrenceChoiceDialog::ask(OccurrenceChoiceDialog::Purpose::Open, m_parent);
    if (!choice)
        return;
    if (*choice == OccurrenceChoiceDialog::Choice::Series) {
        // A changed occurrence has its own row and reaches its series through parentId. If that
        // pattern is not found, nothing opens.
        const int patternRow = a.kind == Appointment::Kind::Pattern ? row : m_model->rowOf(a.parentId);
        if (patternRow >= 0)
            showDialog(m_model->appointment(patternRow), false);
    } else {
        // Even a row with id 0 is passed as not new, so the dialog offers its delete button for
        // it.
        showDialog(a.kind == Appointment::Kind::Pattern ? occurrenceRow(a, target) : a, false);
    }
}

void AppointmentActions::addAndSelect(const Appointment &a)
{
    const qint64 id = m_model->addAppointment(a);
    Q_EMIT added(id);
}

// Callers make sure there is a model. The parameter keeps the appointment as it was opened while
// the dialog holds the edited one, and the choice of write depends on the former. A single
// appointment turned into a series therefore takes the plain update, while a series turned into a
// single appointment goes through changeSeries(), which also deals with its occurrence rows.
void AppointmentActions::showDialog(Appointment appointment, bool isNew, bool recurrenceFirst)
{
    AppointmentDialog dialog(appointment, isNew, m_model->resources(), m_parent);
    dialog.setConflictCheck([this](const Appointment &edited) { return m_model->overlapsAnother(edited); });
    // Cancelling the recurrence ends the whole action before the editor is shown.
    if (recurrenceFirst && !dialog.editRecurrence())
        return;
    if (dialog.exec() != QDialog::Accepted)
        return;
    Guard::run(m_parent, [&] {
        // Deletion acts on the appointment as opened, so edits made before asking for it are
        // ignored.
        if (dialog.deleteRequested())
            removeShown(appointment);
        else if (appointment.id == 0) // new, or a series' occurrence changed alone
            addAndSelect(dialog.appointment());
        else if (appointment.kind == Appointment::Kind::Pattern)
            changeSeries(dialog.appointment());
        else
            m_model->changeAppointment(dialog.appointment());
    });
}

void AppointmentActions::changeSeries(const Appointment &changed)
{
    const int row = m_model->rowOf(changed.id);
    if (row < 0)
        return;
    const Appointment &before = m_model->appointment(row);
    // Kind, rule and start are taken to decide which occurrences there are. When all three are
    // equal, a new finish, caption or label is written to the pattern row alone and no occurrence
    // is renumbered.
    const bool sameOccurrences = before.kind == changed.kind && before.recurrenceInfo == changed.recurrenceInfo
                                 && before.start == changed.start;
    if (sameOccurrences) {
        m_model->changeAppointment(changed);
        return;
    }
    // The rows of changed and deleted occurrences name theirs by number; the
    // numbers follow their dates into the new pattern. Those whose date it no
    // longer gives go, but only once the user agreed.
    const SeriesOccurrences::Renumbering renumbered = SeriesOccurrences::renumber(before, changed, m_model->appointments());
    if (!renumbered.lost.isEmpty()
        && MessageBox::question(m_parent, SchedulerTexts::text(u"scxConfirmLostExceptions"_s)) != MessageBox::Answer::Yes)
        return;
    // The kept rows go to the model in the same call as the edited pattern, with the pattern
    // first; the lost ones are named by id.
    QList<qint64> dropped;
    for (const Appointment &a : renumbered.lost)
        dropped.append(a.id);
    m_model->changeSeries(QList<Appointment>{changed} + renumbered.kept, dropped);
}

void AppointmentActions::removeShown(const Appointment &a)
{
    switch (a.kind) {
    case Appointment::Kind::Pattern:
        m_model->removeSeries(a.id);
        break;
    case Appointment::Kind::ChangedOccurrence: {
        // The occurrence stays out of the series: its row now says removed.
        Appointment removed = a;
        removed.kind = Appointment::Kind::RemovedOccurrence;
        // With id 0 the occurrence was drawn from the pattern, and a row has to be added to record
        // its removal. A changed occurrence already has a row to mark.
        if (a.id == 0)
            m_model->addAppointment(removed);
        else
            m_model->changeAppointment(removed);
        break;
    }
    case Appointment::Kind::Single:
    case Appointment::Kind::RemovedOccurrence:
        if (a.id != 0)
            m_model->removeAppointment(a.id);
        break;
    }
}

void AppointmentActions::remove(const Target &target)
{
    const int row = m_model && target.id != 0 ? m_model->rowOf(target.id) : -1;
    if (row < 0)
        return;
    const Appointment a = m_model->appointment(row);
    if (!isSeriesOccurrence(a, target)) {
        Guard::run(m_parent, [&] { removeShown(a); });
    } else {
        const auto choice = OccurrenceChoiceDialog::ask(OccurrenceChoiceDialog::Purpose::Delete, m_parent);
        // Cancelled: removed() is emitted further down, so listeners hear nothing.
        if (!choice)
            return;
        Guard::run(m_parent, [&] {
            if (*choice == OccurrenceChoiceDialog::Choice::Series)
                m_model->removeSeries(a.kind == Appointment::Kind::Pattern ? a.id : a.parentId);
            else
                removeShown(a.kind == Appointment::Kind::Pattern ? occurrenceRow(a, target) : a);
        });
    }
    Q_EMIT removed(target);
}

// The row is found by the id alone. For an occurrence drawn from a pattern that is the pattern's
// row, which is why reschedule() handles such a target itself, and why setState() and setLabel()
// mark the pattern as a whole.
void AppointmentActions::changeAppointment(qint64 id, const std::function<void(Appointment &)> &change)
{
    const int row = m_model ? m_model->rowOf(id) : -1;
    if (row < 0)
        return;
    Appointment a = m_model->appointment(row);
    change(a);
    Guard::run(m_parent, [&] { m_model->changeAppointment(a); });
}

void AppointmentActions::setState(const Target &target, int state)
{
    changeAppointment(target.id, [state](Appointment &a) { a.state = state; });
}

void AppointmentActions::setLabel(const Target &target, int label)
{
    changeAppointment(target.id, [label](Appointment &a) { a.label = label; });
}

void AppointmentActions::reschedule(const Target &target, const QDateTime &start, const QDateTime &finish,
                                    qint64 resource)
{
    const auto move = [&](Appointment &a) {
        a.start = start;
        a.finish = finish;
        a.resourceId = resource;
        a.actualStart = start;
        a.actualFinish = finish;
        // The reminder keeps its lead time, so it falls due as far before the new start.
        if (a.hasReminder())
            a.reminderDate = start.addSecs(-qint64(a.reminderMinutes) * 60);
    };
    const int row = m_model ? m_model->rowOf(target.id) : -1;
    // An occurrence drawn from the pattern gets a row of its own and the pattern stays where it
    // is. The row keeps the occurrence's number: number 3 moved from Monday 09:00 to Tuesday 14:00
    // is still number 3. A changed occurrence has a row already and is updated in place below.
    if (row >= 0 && m_model->appointment(row).kind == Appointment::Kind::Pattern && target.recurrenceIndex >= 0) {
        Appointment occurrence = occurrenceRow(m_model->appointment(row), target);
        move(occurrence);
        Guard::run(m_parent, [&] { addAndSelect(occurrence); });
        return;
    }
    changeAppointment(target.id, move);
}

QMenu *AppointmentActions::createCellMenu(const Cell &cell, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // The actions fire after this function has returned, so they hold the cell by value.
    menu->addAction(text("scxpmNewEvent"), this, [this, cell] { newAppointment(cell, false); });
    menu->addAction(text("scxpmNewAllDayEvent"), this, [this, cell] { newAppointment(cell, true); });
    menu->addAction(text("scxpmNewRecurringEvent"), this, [this, cell] { newRecurringAppointment(cell); });
    return menu;
}

QMenu *AppointmentActions::createAppointmentMenu(const Target &target, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    const int row = m_model ? m_model->rowOf(target.id) : -1;
    // Serves only the check marks, which show the state and label as they were when the menu was
    // built. With no row found the menu is still made, from a default appointment, and its entries
    // do nothing because each action looks the row up again.
    const Appointment a = row >= 0 ? m_model->appointment(row) : Appointment();
    menu->addAction(text("scxpmOpen"), this, [this, target] { open(target); });
    menu->addSeparator();
    QMenu *states = menu->addMenu(text("scxpmShowTimeAs"));
    // An action group is exclusive by default, so checking one state clears the mark on the
    // others.
    auto *stateGroup = new QActionGroup(states);
    for (int state = 0; state < Appointment::StateCount; ++state) {
        QAction *action = states->addAction(SchedulerLabels::stateMenuItem(state), this,
                                            [this, target, state] { setState(target, state); });
        action->setCheckable(true);
        action->setChecked(a.state == state);
        stateGroup->addAction(action);
    }
    QMenu *labels = menu->addMenu(text("scxpmLabel"));
    auto *labelGroup = new QActionGroup(labels);
    for (int label = 0; label < Appointment::LabelCount; ++label) {
        QPixmap swatch(12, 12);
        swatch.fill(SchedulerColours::labelColor(label));
        QAction *action = labels->addAction(QIcon(swatch), SchedulerLabels::labelName(label), this,
                                            [this, target, label] { setLabel(target, label); });
        action->setCheckable(true);
        action->setChecked(a.label == label);
        labelGroup->addAction(action);
    }
    menu->addSeparator();
    menu->addAction(text("scxpmDelete"), this, [this, target] { remove(target); });
    return menu;
}
