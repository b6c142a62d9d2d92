// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/app/QuitWhenShown.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

void quitWhenShown(QWidget *window)
{
    // The loop is about to wait: every posted event, the paint of an exposed
    // window among them, has been handled.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, window,
                     [shown = QPointer<QWidget>(window)] {
                         if (shown && shown->windowHandle() && shown->windowHandle()->isExposed())
                             QCoreApplication::exit(0);
                     });
}
