// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/dialogs/BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

// The override cursor lives in QGuiApplication's state: without a GUI
// application (a command-line run, a test under QCoreApplication) setting it
// writes into an object that does not exist.
bool hasCursor()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

}

BusyCursor::BusyCursor()
    : m_shown(hasCursor())
{
    if (m_shown)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    if (m_shown)
        QGuiApplication::restoreOverrideCursor();
}
