// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QToolButton;

// The strip of buttons that pages through a scheduler's resources: first,
// previous page, previous, next, next page, last. It only counts; the
// scheduler decides what a position shows.
class ResourceNavigator : public QWidget
{
    Q_OBJECT

public:
    explicit ResourceNavigator(QWidget *parent = nullptr);

    // `first` is the index of the first resource shown, `count` all of them.
    void setPosition(int first, int pageSize, int count);
    int first() const { return m_first; }

Q_SIGNALS:
    void moved(int first);

private:
    QToolButton *addButton(const QString &arrow, const char *hintId, int (ResourceNavigator::*target)() const);
    int firstTarget() const { return 0; }
    int previousPageTarget() const { return m_first - m_pageSize; }
    int previousTarget() const { return m_first - 1; }
    int nextTarget() const { return m_first + 1; }
    int nextPageTarget() const { return m_first + m_pageSize; }
    int lastTarget() const { return m_count - m_pageSize; }
    int clamped(int first) const;
    void updateButtons();

    int m_first = 0;
    int m_pageSize = 1;
    int m_count = 0;
    QList<std::pair<QToolButton *, int (ResourceNavigator::*)() const>> m_buttons;
};
