// SPDX-License-Identifier: GPL-3.0-or-later
#include "prospetto/StampaProspetto.h"

#include "components/report/ReportPreview.h"
#include "prospetto/GraficoCassa.h"
#include "prospetto/ModelloProspetto.h"
#include "prospetto/TestiProspetto.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace StampaProspetto {

ReportTable righe(const ModelloProspetto &modello)
{
    // These are field names, not the model's header titles. Their order must match the values
    // appended below.
    ReportTable tabella({u"Periodo"_s, u"Incassi"_s, u"Pagamenti"_s, u"SaldoPeriodo"_s, u"SaldoProgressivo"_s});
    for (int r = 0; r < modello.rowCount(); ++r) {
        QList<QVariant> valori{modello.nome(r)};
        // Relies on the enum running from Incassi to SaldoProgressivo in the order of the last
        // four fields. RuoloValore yields a Currency, which the colour rule in prepara() reads
        // back; the display role would give text.
        for (int c = ModelloProspetto::Incassi; c < ModelloProspetto::NumeroColonne; ++c)
            valori << modello.index(r, c).data(ModelloProspetto::RuoloValore);
        tabella.append(valori);
    }
    return tabella;
}

void prepara(ReportEngine &engine, const GraficoCassa &grafico)
{
    engine.setLocale(QLocale());
    engine.setNumberLocale(TestiProspetto::localeImporti());
    engine.setRule(u"negativoInRosso"_s, [](const QVariant &valore, const QColor &colore) {
        return valore.value<Currency>() < Currency() ? QColor(Qt::red) : colore;
    });
    // The chart is held by reference, so it must outlive the engine's rendering. The font is
    // changed on a copy, which leaves the one on screen as it was.
    engine.setPicture(u"grafico"_s, [&grafico](QPainter &painter, const QRectF &riquadro) {
        GraficoCassa copia = grafico;
        // Points, so the chart's texts keep their size on any printer.
        QFont caratteri = copia.font();
        caratteri.setPointSizeF(8);
        copia.setFont(caratteri);
        copia.disegna(painter, riquadro);
    });
}

void stampa(QWidget *parent, const ModelloProspetto &modello, const GraficoCassa &grafico, const QString &fileModello)
{
    // A relative name is resolved against the working directory; an absolute path is used as it
    // is.
    const ReportTemplate layout = ReportTemplate::load(QDir::current().filePath(fileModello));
    const ReportTable dati = righe(modello);
    ReportEngine engine(layout, dati);
    prepara(engine, grafico);
    // Comes after prepara(), when the rule and the picture are registered, and before the preview
    // opens.
    engine.checkFields();
    // The callback borrows the local engine, so it is valid only until this function returns.
    ReportPreview::show(parent, u"Prospetto di cassa"_s, engine.pageLayout(),
                        [&engine](QPagedPaintDevice &device) { engine.render(device); });
}

}
