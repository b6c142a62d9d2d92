// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/editors/KeypadDecimal.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

// Watches a line edit's key events and replaces the keypad's full stop or comma with a fresh event
// carrying the locale's decimal point. The edit is both the watched object and the filter's
// parent, so install() leaves nothing to delete.
void KeypadDecimal::install(QLineEdit *edit)
{
    edit->installEventFilter(new KeypadDecimal(edit));
}

bool KeypadDecimal::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!(key->modifiers() & Qt::KeypadModifier) || (key->key() != Qt::Key_Period && key->key() != Qt::Key_Comma))
        return false;
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (!edit)
        return false;
    const QString point = edit->locale().decimalPoint();
    // Sent again without the keypad mark, so that this filter lets it through.
    QKeyEvent typed(key->type(), point == u"," ? Qt::Key_Comma : Qt::Key_Period,
                    key->modifiers() & ~Qt::KeypadModifier, point, key->isAutoRepeat(), ushort(key->count()));
    QCoreApplication::sendEvent(edit, &typed);
    // The original event takes over the replacement's outcome, and returning true stops it here;
    // otherwise the edit would receive a second separator.
    key->setAccepted(typed.isAccepted());
    return true;
}
