// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <memory>
#include <optional>

namespace Ui {
class OccurrenceChoiceDialog;
}

// Asks, before a recurring appointment is opened or deleted, whether the one
// occurrence or the whole series is meant. The occurrence is preselected.
class OccurrenceChoiceDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Purpose { Open, Delete };
    enum class Choice { Occurrence, Series };

    explicit OccurrenceChoiceDialog(Purpose purpose, QWidget *parent = nullptr);
    ~OccurrenceChoiceDialog() override;

    Choice choice() const;
    void setChoice(Choice choice);

    // Shows the question; nullopt when the user cancelled. While the message
    // boxes are in test mode nothing is shown: the answers come from
    // setNextAnswers(), in order, and cancel once used up.
    static std::optional<Choice> ask(Purpose purpose, QWidget *parent);
    static void setNextAnswers(const QList<std::optional<Choice>> &answers);

private:
    std::unique_ptr<Ui::OccurrenceChoiceDialog> ui;
};
