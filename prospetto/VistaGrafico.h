// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "prospetto/GraficoCassa.h"

#include <QWidget>

// The chart on screen: hovering a column tells its figures, clicking it
// picks it. The table under it carries the same figures for the keyboard
// and screen readers.
class VistaGrafico : public QWidget
{
    Q_OBJECT

public:
    explicit VistaGrafico(QWidget *parent = nullptr);

    void setVoci(QList<GraficoCassa::Voce> voci);
    const GraficoCassa &grafico() const { return m_grafico; }
    // The column under a point of the widget, or -1.
    int colonnaIn(const QPoint &punto) const;

Q_SIGNALS:
    void colonnaScelta(int colonna);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    GraficoCassa m_grafico;
};
