// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/scheduler/ResourceNavigator.h"

#include "components/appointments/SchedulerTexts.h"

#include <QHBoxLayout>
#include <QToolButton>

using namespace Qt::StringLiterals;

// Builds a row of six buttons, each tied to a method that works out a target index from the
// current position. A click clamps that target, stores it, refreshes the buttons and then emits
// moved, so a listener already finds the new position in first(). setPosition changes the same
// state from outside and emits nothing, which lets the owner call it in answer to moved without a
// loop.
ResourceNavigator::ResourceNavigator(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"ResourceNavigator"_s);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addStretch();
    layout->addWidget(addButton(u"|◀"_s, "scxFirstButtonHint", &ResourceNavigator::firstTarget));
    layout->addWidget(addButton(u"◀◀"_s, "scxPrevPageButtonHint", &ResourceNavigator::previousPageTarget));
    layout->addWidget(addButton(u"◀"_s, "scxPrevButtonHint", &ResourceNavigator::previousTarget));
    layout->addWidget(addButton(u"▶"_s, "scxNextButtonHint", &ResourceNavigator::nextTarget));
    layout->addWidget(addButton(u"▶▶"_s, "scxNextPageButtonHint", &ResourceNavigator::nextPageTarget));
    layout->addWidget(addButton(u"▶|"_s, "scxLastButtonHint", &ResourceNavigator::lastTarget));
    updateButtons();
}

QToolButton *ResourceNavigator::addButton(const QString &arrow, const char *hintId, int (ResourceNavigator::*target)() const)
{
    auto *button = new QToolButton(this);
    const QString hint = SchedulerTexts::text(QString::fromLatin1(hintId));
    button->setText(arrow);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QToolButton::clicked, this, [this, target] {
        const int to = clamped((this->*target)());
        if (to == m_first)
            return;
        m_first = to;
        updateButtons();
        Q_EMIT moved(m_first);
    });
    m_buttons.append({button, target});
    return button;
}

void ResourceNavigator::setPosition(int first, int pageSize, int count)
{
    // The page size and count are set first because clamped reads both. A page of at least 1 makes
    // the page buttons step.
    m_pageSize = std::max(1, pageSize);
    m_count = std::max(0, count);
    m_first = clamped(first);
    updateButtons();
}

int ResourceNavigator::clamped(int first) const
{
    // The last position still fills a page: 7 resources at 3 a page stop at 4, so a page on from 3
    // gives 6, clamped to 4. The inner max keeps the upper bound at 0 when all fit on one page, as
    // std::clamp needs.
    return std::clamp(first, 0, std::max(0, m_count - m_pageSize));
}

void ResourceNavigator::updateButtons()
{
    // A button is enabled only if it would move: at 4 of 7 with pages of 3, the three forward
    // targets 5, 7 and 4 all clamp to 4.
    for (const auto &[button, target] : std::as_const(m_buttons))
        button->setEnabled(clamped((this->*target)()) != m_first);
}
