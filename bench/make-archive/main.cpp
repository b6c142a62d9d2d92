// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchArchive.h"

#include "components/Errors.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

// Writes the benchmarks' generated archive to a file of its own, to time the
// whole program on it from outside:
//   tempolibrio-bench-archive DEADLINES FILE
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool isNumber = false;
    const int deadlines = args.size() == 3 ? args[1].toInt(&isNumber) : 0;
    if (!isNumber || deadlines < 0) {
        std::fprintf(stderr, "uso: tempolibrio-bench-archive SCADENZE FILE\n");
        return 2;
    }
    if (QFile::exists(args[2])) {
        std::fprintf(stderr, "%s esiste già\n", qPrintable(args[2]));
        return 1;
    }
    try {
        BenchArchive::write(args[2], deadlines);
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
