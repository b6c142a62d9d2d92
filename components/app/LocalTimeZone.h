// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Without TZ in the environment, the C library looks at /etc/localtime again
// at every local-time conversion (a file system call each time Qt turns a
// local date and time into an instant), which the calendar does thousands of
// times a layout. Naming the system's zone in TZ once, at start-up, makes it
// read once; a zone changed while the program runs is then seen at the next
// start. A TZ already set is left as it is.
void readLocalTimeZoneOnce();
