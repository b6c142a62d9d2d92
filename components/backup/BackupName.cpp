// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/backup/BackupName.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace BackupName {

namespace {

// Builds and recognises backup file names by their fixed layout: base, dash, 15-character stamp,
// suffix. Temporary names add process id, random hex digits and ".tmp" to a final name, and are
// recognised by cutting that tail off and parsing the rest.
const QString StampFormat = u"yyyyMMdd-HHmmss"_s;
constexpr int StampLength = 15;
const QString TemporaryEnd = u".tmp"_s;

}

QString make(const QString &base, const QDateTime &made, const QString &suffix)
{
    return base + u'-' + made.toString(StampFormat) + suffix;
}

std::optional<QDateTime> parse(const QString &fileName, const QString &base, const QString &suffix)
{
    // The exact length leaves room for nothing but the stamp between base and suffix, so the slice
    // below cannot run short.
    if (fileName.size() != base.size() + 1 + StampLength + suffix.size() || !fileName.startsWith(base + u'-')
        || !fileName.endsWith(suffix))
        return std::nullopt;
    const QString stamp = fileName.mid(base.size() + 1, StampLength);
    static const QRegularExpression digits(u"^\\d{8}-\\d{6}$"_s);
    if (!digits.match(stamp).hasMatch())
        return std::nullopt;
    const QDateTime made = QDateTime::fromString(stamp, StampFormat);
    if (!made.isValid())
        return std::nullopt;
    return made;
}

QString temporary(const QString &finalName)
{
    return u"%1.%2-%3%4"_s.arg(finalName)
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'))
        .arg(TemporaryEnd);
}

bool isTemporary(const QString &fileName, const QString &base, const QString &suffix)
{
    if (!fileName.endsWith(TemporaryEnd))
        return false;
    // The search starts just before ".tmp": in "A-20261217-093000.mdb.42-0000beef.tmp" it finds
    // the dot before 42, leaving the copy's name.
    const qsizetype copyEnd = fileName.lastIndexOf(u'.', -TemporaryEnd.size() - 1);
    return copyEnd > 0 && parse(fileName.left(copyEnd), base, suffix).has_value();
}

}
