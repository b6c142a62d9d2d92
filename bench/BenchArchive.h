#pragma once

#include <QDate>
#include <QString>

// A generated archive for benchmarks: counterparties and deadlines spread over
// six years around `today`, about a tenth of them open and overdue. The same
// seed always gives the same archive.
struct BenchArchive
{
    static const BenchArchive &get(int deadlines, int counterparties = 2000);

    QString path;
    QDate today;
    int deadlines = 0;
    int counterparties = 0;
};

// Widgets need a QApplication (offscreen, Italian formats); made once.
void ensureGuiApplication();
