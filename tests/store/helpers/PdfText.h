// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <optional>

// The pages of a PDF as poppler's pdftotext -layout reads them, each page's
// text laid out as printed; nullopt when pdftotext is not installed.
inline std::optional<QStringList> pdfPages(const QString &pdf)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return std::nullopt;
    QProcess run;
    // The final "-" sends the text to standard output, and the fixed encoding matches the
    // fromUtf8() below.
    run.start(tool, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                     QStringLiteral("-")});
    // A failed run comes back as a page holding the error, not as nullopt, so the test's
    // comparison fails instead of being skipped.
    if (!run.waitForFinished(60000) || run.exitCode() != 0)
        return QStringList{QStringLiteral("pdftotext failed: ") + QString::fromUtf8(run.readAllStandardError())};
    // Each page ends in a form feed: "a\fb\f" splits into three pieces, and the empty last one is
    // dropped.
    QStringList pages = QString::fromUtf8(run.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Declares two variables and may return through QSKIP, so it belongs directly in a test function's
// body.
#define PDF_PAGES_OR_SKIP(pages, pdf)                                                                      \
    const std::optional<QStringList> pages##Read = pdfPages(pdf);                                          \
    if (!pages##Read)                                                                                      \
        QSKIP("pdftotext (poppler-utils) is not installed");                                               \
    const QStringList &pages = *pages##Read
