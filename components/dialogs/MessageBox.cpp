// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/dialogs/MessageBox.h"

#include <QGuiApplication>
#include <QMessageBox>

#include <utility>

namespace MessageBox {

namespace {

// What test mode keeps: the messages that would have appeared, in order, and the answers still to
// be given.
struct TestState
{
    bool on = false;
    QList<Shown> shown;
    QList<Answer> answers;
};

// A single shared instance, created on first use, so messages recorded by any caller end up in the
// same list.
TestState &state()
{
    static TestState s;
    return s;
}

QString captionOr(const QString &caption)
{
    return caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption;
}

// Standard buttons, not our own labels, so that Qt's Italian catalogue names
// them ("Sì", "No") like every other dialog of the desktop.
QMessageBox::StandardButton show(QWidget *parent, QMessageBox::Icon icon, const QString &caption,
                                 const QString &text, QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    // exec() blocks until the box closes and returns the standard button that closed it, which
    // makes the cast valid.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// Common path of the messages that need no answer. `kind` is what a test sees and `icon` what the
// user sees, so callers must pass a matching pair. The caption is resolved first, so the recorded
// title is the one the box would show.
void tell(Kind kind, QMessageBox::Icon icon, QWidget *parent, const QString &text,
          const QString &caption)
{
    const QString title = captionOr(caption);
    if (state().on) {
        state().shown.append({kind, title, text});
        return;
    }
    show(parent, icon, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

}

void information(QWidget *parent, const QString &text, const QString &caption)
{
    tell(Kind::Information, QMessageBox::Information, parent, text, caption);
}

void notice(QWidget *parent, const QString &text, const QString &caption)
{
    tell(Kind::Notice, QMessageBox::NoIcon, parent, text, caption);
}

void error(QWidget *parent, const QString &text, const QString &caption)
{
    tell(Kind::Error, QMessageBox::Critical, parent, text, caption);
}

// Under test the question is recorded before an answer is taken, so it shows up in takeShown()
// even with no answer queued. An empty queue answers No, so a test must ask for a Yes explicitly.
Answer question(QWidget *parent, const QString &text, const QString &caption)
{
    const QString title = captionOr(caption);
    if (state().on) {
        state().shown.append({Kind::Question, title, text});
        return state().answers.isEmpty() ? Answer::No : state().answers.takeFirst();
    }
    // Closing the box with Esc or the title bar counts as No.
    const auto button = show(parent, QMessageBox::Question, title, text,
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    return button == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

// Takes from the same answer queue as question(), but an empty queue gives Cancel. After
// setNextAnswers({Yes, No}), a third question gets No from question() and Cancel from here.
Answer questionWithCancel(QWidget *parent, const QString &text, const QString &caption)
{
    const QString title = captionOr(caption);
    if (state().on) {
        state().shown.append({Kind::Question, title, text});
        return state().answers.isEmpty() ? Answer::Cancel : state().answers.takeFirst();
    }
    switch (show(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                 QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Covers the Cancel button as well as Esc and the title bar, which Qt reports as Cancel.
    default:
        return Answer::Cancel;
    }
}

// Discards recorded messages and queued answers in both directions, so answers must be set after
// this call.
void setTestMode(bool on)
{
    state() = TestState{on, {}, {}};
}

bool testMode()
{
    return state().on;
}

// Hands over the list and leaves an empty one behind, so each call returns what was recorded since
// the previous one.
QList<Shown> takeShown()
{
    return std::exchange(state().shown, {});
}

// Replaces the queue instead of adding to it: answers left from an earlier step are dropped.
void setNextAnswers(const QList<Answer> &answers)
{
    state().answers = answers;
}

}
