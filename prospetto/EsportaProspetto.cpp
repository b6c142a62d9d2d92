// SPDX-License-Identifier: GPL-3.0-or-later
#include "prospetto/EsportaProspetto.h"

#include "components/Errors.h"
#include "components/app/DefaultApplication.h"
#include "components/dialogs/FileDialog.h"
#include "components/dialogs/MessageBox.h"
#include "components/files/AtomicFile.h"
#include "components/files/FileNames.h"
#include "components/spreadsheet/XlsWriter.h"
#include "prospetto/GraficoCassa.h"
#include "prospetto/ModelloProspetto.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

using namespace Qt::StringLiterals;

namespace EsportaProspetto {

namespace {

// Exports the cash outlook as an Excel workbook, a PNG picture or a PDF page. esegui asks for a
// name, lets formatoPer settle the format, completes the name with the matching extension and runs
// one writer inside an atomic file write. The writers see just a QIODevice and know nothing of
// names or dialogs. The workbook is built from the table model, the other two from the chart.
const QString FiltroXls = u"Cartella di lavoro Excel (*.xls)"_s;
const QString FiltroPng = u"Immagine PNG (*.png)"_s;
const QString FiltroPdf = u"Documento PDF (*.pdf)"_s;

QString estensione(Formato formato)
{
    switch (formato) {
    case Formato::Png:
        return u".png"_s;
    case Formato::Pdf:
        return u".pdf"_s;
    case Formato::Xls:
        break;
    }
    return u".xls"_s;
}

}

// formatoPer compares the chosen filter with these same constants, so the text offered here and
// the text tested there must stay identical.
QString filtri()
{
    return FiltroXls + u";;"_s + FiltroPng + u";;"_s + FiltroPdf;
}

Formato formatoPer(const QString &file, const QString &filtroScelto)
{
    const QString suffisso = QFileInfo(file).suffix().toLower();
    // A known extension wins over the filter, which decides only when the name has another one or
    // none. "cassa.pdf" with the PNG filter gives Pdf, "cassa" with the PNG filter gives Png, and
    // "cassa.txt" with the workbook filter falls through to Xls.
    if (suffisso == u"png"_s || (suffisso != u"xls"_s && suffisso != u"pdf"_s && filtroScelto == FiltroPng))
        return Formato::Png;
    if (suffisso == u"pdf"_s || (suffisso != u"xls"_s && filtroScelto == FiltroPdf))
        return Formato::Pdf;
    return Formato::Xls;
}

void scriviXls(const ModelloProspetto &modello, QIODevice &device)
{
    QList<XlsColumn> colonne;
    for (int c = 0; c < modello.columnCount(); ++c)
        colonne << XlsColumn{modello.headerData(c, Qt::Horizontal).toString(), c == 0 ? 26.0 : 16.0};
    XlsWriter writer(u"Prospetto di cassa"_s, colonne);
    for (int r = 0; r < modello.rowCount(); ++r) {
        QList<QVariant> celle;
        // The period goes out as its display text; the other columns are asked for RuoloValore
        // instead of the text shown in the table.
        for (int c = 0; c < modello.columnCount(); ++c)
            celle << (c == ModelloProspetto::Periodo ? modello.index(r, c).data()
                                                     : modello.index(r, c).data(ModelloProspetto::RuoloValore));
        writer.addRow(celle);
    }
    writer.finish(device);
}

void scriviPng(const GraficoCassa &grafico, QIODevice &device)
{
    // Twice the pixels of a window of 800 by 400, for sharp lines on any screen.
    QImage immagine(1600, 800, QImage::Format_RGB32);
    // With a ratio of 2 the painter counts in 800 by 400 units, so the area drawn below fills the
    // whole image.
    immagine.setDevicePixelRatio(2);
    immagine.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&immagine);
        grafico.disegna(painter, QRectF(0, 0, 800, 400));
    }
    if (!immagine.save(&device, "PNG"))
        throw Error(u"Impossibile scrivere l'immagine del grafico."_s);
}

void scriviPdf(const GraficoCassa &grafico, QIODevice &device)
{
    QPdfWriter pdf(&device);
    pdf.setTitle(u"Prospetto di cassa"_s);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10)));
    QPainter painter;
    // begin is called apart from the constructor because its result tells whether the PDF can be
    // painted on.
    if (!painter.begin(&pdf))
        throw Error(u"Impossibile scrivere il PDF del grafico."_s);
    // The painter's origin already lies inside the page margins, so only the size of the paint
    // rectangle is used, not its position.
    grafico.disegna(painter, QRectF(QPointF(0, 0), pdf.pageLayout().paintRectPixels(pdf.resolution()).size()));
    painter.end();
}

QString esegui(QWidget *parent, const ModelloProspetto &modello, const GraficoCassa &grafico)
{
    QString filtroScelto = FiltroXls;
    const QString scelto = FileDialog::getSaveFileName(parent, u"Esporta il prospetto di cassa"_s,
                                                       u"ProspettoCassa"_s, filtri(), &filtroScelto);
    if (scelto.isEmpty())
        return {};
    const Formato formato = formatoPer(scelto, filtroScelto);
    const QString file = FileNames::withExtension(scelto, estensione(formato));
    // Completing the extension can lead to a file other than the one picked in the dialog, so both
    // names are passed. A refusal returns before anything is written.
    if (!FileDialog::mayReplace(parent, scelto, file))
        return {};
    writeFileAtomically(file, [&](QIODevice &device) {
        switch (formato) {
        case Formato::Png:
            scriviPng(grafico, device);
            break;
        case Formato::Pdf:
            scriviPdf(grafico, device);
            break;
        case Formato::Xls:
            scriviXls(modello, device);
            break;
        }
    });
    // The file is already written at this point: a failure to open it is just a notice, and the
    // name is still returned.
    if (!DefaultApplication::open(file))
        MessageBox::notice(parent, u"L'esportazione è stata salvata in «%1», ma il sistema non ha un programma "
                                   "con cui aprirla."_s
                                       .arg(QDir::toNativeSeparators(file)));
    return file;
}

}
