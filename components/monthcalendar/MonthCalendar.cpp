// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/monthcalendar/MonthCalendar.h"

#include "components/Clock.h"

#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QStyleOption>
#include <QToolButton>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace {

// Shows six weeks of days around one month and turns mouse, keyboard and wheel input into a set of
// selected dates. Geometry starts in areas(), which is worked out afresh from the font, the widget
// size and the footer; painting and hit testing both read it, so they agree. Input handlers
// compute a new set and hand it to applySelection(), which alone stores it and signals, while
// changes of month end in showMonth(). The anchor is the fixed end of a Shift range and the focus
// day is where the keyboard stands; both are set before the selection is applied, so that slots
// see them up to date.
constexpr int Columns = 7;
constexpr int Rows = 6;
constexpr int Cells = Columns * Rows;
constexpr int Margin = 2;

// `amount` of `b` into `a`: greyed text stays readable on any palette,
// light or dark, because it is worked out from the palette's own pair.
QColor mix(const QColor &a, const QColor &b, qreal amount)
{
    // An amount of 0 gives `a` and 1 gives `b`: black text mixed 0.3 into a white base has 0.3 in
    // each channel. Alpha is not carried over, so the result is opaque.
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * amount),
                            float(a.greenF() + (b.greenF() - a.greenF()) * amount),
                            float(a.blueF() + (b.blueF() - a.blueF()) * amount));
}

QString capitalised(const QLocale &locale, const QString &text)
{
    // The locale does the upper-casing because the rule depends on the language (Turkish i becomes
    // İ). The rest of the word is left as the locale wrote it.
    return text.isEmpty() ? text : QString(locale.toUpper(text.left(1)) + text.mid(1));
}

// Monday first. The locale's short names where they fit; else their first
// two letters, which tell every day apart in most languages ("Lu Ma Me"),
// where single letters would not ("L M M"); else the narrow names.
QStringList weekdayNames(const QLocale &locale, const QFontMetrics &metrics, int room)
{
    const auto fits = [&metrics, room](const QStringList &names) {
        for (const QString &name : names) {
            if (metrics.horizontalAdvance(name) > room)
                return false;
        }
        return true;
    };
    // Index 0 is Monday whatever day the locale's week starts on; paintEvent() picks names by day
    // number and relies on this order.
    QStringList names;
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        names.append(capitalised(locale, locale.standaloneDayName(day, QLocale::ShortFormat)));
    if (fits(names))
        return names;
    QStringList shortened;
    for (const QString &name : names)
        shortened.append(name.left(2));
    // Seven names that collapse to fewer than seven distinct ones leave a smaller set, and then
    // the two-letter form is refused even if it fits.
    if (fits(shortened) && QSet<QString>(shortened.begin(), shortened.end()).size() == Columns)
        return shortened;
    // The last resort is returned without measuring it, so it may still be wider than `room`.
    names.clear();
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        names.append(capitalised(locale, locale.standaloneDayName(day, QLocale::NarrowFormat)));
    return names;
}

QString dateText(const QDate &day)
{
    return day.toString(u"d/M/yyyy"_s);
}

// The set is sorted and has no duplicates, so its two ends and its size are enough to tell a
// single day, an unbroken run and a scattered choice apart.
QString describe(const std::set<QDate> &selected)
{
    if (selected.empty())
        return u"Nessun giorno selezionato"_s;
    const QDate first = *selected.begin();
    const QDate last = *selected.rbegin();
    if (first == last)
        return u"Selezionato il %1"_s.arg(dateText(first));
    // From the 3rd to the 7th daysTo() gives 4, so a run without gaps has 5 days; with only 4
    // selected, the text falls through to the count.
    if (qint64(selected.size()) == first.daysTo(last) + 1)
        return u"Selezionati dal %1 al %2"_s.arg(dateText(first), dateText(last));
    return u"Selezionati %1 giorni tra il %2 e il %3"_s.arg(QString::number(selected.size()), dateText(first),
                                                             dateText(last));
}

}

MonthCalendar::MonthCalendar(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(u"Calendario"_s);
    setAccessibleDescription(describe(m_selected));
    setFocusPolicy(Qt::StrongFocus);
    // Qt then skips clearing the background, which holds only as long as paintEvent() fills the
    // whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);

    // Arrows drawn as text in the button's own colour and at a size of our
    // choosing: styles draw arrow types a few pixels wide, too faint at 8 points.
    const auto makeButton = [this](const QString &arrow, const QString &name, int step) {
        auto *button = new QToolButton(this);
        button->setText(arrow);
        button->setAutoRaise(true);
        // Holding the button down repeats clicked(), so the months keep turning.
        button->setAutoRepeat(true);
        // The keyboard reaches months with PageUp/PageDown; a focusable button
        // would only take the arrow keys away from the days.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAccessibleName(name);
        button->setToolTip(name);
        connect(button, &QToolButton::clicked, this, [this, step] { stepMonth(step); });
        return button;
    };
    m_previous = makeButton(u"\u25C2"_s, u"Mese precedente"_s, -1);
    m_next = makeButton(u"\u25B8"_s, u"Mese successivo"_s, 1);

    // The fields are set directly rather than through showMonth(), so building the widget emits no
    // shownMonthChanged().
    m_focusDay = today();
    m_year = m_focusDay.year();
    m_month = m_focusDay.month();
    // Needs both buttons to exist, since it sets their font and geometry without checking the
    // pointers.
    placeButtons();
}

MonthCalendar::~MonthCalendar() = default;

QList<QDate> MonthCalendar::selectedDates() const
{
    return QList<QDate>(m_selected.begin(), m_selected.end());
}

QDate MonthCalendar::firstSelected() const
{
    return m_selected.empty() ? QDate() : *m_selected.begin();
}

QDate MonthCalendar::lastSelected() const
{
    return m_selected.empty() ? QDate() : *m_selected.rbegin();
}

bool MonthCalendar::isSelected(const QDate &day) const
{
    return m_selected.contains(day);
}

// A change of month is signalled before the selection changes, so a slot on shownMonthChanged()
// still reads the old days. The final update() is needed when the same day is selected again:
// applySelection() then returns early, yet the focus frame may have moved.
void MonthCalendar::selectOnly(const QDate &day)
{
    if (!day.isValid()) {
        clearSelection();
        return;
    }
    m_anchor = day;
    m_focusDay = day;
    showMonthOf(day);
    applySelection({day});
    update();
}

void MonthCalendar::selectRange(const QDate &from, const QDate &to)
{
    if (!from.isValid() || !to.isValid()) {
        clearSelection();
        return;
    }
    // The focus goes to the far end while the page shows the near one. If `to` is off the grid,
    // keyboardOrigin() brings the next key press back into the shown month.
    m_anchor = from;
    m_focusDay = to;
    showMonthOf(from);
    applySelection(range(from, to));
    update();
}

void MonthCalendar::clearSelection()
{
    // Without an anchor the next Shift-click starts afresh instead of reaching back to a day no
    // longer selected. The focus day and the shown month stay.
    m_anchor = QDate();
    applySelection({});
}

void MonthCalendar::showMonth(int year, int month)
{
    // Returning on an unchanged month keeps the signal to real changes, and stops two calendars
    // that follow each other from calling back and forth.
    if (!QDate(year, month, 1).isValid() || (year == m_year && month == m_month))
        return;
    m_year = year;
    m_month = month;
    update();
    Q_EMIT shownMonthChanged(year, month);
}

QDate MonthCalendar::today() const
{
    return Clock::today();
}

QDate MonthCalendar::firstShownDay() const
{
    const QDate first(m_year, m_month, 1);
    // Days from the start of the week to the 1st; adding Columns keeps the left side of % from
    // going negative. With Monday first, a 1st on Friday gives (5 - 1 + 7) % 7 = 4, so the grid
    // starts four days earlier. A 1st on Monday gives 0, which is turned into a full week back.
    const int back = (first.dayOfWeek() - locale().firstDayOfWeek() + Columns) % Columns;
    return first.addDays(back == 0 ? -Columns : -back);
}

QDate MonthCalendar::lastShownDay() const
{
    return firstShownDay().addDays(Cells - 1);
}

QRect MonthCalendar::dayRect(const QDate &day) const
{
    // Without this test a day off the grid would give an index outside 0 to 41 and a rectangle
    // beyond the cells.
    if (!isOnGrid(day))
        return {};
    return cellRect(areas().grid, int(firstShownDay().daysTo(day)));
}

// Walks the same rounded borders that cellRect() uses instead of dividing the position, which can
// disagree by a pixel. In a grid 100 wide the fourth column starts at 400 less a cell, at 300 / 7
// = 42; dividing would put x = 42 at 42 * 7 / 100 = 2, the column before.
QDate MonthCalendar::dayAt(const QPoint &pos) const
{
    const QRect grid = areas().grid;
    if (!grid.contains(pos))
        return {};
    int column = 0;
    while (column < Columns - 1 && pos.x() >= grid.left() + (column + 1) * grid.width() / Columns)
        ++column;
    int row = 0;
    while (row < Rows - 1 && pos.y() >= grid.top() + (row + 1) * grid.height() / Rows)
        ++row;
    return firstShownDay().addDays(row * Columns + column);
}

// Only those parts of areas() that do not depend on the widget's present size are read: the top of
// the grid and the footer's size. The height adds back what areas() takes off, so at this height
// the six rows get cellHeight each.
QSize MonthCalendar::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    int widestName = 0;
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        widestName = qMax(widestName, fm.horizontalAdvance(locale().standaloneDayName(day, QLocale::ShortFormat)));
    // The 6 pixels beside the widest name cover the 2 that paintEvent() holds back when it asks
    // weekdayNames() what fits.
    const int cellWidth = qMax(fm.horizontalAdvance(u"88"_s) + 12, widestName + 6);
    const int cellHeight = fm.height() + 10;
    const Areas fixed = areas();
    const int strip = fixed.footer.isEmpty() ? 0 : fixed.footer.height() + Margin;
    return {qMax(Columns * cellWidth, fixed.footer.width()) + 2 * Margin + weekNumberWidth(),
            fixed.grid.top() + Rows * cellHeight + Margin + strip};
}

QSize MonthCalendar::minimumSizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    // Day names are left out on purpose of the minimum: weekdayNames() falls back to shorter ones
    // when the cells get this narrow.
    const int cellWidth = fm.horizontalAdvance(u"88"_s) + 4;
    const int cellHeight = fm.height() + 2;
    const Areas fixed = areas();
    const int strip = fixed.footer.isEmpty() ? 0 : fixed.footer.height() + Margin;
    return {qMax(Columns * cellWidth, fixed.footer.width()) + 2 * Margin + weekNumberWidth(),
            fixed.grid.top() + Rows * cellHeight + Margin + strip};
}

void MonthCalendar::setWeekNumbersShown(bool shown)
{
    m_weekNumbers = shown;
    // The column widens both size hints, so the layout has to ask again. The buttons and the
    // footer need no new place, as neither depends on the column's width.
    updateGeometry();
    update();
}

void MonthCalendar::setBoldDays(std::set<QDate> days)
{
    // Callers may pass the same set repeatedly without causing a repaint.
    if (days == m_bold)
        return;
    m_bold = std::move(days);
    update();
}

int MonthCalendar::weekNumberWidth() const
{
    // Zero when hidden, so that the size hints and areas() can add it without a test of their own.
    return m_weekNumbers ? fontMetrics().horizontalAdvance(u"88"_s) + 8 : 0;
}

// Layers go from back to front: base, selection box, frame of today, dotted focus frame, then the
// number. The title and the bold days change the painter's font, which is put back after each so
// that the next text is drawn plain.
void MonthCalendar::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    const QPalette &palette = option.palette;
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    const QColor highlight = palette.color(QPalette::Highlight);
    const QColor highlightedText = palette.color(QPalette::HighlightedText);
    const QLocale locale = this->locale();
    const Areas areas = this->areas();

    QPainter painter(this);
    painter.fillRect(rect(), base);
    painter.fillRect(areas.header, palette.color(QPalette::Button));

    QFont titleFont = font();
    titleFont.setBold(true);
    // Fills the gap between the two buttons. QRect::right() is the last pixel inside, hence the +
    // 1 and - 1: with edges at 20 and 180 the title gets pixels 21 to 179, 159 in all.
    const QRect titleRect(m_previous->geometry().right() + 1, areas.header.top(),
                          m_next->geometry().left() - m_previous->geometry().right() - 1, areas.header.height());
    const QString title = capitalised(locale, locale.standaloneMonthName(m_month, QLocale::LongFormat)) + u' '
                          + QString::number(m_year);
    painter.setFont(titleFont);
    painter.setPen(palette.color(QPalette::ButtonText));
    painter.drawText(titleRect, Qt::AlignCenter,
                     QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, titleRect.width()));
    painter.setFont(font());

    const QStringList names = weekdayNames(locale, fontMetrics(), areas.grid.width() / Columns - 2);
    const int firstDay = locale.firstDayOfWeek();
    painter.setPen(mix(text, base, 0.3));
    for (int column = 0; column < Columns; ++column) {
        // Turns a column into a Qt day number from 1 to 7. With Sunday (7) first, column 0 gives 6
        // % 7 + 1 = 7 and column 1 gives 7 % 7 + 1 = 1, Monday.
        const int day = (firstDay - 1 + column) % Columns + 1;
        // Borrowing the first row's cells for the horizontal extent keeps the names exactly above
        // their columns, uneven rounding included.
        QRect cell = cellRect(areas.grid, column);
        cell.moveTop(areas.weekdays.top());
        cell.setHeight(areas.weekdays.height());
        painter.drawText(cell, Qt::AlignCenter, names.at(day - 1));
    }
    // This is the single pixel that areas() leaves free between the names and the grid.
    painter.fillRect(QRect(areas.grid.left(), areas.weekdays.bottom() + 1, areas.grid.width(), 1),
                     mix(base, text, 0.25));

    const QDate start = firstShownDay();
    const QDate now = today();
    const QColor greyed = mix(text, base, 0.55);
    for (int index = 0; index < Cells; ++index) {
        const QDate day = start.addDays(index);
        // One pixel is taken off all round, so neighbouring selected days stay visibly separate
        // boxes.
        const QRect box = cellRect(areas.grid, index).adjusted(1, 1, -1, -1);
        // The grid spans under three months, so the month number alone tells
        // the shown month from its neighbours.
        const bool inMonth = day.month() == m_month;
        const bool selected = isSelected(day);
        QColor dayColour = inMonth ? text : greyed;
        if (selected) {
            painter.fillRect(box, highlight);
            dayColour = inMonth ? highlightedText : mix(highlightedText, highlight, 0.35);
        }
        // A one-pixel pen draws a rectangle one pixel larger than its size, so the right and
        // bottom edges are pulled in by one more. An unselected today gets a second frame inside
        // the first, making the line two pixels thick; on a selected day one frame inside the
        // highlight is enough.
        if (day == now) {
            painter.setPen(QPen(selected ? highlightedText : highlight, 1));
            painter.setBrush(Qt::NoBrush);
            const QRect frame = selected ? box.adjusted(1, 1, -2, -2) : box.adjusted(0, 0, -1, -1);
            painter.drawRect(frame);
            if (!selected)
                painter.drawRect(frame.adjusted(1, 1, -1, -1));
        }
        // Inset by two pixels, so the dots fall inside the frame of today when both are on the
        // same day.
        if (hasFocus() && day == m_focusDay) {
            painter.setPen(QPen(dayColour, 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(box.adjusted(2, 2, -3, -3));
        }
        painter.setPen(dayColour);
        const bool bold = m_bold.count(day) > 0;
        if (bold)
            painter.setFont(titleFont);
        painter.drawText(box, Qt::AlignCenter, QString::number(day.day()));
        if (bold)
            painter.setFont(font());
    }
    if (!areas.weekNumbers.isEmpty()) {
        painter.setPen(mix(text, base, 0.45));
        for (int row = 0; row < Rows; ++row) {
            QRect cell = cellRect(areas.grid, row * Columns);
            cell.setLeft(areas.weekNumbers.left());
            cell.setRight(areas.weekNumbers.right());
            // An ISO week belongs to the year of its Thursday, the fourth day of a row that starts
            // on Monday, hence + 3. In a locale starting on Sunday the fourth day is Wednesday,
            // which lies in the same ISO week as the rest of the row but its first day.
            painter.drawText(cell, Qt::AlignCenter, QString::number(start.addDays(row * Columns + 3).weekNumber()));
        }
    }
}

void MonthCalendar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The next button hangs on the right edge and the footer on the bottom right corner, so both
    // move with the size.
    placeButtons();
}

void MonthCalendar::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LocaleChange:
        // The line height sets the height of the header and thus the size of the buttons; a new
        // locale also changes the names measured in sizeHint().
        placeButtons();
        updateGeometry();
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

// Plain press: that day alone. Ctrl: the day is toggled. Shift: the range from the anchor replaces
// the selection. Ctrl and Shift: the range is added to it. What a following drag needs is stored
// here, and the page is not turned until the release.
void MonthCalendar::mousePressEvent(QMouseEvent *event)
{
    const QDate day = event->button() == Qt::LeftButton ? dayAt(event->position().toPoint()) : QDate();
    if (!day.isValid()) {
        QWidget::mousePressEvent(event);
        return;
    }
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    // Shift with no anchor to reach from counts as not held.
    const bool extend = event->modifiers().testFlag(Qt::ShiftModifier) && m_anchor.isValid();

    m_pressing = true;
    m_dragMoved = false;
    m_turnedOnRelease = false;
    m_pressDay = day;
    m_dragDay = day;
    m_dragOrigin = extend ? m_anchor : day;
    // The days a drag adds its range to: the whole selection with Ctrl, none otherwise.
    m_dragBase = control ? m_selected : Selection();

    Selection result = m_dragBase;
    if (control && !extend) {
        // erase() returns how many days it removed, so 0 means the day was not selected and has to
        // go in.
        if (!result.erase(day))
            result.insert(day);
    } else {
        result.merge(range(m_dragOrigin, day));
    }
    // A Shift-press keeps the anchor, so later ones turn on the same day: with the anchor on the
    // 10th, Shift-clicks on the 15th and then the 5th give 10 to 15 and then 5 to 10.
    if (!extend)
        m_anchor = day;
    m_focusDay = day;
    m_pressResult = result;
    applySelection(std::move(result));
    update();
}

void MonthCalendar::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressing) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Clamping lets a drag that leaves the grid go on along its nearest edge.
    const QDate day = dayAtClamped(event->position().toPoint());
    if (!day.isValid() || day == m_dragDay)
        return;
    m_dragDay = day;
    m_dragMoved = true;
    m_focusDay = day;
    // Back on the pressed day the press's own result returns, so that a
    // Ctrl-press that took a day away is not undone by a wobble of the mouse.
    Selection result = m_pressResult;
    // The range is rebuilt from the base rather than added to the current selection, so days are
    // given back when the drag shrinks: pressing the 10th, going to the 15th and back to the 12th
    // leaves 10 to 12.
    if (day != m_pressDay) {
        result = m_dragBase;
        result.merge(range(m_dragOrigin, day));
    }
    applySelection(std::move(result));
    update();
}

void MonthCalendar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressing) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressing = false;
    // Turning the page on press would slide another day under the mouse
    // before a drag could start.
    if (!m_dragMoved && (m_pressDay.year() != m_year || m_pressDay.month() != m_month)) {
        showMonthOf(m_pressDay);
        m_turnedOnRelease = true;
    }
}

void MonthCalendar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The first click turned the page: another day now lies under the mouse,
    // and the second click must not select it.
    if (m_turnedOnRelease && event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    // Qt sends a double click in place of the second press, so it has to be handled as one or
    // quick clicking would lose every other click.
    mousePressEvent(event);
}

// Movement keys shift the focus day and change the selection only with Shift; Space, Enter and
// Select act on the day in focus. Keys not handled here return before accept(), leaving them to
// QWidget.
void MonthCalendar::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    const QDate origin = keyboardOrigin();
    switch (event->key()) {
    case Qt::Key_Left: moveFocus(origin.addDays(-1), shift); break;
    case Qt::Key_Right: moveFocus(origin.addDays(1), shift); break;
    case Qt::Key_Up: moveFocus(origin.addDays(-Columns), shift); break;
    case Qt::Key_Down: moveFocus(origin.addDays(Columns), shift); break;
    // addMonths() shortens the day where the target month needs it: from 31 March this goes to the
    // last day of February.
    case Qt::Key_PageUp: moveFocus(origin.addMonths(-1), shift); break;
    case Qt::Key_PageDown: moveFocus(origin.addMonths(1), shift); break;
    case Qt::Key_Home: moveFocus(QDate(origin.year(), origin.month(), 1), shift); break;
    case Qt::Key_End: moveFocus(QDate(origin.year(), origin.month(), origin.daysInMonth()), shift); break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select: {
        m_focusDay = origin;
        Selection result;
        // Shift is tested first, so with both modifiers and a valid anchor the range replaces the
        // selection, and the anchor stays for the next one.
        if (shift && m_anchor.isValid()) {
            result = range(m_anchor, origin);
        } else if (control) {
            result = m_selected;
            if (!result.erase(origin))
                result.insert(origin);
            m_anchor = origin;
        } else {
            result = {origin};
            m_anchor = origin;
        }
        // The day may be a greyed one from a neighbouring month, whose page is then shown.
        showMonthOf(origin);
        applySelection(std::move(result));
        update();
        break;
    }
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void MonthCalendar::wheelEvent(QWheelEvent *event)
{
    // Touchpads send many small steps; a month per notch of a wheel.
    m_wheelDelta += event->angleDelta().y();
    const int steps = m_wheelDelta / QWheelEvent::DefaultDeltasPerStep;
    // The remainder is kept for the next event: three moves of 50 make 150, one step of 120 with
    // 30 left over. Division rounds toward zero, so the same holds downwards with negative values.
    m_wheelDelta -= steps * QWheelEvent::DefaultDeltasPerStep;
    if (steps != 0)
        stepMonth(-steps);
    event->accept();
}

// Stacks header, day names, grid and footer strip from top to bottom. Nothing is cached, so a
// change of font, size or footer counts from the next call.
MonthCalendar::Areas MonthCalendar::areas() const
{
    const int lineHeight = fontMetrics().height();
    Areas areas;
    areas.header = QRect(0, 0, width(), lineHeight + 8);
    const int left = Margin + weekNumberWidth();
    areas.weekdays = QRect(left, areas.header.bottom() + 1, width() - Margin - left, lineHeight + 4);
    // One pixel under the day names for the rule.
    const int gridTop = areas.weekdays.bottom() + 2;
    const QSize footer = footerSize();
    const int strip = footer.isEmpty() ? 0 : footer.height() + Margin;
    // On a widget shorter than the fixed parts the height stops at 0 instead of going negative.
    areas.grid = QRect(left, gridTop, width() - Margin - left, qMax(0, height() - gridTop - Margin - strip));
    if (m_weekNumbers)
        areas.weekNumbers = QRect(Margin, gridTop, weekNumberWidth() - 2, areas.grid.height());
    if (!footer.isEmpty())
        areas.footer = QRect(width() - Margin - footer.width(), areas.grid.bottom() + 1 + Margin, footer.width(),
                             footer.height());
    return areas;
}

QRect MonthCalendar::cellRect(const QRect &grid, int index) const
{
    // Whole pixels shared out across the grid, so no gap or overlap appears
    // between neighbouring cells at any size.
    const int column = index % Columns;
    const int row = index / Columns;
    // Multiplying before dividing spreads the remainder: a grid 100 wide gets columns of 14, 14,
    // 14, 15, 14, 14 and 15 pixels. dayAt() repeats this formula, so the two have to change
    // together.
    const int left = grid.left() + column * grid.width() / Columns;
    const int right = grid.left() + (column + 1) * grid.width() / Columns;
    const int top = grid.top() + row * grid.height() / Rows;
    const int bottom = grid.top() + (row + 1) * grid.height() / Rows;
    return QRect(left, top, right - left, bottom - top);
}

QDate MonthCalendar::dayAtClamped(const QPoint &pos) const
{
    const QRect grid = areas().grid;
    // An empty grid has its right edge left of its left one, or its bottom above its top, and
    // qBound() needs bounds in order.
    if (grid.isEmpty())
        return {};
    return dayAt(QPoint(qBound(grid.left(), pos.x(), grid.right()), qBound(grid.top(), pos.y(), grid.bottom())));
}

bool MonthCalendar::isOnGrid(const QDate &day) const
{
    const qint64 index = firstShownDay().daysTo(day);
    // daysTo() returns 0 for an invalid day, which would pass for the first cell without the
    // validity test.
    return day.isValid() && index >= 0 && index < Cells;
}

void MonthCalendar::setFooterWidget(QWidget *widget)
{
    if (m_footer == widget)
        return;
    // The old footer is hidden but stays a child of the calendar; it is not deleted here.
    if (m_footer)
        m_footer->hide();
    m_footer = widget;
    if (widget) {
        widget->setParent(this);
        // setParent() hides a widget, so it has to be shown again.
        widget->show();
    }
    placeButtons();
    updateGeometry();
    update();
}

// An invalid size stands for no footer; it counts as empty, and areas() then leaves no strip.
QSize MonthCalendar::footerSize() const
{
    if (!m_footer)
        return {};
    return m_footer->testAttribute(Qt::WA_Resized) ? m_footer->size() : m_footer->sizeHint();
}

void MonthCalendar::placeButtons()
{
    QFont arrowFont = font();
    // pointSizeF() is -1 for a font whose size was set in pixels, so that case scales the pixel
    // size instead, in whole numbers: 13 becomes 19.
    if (arrowFont.pointSizeF() > 0)
        arrowFont.setPointSizeF(arrowFont.pointSizeF() * 1.5);
    else
        arrowFont.setPixelSize(arrowFont.pixelSize() * 3 / 2);
    m_previous->setFont(arrowFont);
    m_next->setFont(arrowFont);
    const QRect header = areas().header;
    const int side = qMax(0, header.height() - 2);
    m_previous->setGeometry(header.left() + 1, header.top() + 1, side, side);
    // right() is the last pixel inside the header, so starting `side` before it leaves the same
    // one-pixel margin as on the left.
    m_next->setGeometry(header.right() - side, header.top() + 1, side, side);
    if (m_footer)
        m_footer->setGeometry(areas().footer);
}

void MonthCalendar::stepMonth(int months)
{
    // Counting from the 1st means no day is ever cut short, and addMonths() carries the year: one
    // step back from January is December of the year before.
    showMonthOf(QDate(m_year, m_month, 1).addMonths(months));
}

void MonthCalendar::showMonthOf(const QDate &day)
{
    if (day.isValid())
        showMonth(day.year(), day.month());
}

void MonthCalendar::moveFocus(const QDate &to, bool extend)
{
    // Adding days or months past the dates QDate can hold gives an invalid one; the focus then
    // stays where it was.
    if (!to.isValid())
        return;
    // Has to come before the focus day is overwritten, since keyboardOrigin() reads it and the
    // range must start where the keyboard was.
    if (extend && !m_anchor.isValid())
        m_anchor = keyboardOrigin();
    m_focusDay = to;
    showMonthOf(to);
    if (extend)
        applySelection(range(m_anchor, to));
    update();
}

QDate MonthCalendar::keyboardOrigin() const
{
    const QDate focus = m_focusDay.isValid() ? m_focusDay : today();
    if (isOnGrid(focus))
        return focus;
    // Keeps the day number where the month allows: a focus on 31 January with April shown gives 30
    // April. Nothing is stored, so the focus day itself changes only when a key acts on the
    // result.
    return QDate(m_year, m_month, qMin(focus.day(), QDate(m_year, m_month, 1).daysInMonth()));
}

void MonthCalendar::applySelection(Selection selection)
{
    if (selection == m_selected)
        return;
    // Stored before the signal goes out, so a slot that calls selectedDates() reads the new days.
    m_selected = std::move(selection);
    setAccessibleDescription(describe(m_selected));
    update();
    Q_EMIT selectionChanged(firstSelected(), lastSelected());
}

MonthCalendar::Selection MonthCalendar::range(const QDate &from, const QDate &to)
{
    Selection days;
    if (!from.isValid() || !to.isValid())
        return days;
    const QDate last = qMax(from, to);
    // Both ends are included, so equal dates give one day. Days come in rising order, which makes
    // end() the right hint and spares a search at each insertion.
    for (QDate day = qMin(from, to); day <= last; day = day.addDays(1))
        days.insert(days.end(), day);
    return days;
}
