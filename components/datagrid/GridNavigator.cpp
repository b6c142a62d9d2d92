// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/datagrid/GridNavigator.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Builds a row of tool buttons from a table and reports each click through a single signal
// carrying the button's flag. It knows nothing of records: whoever receives the signal acts on it
// and sets which buttons are visible or enabled, both applied by walking the hash of buttons.
struct ButtonLook
{
    GridNavigator::Button button;
    QStyle::StandardPixmap pixmap; // SP_CustomBase: text instead of an icon
    QString text;
    QString hint;
};

}

GridNavigator::GridNavigator(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(u"Barra di navigazione"_s);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    // The order here is the order on screen, from left to right.
    const ButtonLook looks[] = {
        {First, QStyle::SP_MediaSkipBackward, {}, u"Primo record"_s},
        {Prior, QStyle::SP_MediaSeekBackward, {}, u"Record precedente"_s},
        {Next, QStyle::SP_MediaSeekForward, {}, u"Record successivo"_s},
        {Last, QStyle::SP_MediaSkipForward, {}, u"Ultimo record"_s},
        {Insert, QStyle::SP_CustomBase, u"+"_s, u"Inserisci record"_s},
        {Delete, QStyle::SP_CustomBase, u"−"_s, u"Cancella record"_s},
        {Edit, QStyle::SP_CustomBase, u"✎"_s, u"Modifica record"_s},
        {Post, QStyle::SP_DialogApplyButton, {}, u"Conferma modifiche"_s},
        {Cancel, QStyle::SP_DialogCancelButton, {}, u"Annulla modifiche"_s},
        {Refresh, QStyle::SP_BrowserReload, {}, u"Aggiorna dati"_s},
    };
    for (const ButtonLook &look : looks) {
        auto *button = new QToolButton(this);
        if (look.pixmap == QStyle::SP_CustomBase)
            button->setText(look.text);
        else
            button->setIcon(style()->standardIcon(look.pixmap, nullptr, this));
        button->setToolTip(look.hint);
        // Buttons showing a bare symbol or an icon would tell a screen reader little, so the hint
        // doubles as their name.
        button->setAccessibleName(look.hint);
        button->setAutoRaise(true);
        // A click must not take the focus from a cell being edited: the grid
        // commits that edit itself before acting.
        button->setFocusPolicy(Qt::TabFocus);
        // Copied for the lambda, which outlives the local table.
        const Button which = look.button;
        connect(button, &QToolButton::clicked, this, [this, which] { Q_EMIT clicked(which); });
        layout->addWidget(button);
        m_buttons.insert(which, button);
    }
    layout->addStretch();
}

void GridNavigator::setVisibleButtons(Buttons buttons)
{
    // Kept as requested, since a button's own isVisible() is also false while a parent is hidden.
    // First | Next, 0x005, shows just the buttons 0x001 and 0x004.
    m_visible = buttons;
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it)
        it.value()->setVisible(buttons.testFlag(it.key()));
}

void GridNavigator::setEnabledButtons(Buttons buttons)
{
    // The set is complete, not a change to the last one: a button missing from it is disabled.
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it)
        it.value()->setEnabled(buttons.testFlag(it.key()));
}
