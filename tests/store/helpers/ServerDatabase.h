// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QSqlDatabase;

// A database of this test process's own on the throwaway PostgreSQL server
// that the tests' fixture starts (tests/store/pgserver.sh): its folder comes
// in TEMPOLIBRIO_PGSERVER. Each process gets a database of its own, so test
// programs running side by side never meet.
namespace ServerDatabase {

// The address of this process's database, emptied of every table. Empty when
// there is no server, with the reason in `whyNot`.
QString freshAddress(QString *whyNot);

// Runs a statement of a test's own making; false, with the server's reason
// among the test's warnings, when it fails.
bool exec(QSqlDatabase &db, const QString &sql);

}

// The names of the engines a suite runs on, as rows of its global data
// (initTestCase_data): every test runs once on each.
void addBackendRows();

// In init(): the data source for the current row's engine: a file in
// `folder` or a fresh server database; skips the test when the server is
// not there.
#define DATA_SOURCE_FOR_BACKEND(variable, file)                                                          \
    QString variable;                                                                                    \
    do {                                                                                                 \
        QFETCH_GLOBAL(QString, backend);                                                                 \
        if (backend == QLatin1String("postgresql")) {                                                    \
            QString whyNot;                                                                              \
            variable = ServerDatabase::freshAddress(&whyNot);                                            \
            if (variable.isEmpty())                                                                      \
                QSKIP(qPrintable(whyNot));                                                               \
        } else {                                                                                         \
            variable = (file);                                                                           \
        }                                                                                                \
    } while (false)
