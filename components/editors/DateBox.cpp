// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/editors/DateBox.h"

#include "components/Clock.h"
#include "components/values/DateText.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The same arrow as a combo box of the current style, so the box reads as
// one that drops something down.
QIcon dropArrow(const QWidget *box)
{
    QPixmap arrow(10, 10);
    arrow.fill(Qt::transparent);
    QPainter painter(&arrow);
    QStyleOption option;
    option.initFrom(box);
    option.rect = arrow.rect();
    option.state = QStyle::State_Enabled;
    box->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, box);
    return QIcon(arrow);
}

}

DateBox::DateBox(QWidget *parent)
    : QLineEdit(parent)
    , m_popup(new QFrame(this, Qt::Popup))
    , m_calendar(new QCalendarWidget(m_popup))
    , m_today(new QPushButton(u"Oggi"_s, m_popup))
    , m_clear(new QPushButton(u"Cancella"_s, m_popup))
{
    // The validator only limits which characters can be typed and how many: ten is just enough for
    // "05/03/2027". Text it accepts, such as "99/99", may still be no date; that is left to
    // readDate().
    setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9/.\\-]{0,10}"_s), this));

    QAction *open = addAction(dropArrow(this), QLineEdit::TrailingPosition);
    open->setText(u"Calendario"_s);
    open->setToolTip(u"Calendario (Alt+Giù)"_s);
    connect(open, &QAction::triggered, this, &DateBox::showCalendar);

    m_popup->setFrameShape(QFrame::StyledPanel);
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_today);
    buttons->addWidget(m_clear);
    auto *layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_calendar);
    layout->addLayout(buttons);

    // clicked covers the mouse and activated the Enter key, so a day can be chosen either way.
    connect(m_calendar, &QCalendarWidget::clicked, this, &DateBox::pick);
    connect(m_calendar, &QCalendarWidget::activated, this, &DateBox::pick);
    connect(m_today, &QPushButton::clicked, this, [this] { pick(Clock::today()); });
    // The invalid date goes through the same path as a real one: setDate() empties the box and the
    // signal carries the invalid date on.
    connect(m_clear, &QPushButton::clicked, this, [this] { pick(QDate()); });
}

void DateBox::setDate(const QDate &date)
{
    // Every invalid date is stored as the null QDate, so m_date is either a real day or null.
    // Typing does not touch m_date: date() gives the last date set or picked, readDate() what the
    // box says now.
    m_date = date.isValid() ? date : QDate();
    setText(DateText::toShortText(m_date, locale()));
}

bool DateBox::readDate(QDate &date) const
{
    // An empty box is a successful read of no date, so a caller has to look at both the result and
    // date.isValid().
    if (text().trimmed().isEmpty()) {
        date = QDate();
        return true;
    }
    const auto typed = DateText::parse(text(), locale());
    // The output is overwritten on failure too; a caller's earlier date does not survive
    // unreadable text.
    date = typed.value_or(QDate());
    return typed.has_value();
}

QString DateBox::notADateMessage() const
{
    return QStringLiteral("«%1» non è una data valida.").arg(text().trimmed());
}

void DateBox::showCalendar()
{
    if (isReadOnly() || !isEnabled())
        return;
    QDate shown;
    // The calendar opens on the typed date if it can be read, else on the last date set, else on
    // today. With "31/" in the box and 5 March set before, it opens on 5 March.
    if (!readDate(shown) || !shown.isValid())
        shown = m_date.isValid() ? m_date : Clock::today();
    m_calendar->setLocale(locale());
    m_calendar->setFirstDayOfWeek(locale().firstDayOfWeek());
    m_calendar->setSelectedDate(shown);
    // The size must be settled before the position is worked out, because the edge checks below
    // use the popup's width and height.
    m_popup->adjustSize();
    QPoint below = mapToGlobal(QPoint(0, height()));
    if (const QScreen *s = screen()) {
        const QRect area = s->availableGeometry();
        // Slides the popup left until it fits. With the right edge at 1919, a popup 250 wide
        // starting at 1800 would reach 2050, so it starts at 1669 instead.
        if (below.x() + m_popup->width() > area.right())
            below.setX(area.right() - m_popup->width());
        // When there is no room below, the popup goes above, its lower edge on the top of the box,
        // so the box stays uncovered.
        if (below.y() + m_popup->height() > area.bottom())
            below.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
    }
    m_popup->move(below);
    m_popup->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void DateBox::pick(const QDate &date)
{
    // The popup is closed and the box updated before the signal goes out, so a slot that reads
    // date() or opens another window finds everything in place.
    m_popup->hide();
    setDate(date);
    Q_EMIT datePicked(m_date);
}

void DateBox::keyPressEvent(QKeyEvent *event)
{
    // Returning without calling the base class keeps the line edit from handling the shortcut as
    // well.
    if ((event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) || event->key() == Qt::Key_F4) {
        showCalendar();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
