#pragma once

#include "components/scheduler/SchedulerView.h"

#include <QDialog>

class QComboBox;
class QDateEdit;

// Asks for a day to go to and the view to show it in.
class GoToDateDialog : public QDialog
{
    Q_OBJECT

public:
    GoToDateDialog(const QDate &date, SchedulerView::Kind kind, QWidget *parent = nullptr);

    QDate date() const;
    SchedulerView::Kind kind() const;

private:
    QDateEdit *m_date;
    QComboBox *m_view;
};
