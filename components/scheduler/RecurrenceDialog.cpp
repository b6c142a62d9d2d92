// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/scheduler/RecurrenceDialog.h"

#include "ui_RecurrenceDialog.h"

#include "components/Clock.h"
#include "components/appointments/LeadTimes.h"
#include "components/appointments/SchedulerTexts.h"
#include "components/dialogs/Guard.h"
#include "components/dialogs/MessageBox.h"
#include "components/values/DateText.h"

#include <QButtonGroup>
#include <QLocale>

#include <limits>

using namespace Qt::StringLiterals;
using SchedulerTexts::plainText;
using SchedulerTexts::text;

namespace {

using P = RecurrencePattern;

// The two arrays run in parallel: entry i of one belongs to entry i of the other, so both must be
// extended together.
const int Positions[] = {1, 2, 3, 4, P::LastPosition};
const char *const PositionTexts[] = {"scxFirst", "scxSecond", "scxThird", "scxFourth", "scxLast"};

void fillPositions(QComboBox *combo)
{
    for (size_t i = 0; i < std::size(Positions); ++i)
        combo->addItem(text(PositionTexts[i]), Positions[i]);
}

// Any day, working day, weekend day, then the weekdays by name.
void fillDayKinds(QComboBox *combo)
{
    combo->addItem(text("scxDay"), int(P::DayKind::Day));
    combo->addItem(text("scxWeekday"), int(P::DayKind::WorkingDay));
    combo->addItem(text("scxWeekendday"), int(P::DayKind::WeekendDay));
    // Relies on the weekdays following Monday consecutively in DayKind: day 3, Wednesday in Qt's
    // numbering, becomes Monday + 2.
    for (int day = 1; day <= 7; ++day)
        combo->addItem(QLocale().dayName(day), int(P::DayKind::Monday) + day - 1);
}

void fillMonths(QComboBox *combo)
{
    // The month number is the item data, so reading a choice back does not depend on the index,
    // which is one lower.
    for (int month = 1; month <= 12; ++month)
        combo->addItem(QLocale().monthName(month), month);
}

// findData() gives -1 for a value not in the list, which would leave the combo box without a
// selection; the first item is taken instead.
void selectData(QComboBox *combo, int value)
{
    combo->setCurrentIndex(std::max(0, combo->findData(value)));
}

}

// The order matters: the lists must be filled before setPattern() can select in them, and the
// signals connected before it so that later edits keep page and duration in step. Until a caller
// sets its own pattern, the dialog shows a weekly one on today's weekday, from 08:00 to 08:30.
RecurrenceDialog::RecurrenceDialog(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::RecurrenceDialog>())
{
    ui->setupUi(this);
    applyTexts();
    fillChoices();
    setAccessibleNames();
    connectControls();
    setRemoveAllowed(false);
    RecurrencePattern weekly;
    const QDateTime now = QDateTime(Clock::today(), QTime(8, 0));
    weekly.weekDays = P::weekDayBit(now.date().dayOfWeek());
    setPattern(weekly, now, now.addSecs(30 * 60));
}

RecurrenceDialog::~RecurrenceDialog() = default;

void RecurrenceDialog::applyTexts()
{
    setWindowTitle(text("scxRecurrenceCaption"));
    ui->groupEventTime->setTitle(text("scxEventTime"));
    ui->labelStart->setText(text("scxStart"));
    ui->labelEnd->setText(text("scxEnd"));
    ui->labelDuration->setText(text("scxDuration"));
    ui->groupPattern->setTitle(text("scxRecurrencePattern"));
    ui->radioDaily->setText(text("scxDaily"));
    ui->radioWeekly->setText(text("scxWeekly"));
    ui->radioMonthly->setText(text("scxMonthly"));
    ui->radioYearly->setText(text("scxYearly"));
    ui->radioEveryNDays->setText(text("scxEvery"));
    ui->labelDays->setText(text("scxDay1"));
    ui->radioEveryWorkingDay->setText(text("scxEveryWeekDay"));
    ui->labelRecurEvery->setText(text("scxRecurEvery"));
    ui->labelWeeksOn->setText(text("scxWeeksOn"));
    ui->radioDayOfMonth->setText(text("scxDay"));
    ui->labelOfEveryByDay->setText(text("scxOfEvery"));
    ui->labelMonthsByDay->setText(text("scxMonths"));
    ui->radioMonthPosition->setText(text("scxThe"));
    ui->labelOfEveryByPosition->setText(text("scxOfEvery"));
    ui->labelMonthsByPosition->setText(text("scxMonths"));
    ui->radioYearDate->setText(text("scxEvery"));
    ui->radioYearPosition->setText(text("scxThe"));
    ui->labelOfMonth->setText(text("scxOf"));
    ui->groupRange->setTitle(text("scxRangeOfRecurrence"));
    ui->labelRangeStart->setText(text("scxStart1"));
    ui->radioNoEnd->setText(text("scxNoEndDate"));
    ui->radioEndAfter->setText(text("scxEndAfter"));
    ui->labelOccurrences->setText(text("scxOccurences"));
    ui->radioEndBy->setText(text("scxEndBy"));
    ui->buttonOk->setText(text("scxOk"));
    ui->buttonCancel->setText(text("scxCancel"));
    ui->buttonRemove->setText(text("scxRemoveRecur"));
    const std::array<QCheckBox *, 7> checks = weekDayChecks();
    // Weekday names come from the locale, not from the scheduler's texts. Qt counts days from 1
    // for Monday, the array from 0.
    for (int day = 1; day <= 7; ++day)
        checks[size_t(day - 1)]->setText(QLocale().dayName(day));
}

void RecurrenceDialog::fillChoices()
{
    for (const LeadTimes::Choice &choice : LeadTimes::choices())
        ui->comboDuration->addItem(choice.text, choice.minutes);
    // Taken while the list holds nothing but the named lengths. timesChanged() uses it as the
    // index of the one extra item, so nothing may be added to this list between the loop and this
    // line.
    m_namedDurations = ui->comboDuration->count();
    fillPositions(ui->comboMonthPosition);
    fillPositions(ui->comboYearPosition);
    fillDayKinds(ui->comboMonthDayKind);
    fillDayKinds(ui->comboYearDayKind);
    fillMonths(ui->comboYearDateMonth);
    fillMonths(ui->comboYearPositionMonth);
    ui->editStartTime->setDisplayFormat(u"HH:mm"_s);
    ui->editEndTime->setDisplayFormat(u"HH:mm"_s);
    ui->editRangeStart->setDisplayFormat(DateText::shortFormat());
    ui->editEndBy->setDisplayFormat(DateText::shortFormat());
}

// Labels in front of a control are its buddies; a control between two texts
// ("Ogni [3] giorni") is named for what it sets.
void RecurrenceDialog::setAccessibleNames()
{
    ui->labelStart->setBuddy(ui->editStartTime);
    ui->labelEnd->setBuddy(ui->editEndTime);
    ui->labelDuration->setBuddy(ui->comboDuration);
    ui->labelRangeStart->setBuddy(ui->editRangeStart);
    // Fields that exist twice, once by day and once by position, get different names, since a
    // screen reader user cannot tell them apart by where they stand.
    const std::pair<QWidget *, QString> named[] = {
        {ui->editStartTime, plainText("scxStart")},
        {ui->editEndTime, plainText("scxEnd")},
        {ui->comboDuration, plainText("scxDuration")},
        {ui->editRangeStart, plainText("scxStart1")},
        {ui->spinDays, u"Ogni quanti giorni"_s},
        {ui->spinWeeks, u"Ogni quante settimane"_s},
        {ui->spinDayOfMonth, u"Giorno del mese"_s},
        {ui->spinMonthsByDay, u"Ogni quanti mesi, per giorno"_s},
        {ui->comboMonthPosition, u"Quale giorno del mese"_s},
        {ui->comboMonthDayKind, u"Tipo di giorno del mese"_s},
        {ui->spinMonthsByPosition, u"Ogni quanti mesi, per posizione"_s},
        {ui->comboYearDateMonth, u"Mese della data"_s},
        {ui->spinYearDateDay, u"Giorno della data"_s},
        {ui->comboYearPosition, u"Quale giorno dell'anno"_s},
        {ui->comboYearDayKind, u"Tipo di giorno dell'anno"_s},
        {ui->comboYearPositionMonth, u"Mese, per posizione"_s},
        {ui->spinCount, u"Numero di occorrenze"_s},
        {ui->editEndBy, u"Data di fine"_s},
    };
    for (const auto &[widget, name] : named)
        widget->setAccessibleName(name);
}

void RecurrenceDialog::connectControls()
{
    // Auto-exclusive radios take every radio below their parent as one set,
    // the pages' own radios included: clicking the chosen kind of pattern
    // would then clear it. Each set is a group of its own.
    const QList<QList<QAbstractButton *>> sets{
        {ui->radioDaily, ui->radioWeekly, ui->radioMonthly, ui->radioYearly},
        {ui->radioEveryNDays, ui->radioEveryWorkingDay},
        {ui->radioDayOfMonth, ui->radioMonthPosition},
        {ui->radioYearDate, ui->radioYearPosition},
        {ui->radioNoEnd, ui->radioEndAfter, ui->radioEndBy},
    };
    for (const QList<QAbstractButton *> &set : sets) {
        // A QButtonGroup is exclusive by default and does not own its buttons; the dialog owns the
        // group.
        auto *group = new QButtonGroup(this);
        for (QAbstractButton *button : set)
            group->addButton(button);
    }
    // A change of kind fires toggled twice, for the button going off and the one going on.
    // showFrequency() looks at which button is checked rather than at the signal, so the extra
    // call does no harm.
    for (QRadioButton *radio : {ui->radioDaily, ui->radioWeekly, ui->radioMonthly, ui->radioYearly})
        connect(radio, &QRadioButton::toggled, this, Guard::slot(this, &RecurrenceDialog::showFrequency));
    // activated is sent for a choice by the user only. timesChanged() sets the current index
    // itself, and with currentIndexChanged that would run durationChosen() in turn.
    connect(ui->comboDuration, &QComboBox::activated, this, Guard::slot(this, &RecurrenceDialog::durationChosen));
    connect(ui->editStartTime, &QTimeEdit::timeChanged, this, Guard::slot(this, &RecurrenceDialog::timesChanged));
    connect(ui->editEndTime, &QTimeEdit::timeChanged, this, Guard::slot(this, &RecurrenceDialog::timesChanged));
    connect(ui->buttonOk, &QPushButton::clicked, this, Guard::slot(this, &RecurrenceDialog::accept));
    connect(ui->buttonCancel, &QPushButton::clicked, this, Guard::slot(this, [this] { reject(); }));
    connect(ui->buttonRemove, &QPushButton::clicked, this, Guard::slot(this, &RecurrenceDialog::removeRecurrence));
}

// Pages and buttons are paired by index, so the two arrays must keep the same order.
void RecurrenceDialog::showFrequency()
{
    QWidget *pages[] = {ui->pageDaily, ui->pageWeekly, ui->pageMonthly, ui->pageYearly};
    const QRadioButton *radios[] = {ui->radioDaily, ui->radioWeekly, ui->radioMonthly, ui->radioYearly};
    for (size_t i = 0; i < std::size(radios); ++i)
        if (radios[i]->isChecked())
            ui->stackPattern->setCurrentWidget(pages[i]);
}

// Splits the chosen length into whole days and a rest that the end time can express. From 08:00,
// 3000 minutes give 2 full days and 120 minutes, so the end time becomes 10:00. For 1440 minutes
// the rest is 0 and the end time equals the start time.
void RecurrenceDialog::durationChosen()
{
    const int minutes = ui->comboDuration->currentData().toInt();
    // Must be set before the end time: changing that time runs timesChanged(), which measures the
    // length through finish() and so through m_fullDays.
    m_fullDays = minutes / (24 * 60);
    ui->editEndTime->setTime(ui->editStartTime->time().addSecs(60 * (minutes % (24 * 60))));
    timesChanged(); // also when the end time stays, as for a whole day
}

// The duration follows the times; one that no item lists shows as typed text
// of its own, so the list never claims a length that is not the real one.
void RecurrenceDialog::timesChanged()
{
    // Measured from the dates and times combined, so whole days count as well as the difference
    // between the two clock times.
    const int minutes = int(start().secsTo(finish()) / 60);
    const int custom = m_namedDurations;
    // At most one extra item exists, right after the named ones. The old one goes before the
    // search, so that a length no longer in use neither matches nor stays in the list.
    if (ui->comboDuration->count() > custom)
        ui->comboDuration->removeItem(custom);
    const int found = ui->comboDuration->findData(minutes);
    if (found >= 0) {
        ui->comboDuration->setCurrentIndex(found);
        return;
    }
    ui->comboDuration->addItem(LeadTimes::text(minutes), minutes);
    ui->comboDuration->setCurrentIndex(custom);
}

void RecurrenceDialog::setPositionChoice(QComboBox *position, QComboBox *kind, const RecurrencePattern &pattern)
{
    selectData(position, pattern.position);
    selectData(kind, int(pattern.dayKind));
}

// Loads everything the dialog edits. The pattern is also kept as m_original, which pattern() needs
// for the removed occurrences and confirmPattern() to see whether the rule was changed.
void RecurrenceDialog::setPattern(const RecurrencePattern &pattern, const QDateTime &start, const QDateTime &finish)
{
    m_original = pattern;
    QRadioButton *frequencies[] = {ui->radioDaily, ui->radioWeekly, ui->radioMonthly, ui->radioYearly};
    // The enum value is the index, so this array must follow the order of
    // RecurrencePattern::Frequency.
    frequencies[int(pattern.frequency)]->setChecked(true);
    // Called directly because toggled is not sent when the right button was already checked, and
    // the page might then not match.
    showFrequency();
    // Pages not in use show values matching the start, as a starting point.
    showDailyAndWeekly(pattern, start.date());
    showMonthlyAndYearly(pattern, start.date());
    // Comes before the times, because showTimes() ends in timesChanged(), which builds the start
    // from the date set here.
    showRange(pattern, start.date());
    showTimes(start, finish);
}

// Monday first, so that Qt's day number minus 1 is the index. The loops that label, show and read
// the boxes all depend on this order.
std::array<QCheckBox *, 7> RecurrenceDialog::weekDayChecks() const
{
    return {ui->checkMonday, ui->checkTuesday,  ui->checkWednesday, ui->checkThursday,
            ui->checkFriday, ui->checkSaturday, ui->checkSunday};
}

void RecurrenceDialog::showDailyAndWeekly(const RecurrencePattern &pattern, const QDate &start)
{
    const bool daily = pattern.frequency == P::Frequency::Daily;
    const bool weekly = pattern.frequency == P::Frequency::Weekly;
    (pattern.everyWorkingDay ? ui->radioEveryWorkingDay : ui->radioEveryNDays)->setChecked(true);
    // An interval belongs to its own kind only: a weekly pattern with interval 3 shows 3 for the
    // weeks and leaves the days at 1.
    ui->spinDays->setValue(daily ? pattern.interval : 1);
    ui->spinWeeks->setValue(weekly ? pattern.interval : 1);
    // A pattern that is not weekly, or a weekly one with no day set, ticks the weekday of the
    // start, so the page does not open with nothing ticked.
    const int weekDays = weekly && pattern.weekDays ? pattern.weekDays : P::weekDayBit(start.dayOfWeek());
    const std::array<QCheckBox *, 7> checks = weekDayChecks();
    for (int day = 1; day <= 7; ++day)
        checks[size_t(day - 1)]->setChecked(weekDays & P::weekDayBit(day));
}

void RecurrenceDialog::showMonthlyAndYearly(const RecurrencePattern &pattern, const QDate &start)
{
    const bool monthly = pattern.frequency == P::Frequency::Monthly;
    const bool yearly = pattern.frequency == P::Frequency::Yearly;
    // byPosition has a meaning only for monthly and yearly patterns; for the other kinds both
    // pages open on the plain date.
    const bool byPosition = (monthly || yearly) && pattern.byPosition;
    (byPosition ? ui->radioMonthPosition : ui->radioDayOfMonth)->setChecked(true);
    (byPosition ? ui->radioYearPosition : ui->radioYearDate)->setChecked(true);
    // Both pages get the same day. A weekly series starting on the 17th offers 17, and so does a
    // monthly one set by position, whose own dayOfMonth is not in use.
    const int dayOfMonth = (monthly || yearly) && !pattern.byPosition ? pattern.dayOfMonth : start.day();
    ui->spinDayOfMonth->setValue(dayOfMonth);
    ui->spinYearDateDay->setValue(dayOfMonth);
    ui->spinMonthsByDay->setValue(monthly ? pattern.interval : 1);
    ui->spinMonthsByPosition->setValue(monthly ? pattern.interval : 1);
    // Without a position in use, the combo boxes show the defaults of a fresh RecurrencePattern
    // rather than stale fields of this one.
    const RecurrencePattern positioned = byPosition ? pattern : RecurrencePattern{};
    setPositionChoice(ui->comboMonthPosition, ui->comboMonthDayKind, positioned);
    setPositionChoice(ui->comboYearPosition, ui->comboYearDayKind, positioned);
    const int month = yearly ? pattern.month : start.month();
    selectData(ui->comboYearDateMonth, month);
    selectData(ui->comboYearPositionMonth, month);
}

void RecurrenceDialog::showRange(const RecurrencePattern &pattern, const QDate &start)
{
    ui->editRangeStart->setDate(start);
    QRadioButton *ends[] = {ui->radioNoEnd, ui->radioEndAfter, ui->radioEndBy};
    // Indexed by the enum value, so the order must be that of RecurrencePattern::End.
    ends[int(pattern.end)]->setChecked(true);
    ui->spinCount->setValue(pattern.count);
    // A series without an end date proposes one month after its start, ready for when the user
    // switches to that option.
    ui->editEndBy->setDate(pattern.until.isValid() ? pattern.until : start.addMonths(1));
}

void RecurrenceDialog::showTimes(const QDateTime &start, const QDateTime &finish)
{
    {
        // Without the blockers, setting the start time would run timesChanged() while the end time
        // and m_fullDays still belong to the previous values. The single call at the end sees all
        // of them updated.
        const QSignalBlocker quietStart(ui->editStartTime);
        const QSignalBlocker quietEnd(ui->editEndTime);
        ui->editStartTime->setTime(start.time());
        ui->editEndTime->setTime(finish.time());
    }
    // Lengths of a day and more are kept, the end time alone cannot say them.
    m_fullDays = std::max<qint64>(0, start.secsTo(finish)) / (24 * 3600);
    timesChanged();
}

// The start of the range doubles as the date of the first occurrence, so moving the range moves
// the appointment.
QDateTime RecurrenceDialog::start() const
{
    return QDateTime(ui->editRangeStart->date(), ui->editStartTime->time());
}

// Puts the finish together from the start date, m_fullDays and the end time. With no full days,
// 23:00 to 00:30 first lands before the start and is moved to the next day. Equal times are left
// alone: they mean no length with 0 full days and 24 hours with 1.
QDateTime RecurrenceDialog::finish() const
{
    const QDateTime begin = start();
    QDateTime end(begin.date().addDays(m_fullDays), ui->editEndTime->time());
    if (end < begin)
        end = end.addDays(1);
    return end;
}

// Only the fields of the chosen kind of pattern are read; the others keep
// their defaults, so equal choices give equal patterns.
RecurrencePattern RecurrenceDialog::pattern() const
{
    RecurrencePattern p;
    // Removed occurrences cannot be edited here, so they are carried over. Once confirmPattern()
    // has cleared them in m_original, this returns the pattern without them.
    p.removed = m_original.removed;
    if (ui->radioDaily->isChecked() || ui->radioWeekly->isChecked())
        readDailyOrWeekly(p);
    else
        readMonthlyOrYearly(p);
    if (ui->radioEndAfter->isChecked()) {
        p.end = P::End::AfterCount;
        p.count = ui->spinCount->value();
    } else if (ui->radioEndBy->isChecked()) {
        p.end = P::End::ByDate;
        p.until = ui->editEndBy->date();
    }
    return p;
}

void RecurrenceDialog::readDailyOrWeekly(RecurrencePattern &p) const
{
    if (ui->radioDaily->isChecked()) {
        p.frequency = P::Frequency::Daily;
        p.everyWorkingDay = ui->radioEveryWorkingDay->isChecked();
        // The hidden meaning of the day count is dropped when every working day is chosen: a
        // number left in the spin box must not make two equal choices differ.
        p.interval = p.everyWorkingDay ? 1 : ui->spinDays->value();
        return;
    }
    p.frequency = P::Frequency::Weekly;
    p.interval = ui->spinWeeks->value();
    const std::array<QCheckBox *, 7> checks = weekDayChecks();
    // Ticked days are added as bits. With none ticked no bit is added, the case confirmPattern()
    // refuses.
    for (int day = 1; day <= 7; ++day)
        if (checks[size_t(day - 1)]->isChecked())
            p.weekDays |= P::weekDayBit(day);
}

// Each value has one control for the month page and one for the year page, so the kind must be
// settled first to choose between them. Anything not monthly is read as yearly. A yearly pattern
// sets a month and leaves the interval at its default.
void RecurrenceDialog::readMonthlyOrYearly(RecurrencePattern &p) const
{
    const bool monthly = ui->radioMonthly->isChecked();
    p.frequency = monthly ? P::Frequency::Monthly : P::Frequency::Yearly;
    p.byPosition = (monthly ? ui->radioMonthPosition : ui->radioYearPosition)->isChecked();
    if (monthly)
        p.interval = (p.byPosition ? ui->spinMonthsByPosition : ui->spinMonthsByDay)->value();
    else
        p.month = (p.byPosition ? ui->comboYearPositionMonth : ui->comboYearDateMonth)->currentData().toInt();
    if (p.byPosition) {
        p.position = (monthly ? ui->comboMonthPosition : ui->comboYearPosition)->currentData().toInt();
        p.dayKind = P::DayKind((monthly ? ui->comboMonthDayKind : ui->comboYearDayKind)->currentData().toInt());
    } else {
        p.dayOfMonth = (monthly ? ui->spinDayOfMonth : ui->spinYearDateDay)->value();
    }
}

void RecurrenceDialog::setRemoveAllowed(bool allowed)
{
    ui->buttonRemove->setVisible(allowed);
}

// Calls the base class on purpose: this class's accept() would reset m_removed and check a pattern
// that is about to be discarded.
void RecurrenceDialog::removeRecurrence()
{
    m_removed = true;
    QDialog::accept();
}

// Whether an occurrence lasts longer than the shortest time between two
// starts, so that occurrences would overlap; the first two years tell.
bool RecurrenceDialog::longerThanItsRepeat(RecurrencePattern pattern) const
{
    // The gap left by a removed occurrence would make the distance between its neighbours look
    // longer than the rule's own. The parameter is a copy, so the caller's list stays intact.
    pattern.removed.clear();
    const QDateTime first = start();
    const QList<SeriesOccurrence> found = Recurrence::occurrences(pattern, first, finish(), first, first.addYears(2));
    // With fewer than two occurrences this value stays, the comparison below is false, and a
    // single occurrence is never refused for its length.
    qint64 shortest = std::numeric_limits<qint64>::max();
    for (qsizetype i = 1; i < found.size(); ++i)
        shortest = std::min(shortest, found[i - 1].start.secsTo(found[i].start));
    // Occurrences may touch: a daily one lasting 24 hours is 86400 seconds against 86400 and
    // passes, one of 25 hours is refused. Starts on Monday and Wednesday each week are 2 and 5
    // days apart, so 2 days is the limit.
    return first.secsTo(finish()) > shortest;
}

// A pattern that gives nothing, or whose occurrences would overlap, is refused; a day some months lack is
// explained; changing a pattern that has removed occurrences drops them,
// which is asked first. False keeps the dialog open.
bool RecurrenceDialog::confirmPattern(const RecurrencePattern &pattern)
{
    const bool noWeekDays = pattern.frequency == P::Frequency::Weekly && pattern.weekDays == 0;
    // An end date equal to the start date is accepted. Both refusals come before the overlap test,
    // so that test does not have to work through a rule already known to be wrong.
    if (noWeekDays || (pattern.end == P::End::ByDate && pattern.until < start().date())) {
        MessageBox::notice(this, text("scxWrongPattern"));
        return false;
    }
    if (longerThanItsRepeat(pattern)) {
        MessageBox::notice(this, text("scxInvalidRecurrenceDuration"));
        return false;
    }
    const bool byDay = !pattern.byPosition && (pattern.frequency == P::Frequency::Monthly
                                               || pattern.frequency == P::Frequency::Yearly);
    // A monthly series is measured against February's 28 days, a yearly one against its own month
    // in a year that is not a leap year. So 29 February is explained because 29 > 28, while 30
    // April is not.
    const int shortest = pattern.frequency == P::Frequency::Yearly ? QDate(2027, pattern.month, 1).daysInMonth() : 28;
    // This only informs; the pattern goes on to the next check.
    if (byDay && pattern.dayOfMonth > shortest)
        MessageBox::information(this, text("scxReplaceOccurrenceDate").replace(u"%s"_s, QString::number(pattern.dayOfMonth)));
    // The removed lists are made equal so that the comparison sees differences in the rule alone.
    RecurrencePattern unchanged = m_original;
    unchanged.removed = pattern.removed;
    if (!pattern.removed.isEmpty() && !(unchanged == pattern)) {
        if (MessageBox::question(this, text("scxConfirmLostExceptions")) == MessageBox::Answer::No)
            return false;
        // Clears the stored list, not the parameter, so the caller must fetch pattern() again
        // after the dialog closes to get the result without the removed occurrences.
        m_original.removed.clear();
    }
    return true;
}

// The flag is reset so that an ordinary OK never reports a removal. When the pattern is refused
// the base class is not called, and the dialog stays open with the user's input.
void RecurrenceDialog::accept()
{
    m_removed = false;
    if (confirmPattern(pattern()))
        QDialog::accept();
}
