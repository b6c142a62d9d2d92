// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPageLayout>
#include <QString>

#include <functional>

class QPagedPaintDevice;
class QWidget;

// The print preview of a report: opens at 100%, pages through it, sets the
// page up (the report is laid out again on the new page), prints, and saves
// a PDF from a button of its tool bar. Tests replace the window with a
// handler of their own, so nothing modal blocks them.
namespace ReportPreview {

// Paints the report on a device; called again whenever the page changes.
using Render = std::function<void(QPagedPaintDevice &device)>;

// Modal: returns when the preview closes. An Error while painting is shown
// and leaves the preview empty.
void show(QWidget *parent, const QString &title, const QPageLayout &layout, const Render &render);

// Renders to a PDF file, whole or not at all; throws Error.
void writePdf(const QString &path, const QPageLayout &layout, const Render &render, const QString &title = {});

// While set, show() hands its arguments to `handler` instead of opening a
// window; an empty handler brings the window back.
using TestHandler = std::function<void(const QString &title, const QPageLayout &layout, const Render &render)>;
void setTestHandler(TestHandler handler);

}
