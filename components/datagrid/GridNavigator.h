// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QWidget>

class QToolButton;

// The row of buttons under a grid that walks and edits its records, as the
// program's lists have always had. Which buttons exist is the program's
// choice; whether they can be pressed follows the grid.
class GridNavigator : public QWidget
{
    Q_OBJECT

public:
    enum Button {
        First = 0x001,
        Prior = 0x002,
        Next = 0x004,
        Last = 0x008,
        Insert = 0x010,
        Delete = 0x020,
        Edit = 0x040,
        Post = 0x080,
        Cancel = 0x100,
        Refresh = 0x200,
        AllButtons = 0x3ff,
    };
    Q_DECLARE_FLAGS(Buttons, Button)
    Q_FLAG(Buttons)

    explicit GridNavigator(QWidget *parent = nullptr);

    void setVisibleButtons(Buttons buttons);
    Buttons visibleButtons() const { return m_visible; }
    void setEnabledButtons(Buttons buttons);
    QToolButton *button(Button which) const { return m_buttons.value(which); }

Q_SIGNALS:
    void clicked(GridNavigator::Button button);

private:
    QHash<Button, QToolButton *> m_buttons;
    Buttons m_visible = AllButtons;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(GridNavigator::Buttons)
