// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/scheduler/SchedulerViewKind.h"

#include <QDate>
#include <QDialog>

class QComboBox;
class QDateEdit;

// Asks for a day to go to and the view to show it in.
class GoToDateDialog : public QDialog
{
    Q_OBJECT

public:
    GoToDateDialog(const QDate &date, SchedulerViewKind kind, QWidget *parent = nullptr);

    QDate date() const;
    SchedulerViewKind kind() const;

private:
    QDateEdit *m_date;
    QComboBox *m_view;
};
