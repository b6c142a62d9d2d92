// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>

// A throwaway PostgreSQL server of this test process's own, for the cases
// that stop it or start it again under the program: the shared server of
// the tests' fixture (ServerDatabase) serves every test program at once and
// must stay up. Made by tests/store/pgserver.sh in a folder under /tmp.
class OwnServer
{
public:
    OwnServer();
    ~OwnServer();

    OwnServer(const OwnServer &) = delete;
    OwnServer &operator=(const OwnServer &) = delete;

    // The address of a new empty database on it; empty when the server
    // could not be started, with the reason in `whyNot`.
    QString freshAddress(QString *whyNot);

    // Stops it at once, as a crash would, keeping the data.
    void halt();
    void resume();
    // Halts it in the background as soon as a session of it waits in
    // pg_sleep; waitForHalt() returns once that is done.
    void haltWhenASessionSleeps();
    bool waitForHalt();

private:
    bool run(const QString &action, QString *whyNot = nullptr);

    QString m_folder;
    QString m_base; // the address without a database name
    QString m_whyNot;
    bool m_started = false;
    int m_databases = 0;
    QProcess m_watcher;
};
