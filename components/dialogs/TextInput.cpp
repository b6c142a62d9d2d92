// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/dialogs/TextInput.h"

#include <QInputDialog>
#include <QLineEdit>

namespace TextInput {

namespace {

// Gets a line of text either from a modal input dialog or, in test mode, from a queue without
// creating any widget. ask() chooses between the two on each call. The switch, the queued answers
// and the recorded labels share one function-local object, which the remaining functions replace,
// fill or drain.
struct TestState
{
    bool on = false;
    QList<std::optional<QString>> answers;
    QStringList asked;
};

TestState &state()
{
    static TestState s;
    return s;
}

}

std::optional<QString> ask(QWidget *parent, const QString &caption, const QString &label, const QString &initial,
                           bool secret)
{
    if (state().on) {
        state().asked.append(label);
        // A queued nullopt plays a user who cancels; takeFirst() needs a non-empty list, so the
        // exhausted queue is handled first.
        return state().answers.isEmpty() ? std::nullopt : state().answers.takeFirst();
    }
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(label);
    dialog.setTextValue(initial);
    dialog.setTextEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
    // Reachable by its question, like every other field of the program.
    if (auto *field = dialog.findChild<QLineEdit *>())
        field->setAccessibleName(label);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

void setTestMode(bool on)
{
    state() = TestState{on, {}, {}};
}

void setNextAnswers(const QList<std::optional<QString>> &answers)
{
    state().answers = answers;
}

QStringList takeAsked()
{
    // The exchange leaves an empty list behind, so each label is reported once.
    return std::exchange(state().asked, {});
}

}
