// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/report/ReportPreview.h"

#include "components/dialogs/FileDialog.h"
#include "components/dialogs/Guard.h"
#include "components/files/AtomicFile.h"

#include <QAction>
#include <QDir>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace ReportPreview {

namespace {

// Shows a report in a modal print preview and writes it to PDF, in both cases by calling the
// caller's Render callback on a paged device. show() first looks at the handler kept here and, if
// one is set, passes its arguments on and opens no window. Otherwise the dialog asks for a
// painting through a signal, and the export button goes through writePdf() with the printer's
// current page layout.
TestHandler &testHandler()
{
    // One handler for the whole program, built empty on first use. It is returned by reference so
    // that setTestHandler() can assign to it.
    static TestHandler handler;
    return handler;
}

}

void setTestHandler(TestHandler handler)
{
    testHandler() = std::move(handler);
}

// The PDF writer lives inside the callback, so it is gone before writeFileAtomically() gets
// control back. An Error thrown by render leaves through that function.
void writePdf(const QString &path, const QPageLayout &layout, const Render &render, const QString &title)
{
    writeFileAtomically(path, [&](QIODevice &device) {
        QPdfWriter pdf(&device);
        pdf.setTitle(title);
        pdf.setCreator(QGuiApplication::applicationDisplayName());
        pdf.setResolution(600);
        // The layout has to be set before render() runs, because the engine lays the report out on
        // the page layout it finds on the device.
        pdf.setPageLayout(layout);
        render(pdf);
    });
}

void show(QWidget *parent, const QString &title, const QPageLayout &layout, const Render &render)
{
    if (testHandler()) {
        testHandler()(title, layout, render);
        return;
    }
    // Declared before the dialog, which keeps a pointer to it, so it is destroyed after it. The
    // lambdas below capture locals by reference, which holds because exec() does not return until
    // the window closes.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layout);
    printer.setDocName(title);
    QPrintPreviewDialog dialog(&printer, parent, Qt::Window);
    dialog.setWindowTitle(title);
    // Guard::run stands between the painting and Qt, since an exception must not travel through
    // signal delivery.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
            [&](QPrinter *target) { Guard::run(&dialog, [&] { render(*target); }); });

    if (auto *bar = dialog.findChild<QToolBar *>()) {
        QAction *pdf = bar->addAction(QIcon::fromTheme(u"document-save-as"_s), u"Esporta in PDF"_s);
        pdf->setToolTip(u"Esporta in un file PDF"_s);
        QObject::connect(pdf, &QAction::triggered, &dialog, [&] {
            Guard::run(&dialog, [&] {
                const QString path = FileDialog::getSaveFileName(&dialog, u"Esporta in PDF"_s, title + u".pdf"_s,
                                                                 u"PDF (*.pdf)"_s);
                // An empty path means the user cancelled. The layout comes from the printer, not
                // from the `layout` argument, so the PDF follows a page set up anew in the
                // preview.
                if (!path.isEmpty())
                    writePdf(path, printer.pageLayout(), render, title);
            });
        });
    }
    // The preview fits the page each time it lays the pages out until the
    // user zooms; once the first layout is done it goes to 100%, and the
    // fitting buttons let go as when the user zooms.
    if (auto *view = dialog.findChild<QPrintPreviewWidget *>()) {
        // The slot needs its own connection in order to cut it after the first call, but the
        // handle exists only once connect() returns; the shared pointer lets the lambda see it
        // then.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(view, &QPrintPreviewWidget::previewChanged, view, [view, &dialog, connection] {
            QObject::disconnect(*connection);
            // A zero timer waits for the event loop, so the zoom is set after the current layout
            // pass has finished.
            QTimer::singleShot(0, view, [view, &dialog] {
                view->setZoomMode(QPrintPreviewWidget::CustomZoom);
                view->setZoomFactor(1.0);
                // The top of the first page, where the report begins.
                if (auto *pages = view->findChild<QGraphicsView *>())
                    pages->verticalScrollBar()->setValue(pages->verticalScrollBar()->minimum());
                for (const char *name : {"fitWidthAction", "fitPageAction"})
                    if (auto *fit = dialog.findChild<QAction *>(QLatin1StringView(name)))
                        fit->setChecked(false);
            });
        });
    }
    // Four fifths of the usable screen: 1920 x 1040 gives a window of 1536 x 832.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        dialog.resize(screen->availableGeometry().size() * 0.8);
    dialog.exec();
}

}
