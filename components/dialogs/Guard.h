// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/Errors.h"
#include "components/dialogs/MessageBox.h"

#include <exception>

class QWidget;

// Every handler that can fail runs inside this guard, so no exception crosses
// Qt's event loop: an Error is shown as the application's error handler shows
// it (stop icon, the program's caption), a SilentAbort ends the handler
// without a word (whoever aborted has already told the user why).
namespace Guard {

// Runs `action`; false when it failed.
template<typename Action>
bool run(QWidget *parent, Action &&action)
{
    try {
        action();
        return true;
    } catch (const Error &e) {
        MessageBox::error(parent, e.message());
    } catch (const SilentAbort &) {
    } catch (const std::exception &e) {
        MessageBox::error(parent, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

// A slot for connect() that runs a handler without arguments in the guard.
template<typename Handler>
auto slot(QWidget *parent, Handler handler)
{
    return [parent, handler] { run(parent, handler); };
}

// The same for a window's own handler: connect(button, &QPushButton::clicked,
// this, Guard::slot(this, &Window::handler)).
template<typename Window>
auto slot(Window *window, void (Window::*handler)())
{
    return [window, handler] { run(window, [&] { (window->*handler)(); }); };
}

}
