// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>

// The application-wide error handler: an exception that escapes an event
// handler is shown to the user here instead of ending the program, and the
// event loop goes on with the next event.
class GuardedApplication : public QApplication
{
    Q_OBJECT

public:
    GuardedApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
