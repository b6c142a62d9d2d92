// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/scheduler/AppointmentDialog.h"

#include "components/appointments/LeadTimes.h"
#include "components/appointments/SchedulerLabels.h"
#include "components/appointments/SchedulerTexts.h"
#include "components/dialogs/Guard.h"
#include "components/dialogs/MessageBox.h"
#include "components/scheduler/RecurrenceDialog.h"
#include "components/scheduler/SchedulerColours.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>

using namespace Qt::StringLiterals;

namespace {

// Edits one appointment in widgets and hands back the result without storing it. The constructor
// builds the widgets, loads the appointment into them and then takes a fresh baseline in
// m_original; appointment() lays the widget values over that baseline whenever a result, a
// comparison or a conflict check needs them. Kind and recurrence rule have no field here, so they
// are changed in the baseline itself and tracked by a flag. OK, and Yes to the question on
// closing, go through save(), which checks before accepting. A delete request also accepts, so the
// caller has to ask deleteRequested() before using the appointment.
QString text(const char *id)
{
    return SchedulerTexts::text(QString::fromLatin1(id));
}

// The buddy receives the focus when the label's mnemonic key is pressed.
QLabel *labelFor(const char *id, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text(id), parent);
    label->setBuddy(buddy);
    return label;
}

}

// m_original must hold the appointment before build() runs, because build() reads its kind for the
// recurrence button and appointment() starts from it. The title is set explicitly at the end, as
// loading an empty subject changes no text and sends no signal.
AppointmentDialog::AppointmentDialog(const Appointment &appointment, bool isNew,
                                     const QList<SchedulerResource> &resources, QWidget *parent)
    : QDialog(parent), m_original(appointment), m_isNew(isNew)
{
    setObjectName(u"AppointmentDialog"_s);
    build(resources);
    load(appointment);
    // What load() put in is the baseline: only the user's changes count.
    m_original = this->appointment();
    updateTitle();
}

void AppointmentDialog::build(const QList<SchedulerResource> &resources)
{
    m_subject = new QLineEdit(this);
    m_subject->setMaxLength(Appointment::MaxTextLength);
    m_location = new QLineEdit(this);
    m_location->setMaxLength(Appointment::MaxTextLength);
    m_label = new QComboBox(this);
    for (int label = 0; label < Appointment::LabelCount; ++label) {
        QPixmap swatch(12, 12);
        swatch.fill(SchedulerColours::labelColor(label));
        // The number travels as item data, here and in the state and resource lists, and
        // appointment() reads it back from there rather than from the position.
        m_label->addItem(QIcon(swatch), SchedulerLabels::labelName(label), label);
    }
    m_startDate = new QDateEdit(this);
    m_startDate->setCalendarPopup(true);
    m_startTime = new QTimeEdit(this);
    m_startTime->setDisplayFormat(u"HH:mm"_s);
    m_finishDate = new QDateEdit(this);
    m_finishDate->setCalendarPopup(true);
    m_finishTime = new QTimeEdit(this);
    m_finishTime->setDisplayFormat(u"HH:mm"_s);
    m_startTime->setAccessibleName(text("scxStartTime"));
    m_finishTime->setAccessibleName(text("scxEndTime"));
    m_allDay = new QCheckBox(text("scxAllDayEvent"), this);
    m_state = new QComboBox(this);
    for (int state = 0; state < Appointment::StateCount; ++state)
        m_state->addItem(SchedulerLabels::stateName(state), state);
    m_resource = new QComboBox(this);
    // The nameless first entry carries resource 0. load() falls back to it when the stored
    // resource is not in the list.
    m_resource->addItem(QString(), qint64(0));
    for (const SchedulerResource &r : resources)
        m_resource->addItem(r.name, r.id);
    m_reminder = new QCheckBox(text("scxReminder"), this);
    m_leadTime = new QComboBox(this);
    // Editable, so a lead time outside the listed choices can be typed; save() refuses text that
    // does not parse when the reminder is on.
    m_leadTime->setEditable(true);
    m_leadTime->setAccessibleName(text("scxReminder"));
    for (const LeadTimes::Choice &choice : LeadTimes::choices())
        m_leadTime->addItem(choice.text, choice.minutes);
    m_description = new QPlainTextEdit(this);
    m_description->setAccessibleName(text("secxDescription"));
    m_description->setTabChangesFocus(true);

    m_conflict = new QLabel(text("scxEventsConflict"), this);
    m_conflict->setStyleSheet(u"background: #fff3b0; padding: 3px;"_s);
    // The notice comes and goes as times are typed: its room stays, so the
    // fields below never jump under the pointer.
    QSizePolicy keepRoom = m_conflict->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_conflict->setSizePolicy(keepRoom);
    m_conflict->setVisible(false);

    auto *grid = new QGridLayout(this);
    // The increment goes with the last widget of a grid line; those before it share the same row.
    int row = 0;
    grid->addWidget(m_conflict, row++, 0, 1, 5);
    grid->addWidget(labelFor("scxSubject", m_subject, this), row, 0);
    grid->addWidget(m_subject, row++, 1, 1, 4);
    grid->addWidget(labelFor("scxLocation", m_location, this), row, 0);
    grid->addWidget(m_location, row, 1, 1, 2);
    grid->addWidget(labelFor("scxLabel", m_label, this), row, 3);
    grid->addWidget(m_label, row++, 4);
    grid->addWidget(labelFor("scxStartTime", m_startDate, this), row, 0);
    grid->addWidget(m_startDate, row, 1);
    grid->addWidget(m_startTime, row, 2);
    grid->addWidget(m_allDay, row++, 3, 1, 2);
    grid->addWidget(labelFor("scxEndTime", m_finishDate, this), row, 0);
    grid->addWidget(m_finishDate, row, 1);
    grid->addWidget(m_finishTime, row++, 2);
    grid->addWidget(labelFor("scxShowTimeAs", m_state, this), row, 0);
    grid->addWidget(m_state, row, 1, 1, 2);
    grid->addWidget(labelFor("scxResource", m_resource, this), row, 3);
    grid->addWidget(m_resource, row++, 4);
    grid->addWidget(m_reminder, row, 0);
    grid->addWidget(m_leadTime, row++, 1, 1, 2);
    grid->addWidget(m_description, row++, 0, 1, 5);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(text("scxOk"), QDialogButtonBox::AcceptRole);
    buttons->addButton(text("scxCancel"), QDialogButtonBox::RejectRole);
    m_delete = buttons->addButton(text("scxDelete"), QDialogButtonBox::DestructiveRole);
    m_delete->setVisible(!m_isNew);
    m_recurrence = buttons->addButton(text("scxRecurrence"), QDialogButtonBox::ActionRole);
    m_recurrence->setObjectName(u"RecurrenceButton"_s);
    // Assistive tools get the caption without its mnemonic marker.
    m_recurrence->setAccessibleName(text("scxRecurrence").remove(u'&'));
    // An occurrence of a series has the series' pattern, not one of its own.
    m_recurrence->setEnabled(m_original.kind == Appointment::Kind::Single
                             || m_original.kind == Appointment::Kind::Pattern);
    ok->setDefault(true);
    grid->addWidget(buttons, row, 0, 1, 5);
    // Connected to save() rather than accept(), so a failed check keeps the dialog open.
    connect(ok, &QPushButton::clicked, this, [this] { save(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &AppointmentDialog::reject);
    connect(m_delete, &QPushButton::clicked, this, &AppointmentDialog::requestDelete);
    connect(m_recurrence, &QPushButton::clicked, this, Guard::slot(this, [this] { editRecurrence(); }));
    connect(m_subject, &QLineEdit::textChanged, this, &AppointmentDialog::updateTitle);
    connect(m_allDay, &QCheckBox::toggled, this, &AppointmentDialog::updateAllDay);
    connect(m_reminder, &QCheckBox::toggled, m_leadTime, &QWidget::setEnabled);
    // appointment() keeps the old minutes when the text does not parse, so comparing appointments
    // alone would miss such typing. The signal also fires when load() fills the field, which is
    // why load() clears the flag afterwards.
    connect(m_leadTime, &QComboBox::editTextChanged, this, [this] { m_typedLeadTime = true; });
    // The casts give the list one element type, the common base of the date and time fields.
    for (QDateTimeEdit *edit : {static_cast<QDateTimeEdit *>(m_startDate), static_cast<QDateTimeEdit *>(m_startTime),
                                static_cast<QDateTimeEdit *>(m_finishDate), static_cast<QDateTimeEdit *>(m_finishTime)})
        connect(edit, &QDateTimeEdit::dateTimeChanged, this, &AppointmentDialog::updateConflict);
    connect(m_allDay, &QCheckBox::toggled, this, &AppointmentDialog::updateConflict);
    connect(m_resource, &QComboBox::currentIndexChanged, this, &AppointmentDialog::updateConflict);
    resize(560, 400);
}

void AppointmentDialog::load(const Appointment &a)
{
    m_subject->setText(a.caption);
    m_location->setText(a.location);
    // An out-of-range label moves to the nearest one that exists, such as -1 to 0. The baseline is
    // taken after loading, so this does not count as a change by the user.
    m_label->setCurrentIndex(std::clamp(a.label, 0, Appointment::LabelCount - 1));
    m_startDate->setDate(a.start.date());
    m_startTime->setTime(a.start.time());
    // An all-day appointment ends at midnight after its last day; the dialog shows that last day.
    const QDateTime finish = a.isAllDay() && a.finish > a.start ? a.finish.addDays(-1) : a.finish;
    // An all-day appointment from 10 March 00:00 to 12 March 00:00 shows 10 to 11 March, and
    // appointment() adds the day back. One without length is shown as it is, since a day less
    // would put its end before its start.
    m_finishDate->setDate(finish.date());
    m_finishTime->setTime(finish.time());
    m_allDay->setChecked(a.isAllDay());
    m_state->setCurrentIndex(std::clamp(a.state, 0, Appointment::StateCount - 1));
    const int resource = m_resource->findData(a.resourceId);
    m_resource->setCurrentIndex(resource >= 0 ? resource : 0);
    m_reminder->setChecked(a.hasReminder());
    // toggled() stays silent when the box already had this state, so the field is set directly.
    // updateAllDay() is called below for the same reason.
    m_leadTime->setEnabled(a.hasReminder());
    m_leadTime->setEditText(LeadTimes::text(a.reminderMinutes));
    m_typedLeadTime = false;
    m_description->setPlainText(a.message);
    updateAllDay();
}

Appointment AppointmentDialog::appointment() const
{
    // Starting from the baseline carries over what has no field here, such as the id, the kind and
    // the rule.
    Appointment a = m_original;
    a.caption = m_subject->text();
    a.location = m_location->text();
    a.label = m_label->currentData().toInt();
    a.setOption(Appointment::AllDay, m_allDay->isChecked());
    if (m_allDay->isChecked()) {
        a.start = QDateTime(m_startDate->date(), QTime(0, 0));
        // The last day shown is included, so 10 March alone finishes on 11 March at 00:00. The
        // hidden time fields are not read and keep their times in case all-day is unticked again.
        a.finish = QDateTime(m_finishDate->date().addDays(1), QTime(0, 0));
    } else {
        a.start = QDateTime(m_startDate->date(), m_startTime->time());
        a.finish = QDateTime(m_finishDate->date(), m_finishTime->time());
    }
    a.state = m_state->currentData().toInt();
    a.resourceId = m_resource->currentData().toLongLong();
    a.setOption(Appointment::ReminderOn, m_reminder->isChecked());
    // Text that does not parse leaves the baseline's minutes in place without a word, so save()
    // has to test the text itself.
    if (const std::optional<int> minutes = LeadTimes::parse(m_leadTime->currentText()))
        a.reminderMinutes = *minutes;
    // Counted from the start worked out above: all-day on 10 March with 60 minutes falls due on 9
    // March at 23:00. Without a reminder the date is null.
    a.reminderDate = a.hasReminder() ? a.start.addSecs(-qint64(a.reminderMinutes) * 60) : QDateTime();
    a.message = m_description->toPlainText();
    return a;
}

bool AppointmentDialog::editRecurrence()
{
    const Appointment current = appointment();
    // Stays empty for an appointment that is no series, or when fromInfo() gives no pattern. The
    // dialog then starts from a default pattern with the weekday of the start set, and removing
    // the recurrence is not offered.
    const std::optional<RecurrencePattern> existing = current.kind == Appointment::Kind::Pattern
                                                          ? Recurrence::fromInfo(current.recurrenceInfo, current.start)
                                                          : std::nullopt;
    RecurrencePattern pattern;
    pattern.weekDays = RecurrencePattern::weekDayBit(current.start.date().dayOfWeek());
    RecurrenceDialog dialog(this);
    dialog.setPattern(existing.value_or(pattern), current.start, current.finish);
    dialog.setRemoveAllowed(existing.has_value());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (dialog.recurrenceRemoved()) {
        m_original.kind = Appointment::Kind::Single;
        m_original.recurrenceInfo.clear();
        // The baseline itself changed, so both sides of the comparison in isModified() moved
        // together and only this flag tells of the change.
        m_recurrenceChanged = true;
        return true;
    }
    setRecurrence(dialog.pattern(), dialog.start(), dialog.finish());
    return true;
}

void AppointmentDialog::setRecurrence(const RecurrencePattern &pattern, const QDateTime &start,
                                      const QDateTime &finish)
{
    // The kind and rule live in the baseline: the rest of the dialog edits
    // the same row, and a change of either shows as a modification.
    m_original.kind = Appointment::Kind::Pattern;
    // Kind and rule are set before the date fields, whose change signals run the conflict check on
    // appointment().
    m_original.recurrenceInfo = Recurrence::toInfo(pattern);
    m_startDate->setDate(start.date());
    m_startTime->setTime(start.time());
    // As in load(): an all-day occurrence ends at midnight after its last
    // day, and the dialog shows that last day.
    const QDateTime last = m_allDay->isChecked() && finish > start ? finish.addDays(-1) : finish;
    m_finishDate->setDate(last.date());
    m_finishTime->setTime(last.time());
    m_recurrenceChanged = true;
}

void AppointmentDialog::updateTitle()
{
    const QString subject = m_subject->text();
    setWindowTitle(text("scxEvent") + u" - "_s + (subject.isEmpty() ? text("scxUntitled") : subject));
}

void AppointmentDialog::updateAllDay()
{
    m_startTime->setVisible(!m_allDay->isChecked());
    m_finishTime->setVisible(!m_allDay->isChecked());
}

void AppointmentDialog::setConflictCheck(std::function<bool(const Appointment &)> check)
{
    m_conflictCheck = std::move(check);
    // Checked at once, so that a conflict already there shows when the dialog opens and not only
    // after an edit.
    updateConflict();
}

bool AppointmentDialog::showsConflict() const
{
    // isVisible() would be false until the dialog itself is on screen; isHidden() tells only
    // whether the notice was switched off.
    return !m_conflict->isHidden();
}

void AppointmentDialog::updateConflict()
{
    // The first test matters because load() sets off this method before a check is set, and
    // calling an empty std::function throws.
    m_conflict->setVisible(m_conflictCheck && m_conflictCheck(appointment()));
}

bool AppointmentDialog::save()
{
    if (m_reminder->isChecked() && !LeadTimes::parse(m_leadTime->currentText())) {
        MessageBox::information(this, text("scxInvalidNumber"));
        return false;
    }
    const Appointment a = appointment();
    // Only a finish before the start is refused; equal times pass.
    if (a.finish < a.start) {
        MessageBox::information(this, text("scxWrongTimeBounds"));
        return false;
    }
    accept();
    return true;
}

void AppointmentDialog::requestDelete()
{
    // The question comes only when there are edits to lose; an unmodified appointment goes on
    // without one.
    if (isModified() && MessageBox::question(this, text("scxDeleteConfirmation")) != MessageBox::Answer::Yes)
        return;
    m_deleteRequested = true;
    // Skips the checks in save(), as the field values do not matter for a deletion.
    accept();
}

// The cancel button, the Esc key and closing the window all arrive here. On Yes, save() closes the
// dialog itself, or leaves it open when a check fails; Cancel also leaves it open, and No drops
// the edits.
void AppointmentDialog::reject()
{
    if (isModified()) {
        switch (MessageBox::questionWithCancel(this, text("scxExitConfirmation"))) {
        case MessageBox::Answer::Yes:
            save();
            return;
        case MessageBox::Answer::Cancel:
            return;
        case MessageBox::Answer::No:
            break;
        }
    }
    QDialog::reject();
}
