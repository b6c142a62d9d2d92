// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <utility>

// Where a PostgreSQL database is, as an address the user can type:
//   postgresql://[user@]host[:port]/database[?sslmode=...]
//   postgresql:///database?service=NAME
// A host that is a folder (written %2F... or as ?host=/folder) is the folder
// of the server's Unix socket. A password is never part of an address: it
// would end up in a plain text configuration file. Only the settings listed
// in PostgresAddress.cpp are taken, with values of a narrow character set,
// and no control character anywhere: libpq splits its settings on any
// white space, so a tab or a line feed would let a password or another host
// in behind the address shown to the user.
struct PostgresAddress
{
    QString host;
    int port = -1; // -1: libpq's default
    QString user;
    QString database;
    QList<std::pair<QString, QString>> options; // key, value as written

    // The options as Qt's driver passes them on to libpq ("key='value';..."),
    // each value quoted the way libpq reads quotes.
    QString connectOptions() const;

    static bool isAddress(const QString &text);
    // Throws Error with a message saying what is wrong with the address.
    static PostgresAddress parse(const QString &text);
};
