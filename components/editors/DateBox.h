// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QLineEdit>

class QCalendarWidget;
class QFrame;
class QPushButton;

// A date box: the date typed in any form DateText::parse reads ("5/3",
// "15.03.27", "150327"...) and shown in the locale's short format with
// four-digit years, or picked on a drop-down calendar that also offers
// "Oggi" and "Cancella". An empty box is no date.
class DateBox : public QLineEdit
{
    Q_OBJECT

public:
    explicit DateBox(QWidget *parent = nullptr);

    // An invalid date empties the box.
    void setDate(const QDate &date);
    QDate date() const { return m_date; }

    // What is typed now: false when the text is not a date; `date` is
    // invalid for an empty box.
    bool readDate(QDate &date) const;
    // What the user is told when readDate() finds no date.
    QString notADateMessage() const;

    void showCalendar();
    QCalendarWidget *calendar() const { return m_calendar; }
    QPushButton *todayButton() const { return m_today; }
    QPushButton *clearButton() const { return m_clear; }

Q_SIGNALS:
    // The user chose a day on the calendar, "Oggi" or "Cancella" (an
    // invalid date); the box already shows it.
    void datePicked(const QDate &date);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void pick(const QDate &date);

    QDate m_date;
    QFrame *m_popup;
    QCalendarWidget *m_calendar;
    QPushButton *m_today;
    QPushButton *m_clear;
};
