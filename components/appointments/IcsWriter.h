// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>

// Writes an iCalendar file (RFC 5545) line by line: escaped text, lines folded
// at 75 octets, CR LF endings. Entries (a VEVENT, a VTODO) are stamped with
// DTSTAMP, SEQUENCE and LAST-MODIFIED from what the same file held when it was
// last written (`previous`): an entry whose content did not change keeps its
// sequence and date, one that did gets the next sequence, so a calendar that
// reads the file again updates its entries instead of doubling them. The
// content's digest travels in the file itself (X-CONTENT-DIGEST), so no other
// record of past exports is needed.
//
// Written by hand rather than through libical's serializer, which takes
// several times longer for a calendar of ten thousand entries.
class IcsWriter
{
public:
    // `now` stamps the entries: DTSTAMP always, LAST-MODIFIED of what changed.
    IcsWriter(const QString &productId, const QString &calendarName, const QDateTime &now,
              const QByteArray &previous = {});

    // A VTIMEZONE for `location` ("Europe/Rome") from libical's built-in
    // zones, under that very name as TZID; false when libical has no such zone.
    bool addTimeZone(const QByteArray &location);

    // An entry: its lines go between these two. `recurrenceId` is the value of
    // a RECURRENCE-ID line with its parameters (";TZID=Europe/Rome:20270105T090000").
    void beginEntry(const QByteArray &component, const QString &uid, const QByteArray &recurrenceId = {});
    void endEntry();
    // A nested component (a VALARM) within the entry.
    void beginNested(const QByteArray &component);
    void endNested(const QByteArray &component);

    // `nameAndParameters` and `value` as they go into the file.
    void line(QByteArrayView nameAndParameters, QByteArrayView value);
    // A TEXT value, escaped; nothing for empty text.
    void text(QByteArrayView name, const QString &value);
    // A list of TEXT values (CATEGORIES), each escaped.
    void textList(QByteArrayView name, const QStringList &values);

    // The whole file.
    QByteArray finish();

    // What `path` holds now, for `previous`: empty when there is no such
    // file or it is too large to be one of ours.
    static QByteArray previousFile(const QString &path);

    static QByteArray escaped(const QString &text);
    static QByteArray date(QDate day);
    // A time of day without a zone.
    static QByteArray localTime(const QDateTime &time);
    static QByteArray utcTime(const QDateTime &time);
    // A DURATION such as "-PT15M" or "PT9H".
    static QByteArray duration(qint64 minutes);

private:
    struct Revision
    {
        int sequence = 0;
        QByteArray lastModified;
        QByteArray digest;
    };
    static QHash<QByteArray, Revision> readRevisions(const QByteArray &previous);
    static void appendFolded(QByteArray &out, QByteArrayView nameAndParameters, QByteArrayView value);

    QByteArray m_out;
    QByteArray m_entry; // the lines of the entry being written
    QByteArray m_component;
    QByteArray m_key;
    QByteArray m_stamp;
    QHash<QByteArray, Revision> m_previous;
};
