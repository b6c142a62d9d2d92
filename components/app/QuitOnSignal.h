// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Ends the event loop the way the program's own "Esci" does when the session
// ends (logging out) or the system asks the program to stop (SIGTERM, SIGHUP,
// SIGINT), so that what is written at an orderly end is written. The signal
// handler only writes a byte to a pipe; the loop reads it and quits.
void quitOnTerminationSignals();
