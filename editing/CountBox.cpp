// SPDX-License-Identifier: GPL-3.0-or-later
#include "editing/CountBox.h"

// Maps zero to empty text and back, with zero as the lowest count.
CountBox::CountBox(QWidget *parent) : QSpinBox(parent)
{
    setMinimum(0);
}

QString CountBox::textFromValue(int value) const
{
    return value == 0 ? QString() : QString::number(value);
}

int CountBox::valueFromText(const QString &text) const
{
    return text.trimmed().isEmpty() ? 0 : QSpinBox::valueFromText(text);
}

QValidator::State CountBox::validate(QString &text, int &pos) const
{
    // QSpinBox alone rates empty text as unfinished input; here it is a complete entry meaning
    // zero.
    if (text.trimmed().isEmpty())
        return QValidator::Acceptable;
    return QSpinBox::validate(text, pos);
}
