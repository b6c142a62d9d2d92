// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

// A checked copy of an SQLite database file. The copy is a consistent image
// of the database at one moment even while other connections write to it: it
// is read in one read transaction. It is written under a temporary name
// beside `target`, checked with `PRAGMA quick_check` and by the caller's own
// check, and only then renamed to `target`; so a file under a copy's final
// name is always a whole, checked copy, whatever stops the program.
namespace SqliteBackup {

enum class Method {
    // sqlite3_backup_*: copies the pages as they are. Into a folder on
    // another device it goes through memory, so the archive's writers wait
    // only while it is read, not while a slow stick is written.
    OnlinePages,
    // VACUUM INTO: rebuilds the database into the new file, compacted.
    VacuumInto,
};

// Throws Error naming what failed; the temporary file is gone then, and
// `target` was never created. `target` that exists already is refused: a
// copy never replaces another. `check` receives the temporary file, closed,
// and throws Error to refuse it.
void copy(const QString &source, const QString &target, const std::function<void(const QString &copy)> &check = {},
          Method method = Method::OnlinePages);

// `PRAGMA quick_check` on `database`, opened read-only: throws Error with
// SQLite's findings when it is not "ok".
void quickCheck(const QString &database);

}
