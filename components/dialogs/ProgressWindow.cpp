// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/dialogs/ProgressWindow.h"

#include <QGuiApplication>
#include <QProgressDialog>

using namespace Qt::StringLiterals;

std::unique_ptr<QProgressDialog> makeProgressWindow(QWidget *parent, const QString &label, int showAfterMs)
{
    auto window = std::make_unique<QProgressDialog>(label, u"Annulla"_s, 0, 0, parent);
    window->setWindowTitle(QGuiApplication::applicationDisplayName());
    window->setWindowModality(Qt::WindowModal);
    window->setMinimumDuration(showAfterMs);
    // The job says when it is over; reaching the maximum it was given last
    // must not close or reset the window half-way.
    window->setAutoReset(false);
    window->setAutoClose(false);
    return window;
}
