// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <functional>

#if defined(__SANITIZE_ADDRESS__)
#define JETSAMPLES_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JETSAMPLES_SANITIZED 1
#endif
#endif

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Copies of the Access sample files (JET_TESTDATA) made to order for a test:
// tables renamed, a file cut short, a stretch of zeros. Each copy is
// writable and lives in the folder the test gives.
namespace JetSamples {

inline QString original(const QString &name)
{
    return QStringLiteral(JET_TESTDATA "/") + name;
}

inline bool present()
{
    return QFile::exists(original(QStringLiteral("nwind.mdb")));
}

inline QString copy(const QString &name, const QString &folder, const QString &as)
{
    const QString target = QDir(folder).filePath(as);
    QFile::remove(target);
    QFile::copy(original(name), target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

inline QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Every `from` in the file becomes `to`, padded with zero bytes to the same
// length: a Jet 3 name ends at its first zero byte, and nothing moves.
// Returns how many were replaced.
inline int renameAll(const QString &path, const QByteArray &from, QByteArray to)
{
    to.append(QByteArray(from.size() - to.size(), '\0'));
    QByteArray bytes = contents(path);
    int count = 0;
    for (qsizetype at = bytes.indexOf(from); at >= 0; at = bytes.indexOf(from, at + from.size()), ++count)
        bytes.replace(at, from.size(), to);
    write(path, bytes);
    return count;
}

// Runs `work` in a child process held to 1 GB of memory and 30 s of
// processor time, so that a reader running away fails the test instead of
// taking the machine. What `work` returns comes back; a child that did not
// finish comes back as "killed by signal N".
inline QString inBoundedProcess(const std::function<QString()> &work)
{
    int channel[2];
    if (pipe(channel) != 0)
        return QStringLiteral("no pipe");
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
#if !defined(JETSAMPLES_SANITIZED)
        // AddressSanitizer reserves far more address space than it uses.
        const rlimit memory{rlim_t(1) << 30, rlim_t(1) << 30};
        setrlimit(RLIMIT_AS, &memory);
#endif
        const rlimit time{30, 30};
        setrlimit(RLIMIT_CPU, &time);
        const QByteArray result = work().toUtf8();
        const ssize_t written = ::write(channel[1], result.constData(), size_t(result.size()));
        _exit(written == result.size() ? 0 : 1);
    }
    close(channel[1]);
    QByteArray result;
    char buffer[4096];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, n);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return QStringLiteral("killed by signal %1").arg(WTERMSIG(status));
    return QString::fromUtf8(result);
}

}
