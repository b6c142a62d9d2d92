// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

struct PostgresAddress;

// Backup copies of a database on a PostgreSQL server, made by the server's
// own pg_dump in its custom format. Like a file copy, the dump is written
// under a temporary name, checked (pg_restore must read its table of
// contents) and only then renamed to its final name.
namespace PgDump {

// Whether pg_dump (and pg_restore, which checks its output) can be run.
bool available();

// Throws Error with pg_dump's own words. The password, when there is one,
// reaches pg_dump through its environment only: never its command line,
// which other users of the machine can read, nor this program's environment.
// Without one, libpq's own sources apply (~/.pgpass, PGPASSWORD).
void dump(const PostgresAddress &address, const std::optional<QString> &password, const QString &target);

// libpq's connection string for `address`, every value quoted.
QString connectionString(const PostgresAddress &address);

}
