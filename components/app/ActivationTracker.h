// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>


// Remembers which of a program's own top-level windows last became active, so
// a window can tell "the user came to me from another window of ours" apart
// from "the program got the focus back" or "a dialog of mine closed": only the
// first changes the last watched window. Showing a window counts as its
// activation even where no window manager hands it the focus.
class ActivationTracker : public QObject
{
    Q_OBJECT

public:
    explicit ActivationTracker(QObject *parent = nullptr);

    void watch(QWidget *window);
    QWidget *lastActive() const { return m_last; }
    void markActive(QWidget *window);

Q_SIGNALS:
    // `previous` is the watched window active before, or null.
    void activated(QWidget *window, QWidget *previous);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_last;
};
