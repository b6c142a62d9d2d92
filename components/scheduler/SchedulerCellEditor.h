// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>

// The line a subject is typed into straight on a time cell. Enter keeps what
// was typed and Escape throws it away; so does leaving it by a click or a tab
// elsewhere keep it, but not leaving the window or opening a menu, after
// which the user comes back to it.
class SchedulerCellEditor : public QLineEdit
{
    Q_OBJECT

public:
    explicit SchedulerCellEditor(QWidget *parent);

Q_SIGNALS:
    void accepted();
    void cancelled();
    // Focus went elsewhere in the window; sent once the focus change is over.
    void left();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};
