// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/scheduler/ReminderWindow.h"

#include "ui_ReminderWindow.h"

#include "components/appointments/LeadTimes.h"
#include "components/appointments/SchedulerTexts.h"
#include "components/dialogs/Guard.h"
#include "components/values/DateText.h"

#include <QLocale>

using namespace Qt::StringLiterals;
using SchedulerTexts::plainText;
using SchedulerTexts::text;

namespace {

// Runs a window over a list of due reminders. setReminders fills m_due and the tree in the same
// order, and the rest of the code maps selected rows back to m_due by index, so the two have to
// change together. Buttons and item activation end in signals that carry the reminders concerned.
// Dismissing and snoozing then drop those entries through removeEntries, which rebuilds the list
// by way of setReminders, while opening leaves the list as it is. Each rebuild ends in
// showSelection, which refreshes the labels and the enabled state of the buttons.
QString startText(const Appointment &appointment)
{
    const QLocale locale;
    return locale.toString(appointment.start, DateText::shortDateTimeFormat(locale));
}

// Identity is the appointment id plus the recurrence index: two occurrences of one series are
// different reminders, and an entry whose caption or start has changed still matches its older
// copy.
bool sameReminder(const DueReminder &a, const DueReminder &b)
{
    return a.appointment.id == b.appointment.id && a.appointment.recurrenceIndex == b.appointment.recurrenceIndex;
}

}

ReminderWindow::ReminderWindow(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::ReminderWindow>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::Tool);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    QFont bold = ui->labelSubject->font();
    bold.setBold(true);
    ui->labelSubject->setFont(bold);
    applyTexts();
    connect(ui->treeReminders, &QTreeWidget::itemSelectionChanged, this,
            Guard::slot(this, &ReminderWindow::showSelection));
    connect(ui->treeReminders, &QTreeWidget::itemActivated, this, Guard::slot(this, &ReminderWindow::openSelected));
    connect(ui->buttonDismiss, &QPushButton::clicked, this, Guard::slot(this, &ReminderWindow::dismissSelected));
    connect(ui->buttonDismissAll, &QPushButton::clicked, this, Guard::slot(this, &ReminderWindow::dismissAll));
    connect(ui->buttonOpenItem, &QPushButton::clicked, this, Guard::slot(this, &ReminderWindow::openSelected));
    connect(ui->buttonSnooze, &QPushButton::clicked, this, Guard::slot(this, &ReminderWindow::snoozeSelected));
    // No list has been set yet, so both are called by hand: the title takes the plural text with
    // 0, and all four buttons start disabled.
    updateTitle();
    showSelection();
}

ReminderWindow::~ReminderWindow() = default;

void ReminderWindow::applyTexts()
{
    ui->buttonDismiss->setText(text("scxrDismissButton"));
    ui->buttonDismissAll->setText(text("scxrDismissAllButton"));
    ui->buttonOpenItem->setText(text("scxrOpenItemButton"));
    ui->buttonSnooze->setText(text("scxrSnoozeButton"));
    // The text may end in a colon, as a field label does; the column header goes without it.
    QString startCaption = plainText("scxStartTime");
    if (startCaption.endsWith(u':'))
        startCaption.chop(1);
    ui->treeReminders->setHeaderLabels({text("secxSubject"), startCaption});
    ui->treeReminders->setAccessibleName(plainText("scxReminder"));
    ui->treeReminders->setColumnWidth(0, 250);
    // Every named length but none at all.
    for (const LeadTimes::Choice &choice : LeadTimes::choices())
        if (choice.minutes > 0)
            ui->comboSnooze->addItem(choice.text, choice.minutes);
    // Needs a choice of exactly DefaultSnoozeMinutes in the box; findData gives -1 otherwise,
    // which leaves nothing chosen.
    ui->comboSnooze->setCurrentIndex(ui->comboSnooze->findData(DefaultSnoozeMinutes));
    ui->comboSnooze->setAccessibleName(plainText("scxrSnoozeButton"));
    ui->comboSnooze->setToolTip(ui->comboSnooze->accessibleName());
}

void ReminderWindow::setReminders(const QList<DueReminder> &due)
{
    // Has to be read before m_due is replaced, because selectedReminders pairs the old tree rows
    // with the old list.
    const QList<DueReminder> wasSelected = selectedReminders();
    m_due = due;
    // Keeps itemSelectionChanged from running showSelection while the tree is only partly filled;
    // the call at the end makes up for it.
    const QSignalBlocker quiet(ui->treeReminders);
    ui->treeReminders->clear();
    QList<int> keep;
    for (int row = 0; row < m_due.size(); ++row) {
        const Appointment &a = m_due[row].appointment;
        auto *item = new QTreeWidgetItem(ui->treeReminders, {a.caption, startText(a)});
        item->setToolTip(0, a.caption);
        for (const DueReminder &old : wasSelected)
            if (sameReminder(old, m_due[row]))
                keep << row;
    }
    // With A selected in A, B, C, removing A leaves no old selection to keep, so row 0, now B, is
    // selected.
    if (keep.isEmpty() && !m_due.isEmpty())
        keep << 0;
    for (int row : std::as_const(keep))
        ui->treeReminders->topLevelItem(row)->setSelected(true);
    // Sets the item the keyboard moves from; NoUpdate leaves the selection just restored
    // untouched.
    if (!keep.isEmpty())
        ui->treeReminders->setCurrentItem(ui->treeReminders->topLevelItem(keep.first()), 0, QItemSelectionModel::NoUpdate);
    updateTitle();
    showSelection();
}

QList<DueReminder> ReminderWindow::selectedReminders() const
{
    QList<DueReminder> selected;
    // The second bound keeps the index within m_due. The result follows the list's order, not the
    // order of picking.
    for (int row = 0; row < ui->treeReminders->topLevelItemCount() && row < m_due.size(); ++row)
        if (ui->treeReminders->topLevelItem(row)->isSelected())
            selected << m_due[row];
    return selected;
}

void ReminderWindow::selectReminders(const QList<int> &rows)
{
    // Signals are not blocked here, so showSelection follows from the tree itself. Rows outside
    // the list give a null item and are passed over.
    ui->treeReminders->clearSelection();
    for (int row : rows)
        if (QTreeWidgetItem *item = ui->treeReminders->topLevelItem(row))
            item->setSelected(true);
}

void ReminderWindow::updateTitle()
{
    setWindowTitle(m_due.size() == 1 ? text("scxrCaptionReminder")
                                     : text("scxrCaptionReminders").replace(u"%d"_s, QString::number(m_due.size())));
}

// One selected: its subject and start; several: how many.
void ReminderWindow::showSelection()
{
    const QList<DueReminder> selected = selectedReminders();
    if (selected.size() == 1) {
        ui->labelSubject->setText(selected[0].appointment.caption);
        ui->labelStartTime->setText(text("scxrStartTime").replace(u"%s"_s, startText(selected[0].appointment)));
    } else {
        ui->labelSubject->setText(selected.isEmpty() ? QString()
                                                     : text("scxrSelected").replace(u"%d"_s, QString::number(selected.size())));
        ui->labelStartTime->clear();
    }
    ui->buttonDismiss->setEnabled(!selected.isEmpty());
    ui->buttonSnooze->setEnabled(!selected.isEmpty());
    // Opening takes exactly one appointment, while dismissing and snoozing take any number;
    // "dismiss all" depends on the list and not on the selection.
    ui->buttonOpenItem->setEnabled(selected.size() == 1);
    ui->buttonDismissAll->setEnabled(!m_due.isEmpty());
}

void ReminderWindow::removeEntries(const QList<DueReminder> &gone)
{
    QList<DueReminder> left;
    for (const DueReminder &r : std::as_const(m_due))
        if (std::none_of(gone.begin(), gone.end(), [&](const DueReminder &g) { return sameReminder(g, r); }))
            left << r;
    setReminders(left);
    if (left.isEmpty())
        hide();
}

void ReminderWindow::dismissSelected()
{
    // Copied before the signal goes out, so a slot that changes the list or the selection does not
    // alter which entries are removed afterwards.
    const QList<DueReminder> selected = selectedReminders();
    if (selected.isEmpty())
        return;
    Q_EMIT dismissed(selected);
    removeEntries(selected);
}

void ReminderWindow::dismissAll()
{
    // A copy, since removeEntries replaces m_due.
    const QList<DueReminder> all = m_due;
    if (all.isEmpty())
        return;
    Q_EMIT dismissed(all);
    removeEntries(all);
}

void ReminderWindow::openSelected()
{
    // Activating an item while several are selected opens nothing.
    const QList<DueReminder> selected = selectedReminders();
    if (selected.size() == 1)
        Q_EMIT openRequested(selected[0]);
}

void ReminderWindow::snoozeSelected()
{
    const QList<DueReminder> selected = selectedReminders();
    if (selected.isEmpty())
        return;
    // The minutes come from the data stored with the choice, not from its text, and one length
    // applies to all the selected reminders.
    Q_EMIT snoozed(selected, ui->comboSnooze->currentData().toInt());
    removeEntries(selected);
}
