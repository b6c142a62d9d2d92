// SPDX-License-Identifier: GPL-3.0-or-later
#include "SchedulerTimes.h"
#include "components/appointments/SchedulerTexts.h"
#include "components/dialogs/MessageBox.h"
#include "components/scheduler/OccurrenceChoiceDialog.h"
#include "components/scheduler/RecurrenceDialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>

using namespace Qt::StringLiterals;
using P = RecurrencePattern;

// Patterns are written with designated initializers naming only what differs
// from the defaults; GCC 12 warns about the members left to their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// The recurrence dialog shows a pattern and gives back what it shows, and
// the occurrence-or-series question takes its wording from the texts table.
class TestRecurrenceDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test function, so the locale, the message test mode
    // and the texts are in place before any dialog is built.
    void initTestCase()
    {
        // Fixes the locale so that results do not depend on the machine running the tests.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        MessageBox::setTestMode(true);
        // The tests compare these texts letter for letter, so a change here needs the same change
        // in the checks. Two of them are completed at run time: %s receives the day of the month,
        // and the minutes suffix follows a number, as in "90 minuti".
        SchedulerTexts::install({
            {u"scxRecurrenceCaption"_s, u"Evento ricorrente"_s},
            {u"scxRecurrencePattern"_s, u" Ricorrenza del modello "_s},
            {u"scxWeekly"_s, u"&Settimana"_s},
            {u"scxWrongPattern"_s, u"The recurrence pattern is not valid."_s},
            {u"scxInvalidRecurrenceDuration"_s, u"The duration is too long."_s},
            {u"scxReplaceOccurrenceDate"_s, u"Some months have fewer than %s days."_s},
            {u"scxConfirmLostExceptions"_s, u"Any exceptions associated with this recurring event will be lost. Is this OK?"_s},
            {u"scxEditTypeDialogCaption"_s, u"Apre tutta la serire"_s},
            {u"scxEditTypeOccurrenceLabel"_s, u"Apre solo questo evento"_s},
            {u"scxDeleteTypeDialogCaption"_s, u"Confermi cancellazione"_s},
            {u"scxDeleteTypeSeriesLabel"_s, u"Cancella tutta la serire"_s},
            {u"scxDeleteRecurringEventDescription"_s, u"Sei sicuro?"_s},
            {u"scxTime1h"_s, u"1 ora"_s},
            {u"scxTime1d"_s, u"1 giorno"_s},
            {u"scxSuffixMinutes"_s, u"minuti"_s},
        });
    }

    // There is no column for an expected result: what is put into the dialog is also what must
    // come out of it.
    void showsAndReturnsThePattern_data()
    {
        QTest::addColumn<RecurrencePattern>("pattern");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("finish");

        QTest::newRow("every 3 days, no end") << P{.frequency = P::Frequency::Daily, .interval = 3}
                                               << at("2027-01-30T23:00") << at("2027-01-31T01:00");
        QTest::newRow("every working day, 20 times")
            << P{.frequency = P::Frequency::Daily, .everyWorkingDay = true, .end = P::End::AfterCount, .count = 20}
            << at("2027-01-08T08:30") << at("2027-01-08T09:00");
        QTest::newRow("every 2 weeks on Tuesday and Thursday, until a date")
            << P{.frequency = P::Frequency::Weekly, .interval = 2, .weekDays = P::weekDayBit(2) | P::weekDayBit(4),
                 .end = P::End::ByDate, .until = QDate(2027, 6, 30)}
            << at("2027-01-05T09:00") << at("2027-01-05T09:45");
        QTest::newRow("the 31st every month")
            << P{.frequency = P::Frequency::Monthly, .dayOfMonth = 31} << at("2027-01-31T12:00") << at("2027-01-31T13:00");
        QTest::newRow("last working day every 3 months")
            << P{.frequency = P::Frequency::Monthly, .interval = 3, .byPosition = true, .position = P::LastPosition,
                 .dayKind = P::DayKind::WorkingDay}
            << at("2027-01-29T17:00") << at("2027-01-29T17:30");
        // From 29 February 10:00 to 2 March 11:00 is 49 hours, so the finish must come back with
        // its own date and not just its time of day.
        QTest::newRow("29 February yearly, over two days")
            << P{.frequency = P::Frequency::Yearly, .dayOfMonth = 29, .month = 2} << at("2028-02-29T10:00")
            << at("2028-03-02T11:00");
        // The removed date has to come through accept() as well, because nothing in the pattern
        // was changed.
        QTest::newRow("second Sunday of May, keeping a removed occurrence")
            << P{.frequency = P::Frequency::Yearly, .byPosition = true, .month = 5, .position = 2,
                 .dayKind = P::DayKind::Sunday, .removed = {at("2028-05-14T12:00")}}
            << at("2027-05-09T12:00") << at("2027-05-09T15:00");
    }

    // Reads the pattern both before and after accept(), since accepting an untouched dialog must
    // not alter what it gives back.
    void showsAndReturnsThePattern()
    {
        QFETCH(RecurrencePattern, pattern);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, finish);
        RecurrenceDialog dialog;
        dialog.setPattern(pattern, start, finish);
        QVERIFY(dialog.pattern() == pattern);
        QCOMPARE(dialog.start(), start);
        QCOMPARE(dialog.finish(), finish);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.recurrenceRemoved());
        QVERIFY(dialog.pattern() == pattern);
    }

    // Driven through its controls as a user does.
    void editsThroughTheControls()
    {
        // Starts from a daily pattern and switches to weekly, so the weekly controls are used
        // without having been given a weekly pattern first.
        RecurrenceDialog dialog;
        dialog.setPattern(P{.frequency = P::Frequency::Daily}, at("2027-03-01T09:00"), at("2027-03-01T10:00"));
        QCOMPARE(dialog.windowTitle(), u"Evento ricorrente"_s);
        // Controls are found by object name, and findChild() returns null when the name does not
        // match. Renaming a control in the dialog therefore breaks these tests at the line that
        // uses the pointer.
        auto *weekly = dialog.findChild<QAbstractButton *>(u"radioWeekly"_s);
        QCOMPARE(weekly->text(), u"&Settimana"_s);
        weekly->click();
        dialog.findChild<QCheckBox *>(u"checkFriday"_s)->click();
        dialog.findChild<QSpinBox *>(u"spinWeeks"_s)->setValue(3);
        dialog.findChild<QAbstractButton *>(u"radioEndAfter"_s)->click();
        dialog.findChild<QSpinBox *>(u"spinCount"_s)->setValue(4);
        // 1 March 2027 is a Monday: the start's weekday comes preselected.
        const P expected{.frequency = P::Frequency::Weekly, .interval = 3,
                         .weekDays = P::weekDayBit(1) | P::weekDayBit(5), .end = P::End::AfterCount, .count = 4};
        // Monday was never clicked; its bit comes from the start date, and the click added Friday
        // to it.
        QVERIFY(dialog.pattern() == expected);
    }

    // The chosen kind of pattern stays chosen when its button is clicked
    // again, and what is given back is what shows.
    void clickingTheChosenKindKeepsIt_data()
    {
        // The frequency travels as an int and is cast back in the test, so a failure prints a
        // plain number.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("frequency");
        QTest::newRow("daily") << u"radioDaily"_s << int(P::Frequency::Daily);
        QTest::newRow("weekly") << u"radioWeekly"_s << int(P::Frequency::Weekly);
        QTest::newRow("monthly") << u"radioMonthly"_s << int(P::Frequency::Monthly);
        QTest::newRow("yearly") << u"radioYearly"_s << int(P::Frequency::Yearly);
    }

    void clickingTheChosenKindKeepsIt()
    {
        QFETCH(QString, button);
        QFETCH(int, frequency);
        RecurrenceDialog dialog;
        // 14 December 2026 is a Monday, matching the weekday set here, so the weekly row has a
        // valid day from the beginning.
        dialog.setPattern(P{.frequency = P::Frequency(frequency), .weekDays = P::weekDayBit(1)},
                          at("2026-12-14T09:00"), at("2026-12-14T10:00"));
        // The dialog is shown because the click below is a mouse event sent to the widget at its
        // place in the window, unlike click(), which calls the button directly.
        dialog.show();
        auto *radio = dialog.findChild<QAbstractButton *>(button);
        QTest::mouseClick(radio, Qt::LeftButton);
        // Clicking a button that is already chosen must neither clear it nor leave the dialog
        // showing one kind and returning another.
        QVERIFY(radio->isChecked());
        QCOMPARE(int(dialog.pattern().frequency), frequency);
    }

    // The duration list follows the times, with a length of the user's own
    // shown as such; picking a length moves the end, past midnight and by days too.
    void durationFollowsTheTimes()
    {
        // From 09:00 to 10:30 matches none of the listed lengths, so the list shows an entry made
        // from the number of minutes.
        RecurrenceDialog dialog;
        dialog.setPattern(P{.frequency = P::Frequency::Daily}, at("2027-03-01T09:00"), at("2027-03-01T10:30"));
        auto *duration = dialog.findChild<QComboBox *>(u"comboDuration"_s);
        QCOMPARE(duration->currentText(), u"90 minuti"_s);
        duration->setCurrentIndex(duration->findText(u"1 ora"_s));
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user, so the test emits it to stand for that choice.
        Q_EMIT duration->activated(duration->currentIndex());
        QCOMPARE(dialog.finish(), at("2027-03-01T10:00"));
        // The entry for the user's own length goes away once a listed length is chosen.
        QCOMPARE(duration->findText(u"90 minuti"_s), -1);
        // The position is looked up again by text, because removing the extra entry may have moved
        // the others.
        duration->setCurrentIndex(duration->findText(u"1 giorno"_s));
        Q_EMIT duration->activated(duration->currentIndex());
        // One day moves the finish to the next date at the start's hour: 09:00 on 2 March.
        QCOMPARE(dialog.finish(), at("2027-03-02T09:00"));
    }

    void refusesAPatternWithoutDays()
    {
        RecurrenceDialog dialog;
        // Monday is the only day set, so the click on its box clears it and leaves a weekly
        // pattern with no day at all.
        dialog.setPattern(P{.weekDays = P::weekDayBit(1)}, at("2027-03-01T09:00"), at("2027-03-01T10:00"));
        dialog.findChild<QCheckBox *>(u"checkMonday"_s)->click();
        // Empties the list of recorded messages, so the first one read after accept() comes from
        // this accept().
        MessageBox::takeShown();
        dialog.accept();
        // Rejected is also the result a new QDialog begins with, so this shows that accept() did
        // not complete.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // value(0) gives an empty message when none was recorded, so the comparison fails cleanly
        // instead of reading past the end.
        QCOMPARE(MessageBox::takeShown().value(0).text, u"The recurrence pattern is not valid."_s);
    }

    // Mondays and Tuesdays a week apart still meet after a day: a two-day
    // occurrence would overlap the next one.
    void refusesOccurrencesLongerThanTheirRepeat()
    {
        // The shortest gap between occurrences sets the limit: Monday to Tuesday is 24 hours,
        // although the pattern repeats weekly. Exactly 24 hours is accepted, because one ends as
        // the next begins; 48 hours is refused.
        RecurrenceDialog dialog;
        dialog.setPattern(P{.weekDays = P::weekDayBit(1) | P::weekDayBit(2)}, at("2027-03-01T09:00"),
                          at("2027-03-02T09:00"));
        MessageBox::takeShown();
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(MessageBox::takeShown().isEmpty());

        dialog.setPattern(P{.weekDays = P::weekDayBit(1) | P::weekDayBit(2)}, at("2027-03-01T09:00"),
                          at("2027-03-03T09:00"));
        // The earlier accept() left the result at Accepted, and a refused one does not change it,
        // so it is reset for the check below to mean anything.
        dialog.setResult(QDialog::Rejected);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(MessageBox::takeShown().value(0).text, u"The duration is too long."_s);
    }

    void warnsOfMonthsWithoutTheDay()
    {
        // This message informs and does not refuse: the dialog is accepted all the same. The 30 in
        // the text is the chosen day put in place of %s; February is the month that lacks it.
        RecurrenceDialog dialog;
        dialog.setPattern(P{.frequency = P::Frequency::Monthly, .dayOfMonth = 30}, at("2027-01-30T09:00"),
                          at("2027-01-30T10:00"));
        MessageBox::takeShown();
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(MessageBox::takeShown().value(0).text, u"Some months have fewer than 30 days."_s);
    }

    // Changing a series that has removed occurrences asks first; saying no
    // keeps the dialog open, saying yes drops them.
    void changedPatternDropsRemovedOccurrencesOnlyWhenConfirmed()
    {
        // The removed date is the second day of a daily series. Going to every two days changes
        // the pattern it belonged to, which is what brings up the question.
        const P original{.frequency = P::Frequency::Daily, .removed = {at("2027-03-02T09:00")}};
        RecurrenceDialog dialog;
        dialog.setPattern(original, at("2027-03-01T09:00"), at("2027-03-01T10:00"));
        dialog.findChild<QSpinBox *>(u"spinDays"_s)->setValue(2);
        // Answers are queued before accept(), which takes one when it asks; no message box waits
        // for a click.
        MessageBox::setNextAnswers({MessageBox::Answer::No});
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // After No the removed date is still there, and so is the user's edit, so the second
        // accept() has to ask again.
        QCOMPARE(dialog.pattern().removed, original.removed);

        MessageBox::setNextAnswers({MessageBox::Answer::Yes});
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.pattern().removed.isEmpty());
        QCOMPARE(dialog.pattern().interval, 2);
    }

    // Removing the recurrence also closes the dialog as Accepted, so a caller has to look at
    // recurrenceRemoved() before using the pattern.
    void removeRecurrence()
    {
        RecurrenceDialog dialog;
        dialog.setRemoveAllowed(true);
        dialog.findChild<QAbstractButton *>(u"buttonRemove"_s)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.recurrenceRemoved());
    }

    // Both purposes use the same dialog and controls with different texts. The single occurrence
    // is chosen at first, so confirming without a choice affects one event and not the whole
    // series.
    void occurrenceOrSeriesQuestion()
    {
        OccurrenceChoiceDialog open(OccurrenceChoiceDialog::Purpose::Open);
        QCOMPARE(open.windowTitle(), u"Apre tutta la serire"_s);
        QCOMPARE(open.findChild<QAbstractButton *>(u"radioOccurrence"_s)->text(), u"Apre solo questo evento"_s);
        QCOMPARE(open.choice(), OccurrenceChoiceDialog::Choice::Occurrence);

        OccurrenceChoiceDialog remove(OccurrenceChoiceDialog::Purpose::Delete);
        QCOMPARE(remove.windowTitle(), u"Confermi cancellazione"_s);
        QCOMPARE(remove.findChild<QLabel *>(u"labelDescription"_s)->text(), u"Sei sicuro?"_s);
        auto *series = remove.findChild<QAbstractButton *>(u"radioSeries"_s);
        QCOMPARE(series->text(), u"Cancella tutta la serire"_s);
        series->click();
        QCOMPARE(remove.choice(), OccurrenceChoiceDialog::Choice::Series);
    }

    void occurrenceOrSeriesAnswersInTestMode()
    {
        using Choice = OccurrenceChoiceDialog::Choice;
        // Queued answers are used in order: Series for the first question, then an empty one that
        // stands for closing without a choice. The third question finds the queue used up and gets
        // no choice either.
        OccurrenceChoiceDialog::setNextAnswers({Choice::Series, std::nullopt});
        QCOMPARE(OccurrenceChoiceDialog::ask(OccurrenceChoiceDialog::Purpose::Open, nullptr), std::optional(Choice::Series));
        QCOMPARE(OccurrenceChoiceDialog::ask(OccurrenceChoiceDialog::Purpose::Delete, nullptr), std::nullopt);
        QCOMPARE(OccurrenceChoiceDialog::ask(OccurrenceChoiceDialog::Purpose::Delete, nullptr), std::nullopt);
    }
};

// Widgets need a QApplication, which this main creates, unlike the guiless one.
QTEST_MAIN(TestRecurrenceDialog)
#include "tst_recurrencedialog.moc"
