#pragma once

#include <QString>

// Where a PostgreSQL database is, as an address the user can type:
//   postgresql://[user@]host[:port]/database[?sslmode=...]
//   postgresql:///database?service=NAME
// A host that is a folder (written %2F... or as ?host=/folder) is the folder
// of the server's Unix socket. A password is never part of an address: it
// would end up in a plain text configuration file.
struct PostgresAddress
{
    QString host;
    int port = -1; // -1: libpq's default
    QString user;
    QString database;
    QString connectOptions; // libpq keywords as Qt's driver takes them: "key=value;key=value"

    static bool isAddress(const QString &text);
    // Throws Error with a message saying what is wrong with the address.
    static PostgresAddress parse(const QString &text);
};
