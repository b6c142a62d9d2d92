// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

// An iCalendar file as python3-icalendar reads it (leggi_ics.py beside this
// header): a parser that shares nothing with libical, so a file both read
// alike is no private dialect of ours.
struct IcsPython
{
    bool pythonMissing = false;
    QString error;
    QJsonObject calendar; // "version", "zones", "entries"

    QJsonArray entries() const { return calendar.value(QStringLiteral("entries")).toArray(); }

    // The entries whose UID is `uid`, in the file's order.
    QList<QJsonObject> withUid(const QString &uid) const
    {
        QList<QJsonObject> found;
        for (const QJsonValue &e : entries())
            if (e.toObject().value(QStringLiteral("uid")).toString() == uid)
                found << e.toObject();
        return found;
    }

    static IcsPython parse(const QByteArray &ics)
    {
        IcsPython result;
        // python3-icalendar comes from Debian, for the system's interpreter;
        // one installed by hand earlier on the PATH does not see it.
        QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
        if (python.isEmpty())
            python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty()) {
            result.pythonMissing = true;
            return result;
        }
        QProcess process;
        process.start(python, {QStringLiteral(TEMPOLIBRIO_TESTS "/components/helpers/leggi_ics.py")});
        process.write(ics);
        process.closeWriteChannel();
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            result.error = QString::fromUtf8(process.readAllStandardError());
            if (result.error.isEmpty())
                result.error = process.errorString();
            return result;
        }
        result.calendar = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        return result;
    }
};

// Skips the test when python3 itself is missing (scripts/setup installs it
// with python3-icalendar); fails when the parser refuses the file.
#define PARSE_WITH_PYTHON(variable, ics)                                                                          \
    const IcsPython variable = IcsPython::parse(ics);                                                             \
    if (variable.pythonMissing)                                                                                   \
        QSKIP("python3 is not installed: the independent reading of the file needs it (scripts/setup installs " \
              "python3 and python3-icalendar)");                                                                 \
    QVERIFY2(variable.error.isEmpty(), qPrintable(variable.error))
