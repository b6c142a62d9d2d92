// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/app/GuardedApplication.h"

#include "components/dialogs/Guard.h"

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    // Handlers run in their own guard; this is the last line for anything
    // that still escapes one. A handler that threw did not finish, so its
    // event counts as not handled.
    bool handled = false;
    Guard::run(nullptr, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
