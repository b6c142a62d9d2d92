#pragma once

class QWidget;

// Puts a top-level window in the middle of the screen it is on (or the
// primary screen), whether or not a window manager would place it.
void centreOnScreen(QWidget *window);
