// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

// The progress window of a long job: modal to its window, under the
// program's caption, with "Annulla", and up until the job is over whatever
// its counts say. It appears once the job has run for `showAfterMs`.
std::unique_ptr<QProgressDialog> makeProgressWindow(QWidget *parent, const QString &label, int showAfterMs);
