// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/scheduler/GoToDateDialog.h"

#include "components/appointments/SchedulerTexts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

// Presets both fields from the caller's values, which date() and kind() later read back. The
// widgets are children of the dialog, so Qt deletes them with it and the raw pointers need no
// cleanup.
GoToDateDialog::GoToDateDialog(const QDate &date, SchedulerViewKind kind, QWidget *parent)
    : QDialog(parent), m_date(new QDateEdit(date, this)), m_view(new QComboBox(this))
{
    setObjectName(u"GoToDateDialog"_s);
    setWindowTitle(SchedulerTexts::text(u"scxGoToDateDialogCaption"_s));
    m_date->setCalendarPopup(true);
    using Kind = SchedulerViewKind;
    // Each entry stores its kind as an int. Selecting and reading go by that value, so neither the
    // order of the entries nor their translated captions matter.
    m_view->addItem(SchedulerTexts::text(u"scxDayCalendar"_s), int(Kind::Day));
    m_view->addItem(SchedulerTexts::text(u"scxWeekCalendar"_s), int(Kind::Week));
    m_view->addItem(SchedulerTexts::text(u"scxMonthCalendar"_s), int(Kind::Month));
    // The year view has no entry of its own: from it the day is shown in the day view.
    m_view->setCurrentIndex(std::max(0, m_view->findData(int(kind))));
    auto *form = new QFormLayout(this);
    auto *dateLabel = new QLabel(SchedulerTexts::text(u"scxDate"_s), this);
    // A buddy gets the keyboard focus when the label's mnemonic is pressed.
    dateLabel->setBuddy(m_date);
    auto *viewLabel = new QLabel(SchedulerTexts::text(u"scxShowIn"_s), this);
    viewLabel->setBuddy(m_view);
    form->addRow(dateLabel, m_date);
    form->addRow(viewLabel, m_view);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(SchedulerTexts::text(u"scxOk"_s), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(SchedulerTexts::text(u"scxCancel"_s), QDialogButtonBox::RejectRole);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QDate GoToDateDialog::date() const
{
    return m_date->date();
}

// The constructor leaves an entry selected whatever kind it was given, so there is data to convert
// back here.
SchedulerViewKind GoToDateDialog::kind() const
{
    return SchedulerViewKind(m_view->currentData().toInt());
}
