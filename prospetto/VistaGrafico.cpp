// SPDX-License-Identifier: GPL-3.0-or-later
#include "prospetto/VistaGrafico.h"

#include "prospetto/TestiProspetto.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

VistaGrafico::VistaGrafico(QWidget *parent) : QWidget(parent)
{
    setMinimumHeight(220);
    setCursor(Qt::PointingHandCursor);
    // The chart keeps a font of its own, so it is handed the widget's here and again at each
    // FontChange.
    m_grafico.setFont(font());
}

void VistaGrafico::setVoci(QList<GraficoCassa::Voce> voci)
{
    m_grafico.setVoci(std::move(voci));
    update();
}

int VistaGrafico::colonnaIn(const QPoint &punto) const
{
    // Must use the same rectangle as paintEvent(), or points would be matched against a chart laid
    // out differently from the one drawn.
    return m_grafico.colonnaIn(rect(), punto);
}

void VistaGrafico::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_grafico.disegna(painter, rect());
}

bool VistaGrafico::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *aiuto = static_cast<QHelpEvent *>(event);
        const int colonna = colonnaIn(aiuto->pos());
        // Between columns a tip left from the previous one is taken down.
        if (colonna < 0) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // A column number is also the position of its entry in voci().
            const GraficoCassa::Voce &voce = m_grafico.voci()[colonna];
            QToolTip::showText(aiuto->globalPos(), TestiProspetto::riepilogo(voce.etichetta, voce.cifre), this);
        }
        return true;
    }
    if (event->type() == QEvent::FontChange)
        m_grafico.setFont(font());
    // The font change still goes on to QWidget, as do all events but tooltips.
    return QWidget::event(event);
}

void VistaGrafico::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The point of release decides the column, not the point where the button went down.
    const int colonna = colonnaIn(event->position().toPoint());
    if (colonna >= 0)
        Q_EMIT colonnaScelta(colonna);
}
