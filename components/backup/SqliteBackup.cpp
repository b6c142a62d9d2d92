// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/backup/SqliteBackup.h"

#include "components/Errors.h"
#include "components/backup/BackupName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace SqliteBackup {

namespace {

// Long enough for a writer of the program to finish its transaction.
constexpr int BusyTimeoutMs = 10000;

class Database
{
public:
    Database(const QString &path, int flags)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_close(m_db);
            throw Error(u"Impossibile aprire «%1»: %2"_s.arg(QDir::toNativeSeparators(path), reason));
        }
        sqlite3_busy_timeout(m_db, BusyTimeoutMs);
    }
    ~Database() { sqlite3_close(m_db); }
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    sqlite3 *handle() const { return m_db; }
    QString lastError() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

private:
    sqlite3 *m_db = nullptr;
};

class Statement
{
public:
    Statement(const Database &db, const char *sql)
    {
        if (sqlite3_prepare_v2(db.handle(), sql, -1, &m_statement, nullptr) != SQLITE_OK)
            throw Error(db.lastError());
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    sqlite3_stmt *handle() const { return m_statement; }

private:
    sqlite3_stmt *m_statement = nullptr;
};

Error copyFailed(const QString &target, const QString &reason)
{
    return Error(u"La copia di sicurezza «%1» non è riuscita: %2"_s.arg(QDir::toNativeSeparators(target), reason));
}

// Every page of `from` into `to` in one step: one read transaction on `from`.
void copyAllPages(const Database &from, const Database &to)
{
    sqlite3_backup *backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!backup)
        throw Error(to.lastError());
    int rc = sqlite3_backup_step(backup, -1);
    while (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        sqlite3_sleep(50);
        rc = sqlite3_backup_step(backup, -1);
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw Error(u"%1 (%2)"_s.arg(to.lastError(), QString::fromUtf8(sqlite3_errstr(rc))));
}

int pageSize(const Database &db)
{
    const Statement pragma(db, "PRAGMA page_size");
    return sqlite3_step(pragma.handle()) == SQLITE_ROW ? sqlite3_column_int(pragma.handle(), 0) : 0;
}

// A folder on another device (a USB stick, a network share) may be slow to
// write; one on the archive's own disk is as fast as reading.
bool onAnotherDevice(const QString &source, const QString &temporary)
{
    struct stat archive{}, folder{};
    return ::stat(QFile::encodeName(source).constData(), &archive) != 0
        || ::stat(QFile::encodeName(QFileInfo(temporary).absolutePath()).constData(), &folder) != 0
        || archive.st_dev != folder.st_dev;
}

void copyStraight(const QString &source, const QString &temporary)
{
    const Database from(source, SQLITE_OPEN_READONLY);
    const Database to(temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // A copy that fails is thrown away whole: a journal beside it would only
    // be one more file to leave behind.
    sqlite3_exec(to.handle(), "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr);
    copyAllPages(from, to);
}

// Through memory: the archive is read in one go, so its writers wait for no
// longer than that, however slow the copy's folder is to write.
void copyThroughMemory(const QString &source, const QString &temporary)
{
    const Database memory(u":memory:"_s, SQLITE_OPEN_READWRITE);
    {
        const Database from(source, SQLITE_OPEN_READONLY);
        // An empty database in memory takes a page size, a full one no more.
        const QByteArray pragma = "PRAGMA page_size = " + QByteArray::number(pageSize(from));
        sqlite3_exec(memory.handle(), pragma.constData(), nullptr, nullptr, nullptr);
        copyAllPages(from, memory);
    }
    const Database to(temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_exec(to.handle(), "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr);
    copyAllPages(memory, to);
}

void copyPages(const QString &source, const QString &temporary)
{
    if (onAnotherDevice(source, temporary))
        copyThroughMemory(source, temporary);
    else
        copyStraight(source, temporary);
}

void vacuumInto(const QString &source, const QString &temporary)
{
    const Database from(source, SQLITE_OPEN_READONLY);
    const Statement vacuum(from, "VACUUM INTO ?");
    const QByteArray path = temporary.toUtf8();
    sqlite3_bind_text(vacuum.handle(), 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(vacuum.handle()) != SQLITE_DONE)
        throw Error(from.lastError());
}

// The new name is on the disk before anyone is told the copy exists.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void publish(const QString &temporary, const QString &target)
{
    // QFile::rename never replaces an existing file; checking first gives the
    // clearer message.
    if (QFileInfo::exists(target))
        throw Error(u"esiste già un file con questo nome"_s);
    QFile file(temporary);
    if (!file.rename(target))
        throw Error(file.errorString());
    syncFolder(QFileInfo(target).absolutePath());
}

}

void quickCheck(const QString &database)
{
    const Database db(database, SQLITE_OPEN_READONLY);
    const Statement check(db, "PRAGMA quick_check");
    QStringList findings;
    int rc;
    while ((rc = sqlite3_step(check.handle())) == SQLITE_ROW)
        findings << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check.handle(), 0)));
    if (rc != SQLITE_DONE)
        throw Error(db.lastError());
    if (findings != QStringList{u"ok"_s})
        throw Error(u"il controllo del database ha trovato errori: %1"_s.arg(findings.join(u"; ")));
}

void copy(const QString &source, const QString &target, const std::function<void(const QString &copy)> &check,
          Method method)
{
    const QFileInfo targetInfo(target);
    const QString temporary = targetInfo.absoluteDir().filePath(BackupName::temporary(targetInfo.fileName()));
    try {
        if (QFileInfo::exists(target))
            throw Error(u"esiste già un file con questo nome"_s);
        if (!QFileInfo::exists(source))
            throw Error(u"l'archivio «%1» non esiste"_s.arg(QDir::toNativeSeparators(source)));
        if (method == Method::OnlinePages)
            copyPages(source, temporary);
        else
            vacuumInto(source, temporary);
        quickCheck(temporary);
        if (check)
            check(temporary);
        publish(temporary, target);
    } catch (const Error &e) {
        QFile::remove(temporary);
        throw copyFailed(target, e.message());
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
}

}
