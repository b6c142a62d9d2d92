// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/appointments/IcsWriter.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTimeZone>

#include <libical/ical.h>

#include <cstdlib>
#include <utility>

namespace {

// Octets, not characters, and without the CR LF that ends the line.
constexpr qsizetype MaxLineOctets = 75;
// Written by endEntry and looked up by readRevisions. Under another name the digests in existing
// files would not be found, and all their entries would count as changed once.
const QByteArray DigestName = QByteArrayLiteral("X-CONTENT-DIGEST");

// In UTF-8 the octets after a character's first have the form 10xxxxxx: of C3 A9 (é), A9 is one
// and C3 is not.
bool isContinuation(char octet)
{
    return (uchar(octet) & 0xC0) == 0x80;
}

// Fills from the right and pads with zeros, so 7 in two digits is "07". The value must not be
// negative, and digits beyond the width are lost.
void appendNumber(QByteArray &out, int value, int digits)
{
    char text[12];
    for (int i = digits - 1; i >= 0; --i, value /= 10)
        text[i] = char('0' + value % 10);
    out.append(text, digits);
}

// "NAME;PARAM=x:value" split into its name with parameters and its value,
// outside quoted parameter values.
qsizetype valueColon(QByteArrayView line)
{
    // In ATTENDEE;CN="Room: 2":mailto:x the colon within the quotes is passed over and the next
    // one found. The result is -1 when there is none.
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return i;
    }
    return -1;
}

bool hasName(QByteArrayView line, QByteArrayView name)
{
    // The octet after the name must end it, so that UID does not match a longer name beginning the
    // same way. The size test makes that octet readable.
    return line.size() > name.size() && line.first(name.size()).compare(name, Qt::CaseInsensitive) == 0
        && (line[name.size()] == ':' || line[name.size()] == ';');
}

}

// Opens the calendar; zones and entries follow, and finish() closes it. No entry is open yet, so
// these lines go straight to m_out. What is needed of `previous` is copied here, so it need not
// outlive the call.
IcsWriter::IcsWriter(const QString &productId, const QString &calendarName, const QDateTime &now,
                     const QByteArray &previous)
    : m_stamp(utcTime(now))
    , m_previous(readRevisions(previous))
{
    // A calendar written again is about as long as it was.
    m_out.reserve(qMax<qsizetype>(1 << 20, previous.size() + previous.size() / 8));
    m_entry.reserve(4096);
    line("BEGIN", "VCALENDAR");
    line("VERSION", "2.0");
    line("PRODID", productId.toUtf8());
    line("CALSCALE", "GREGORIAN");
    line("METHOD", "PUBLISH");
    text("X-WR-CALNAME", calendarName);
}

bool IcsWriter::addTimeZone(const QByteArray &location)
{
    icaltimezone *zone = icaltimezone_get_builtin_timezone(location.constData());
    icalcomponent *builtIn = zone ? icaltimezone_get_component(zone) : nullptr;
    if (!builtIn)
        return false;
    // libical names its zones "/freeassociation.sourceforge.net/Europe/Rome";
    // the calendars people use look the plain name up in their own tables.
    icalcomponent *copy = icalcomponent_new_clone(builtIn);
    // The change is made on a clone because the built-in zone is shared by the whole process.
    if (icalproperty *tzid = icalcomponent_get_first_property(copy, ICAL_TZID_PROPERTY))
        icalproperty_set_tzid(tzid, location.constData());
    // The text comes with its lines already folded and ended, so it bypasses line(). Both the
    // buffer and the clone are ours to free.
    char *text = icalcomponent_as_ical_string_r(copy);
    m_out.append(text);
    std::free(text);
    icalcomponent_free(copy);
    return true;
}

// Setting m_component sends the lines that follow to m_entry. Entries do not nest: a second begin
// would discard the first one's lines.
void IcsWriter::beginEntry(const QByteArray &component, const QString &uid, const QByteArray &recurrenceId)
{
    m_component = component;
    m_entry.resize(0);
    // Escaping leaves no real line feed in the UID, so one can separate it from the recurrence in
    // the key. An override thus has a key, and a sequence, apart from its series.
    m_key = escaped(uid);
    if (!recurrenceId.isEmpty())
        m_key += "\nRECURRENCE-ID" + recurrenceId;
}

// The lines wait in m_entry until now because the sequence, which stands before them, depends on
// the digest of them all. The stamps are kept out of the digest; with them no entry would ever
// count as unchanged.
void IcsWriter::endEntry()
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(m_component);
    hash.addData(m_key);
    hash.addData(m_entry);
    const QByteArray digest = hash.result().toHex();
    // A key not seen before starts at 0. A known one keeps its sequence and date if the digest
    // matches; otherwise sequence 3 becomes 4, dated now.
    Revision revision{0, m_stamp, digest};
    if (const auto found = m_previous.constFind(m_key); found != m_previous.cend()) {
        revision = *found;
        if (found->digest != digest)
            revision = Revision{found->sequence + 1, m_stamp, digest};
    }
    // From here the lines go straight to the file, around the entry's own.
    const QByteArray component = std::exchange(m_component, {});
    // m_component was emptied just before this, or line() would put the frame into m_entry.
    line("BEGIN", component);
    const qsizetype newLine = m_key.indexOf('\n');
    // The key holds the UID already escaped, so it goes through line(); text() would escape it
    // twice.
    line("UID", newLine < 0 ? QByteArrayView(m_key) : QByteArrayView(m_key).first(newLine));
    if (newLine >= 0) {
        const QByteArrayView recurrence = QByteArrayView(m_key).sliced(newLine + 1);
        // Splits ";TZID=Europe/Rome:20270105T090000" after its name into parameters and value. The
        // recurrenceId given to beginEntry must therefore contain a colon outside quotes.
        const qsizetype colon = valueColon(recurrence);
        line(recurrence.first(colon), recurrence.sliced(colon + 1));
    }
    line("DTSTAMP", m_stamp);
    line("SEQUENCE", QByteArray::number(revision.sequence));
    line("LAST-MODIFIED", revision.lastModified);
    line(DigestName, digest);
    m_out.append(m_entry);
    m_entry.resize(0); // keeps its room for the next entry
    line("END", component);
}

// Within an entry these lines count in its digest, so a changed alarm raises the sequence too.
void IcsWriter::beginNested(const QByteArray &component)
{
    line("BEGIN", component);
}

void IcsWriter::endNested(const QByteArray &component)
{
    line("END", component);
}

// Nothing is escaped here: a line break in the value would break the file, so free text belongs in
// text() or textList().
void IcsWriter::line(QByteArrayView nameAndParameters, QByteArrayView value)
{
    appendFolded(m_component.isEmpty() ? m_out : m_entry, nameAndParameters, value);
}

void IcsWriter::text(QByteArrayView name, const QString &value)
{
    if (!value.isEmpty())
        line(name, escaped(value));
}

void IcsWriter::textList(QByteArrayView name, const QStringList &values)
{
    // The commas between values stay bare while those within one are escaped: "Casa" and "A,B"
    // give Casa,A\,B.
    QByteArray list;
    for (const QString &value : values) {
        if (!list.isEmpty())
            list += ',';
        list += escaped(value);
    }
    if (!list.isEmpty())
        line(name, list);
}

// Entries must be closed before this, or the last line would go to m_entry and be lost. The
// content is moved out, so the writer is spent afterwards.
QByteArray IcsWriter::finish()
{
    line("END", "VCALENDAR");
    return std::move(m_out);
}

void IcsWriter::appendFolded(QByteArray &out, QByteArrayView nameAndParameters, QByteArrayView value)
{
    const qsizetype length = nameAndParameters.size() + 1 + value.size();
    if (length <= MaxLineOctets) {
        out.append(nameAndParameters).append(':').append(value).append("\r\n", 2);
        return;
    }
    QByteArray whole;
    whole.reserve(length);
    whole.append(nameAndParameters).append(':').append(value);
    // Fold at 75 octets, never inside the bytes of one character; a
    // continuation's leading space counts in its 75.
    qsizetype start = 0;
    qsizetype room = MaxLineOctets;
    // 200 octets of ASCII leave as 75, 74 and 51.
    while (whole.size() - start > room) {
        qsizetype cut = start + room;
        // Steps back while the next piece would begin inside a character. Stopping at start + 1
        // makes sure that each round moves on, even if the octets are not valid UTF-8.
        while (cut > start + 1 && isContinuation(whole[cut]))
            --cut;
        out.append(whole.constData() + start, cut - start).append("\r\n ", 3);
        start = cut;
        room = MaxLineOctets - 1;
    }
    out.append(whole.constData() + start, whole.size() - start).append("\r\n", 2);
}

// Must be called before the file is written anew. An empty result makes the entries start again at
// sequence 0.
QByteArray IcsWriter::previousFile(const QString &path)
{
    constexpr qint64 Largest = 64 * 1024 * 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > Largest)
        return {};
    return file.readAll();
}

QByteArray IcsWriter::escaped(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 8);
    // Going octet by octet is enough: in UTF-8 the parts of a longer character are all 0x80 or
    // above and cannot be taken for one of these signs.
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        switch (c) {
        case '\\': out += "\\\\"; break;
        case ';': out += "\\;"; break;
        case ',': out += "\\,"; break;
        case '\r':
            // CR LF is one line break, so its LF is skipped here and not written as a second \n.
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n')
                ++i;
            out += "\\n";
            break;
        case '\n': out += "\\n"; break;
        default:
            // Other control characters are not allowed in a TEXT value.
            if (uchar(c) >= 0x20 || c == '\t')
                out += c;
        }
    }
    return out;
}

QByteArray IcsWriter::date(QDate day)
{
    QByteArray out;
    out.reserve(8);
    appendNumber(out, day.year(), 4);
    appendNumber(out, day.month(), 2);
    appendNumber(out, day.day(), 2);
    return out;
}

// Writes the clock as `time` holds it, without converting; the zone it is meant in has to be named
// by the line's parameters.
QByteArray IcsWriter::localTime(const QDateTime &time)
{
    QByteArray out = date(time.date());
    out += 'T';
    const QTime t = time.time();
    appendNumber(out, t.hour(), 2);
    appendNumber(out, t.minute(), 2);
    appendNumber(out, t.second(), 2);
    return out;
}

QByteArray IcsWriter::utcTime(const QDateTime &time)
{
    // Converted before it is written, so 10:00 in Rome in January gives T090000Z.
    return localTime(time.toUTC()) + 'Z';
}

// Examples: -15 gives -PT15M, 90 gives PT1H30M, 1440 gives P1D. Days are used for whole days
// alone, so 1500 is PT25H, and 0 is PT0M.
QByteArray IcsWriter::duration(qint64 minutes)
{
    QByteArray out = minutes < 0 ? "-P" : "P";
    const qint64 length = std::abs(minutes);
    if (length != 0 && length % (24 * 60) == 0)
        return out + QByteArray::number(length / (24 * 60)) + 'D';
    out += 'T';
    if (length >= 60)
        out += QByteArray::number(length / 60) + 'H';
    if (length % 60 != 0 || length == 0)
        out += QByteArray::number(length % 60) + 'M';
    return out;
}

// Collects the revision of each VEVENT and VTODO that has a UID, under the same key beginEntry
// builds. If a key is repeated, the last entry wins.
QHash<QByteArray, IcsWriter::Revision> IcsWriter::readRevisions(const QByteArray &previous)
{
    QHash<QByteArray, Revision> found;
    found.reserve(previous.size() / 400);
    bool inEntry = false;
    int depth = 0;
    QByteArray uid;
    QByteArray recurrenceId;
    Revision revision;
    QByteArray line; // one content line, its folded parts joined
    // Handles one complete, unfolded line and empties the buffer for the next.
    const auto take = [&] {
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = valueColon(line);
        const QByteArrayView value = colon < 0 ? QByteArrayView() : QByteArrayView(line).sliced(colon + 1);
        if (hasName(line, "BEGIN")) {
            ++depth;
            if (value == "VEVENT" || value == "VTODO") {
                inEntry = true;
                // Counts from the entry itself whatever encloses it, so that at depth 1 its own
                // lines are read and those of a nested alarm are not.
                depth = 1;
                uid.resize(0);
                recurrenceId.resize(0);
                revision = {};
            }
        } else if (hasName(line, "END")) {
            if (inEntry && --depth == 0) {
                inEntry = false;
                if (!uid.isEmpty())
                    found.insert(recurrenceId.isEmpty() ? uid : uid + "\nRECURRENCE-ID" + recurrenceId, revision);
            }
        } else if (inEntry && depth == 1) {
            // Kept escaped, as m_key is. Of RECURRENCE-ID everything after the 13 letters of the
            // name is kept, parameters included, to match the key again.
            if (hasName(line, "UID"))
                uid = value.toByteArray();
            else if (hasName(line, "RECURRENCE-ID"))
                recurrenceId = QByteArrayView(line).sliced(13).toByteArray();
            else if (hasName(line, "SEQUENCE"))
                revision.sequence = value.toInt();
            else if (hasName(line, "LAST-MODIFIED"))
                revision.lastModified = value.toByteArray();
            else if (hasName(line, DigestName))
                revision.digest = value.toByteArray();
        }
        line.resize(0);
    };
    for (qsizetype start = 0, end = 0; start < previous.size(); start = end + 1) {
        end = previous.indexOf('\n', start);
        if (end < 0)
            end = previous.size();
        const QByteArrayView part = QByteArrayView(previous).sliced(start, end - start);
        // A line is complete only when the next one does not begin with a space or tab, so take()
        // runs one line late and once more after the loop.
        if (part.startsWith(' ') || part.startsWith('\t')) {
            if (line.endsWith('\r'))
                line.chop(1);
            line.append(part.sliced(1));
            continue;
        }
        if (!line.isEmpty())
            take();
        line.append(part);
    }
    if (!line.isEmpty())
        take();
    return found;
}
