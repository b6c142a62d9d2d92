#include "components/app/GuardedApplication.h"

#include "components/Errors.h"
#include "components/dialogs/MessageBox.h"

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    // The handler that threw did not finish, so the event counts as not handled.
    try {
        return QApplication::notify(receiver, event);
    } catch (const Error &e) {
        MessageBox::error(nullptr, e.message(), applicationDisplayName());
    } catch (const SilentAbort &) {
        // Whoever aborted has already told the user why.
    } catch (const std::exception &e) {
        MessageBox::error(nullptr, QString::fromLocal8Bit(e.what()), applicationDisplayName());
    }
    return false;
}
