// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/backup/PgDump.h"

#include "components/Errors.h"
#include "components/backup/BackupName.h"
#include "components/recordstore/PostgresAddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace PgDump {

namespace {

// A large archive on a slow link; a server that never answers is given up.
constexpr int DumpTimeoutMs = 30 * 60 * 1000;
// Applies to the pg_restore listing, which has its own limit apart from the dump's.
constexpr int CheckTimeoutMs = 5 * 60 * 1000;

// Quotes a value for a libpq connection string. Backslashes are doubled first, or those added
// before quotes would be doubled too: it's becomes 'it\'s'.
QString quoted(const QString &value)
{
    QString escaped = value;
    escaped.replace(u'\\', u"\\\\"_s).replace(u'\'', u"\\'"_s);
    return u'\'' + escaped + u'\'';
}

// Runs `program` to its end; throws Error with what it printed when it fails.
void run(QProcess &process, const QString &program, const QStringList &arguments, int timeoutMs)
{
    // A program that is not found gives an empty path; the start then fails and is reported below
    // under the name asked for.
    process.setProgram(QStandardPaths::findExecutable(program));
    process.setArguments(arguments);
    // Error output is merged in so that the message thrown on failure can include it.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForStarted())
        throw Error(u"impossibile avviare %1: %2"_s.arg(program, process.errorString()));
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits for the killed process to end, so it no longer writes to the temporary file when
        // dump removes it.
        process.waitForFinished();
        throw Error(u"%1 non ha finito in tempo"_s.arg(program));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw Error(u"%1 non è riuscito: %2"_s.arg(program, QString::fromLocal8Bit(process.readAll()).trimmed()));
}

}

// Both tools are needed, since dump has pg_restore read back what pg_dump wrote.
bool available()
{
    return !QStandardPaths::findExecutable(u"pg_dump"_s).isEmpty()
        && !QStandardPaths::findExecutable(u"pg_restore"_s).isEmpty();
}

// Empty fields and a negative port are left out, which leaves libpq to its own defaults for them.
QString connectionString(const PostgresAddress &address)
{
    QStringList parts;
    if (!address.host.isEmpty())
        parts << u"host="_s + quoted(address.host);
    if (address.port >= 0)
        parts << u"port="_s + quoted(QString::number(address.port));
    if (!address.user.isEmpty())
        parts << u"user="_s + quoted(address.user);
    if (!address.database.isEmpty())
        parts << u"dbname="_s + quoted(address.database);
    for (const auto &[key, value] : address.options)
        parts << key + u'=' + quoted(value);
    return parts.join(u' ');
}

// Writes under a temporary name, has pg_restore list the result, and only then renames it to
// `target`, so a failed run never leaves a file under the final name. Each Error on the way
// removes the temporary file and is thrown again with the target's name in front.
void dump(const PostgresAddress &address, const std::optional<QString> &password, const QString &target)
{
    const QFileInfo targetInfo(target);
    // The temporary file sits in the target's folder, so the final rename stays within one file
    // system.
    const QString temporary = targetInfo.absoluteDir().filePath(BackupName::temporary(targetInfo.fileName()));
    try {
        if (targetInfo.exists())
            throw Error(u"esiste già un file con questo nome"_s);
        QProcess pgDump;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Without a password of ours, what the user set up for libpq (a
        // ~/.pgpass, a scheduled job's PGPASSWORD) still applies.
        if (password)
            environment.insert(u"PGPASSWORD"_s, *password);
        pgDump.setProcessEnvironment(environment);
        // --no-password: a missing password is an error, never a prompt on a
        // terminal nobody watches.
        run(pgDump, u"pg_dump"_s,
            {u"--format=custom"_s, u"--no-password"_s, u"--file="_s + temporary,
             u"--dbname="_s + connectionString(address)},
            DumpTimeoutMs);
        QProcess pgRestore;
        run(pgRestore, u"pg_restore"_s, {u"--list"_s, temporary}, CheckTimeoutMs);
        QFile file(temporary);
        // Asked again because the dump may have run for many minutes since the first check, and
        // another file may have taken the name.
        if (QFileInfo::exists(target))
            throw Error(u"esiste già un file con questo nome"_s);
        if (!file.rename(target))
            throw Error(file.errorString());
    } catch (const Error &e) {
        QFile::remove(temporary);
        throw Error(u"La copia di sicurezza «%1» non è riuscita: %2"_s.arg(QDir::toNativeSeparators(target), e.message()));
    }
}

}
