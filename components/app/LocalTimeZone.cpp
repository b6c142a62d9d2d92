// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/app/LocalTimeZone.h"

#include <QByteArray>
#include <QFileInfo>
#include <QTimeZone>

#include <ctime>

// On Unix, puts the system's zone name in TZ if its zoneinfo file exists, then calls tzset() so
// the C library takes it up.
void readLocalTimeZoneOnce()
{
#ifdef Q_OS_UNIX
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (zone.isEmpty() || !QFileInfo::exists(QStringLiteral("/usr/share/zoneinfo/") + QString::fromLatin1(zone)))
        return;
    qputenv("TZ", zone);
    tzset();
#endif
}
