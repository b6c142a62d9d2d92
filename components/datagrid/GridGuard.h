#pragma once

#include "components/Errors.h"
#include "components/dialogs/MessageBox.h"

class QWidget;

// Actions started from the grid's controls run in Qt slots, which exceptions
// must not cross: an Error is shown as the application's handler shows it,
// a SilentAbort ends the action without a word (whoever aborted has spoken).
namespace GridGuard {

template<typename Action>
bool run(QWidget *parent, Action &&action)
{
    try {
        action();
        return true;
    } catch (const Error &e) {
        MessageBox::error(parent, e.message());
    } catch (const SilentAbort &) {
    }
    return false;
}

}
