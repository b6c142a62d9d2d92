// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/scheduler/OccurrenceChoiceDialog.h"

#include "ui_OccurrenceChoiceDialog.h"

#include "components/appointments/SchedulerTexts.h"
#include "components/dialogs/Guard.h"
#include "components/dialogs/MessageBox.h"

using SchedulerTexts::text;

namespace {

// Holds text keys, not captions. The constructor looks them up through text(), so the two tables
// below can be compile-time constants.
struct Texts
{
    const char *caption;
    const char *description;
    const char *occurrence;
    const char *series;
};

constexpr Texts OpenTexts{"scxEditTypeDialogCaption", "scxEditRecurringEventDescription",
                          "scxEditTypeOccurrenceLabel", "scxEditTypeSeriesLabel"};
constexpr Texts DeleteTexts{"scxDeleteTypeDialogCaption", "scxDeleteRecurringEventDescription",
                            "scxDeleteTypeOccurrenceLabel", "scxDeleteTypeSeriesLabel"};

// The queue shared by setNextAnswers() and ask(), created on first use. An element without a value
// stands for a cancelled question.
QList<std::optional<OccurrenceChoiceDialog::Choice>> &testAnswers()
{
    static QList<std::optional<OccurrenceChoiceDialog::Choice>> answers;
    return answers;
}

}

OccurrenceChoiceDialog::OccurrenceChoiceDialog(Purpose purpose, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::OccurrenceChoiceDialog>())
{
    ui->setupUi(this);
    // One form serves both purposes and only the wording differs, so the result has to be
    // interpreted by the caller that chose the purpose.
    const Texts &texts = purpose == Purpose::Open ? OpenTexts : DeleteTexts;
    setWindowTitle(text(texts.caption));
    ui->labelDescription->setText(text(texts.description));
    ui->radioOccurrence->setText(text(texts.occurrence));
    ui->radioSeries->setText(text(texts.series));
    ui->buttonOk->setText(text("scxOk"));
    ui->buttonCancel->setText(text("scxCancel"));
    ui->radioOccurrence->setChecked(true);
    connect(ui->buttonOk, &QPushButton::clicked, this, Guard::slot(this, [this] { accept(); }));
    connect(ui->buttonCancel, &QPushButton::clicked, this, Guard::slot(this, [this] { reject(); }));
}

// Defined here because destroying the unique_ptr needs the complete Ui class, which the header
// only declares.
OccurrenceChoiceDialog::~OccurrenceChoiceDialog() = default;

OccurrenceChoiceDialog::Choice OccurrenceChoiceDialog::choice() const
{
    // Only the series button is consulted; anything else counts as the single occurrence, the
    // narrower choice.
    return ui->radioSeries->isChecked() ? Choice::Series : Choice::Occurrence;
}

void OccurrenceChoiceDialog::setChoice(Choice choice)
{
    (choice == Choice::Series ? ui->radioSeries : ui->radioOccurrence)->setChecked(true);
}

void OccurrenceChoiceDialog::setNextAnswers(const QList<std::optional<Choice>> &answers)
{
    // Replaces the queue, so answers left over from an earlier call are dropped.
    testAnswers() = answers;
}

std::optional<OccurrenceChoiceDialog::Choice> OccurrenceChoiceDialog::ask(Purpose purpose, QWidget *parent)
{
    // This returns before a dialog is built. With {Series, nullopt} queued, the first call gives
    // Series, the second a cancel taken from the list, and the third a cancel because the list is
    // empty.
    if (MessageBox::testMode())
        return testAnswers().isEmpty() ? std::nullopt : testAnswers().takeFirst();
    OccurrenceChoiceDialog dialog(purpose, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}
