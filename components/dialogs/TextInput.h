// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <optional>

class QWidget;

// Every question that wants a line of text (an address, a password) goes
// through here, so that tests can answer it instead of a modal window.
namespace TextInput {

// The text typed, or nothing when the user cancelled. A secret is typed
// without being shown.
std::optional<QString> ask(QWidget *parent, const QString &caption, const QString &label,
                           const QString &initial = {}, bool secret = false);

// In test mode nothing is shown: each question is recorded (its label) and
// takes the next queued answer, or is cancelled when none is left.
// Switching test mode on or off forgets what was recorded and queued.
void setTestMode(bool on);
void setNextAnswers(const QList<std::optional<QString>> &answers);
QStringList takeAsked();

}
