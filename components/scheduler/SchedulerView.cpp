// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/scheduler/SchedulerView.h"

#include "components/Clock.h"
#include "components/appointments/SchedulerTexts.h"
#include "components/dialogs/Guard.h"
#include "components/scheduler/DaySelection.h"
#include "components/scheduler/GoToDateDialog.h"
#include "components/scheduler/SchedulerAccessibility.h"
#include "components/scheduler/SchedulerCellEditor.h"
#include "components/scheduler/SchedulerPainter.h"

#include <QAccessible>
#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>

using namespace Qt::StringLiterals;

using Target = AppointmentActions::Target;

// Starts on today with one time cell selected, a row long, at the start of the working day. There
// is no model yet, and relayout() leaves the layout empty until setModel() brings one.
SchedulerView::SchedulerView(QWidget *parent)
    : QWidget(parent), m_actions(new AppointmentActions(this)), m_scroll(new QScrollBar(Qt::Vertical, this))
{
    SchedulerAccessibility::install();
    setObjectName(u"SchedulerView"_s);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Qt no longer clears the widget before a paint, so paintEvent() has to fill all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The list must not be empty: chosenDay() and goToDate() fall back on its first entry.
    m_days = {Clock::today()};
    m_scroll->setObjectName(u"SchedulerScroll"_s);
    // Scrolling moves the picture; the layout stays as it is.
    connect(m_scroll, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_actions, &AppointmentActions::added, this, [this](qint64 id) { selectAppointment(id); });
    connect(m_actions, &AppointmentActions::removed, this, [this](const Target &removed) {
        // Another occurrence of the selected series may go while the selected one stays.
        const qint64 id = m_selection.appointment;
        // Cleared in two cases: the occurrence removed is the one picked, or the whole appointment
        // has left the model.
        if (m_selection.isSelected(removed.id, removed.start) || (id != 0 && m_model && m_model->rowOf(id) < 0))
            selectAppointment(0);
    });
    m_selection.cellStart = QDateTime(Clock::today(), workStart());
    m_selection.cellFinish = m_selection.cellStart.addSecs(m_minutesPerRow * 60);
}

SchedulerView::~SchedulerView() = default;

// Cuts the old model's connections first, so that its changes no longer rebuild this view. Slots
// run in the order they were connected: on a reset the layout is rebuilt before the selection is
// checked.
void SchedulerView::setModel(SchedulerModel *model)
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    m_actions->setModel(model);
    const auto changed = [this] {
        relayout();
        update();
    };
    connect(model, &QAbstractItemModel::modelReset, this, changed);
    connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::dataChanged, this, changed);
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        // The selected appointment may have gone with the re-read.
        if (m_selection.appointment != 0 && m_model->rowOf(m_selection.appointment) < 0)
            selectAppointment(0);
    });
    changed();
}

Qt::DayOfWeek SchedulerView::firstDayOfWeek() const
{
    return locale().firstDayOfWeek();
}

// The layout is rebuilt before the scrolling, because scrollToTime() needs the new row height and
// the range that placeScrollBar() sets.
void SchedulerView::setKind(Kind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    relayout();
    // The working day comes into sight, from earlier when a time cell before it is selected.
    const QDateTime &cell = m_selection.cellStart;
    // With work starting at 08:00, a cell at 06:00 scrolls to 06:00, while one at 14:00 scrolls to
    // 08:00.
    if (isTimeGrid())
        scrollToTime(cell.isValid() && !m_selection.cellAllDay ? std::min(cell.time(), workStart()) : workStart());
    update();
    Q_EMIT kindChanged();
}

// Keeps m_days valid, sorted, without duplicates and never empty; chosenDay() and the year painter
// search it by halves. The 5th, the 3rd and the 5th again become the 3rd and the 5th.
void SchedulerView::setSelectedDays(QList<QDate> days)
{
    days.removeIf([](const QDate &d) { return !d.isValid(); });
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    if (days.isEmpty())
        days = {Clock::today()};
    // Compared after the tidying, so the same days in another order cause no new layout and no
    // signal.
    if (days == m_days)
        return;
    m_days = days;
    relayout();
    update();
    Q_EMIT selectedDaysChanged();
}

QList<QDate> SchedulerView::shownDays() const
{
    return DaySelection::shown(m_kind, m_days, firstDayOfWeek(), m_yearMonths);
}

void SchedulerView::setShownResources(const QList<SchedulerResource> &resources)
{
    m_resources = resources;
    relayout();
    update();
}

// Lengths other than a year, a half and a quarter are ignored, and the old one stays.
void SchedulerView::setYearMonths(int months)
{
    if (months != 12 && months != 6 && months != 3)
        return;
    m_yearMonths = months;
    relayout();
    update();
}

// Selecting a cell gives up the appointment, since the selection shows cells only while its id is
// 0. An all-day cell runs from midnight to the next midnight; a time cell lasts one row, so with
// 30-minute rows 09:00 gives 09:00 to 09:30.
void SchedulerView::selectTimeCell(const QDateTime &start, qint64 resource, bool allDay)
{
    m_selection.cellAllDay = allDay;
    m_selection.cellStart = allDay ? QDateTime(start.date(), QTime(0, 0)) : start;
    m_selection.cellFinish = allDay ? m_selection.cellStart.addDays(1) : start.addSecs(m_minutesPerRow * 60);
    m_selection.cellResource = resource;
    m_selection.appointment = 0;
    update();
    Q_EMIT selectionChanged();
}

// An id of 0 clears the appointment, and the cell selected earlier shows again because its fields
// are left alone. An appointment with no box in the present layout is still selected by id, with
// an empty occurrence.
void SchedulerView::selectAppointment(qint64 id, const QDateTime &occurrenceStart)
{
    m_selection.appointment = id;
    const int item = id != 0 ? itemOf(id, occurrenceStart) : -1;
    m_selection.occurrence = item >= 0 ? items().at(item).occurrence : Occurrence();
    // The copied occurrence would otherwise keep a pointer that goes stale when the model changes.
    m_selection.occurrence.appointment = nullptr;
    update();
    Q_EMIT selectionChanged();
}

// The day of the picked occurrence, or else of the cell, but only if it is among the selected
// days; failing that, the first of them.
QDate SchedulerView::chosenDay() const
{
    const Occurrence &picked = m_selection.occurrence;
    const QDate day = m_selection.appointment != 0 && picked.start.isValid() ? picked.start.date()
                                                                            : m_selection.cellStart.date();
    return std::binary_search(m_days.begin(), m_days.end(), day) ? day : m_days.first();
}

// Rows must divide the day evenly: 15 is taken (1440 / 15 = 96 rows), 7 is refused with 5 minutes
// left over. Zero and less are turned away before the modulo.
void SchedulerView::setMinutesPerRow(int minutes)
{
    if (minutes <= 0 || 24 * 60 % minutes != 0 || minutes == m_minutesPerRow)
        return;
    // Read from the old layout before the row length changes, so the same time can be brought back
    // to the top. At 08:00 that is row 16 with 30-minute rows and row 32 with 15-minute ones.
    const QTime top = m_layout.timeAt(m_layout.timeTop() + scrollOffset());
    m_minutesPerRow = minutes;
    relayout();
    scrollToTime(top);
    update();
}

void SchedulerView::scrollToTime(const QTime &time)
{
    // Whole division goes back to the start of the row: 08:45 with 30-minute rows is 525 / 30 =
    // 17, the 08:30 row. The bar limits the value to its range, so the range has to be up to date.
    m_scroll->setValue((time.hour() * 60 + time.minute()) / m_minutesPerRow * m_layout.rowHeight());
}

// Layout: built again only when what it shows changed.

void SchedulerView::relayout()
{
    m_scroll->setVisible(isTimeGrid());
    if (!m_model) {
        m_layout = SchedulerLayout();
        return;
    }
    // Gathers everything the layout is built from. A setter that changes one of these has to call
    // relayout(), or drawing and hit testing go on with the old picture.
    SchedulerLayout::Frame frame;
    frame.kind = m_kind;
    frame.days = shownDays();
    frame.resources = m_resources;
    frame.firstDayOfWeek = firstDayOfWeek();
    frame.minutesPerRow = m_minutesPerRow;
    frame.yearMonths = m_yearMonths;
    frame.size = size();
    frame.scrollBarWidth = m_scroll->sizeHint().width();
    frame.metrics = SchedulerLayout::metricsOf(fontMetrics());
    m_layout = SchedulerLayout::build(frame, *m_model);
    // Needs the new layout, whose header height, row height and day height place the bar and set
    // its range.
    placeScrollBar();
    // Tells assistive tools that the boxes and cells under this view were rearranged; skipped when
    // none is listening.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
    Q_EMIT laidOut();
}

void SchedulerView::placeScrollBar()
{
    if (!isTimeGrid())
        return;
    const int scrollWidth = m_layout.frame().scrollBarWidth;
    const int visible = std::max(0, height() - m_layout.timeTop());
    m_scroll->setGeometry(width() - scrollWidth, m_layout.timeTop(), scrollWidth, visible);
    // The range ends where the last row meets the bottom edge: a day 960 high in a window of 400
    // scrolls to 560 at most. A day that fits gives 0.
    m_scroll->setRange(0, std::max(0, m_layout.dayHeight() - visible));
    m_scroll->setPageStep(visible);
    m_scroll->setSingleStep(m_layout.rowHeight());
}

// In widget coordinates, with the scroll taken off. An index outside the items gives a null
// rectangle.
QRect SchedulerView::itemRect(int item) const
{
    return item >= 0 && item < items().size() ? m_layout.toView(items().at(item).rect, scrollOffset()) : QRect();
}

void SchedulerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// The painter object lives for this one paint and borrows the layout and the selection, so nothing
// here may rebuild them meanwhile.
void SchedulerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    SchedulerPainter drawing(m_layout, m_selection, *this);
    drawing.setScroll(scrollOffset());
    drawing.setSelectedDays(m_days);
    drawing.setDragPreview(m_drag.preview(m_layout));
    drawing.paint(painter);
}

// Mouse and keyboard

void SchedulerView::pressAt(const QPoint &pos, Qt::KeyboardModifiers modifiers)
{
    // The hit is found and handed to the drag before anything is selected: hit.item is an index
    // into the present layout, and a new selected day in the year view rebuilds it.
    const Hit hit = hitTest(pos);
    m_drag.press(m_layout, hit, pos);
    switch (hit.kind) {
    case HitKind::Appointment: {
        const Occurrence &o = items().at(hit.item).occurrence;
        selectAppointment(o.appointment->id, o.start);
        break;
    }
    case HitKind::TimeCell:
        // Shift stretches the run within the same day and never shortens it. With 30-minute rows,
        // 10:00 to 10:30 becomes 10:00 to 12:30 after a press at 12:00, or 09:00 to 10:30 after
        // one at 09:00. The resource stays that of the earlier selection.
        if (modifiers & Qt::ShiftModifier && !m_selection.cellAllDay && m_selection.cellStart.date() == hit.start.date()) {
            m_selection.appointment = 0;
            m_selection.cellStart = std::min(m_selection.cellStart, hit.start);
            m_selection.cellFinish = std::max(m_selection.cellFinish, hit.start.addSecs(m_minutesPerRow * 60));
            update();
            Q_EMIT selectionChanged();
        } else {
            selectTimeCell(hit.start, hit.resource);
        }
        break;
    case HitKind::AllDayCell:
        selectTimeCell(hit.start, hit.resource, true);
        break;
    case HitKind::Day:
        // A day in the month or year view is selected as an all-day cell without a resource. The
        // year painter marks m_days instead, hence the extra step below.
        selectTimeCell(hit.start, 0, true);
        if (m_kind == Kind::Year)
            setSelectedDays({hit.start.date()});
        break;
    case HitKind::None:
        break;
    }
}

void SchedulerView::dragTo(const QPoint &pos)
{
    if (!m_drag.moveTo(m_layout, pos, scrollOffset(), QApplication::startDragDistance()))
        return;
    // Dragging over cells changes the selection as it goes. Dragging an appointment only moves its
    // outline here; the model is not touched until finishDrag().
    if (m_drag.mode() == SchedulerDrag::Mode::Cells && m_drag.start().isValid()) {
        m_selection.cellStart = m_drag.start();
        m_selection.cellFinish = m_drag.finish();
        Q_EMIT selectionChanged();
    }
    update();
}

void SchedulerView::finishDrag()
{
    // The drag is emptied before the rescheduling, which can change the model and repaint the
    // view; the outline must be gone by then.
    const SchedulerDrag drag = std::exchange(m_drag, {});
    if (drag.changesAppointment())
        m_actions->reschedule(drag.target(), drag.start(), drag.finish(), drag.resource());
    update();
}

void SchedulerView::mousePressEvent(QMouseEvent *event)
{
    // Typing is committed before the hit test and the selection. A commit can add an appointment,
    // which changes the layout and selects the new one; done later, it would replace what the user
    // just pressed.
    commitTyping();
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton)
        pressAt(event->position().toPoint(), event->modifiers());
}

void SchedulerView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->buttons() & Qt::LeftButton) {
        dragTo(pos);
        return;
    }
    const Hit hit = hitTest(pos);
    // Mouse tracking delivers moves without a button, so the cursor can show beforehand that an
    // edge of the box can be dragged.
    setCursor(hit.kind == HitKind::Appointment && hit.edge != 0 ? Qt::SizeVerCursor : Qt::ArrowCursor);
}

void SchedulerView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        finishDrag();
}

void SchedulerView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The second release still arrives after this event, and with the drag emptied finishDrag()
    // has nothing to reschedule.
    m_drag = {};
    const Hit hit = hitTest(event->position().toPoint());
    if (hit.kind == HitKind::Appointment) {
        const Occurrence &o = items().at(hit.item).occurrence;
        // Copied out first: `o` refers into the layout, which is rebuilt when the appointment
        // opened changes the model.
        const Target target = Target::of(o);
        selectAppointment(target.id, o.start);
        // A new appointment takes its time from the selection, which the first press of the double
        // click has set to this cell.
        m_actions->open(target);
    } else if (hit.kind == HitKind::TimeCell || hit.kind == HitKind::AllDayCell)
        newAppointment(hit.kind == HitKind::AllDayCell);
    else if (hit.kind == HitKind::Day && m_kind == Kind::Year) {
        // The day is set first, so the day view opens on it.
        setSelectedDays({hit.start.date()});
        setKind(Kind::Day);
    } else if (hit.kind == HitKind::Day)
        newAppointment(true);
}

// Keys handled here end here, even with nothing to act on. The rest go to the base class, so that
// parents can use them.
void SchedulerView::keyPressEvent(QKeyEvent *event)
{
    const qint64 selected = m_selection.appointment;
    switch (event->key()) {
    case Qt::Key_Delete:
        if (selected != 0)
            deleteAppointment(selected);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (selected != 0)
            openAppointment(selected);
        else
            newAppointment(m_selection.cellAllDay);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        moveCellSelection(event->key() == Qt::Key_Up ? -1 : 1);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        moveCellSideways(event->key() == Qt::Key_Left ? -1 : 1);
        return;
    case Qt::Key_Escape:
        selectAppointment(0);
        return;
    default:
        break;
    }
    const QString text = event->text();
    // Printable text without Ctrl, Alt or Meta begins an appointment in the selected cell, while
    // shortcuts such as Ctrl+C pass through.
    const bool typing = !text.isEmpty() && text.at(0).isPrint()
                        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typing && selected == 0 && m_kind != Kind::Year) {
        beginTyping(text);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Moves from the start of the run and leaves a single row selected. It stops at the ends of the
// day: half an hour before 00:00 falls on another date, so nothing happens.
void SchedulerView::moveCellSelection(int rows)
{
    const QDateTime &current = m_selection.cellStart;
    if (!isTimeGrid() || m_selection.cellAllDay || !current.isValid())
        return;
    const QDateTime start = current.addSecs(qint64(rows) * m_minutesPerRow * 60);
    if (start.date() != current.date())
        return;
    selectTimeCell(start, m_selection.cellResource);
    // The cell is in widget coordinates, so the part hidden is how far to scroll: a top of 40
    // under a timeTop of 60 scrolls back by 20.
    const QRect cell = timeCellRect(start, m_selection.cellResource);
    if (cell.top() < m_layout.timeTop())
        m_scroll->setValue(m_scroll->value() - (m_layout.timeTop() - cell.top()));
    else if (cell.bottom() > height())
        m_scroll->setValue(m_scroll->value() + cell.bottom() - height());
}

void SchedulerView::moveCellSideways(int steps)
{
    if (isTimeGrid()) {
        // Column by column: through the resources of a day, then to the next day.
        const qint64 resource = m_selection.cellResource;
        // A selection without a resource matches the first column of its day.
        const auto current = std::find_if(columns().begin(), columns().end(), [&](const Column &c) {
            return c.date == m_selection.cellStart.date() && (resource == 0 || c.resource == resource);
        });
        // With two resources, one step from Monday's second column leads to Tuesday's first. Past
        // either end, or when the cell is not among the columns, the selection stays.
        const qsizetype target = (current - columns().begin()) + steps;
        if (current == columns().end() || target < 0 || target >= columns().size())
            return;
        const Column &column = columns().at(target);
        selectTimeCell(QDateTime(column.date, m_selection.cellStart.time()), column.resource, m_selection.cellAllDay);
        return;
    }
    if (m_kind == Kind::Month) {
        const QDate day = m_selection.cellStart.date().addDays(steps);
        // A day outside the month grid has no rectangle, so the selection stops at the edge of the
        // days shown.
        if (!dayRect(day).isNull())
            selectTimeCell(QDateTime(day, QTime(0, 0)), 0, true);
    }
}

void SchedulerView::wheelEvent(QWheelEvent *event)
{
    // One wheel step is an angle of 120 and moves three rows; turning up gives a positive angle
    // and so lowers the value.
    if (isTimeGrid())
        m_scroll->setValue(m_scroll->value()
                           - event->angleDelta().y() / QWheelEvent::DefaultDeltasPerStep * 3 * m_layout.rowHeight());
    event->accept();
}

// Opened from the keyboard, the menu serves the present selection. Opened with the mouse, it first
// selects what lies under the pointer, as a left press would.
void SchedulerView::contextMenuEvent(QContextMenuEvent *event)
{
    commitTyping();
    const QPoint pos = event->reason() == QContextMenuEvent::Mouse ? event->pos() : QPoint(-1, -1);
    if (pos.x() >= 0) {
        const Hit hit = hitTest(pos);
        // A click inside the selected run keeps it, so that the menu works on all of it and not on
        // the one row.
        const bool keepCells = hit.kind == HitKind::TimeCell && m_selection.appointment == 0
                               && hit.start >= m_selection.cellStart && hit.start < m_selection.cellFinish;
        if (!keepCells)
            pressAt(pos, {});
        // pressAt() also began a drag, which must not go on once the menu has closed.
        m_drag = {};
    }
    const qint64 selected = m_selection.appointment;
    std::unique_ptr<QMenu> menu(selected != 0 ? createAppointmentMenu(selected) : createCellMenu());
    menu->exec(event->globalPos());
}

void SchedulerView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void SchedulerView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

// Typing into a time cell

void SchedulerView::beginTyping(const QString &text)
{
    // One editor at a time; text left in an earlier one is dropped.
    dropTyping();
    const bool allDay = m_selection.cellAllDay;
    QRect box = allDay ? allDayCellRect(m_selection.cellStart.date(), m_selection.cellResource)
                       : timeCellRect(m_selection.cellStart, m_selection.cellResource);
    // The selected cell is not on show, so there is nowhere to put an editor.
    if (box.isNull())
        return;
    if (allDay)
        box.setHeight(m_layout.lineHeight() + 2);
    // The cell typed in is kept: a refused text stays in its editor while
    // the user may pick other cells.
    m_typingInto = AppointmentActions::newAppointmentIn(selectedCell(), allDay);
    m_editor = new SchedulerCellEditor(this);
    connect(m_editor, &SchedulerCellEditor::accepted, this, &SchedulerView::commitTyping);
    connect(m_editor, &SchedulerCellEditor::cancelled, this, [this] {
        dropTyping();
        setFocus();
    });
    connect(m_editor, &SchedulerCellEditor::left, this, &SchedulerView::commitTyping);
    m_editor->setGeometry(box.adjusted(6, 0, -2, 0));
    // The key that began the typing is already the first text of the editor.
    m_editor->setText(text);
    m_editor->show();
    m_editor->setFocus(Qt::OtherFocusReason);
}

// The member is cleared before the editor is hidden, so commitTyping() finds no editor if it is
// called meanwhile. deleteLater() is needed because this can run inside one of the editor's own
// signals.
void SchedulerView::dropTyping()
{
    if (!m_editor)
        return;
    SchedulerCellEditor *editor = std::exchange(m_editor, nullptr);
    // Hiding takes the focus away, and the `left` signal would otherwise commit the text being
    // dropped.
    editor->disconnect(this);
    editor->hide();
    editor->deleteLater();
}

// Runs on Enter, on leaving the editor, on a mouse press and before a context menu; without an
// editor it does nothing.
void SchedulerView::commitTyping()
{
    if (!m_editor)
        return;
    const QString caption = m_editor->text().trimmed();
    // Focus stays where the user put it when the editor was left by a click
    // elsewhere; after Enter it returns to the cells.
    const bool typingHere = m_editor->hasFocus();
    // Blank text creates no appointment and just closes the editor.
    if (caption.isEmpty()) {
        dropTyping();
        if (typingHere)
            setFocus();
        return;
    }
    // A copy, so that each new try after a refusal starts from the cell as it was when typing
    // began.
    Appointment a = m_typingInto;
    a.caption = caption;
    qint64 added = 0;
    // A refusal keeps the editor and what was typed in it, to be put right.
    if (!Guard::run(this, [&] { added = m_model->addAppointment(a); })) {
        if (m_editor)
            m_editor->setFocus(Qt::OtherFocusReason);
        return;
    }
    dropTyping();
    if (typingHere)
        setFocus();
    selectAppointment(added);
}

// Edits, each on what it names: the occurrence selected when it is of that
// appointment, otherwise the appointment itself.

Target SchedulerView::targetOf(qint64 id) const
{
    Target target;
    target.id = id;
    // An id that is not the selected one says nothing about an occurrence, so the target is the
    // appointment as a whole.
    if (id == 0 || id != m_selection.appointment)
        return target;
    target = Target::of(m_selection.occurrence);
    // The selected occurrence is stored without its appointment pointer, so the id is put back by
    // hand.
    target.id = id;
    return target;
}

AppointmentActions::Cell SchedulerView::selectedCell() const
{
    return {m_selection.cellStart, m_selection.cellFinish, m_selection.cellResource, m_selection.cellAllDay};
}

// Offers the selected cell's date, or the first selected day if there is none. The date is applied
// before the kind, as the new view is laid out around it.
void SchedulerView::goToDate()
{
    const QDateTime &cell = m_selection.cellStart;
    GoToDateDialog dialog(cell.isValid() ? cell.date() : m_days.first(), m_kind, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    setSelectedDays({dialog.date()});
    setKind(dialog.kind());
}

QMenu *SchedulerView::createCellMenu()
{
    // The caller gets the menu to delete; contextMenuEvent() holds it until it has closed.
    QMenu *menu = m_actions->createCellMenu(selectedCell(), this);
    menu->addSeparator();
    addNavigation(menu);
    return menu;
}

void SchedulerView::addNavigation(QMenu *menu)
{
    const auto text = [](const char *id) { return SchedulerTexts::text(QString::fromLatin1(id)); };
    menu->addAction(text("scxpmToday"), this, &SchedulerView::goToToday);
    if (m_kind != Kind::Day) {
        // Held by value, so the action goes to the day the menu was opened on.
        const QDate day = m_selection.cellStart.date();
        menu->addAction(text("scxpmGotoThisDay"), this, [this, day] {
            setSelectedDays({day});
            setKind(Kind::Day);
        });
    }
    menu->addAction(text("scxpmGoToDate"), this, &SchedulerView::goToDate);
    using Choice = std::pair<int, const char *>;
    // Adds a set of choices that exclude one another, with the present one checked. `pick` and the
    // value are copied into each action, because they run long after this call has returned.
    const auto addChoices = [&](const QList<Choice> &choices, int current, auto pick) {
        menu->addSeparator();
        // Belongs to the menu and is deleted with it.
        auto *group = new QActionGroup(menu);
        for (const auto &[value, id] : choices) {
            QAction *action = menu->addAction(text(id), this, [pick, value] { pick(value); });
            action->setCheckable(true);
            action->setChecked(value == current);
            group->addAction(action);
        }
    };
    // These are the lengths that setYearMonths() accepts.
    if (m_kind == Kind::Year)
        addChoices({{12, "scxpmFullYear"}, {6, "scxpmHalfYear"}, {3, "scxpmQuarter"}}, m_yearMonths,
                   [this](int months) { setYearMonths(months); });
    // Each choice divides the 1440 minutes of a day, as setMinutesPerRow() demands: 6 minutes make
    // 240 rows.
    if (m_kind == Kind::Day)
        addChoices({{60, "scxpm60Minutes"}, {30, "scxpm30Minutes"}, {15, "scxpm15Minutes"}, {10, "scxpm10Minutes"},
                    {6, "scxpm6Minutes"}, {5, "scxpm5Minutes"}},
                   m_minutesPerRow, [this](int minutes) { setMinutesPerRow(minutes); });
}
