// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QLineEdit;

// Makes the numeric keypad's decimal key type the locale's decimal separator
// in an amount field, whatever the keyboard layout sends for it (a full stop
// on many), so that amounts can be typed on the keypad alone. The full stop
// of the main keyboard is left alone: Currency::parse decides whether it
// groups thousands or stands for the decimal separator.
class KeypadDecimal : public QObject
{
    Q_OBJECT

public:
    // The filter lives as long as the line edit.
    static void install(QLineEdit *edit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
