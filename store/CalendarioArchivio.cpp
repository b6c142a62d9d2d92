// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/CalendarioArchivio.h"

#include <QCryptographicHash>

using namespace Qt::StringLiterals;

namespace CalendarioArchivio {

CursorSchedulerStorage::AppointmentColumns colonneEvents()
{
    // Filled by position: all the members take strings, so two names swapped here would compile
    // and mix up the columns.
    return {u"ID"_s, u"ParentID"_s, u"Type"_s, u"Start"_s, u"Finish"_s, u"Options"_s, u"Caption"_s,
            u"RecurrenceIndex"_s, u"RecurrenceInfo"_s, u"Location"_s, u"Message"_s, u"ReminderDate"_s,
            u"ReminderMinutes"_s, u"ResourceID"_s, u"State"_s, u"LabelColor"_s, u"ActualStart"_s,
            u"ActualFinish"_s, u"SyncIDField"_s};
}

CursorSchedulerStorage::ResourceColumns colonneNominativi()
{
    return {u"IDAutomezzo"_s, u"Nome"_s};
}

QString dominioUid(const QString &archivio)
{
    // Twelve hex digits keep 48 bits of the hash. The same name always gives the same UIDs;
    // another spelling of it gives others.
    const QByteArray impronta = QCryptographicHash::hash(archivio.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QString::fromLatin1(impronta) + u".tempolibrio"_s;
}

}
