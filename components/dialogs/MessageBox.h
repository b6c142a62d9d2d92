// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

class QWidget;

// Every message box of the program goes through here, so that tests can run
// without a modal window: in test mode nothing is shown, each call is recorded
// and questions take their answers from a queue.
namespace MessageBox {

enum class Answer { Yes, No, Cancel };

enum class Kind { Information, Notice, Error, Question };

// One message box as test mode recorded it.
struct Shown
{
    Kind kind;
    QString caption;
    QString text;

    bool operator==(const Shown &) const = default;
};

// An empty caption stands for the application's display name.
void information(QWidget *parent, const QString &text, const QString &caption = {});
void notice(QWidget *parent, const QString &text, const QString &caption = {});
void error(QWidget *parent, const QString &text, const QString &caption = {});
Answer question(QWidget *parent, const QString &text, const QString &caption = {});
// Yes, No or Cancel; closing the box counts as Cancel. In test mode an empty
// queue answers Cancel, the answer that changes nothing.
Answer questionWithCancel(QWidget *parent, const QString &text, const QString &caption = {});

// Switching test mode on or off forgets what was recorded and queued.
void setTestMode(bool on);
bool testMode();
// What was "shown" since the last call, oldest first; the record is cleared.
QList<Shown> takeShown();
// Answers for the next questions, in order; once used up, questions answer No.
void setNextAnswers(const QList<Answer> &answers);

}
