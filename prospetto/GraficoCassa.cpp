// SPDX-License-Identifier: GPL-3.0-or-later
#include "prospetto/GraficoCassa.h"

#include "prospetto/TestiProspetto.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Draws the cash chart with a given QPainter and finds the column under a point. Both disegna and
// colonnaIn take their geometry from disponi, which finds the range of the values, has tacche
// widen it to round marks and leaves room for labels and key. disegna then paints in layers:
// shading, grid, bars, the zero axis and last the balance line, so a change of order would hide
// parts. Amounts become doubles for drawing only.
double euro(Currency valore)
{
    return double(valore.units()) / Currency::Scale;
}

// Gives the smallest of 1, 2, 2.5, 5 or 10 times a power of ten that is not below grezzo. For 340
// the power is 100; 100, 200 and 250 are too small, so the result is 500. For 730 it is 1000. The
// logarithm needs a positive grezzo, which tacche ensures.
double passoTondo(double grezzo)
{
    const double potenza = std::pow(10.0, std::floor(std::log10(grezzo)));
    for (double multiplo : {1.0, 2.0, 2.5, 5.0})
        if (multiplo * potenza >= grezzo)
            return multiplo * potenza;
    return 10 * potenza;
}

constexpr double Margine = 8;
constexpr double PixelPerPollice = 96;

}

QList<double> GraficoCassa::tacche(double minimo, double massimo)
{
    minimo = std::min(minimo, 0.0);
    massimo = std::max(massimo, 0.0);
    // A range of at least 1 keeps the logarithm in passoTondo and the division in y away from
    // zero, even when the values are all zero.
    if (massimo - minimo < 1)
        massimo = minimo + 1;
    // The marks are labelled in whole euro: a finer step would print the
    // same label more than once.
    const double passo = std::max(1.0, passoTondo((massimo - minimo) / 5));
    QList<double> risultato;
    // From -300 to 1200 the raw step 300 becomes 500 and the marks run from -500 to 1500. The loop
    // goes on to the first mark at or above the maximum; the small tolerance stops rounding from
    // adding one more when the maximum is itself a mark.
    for (double v = std::floor(minimo / passo) * passo; v < massimo + passo - passo * 1e-9; v += passo)
        risultato << (std::abs(v) < passo * 1e-9 ? 0.0 : v);
    return risultato;
}

double GraficoCassa::Disposizione::y(double valore) const
{
    // Painter coordinates grow downwards, so minimo falls on the bottom edge. With marks from -500
    // to 1500 and a height of 200, zero lies 50 above the bottom.
    return piano.bottom() - (valore - minimo) / (massimo - minimo) * piano.height();
}

GraficoCassa::Disposizione GraficoCassa::disponi(const QRectF &area) const
{
    Disposizione d;
    double minimo = 0, massimo = 0;
    for (const Voce &voce : m_voci) {
        massimo = std::max({massimo, euro(voce.cifre.incassi), euro(voce.cifre.saldoProgressivo)});
        // Payments are negated because their bars hang below the axis. Income 800, payments 300
        // and a balance of -450 give a range from -450 to 800.
        minimo = std::min({minimo, -euro(voce.cifre.pagamenti), euro(voce.cifre.saldoProgressivo)});
    }
    d.tacche = tacche(minimo, massimo);
    // The scale ends on the outer marks, not on the extreme values, so the values fit inside the
    // plot.
    d.minimo = d.tacche.first();
    d.massimo = d.tacche.last();

    const QFontMetricsF metrica(caratteri());
    double larghezzaTacche = 0;
    // The widest mark label decides where the plot begins, so the marks must be known first.
    for (double tacca : std::as_const(d.tacche))
        larghezzaTacche = std::max(larghezzaTacche, metrica.horizontalAdvance(TestiProspetto::euro(tacca)));
    const double riga = metrica.height();
    d.legenda = QRectF(area.left() + Margine, area.top() + Margine / 2, area.width() - 2 * Margine, riga);
    d.piano = QRectF(area.left() + Margine + larghezzaTacche + 6, d.legenda.bottom() + riga / 2 + 4, 0, 0);
    // setRight and setBottom move one edge and leave the top left corner in place. In a tiny area
    // the size may turn negative, which disegna checks before it draws the plot.
    d.piano.setRight(area.right() - Margine);
    d.piano.setBottom(area.bottom() - Margine / 2 - riga - 4);
    return d;
}

QFont GraficoCassa::caratteri() const
{
    QFont font = m_font;
    // The point size is -1 for a font set in pixels, which is then left as it is. Otherwise 9
    // points become 12 pixels.
    if (font.pointSizeF() > 0)
        font.setPixelSize(qRound(font.pointSizeF() * PixelPerPollice / 72));
    return font;
}

void GraficoCassa::disegna(QPainter &painter, const QRectF &area) const
{
    painter.save();
    // Laid out as on a screen, then scaled: on a printer or a PDF the lines,
    // marks and texts keep the proportions they have in the window.
    const double scala = std::max(1.0, painter.device()->logicalDpiY() / PixelPerPollice);
    painter.translate(area.topLeft());
    painter.scale(scala, scala);
    const QRectF logica(0, 0, area.width() / scala, area.height() / scala);
    painter.setFont(caratteri());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(logica, Qt::white);
    const Disposizione d = disponi(logica);
    if (d.piano.width() > 10 && d.piano.height() > 10) {
        disegnaScoperto(painter, d);
        disegnaAssi(painter, d);
        disegnaColonne(painter, d);
        // The axis over the bars' feet.
        painter.setPen(QPen(Qt::black, 1.2));
        painter.drawLine(QPointF(d.piano.left(), d.y(0)), QPointF(d.piano.right(), d.y(0)));
        disegnaSaldo(painter, d);
    }
    disegnaLegenda(painter, d);
    painter.restore();
}

void GraficoCassa::disegnaAssi(QPainter &painter, const Disposizione &d) const
{
    const QFontMetricsF metrica(caratteri());
    for (double tacca : d.tacche) {
        const double y = d.y(tacca);
        painter.setPen(QPen(tacca == 0 ? QColor(Qt::black) : QColor(0xDD, 0xDD, 0xDD), tacca == 0 ? 1.2 : 0.8));
        painter.drawLine(QPointF(d.piano.left(), y), QPointF(d.piano.right(), y));
        painter.setPen(Qt::black);
        // The box ends 6 to the left of the plot and its text is aligned right, so labels of
        // different lengths line up at the axis.
        const QRectF testo(d.piano.left() - 200 - 6, y - metrica.height() / 2, 200, metrica.height());
        painter.drawText(testo, Qt::AlignRight | Qt::AlignVCenter, TestiProspetto::euro(tacca));
    }
    const double larghezza = d.larghezzaColonna(int(m_voci.size()));
    for (int i = 0; i < m_voci.size(); ++i) {
        const QRectF sotto(d.piano.left() + i * larghezza, d.piano.bottom() + 4, larghezza, metrica.height());
        painter.drawText(sotto, Qt::AlignHCenter | Qt::AlignTop,
                         metrica.elidedText(m_voci[i].etichetta, Qt::ElideRight, larghezza - 2));
    }
}

void GraficoCassa::disegnaScoperto(QPainter &painter, const Disposizione &d) const
{
    const double larghezza = d.larghezzaColonna(int(m_voci.size()));
    for (int i = 0; i < m_voci.size(); ++i)
        if (m_voci[i].cifre.saldoProgressivo < Currency())
            painter.fillRect(QRectF(d.piano.left() + i * larghezza, d.piano.top(), larghezza, d.piano.height()),
                             ColoreScoperto);
}

void GraficoCassa::disegnaColonne(QPainter &painter, const Disposizione &d) const
{
    const double larghezza = d.larghezzaColonna(int(m_voci.size()));
    const double zero = d.y(0);
    for (int i = 0; i < m_voci.size(); ++i) {
        const ProspettoCassa::Colonna &cifre = m_voci[i].cifre;
        const double sinistra = d.piano.left() + i * larghezza;
        // In a column 100 wide the bar is 55 wide and starts 22.5 in; in very narrow columns it
        // stays at least 2 wide.
        const double barra = std::max(2.0, larghezza * 0.55);
        const double x = sinistra + (larghezza - barra) / 2;
        painter.fillRect(QRectF(QPointF(x, d.y(euro(cifre.incassi))), QPointF(x + barra, zero)), ColoreIncassi);
        painter.fillRect(QRectF(QPointF(x, zero), QPointF(x + barra, d.y(-euro(cifre.pagamenti)))), ColorePagamenti);
    }
}

void GraficoCassa::disegnaSaldo(QPainter &painter, const Disposizione &d) const
{
    // Taking the first point of an empty list below would be invalid.
    if (m_voci.isEmpty())
        return;
    const double larghezza = d.larghezzaColonna(int(m_voci.size()));
    QPainterPath linea;
    QList<QPointF> punti;
    // The half step puts each point in the middle of its column, over the centre of the bars.
    for (int i = 0; i < m_voci.size(); ++i)
        punti << QPointF(d.piano.left() + (i + 0.5) * larghezza, d.y(euro(m_voci[i].cifre.saldoProgressivo)));
    linea.moveTo(punti.first());
    for (const QPointF &p : std::as_const(punti))
        linea.lineTo(p);
    painter.setPen(QPen(ColoreSaldo, 2));
    // With a brush set, drawPath would also fill the area the line encloses. The brush comes back
    // for the dots.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(linea);
    painter.setBrush(ColoreSaldo);
    for (const QPointF &p : std::as_const(punti))
        painter.drawEllipse(p, 3, 3);
}

void GraficoCassa::disegnaLegenda(QPainter &painter, const Disposizione &d) const
{
    const QFontMetricsF metrica(caratteri());
    const double lato = metrica.height() * 0.7;
    double x = d.legenda.left();
    const struct
    {
        QColor colore;
        QString testo;
    } voci[] = {{ColoreIncassi, u"Incassi"_s},
                {ColorePagamenti, u"Pagamenti"_s},
                {ColoreSaldo, u"Saldo progressivo"_s},
                {ColoreScoperto, u"Scoperto"_s}};
    painter.setPen(Qt::black);
    for (const auto &voce : voci) {
        painter.fillRect(QRectF(x, d.legenda.center().y() - lato / 2, lato, lato), voce.colore);
        x += lato + 4;
        painter.drawText(QRectF(x, d.legenda.top(), 300, d.legenda.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         voce.testo);
        // The next entry starts after the measured width of the text; the 300 above is just room
        // to draw in.
        x += metrica.horizontalAdvance(voce.testo) + 16;
    }
}

int GraficoCassa::colonnaIn(const QRectF &area, const QPointF &punto) const
{
    const Disposizione d = disponi(area);
    // The area reaches below the plot to the bottom edge, so a click on a column's label counts
    // too.
    const QRectF colpibile(d.piano.left(), d.piano.top(), d.piano.width(), area.bottom() - d.piano.top());
    if (m_voci.isEmpty() || !colpibile.contains(punto))
        return -1;
    const int i = int((punto.x() - d.piano.left()) / d.larghezzaColonna(int(m_voci.size())));
    // A point on the right edge still counts as inside: with 12 columns of 50, an offset of 600
    // gives 12, which is brought back to 11.
    return std::clamp(i, 0, int(m_voci.size()) - 1);
}
