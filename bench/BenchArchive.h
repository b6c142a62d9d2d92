// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class ModuloDati;

// A generated archive for benchmarks: counterparties and deadlines spread over
// six years around `today`, about a tenth of them open and overdue. The same
// seed always gives the same archive.
struct BenchArchive
{
    static const BenchArchive &get(int deadlines, int counterparties = 2000);
    // The same archive in a database of the throwaway PostgreSQL server
    // (`path` is its address); null, with the reason, when there is none.
    static const BenchArchive *onServer(int deadlines, QString *whyNot);
    // Writes such an archive at `path` (a file that must not exist yet), for
    // timing the whole program from outside.
    static void write(const QString &path, int deadlines, int counterparties = 2000);

    QString path;
    QDate today;
    int deadlines = 0;
    int counterparties = 0;
};

// Widgets need a QApplication (offscreen, Italian formats); made once.
void ensureGuiApplication();

// A program folder of its own holding a copy of a generated archive, with a
// data module started on it (message boxes recorded, not shown).
struct BenchProgram
{
    explicit BenchProgram(int deadlines);
    ~BenchProgram();

    QTemporaryDir folder;
    std::unique_ptr<ModuloDati> data;
};
