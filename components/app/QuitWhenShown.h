// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Ends the program once `window` has been shown and painted and the event
// loop has nothing left to do: a start-up timed from outside, as a person
// sees it, ends there.
void quitWhenShown(QWidget *window);
