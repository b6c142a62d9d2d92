// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// The scheduler's views are drawn, so a screen reader (or a test driving the
// program over the accessibility bus) would see one blank surface. This
// exposes every appointment box as a child named by its subject and
// described by its time, and every time cell (or day cell) as a child named
// by its day and time; pressing a child selects it, and its menu action opens
// its context menu.
namespace SchedulerAccessibility {

// Installed once, by the first view created.
void install();
QAccessibleInterface *factory(const QString &className, QObject *object);

}
