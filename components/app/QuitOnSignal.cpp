// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/app/QuitOnSignal.h"

#include <QCoreApplication>
#include <QGuiApplication>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Turns termination signals and session-end requests into QCoreApplication::quit(). The signal
// handler writes a byte to this pipe (0 is the read end, 1 the write end), and a notifier on the
// read end quits from the event loop, where ordinary Qt calls are allowed. The application object
// must exist first, as it owns the notifier.
int wakeUp[2] = {-1, -1};

extern "C" void askToQuit(int)
{
    const char byte = 1;
    // Only async-signal-safe calls here; a full pipe already means "quit".
    [[maybe_unused]] const auto written = ::write(wakeUp[1], &byte, 1);
}

void watchSignals()
{
    if (::pipe(wakeUp) != 0)
        return;
    // Programs started from here must not inherit the pipe.
    for (const int end : wakeUp)
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
    ::fcntl(wakeUp[1], F_SETFL, O_NONBLOCK);
    auto *notifier = new QSocketNotifier(wakeUp[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte;
        [[maybe_unused]] const auto read = ::read(wakeUp[0], &byte, 1);
        QCoreApplication::quit();
    });
    // The handlers go in last, once the pipe and its notifier are ready for the byte.
    struct sigaction action = {};
    action.sa_handler = askToQuit;
    sigemptyset(&action.sa_mask);
    // System calls that a signal interrupts are resumed where possible instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
}

}
#endif

void quitOnTerminationSignals()
{
#ifdef Q_OS_UNIX
    watchSignals();
#endif
#ifndef QT_NO_SESSIONMANAGER
    // The session manager may end the session without a signal.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QObject::connect(gui, &QGuiApplication::commitDataRequest, gui, [] { QCoreApplication::quit(); });
#endif
}
