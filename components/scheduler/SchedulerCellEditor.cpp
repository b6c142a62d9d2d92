// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/scheduler/SchedulerCellEditor.h"

#include "components/appointments/Appointment.h"
#include "components/appointments/SchedulerTexts.h"

#include <QKeyEvent>

using namespace Qt::StringLiterals;

// The parent owns the editor as a child widget.
SchedulerCellEditor::SchedulerCellEditor(QWidget *parent) : QLineEdit(parent)
{
    setObjectName(u"SchedulerInlineEditor"_s);
    // Any & marking a shortcut letter is taken out, so it does not end up in the spoken name.
    setAccessibleName(SchedulerTexts::text(u"scxSubject"_s).remove(u'&'));
    setMaxLength(Appointment::MaxTextLength);
    setFrame(false);
}

void SchedulerCellEditor::keyPressEvent(QKeyEvent *event)
{
    // Qt reports the keypad's Enter as a key of its own, so both are tested.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT accepted();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT cancelled();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SchedulerCellEditor::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Posting the signal lets a receiver delete the editor without doing so inside its own focus
    // handler; Qt drops the call if the editor is destroyed first.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        QMetaObject::invokeMethod(this, &SchedulerCellEditor::left, Qt::QueuedConnection);
}
