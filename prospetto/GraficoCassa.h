// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/ProspettoCassa.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

// The outlook's chart, apart from any widget: the same drawing goes on the
// screen, into a PNG or PDF and onto the printed page, and the same layout
// tells which column a point falls in. Incassi stand above the axis in
// green, pagamenti below it in red, the running balance is a line, and the
// columns where it falls below zero ("scoperto") are shaded.
class GraficoCassa
{
public:
    struct Voce
    {
        QString etichetta; // under the column
        ProspettoCassa::Colonna cifre;
    };

    static inline const QColor ColoreIncassi{0x2E, 0x9D, 0x4A};
    static inline const QColor ColorePagamenti{0xD6, 0x3B, 0x3B};
    static inline const QColor ColoreSaldo{0x1F, 0x3F, 0x8F};
    static inline const QColor ColoreScoperto{0xFA, 0xDD, 0xDA};

    void setVoci(QList<Voce> voci) { m_voci = std::move(voci); }
    const QList<Voce> &voci() const { return m_voci; }
    void setFont(const QFont &font) { m_font = font; }
    const QFont &font() const { return m_font; }

    void disegna(QPainter &painter, const QRectF &area) const;
    // The column under `punto` of the chart drawn on a screen in `area`, or -1.
    int colonnaIn(const QRectF &area, const QPointF &punto) const;

    // The axis' marks: from a round number at or below the lowest value to
    // one at or above the highest, zero among them, about five steps.
    static QList<double> tacche(double minimo, double massimo);

private:
    struct Disposizione
    {
        QRectF piano;     // where bars and line go
        QRectF legenda;   // the key above it
        QList<double> tacche;
        double minimo = 0, massimo = 0;

        double y(double valore) const;
        double larghezzaColonna(int colonne) const { return piano.width() / qMax(1, colonne); }
    };

    Disposizione disponi(const QRectF &area) const;
    // The font in pixels, so a scaled painter scales it with the rest.
    QFont caratteri() const;
    void disegnaAssi(QPainter &painter, const Disposizione &d) const;
    void disegnaScoperto(QPainter &painter, const Disposizione &d) const;
    void disegnaColonne(QPainter &painter, const Disposizione &d) const;
    void disegnaSaldo(QPainter &painter, const Disposizione &d) const;
    void disegnaLegenda(QPainter &painter, const Disposizione &d) const;

    QList<Voce> m_voci;
    QFont m_font;
};
