// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>

class QWidget;

// Puts a top-level window in the middle of the screen it is on (or the
// primary screen), whether or not a window manager would place it.
void centreOnScreen(QWidget *window);

// The room a window has on the screen it is on (or the primary screen), the
// taskbar and panels left out; an empty size when there is no screen.
QSize availableScreenSize(const QWidget *window);
