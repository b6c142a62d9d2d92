// SPDX-License-Identifier: GPL-3.0-or-later
#include "IcsPython.h"
#include "components/appointments/AppointmentIcs.h"
#include "components/appointments/IcsImport.h"
#include "components/appointments/IcsReader.h"
#include "components/appointments/IcsWriter.h"
#include "components/appointments/MemorySchedulerStorage.h"
#include "components/appointments/Recurrence.h"
#include "components/appointments/SeriesOccurrences.h"
#include "components/Errors.h"

#include <QScopeGuard>
#include <QTest>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {

const QString Domain = u"abc123.tempolibrio"_s;
const QDateTime Now(QDate(2026, 12, 17), QTime(12, 0));

// Gives the writer the category text for a label number, so label 2 becomes Etichetta 2. labelOf
// below reads the same wording back, and the round-trip test depends on the two agreeing.
QString labelCaption(int label)
{
    return u"Etichetta %1"_s.arg(label);
}

// The reverse of labelCaption, with one category of a foreign calendar added. The prefix with its
// space is 10 characters, so Etichetta 4 leaves 4 after mid(10). A text that is not a number, or
// an unknown category, gives 0.
int labelOf(const QString &category)
{
    if (category == u"Lavoro"_s)
        return 3;
    return category.startsWith(u"Etichetta "_s) ? category.mid(10).toInt() : 0;
}

// Writes a whole calendar in memory as a user's export would. The bytes of an earlier export can
// be passed as previous: the writer compares against them to decide sequence numbers and
// modification stamps, so a test of those has to hand each result on to the next call.
QByteArray exported(const QList<Appointment> &stored, const QDateTime &now = Now, const QByteArray &previous = {})
{
    IcsWriter writer(u"-//Prova//IT"_s, u"Prova"_s, now, previous);
    writer.addTimeZone("Europe/Rome");
    AppointmentIcs::write(writer, stored, {Domain, "Europe/Rome", &labelCaption});
    return writer.finish();
}

// Builds a plain appointment whose actual times equal its shown ones. The length is counted in
// elapsed seconds, not on the wall clock: 120 minutes from 01:30 on 28 March 2027 in Rome end at
// 04:30, because the clocks skip an hour. For an all-day entry the finish is the midnight after
// the last day.
Appointment timed(qint64 id, const QString &caption, const QDateTime &start, int minutes)
{
    Appointment a;
    a.id = id;
    a.caption = caption;
    a.start = a.actualStart = start;
    a.finish = a.actualFinish = start.addSecs(minutes * 60);
    return a;
}

// Reads the bytes and stores their events, giving back the counts and the report lines. A refused
// file ends the run through qFatal, since QVERIFY contains a bare return and cannot stand in a
// function that returns a value. Tests that expect a refusal call IcsReader::read themselves.
IcsImport::Result imported(MemorySchedulerStorage &storage, const QByteArray &ics)
{
    const IcsReader::Calendar calendar = IcsReader::read(ics);
    if (!calendar.error.isEmpty())
        qFatal("refused: %s", qPrintable(calendar.error));
    return IcsImport::apply(storage, calendar.events, {Domain, &labelOf, Now});
}

// Reads a sample calendar byte for byte. The file is not opened in text mode, so line ends and a
// byte order mark reach the reader as they are on disk, which the Outlook test counts on.
QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(TEMPOLIBRIO_TESTS "/components/ics/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// Finds the first row with this caption, or null when there is none. The pointer leads into the
// caller's list, so that list has to outlive it and must not be changed meanwhile. Rows that share
// a caption, like those made from RDATEs, need a loop of their own.
const Appointment *withCaption(const QList<Appointment> &rows, const QString &caption)
{
    for (const Appointment &a : rows)
        if (a.caption == caption)
            return &a;
    return nullptr;
}

// Puts the least possible calendar around the given event text. Nothing is added between the two,
// so well-formed events must bring their own final CRLF or END:VCALENDAR would run on from their
// last line.
QByteArray wrapped(const QByteArray &events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Prova//IT\r\n" + events + "END:VCALENDAR\r\n";
}

}

// Exports are checked by a Python parser, so that a mistake shared by our writer and our reader
// cannot hide, and then by a round trip through our own import. Sample files of other programs go
// through IcsReader and IcsImport into a MemorySchedulerStorage, whose rows are compared. The
// tests make their own storage; what they share is the process's time zone, set once at the start,
// and a test that changes it has to put it back.
class TestIcalendar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void durations_data();
    void durations();
    void foldsLongLinesBetweenCharacters();
    void exportReadByAnIndependentParser();
    void sequenceGrowsOnlyWhenTheEntryChanged();
    void aChangedOccurrenceHasASequenceOfItsOwn();
    void exportThenImportGivesTheSameAppointments();
    void importsThunderbird();
    void importsGoogle();
    void importsOutlookWithBomAndBareLineFeeds();
    void importsIntoAnotherZone();
    void sameUidUpdatesInsteadOfAdding();
    void refusesWholeFiles_data();
    void refusesWholeFiles();
    void hostileEventsAreBounded();
    void aVeryLongLineIsReadWhole();
    void failingStoreKeepsNothing();
};

void TestIcalendar::initTestCase()
{
    // The fixtures' times are Italian; the program's local time is too.
    qputenv("TZ", "Europe/Rome");
    // The C library keeps the zone it read earlier, so changing the variable is not enough. QTest
    // runs this function before the tests, and QDateTime values built without a zone then mean
    // Rome time.
    tzset();
}

// Minutes are counted from the start of the appointment, negative before it. Parts that are zero
// are left out, so -75 is written as one hour and fifteen minutes and -1440 as a single day
// without the T that introduces hours. Zero itself still needs one part, hence PT0M.
void TestIcalendar::durations_data()
{
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("at the start") << qint64(0) << QByteArray("PT0M");
    QTest::newRow("quarter before") << qint64(-15) << QByteArray("-PT15M");
    QTest::newRow("day before at nine") << qint64(-15 * 60) << QByteArray("-PT15H");
    QTest::newRow("whole day") << qint64(-24 * 60) << QByteArray("-P1D");
    QTest::newRow("hours and minutes") << qint64(-75) << QByteArray("-PT1H15M");
    QTest::newRow("nine on the day") << qint64(9 * 60) << QByteArray("PT9H");
}

void TestIcalendar::durations()
{
    QFETCH(qint64, minutes);
    QFETCH(QByteArray, text);
    QCOMPARE(IcsWriter::duration(minutes), text);
}

void TestIcalendar::foldsLongLinesBetweenCharacters()
{
    // Accented letters, a three-octet dash and a four-octet emoji put
    // character boundaries everywhere around the 75th octet.
    const QString caption = u"Riunione è più – 😀, con; virgole\\ e punti "_s.repeated(6) + u"\nfine"_s;
    const QByteArray ics = exported({timed(1, caption, QDateTime(QDate(2027, 7, 5), QTime(10, 0)), 60)});
    // Splitting at the line feed leaves the carriage return at the end of the pieces, and an empty
    // piece after the last line.
    for (const QByteArray &line : ics.split('\n')) {
        QVERIFY2(line.size() <= 76, line.constData()); // 75 octets and the CR
        // A folded line begins with a space that belongs to the folding, so the octet after it is
        // the one to look at. In UTF-8 an octet of the form 10xxxxxx continues a character: è is
        // C3 A8, and a line starting with A8 would mean that the fold had cut the letter in two.
        QVERIFY2(line.isEmpty() || (uchar(line[line.startsWith(' ') ? 1 : 0]) & 0xC0) != 0x80, line.constData());
    }
    PARSE_WITH_PYTHON(parsed, ics);
    // Unfolded and unescaped by the other parser, the caption has to come back whole, with its
    // commas, semicolons, backslashes and the line break.
    QCOMPARE(parsed.entries().first().toObject().value(u"summary"_s).toString(), caption);
}

void TestIcalendar::exportReadByAnIndependentParser()
{
    Appointment single = timed(1, u"Dentista"_s, QDateTime(QDate(2027, 7, 5), QTime(10, 0)), 60);
    single.location = u"Via Roma 1, Milano"_s;
    single.message = u"Portare le lastre\ne la tessera"_s;
    single.setOption(Appointment::ReminderOn, true);
    single.reminderMinutes = 15;
    single.label = 2;
    single.state = 1;
    // Two whole days from midnight on 15 August, so the finish is midnight on the 17th. The export
    // must give that day as DTEND, which in iCalendar is the first day no longer covered.
    Appointment allDay = timed(2, u"Ferie"_s, QDateTime(QDate(2027, 8, 15), QTime(0, 0)), 2 * 24 * 60);
    allDay.setOption(Appointment::AllDay, true);
    allDay.state = 3;
    Appointment series = timed(3, u"Corso"_s, QDateTime(QDate(2027, 1, 11), QTime(10, 0)), 90);
    series.kind = Appointment::Kind::Pattern;
    RecurrencePattern weekly;
    // Bit 1 is Monday and bit 3 Wednesday, as the BYDAY=MO,WE expected below shows. 11 January
    // 2027 is a Monday, so the series starts on one of its own days.
    weekly.weekDays = RecurrencePattern::weekDayBit(1) | RecurrencePattern::weekDayBit(3);
    weekly.end = RecurrencePattern::End::ByDate;
    weekly.until = QDate(2027, 3, 31);
    // An occurrence can be taken out in two ways: by a date in the pattern, as here, or by a row
    // of its own, as removedRow below. The export has to turn both into EXDATE, one for the 13th
    // and one for the 25th.
    weekly.removed = {QDateTime(QDate(2027, 1, 13), QTime(10, 0))};
    series.recurrenceInfo = Recurrence::toInfo(weekly);
    // A series that came from elsewhere keeps its foreign UID on export. Its two entries are
    // therefore looked up under this name and not under 3@ and the domain.
    series.syncId = u"corso@altrove"_s;
    Appointment removedRow = series;
    removedRow.id = 4;
    removedRow.kind = Appointment::Kind::RemovedOccurrence;
    removedRow.parentId = 3;
    removedRow.recurrenceIndex = 4; // 11th, 13th, 18th, 20th, 25 January
    removedRow.recurrenceInfo.clear();
    Appointment changedRow = timed(5, u"Corso (aula 2)"_s, QDateTime(QDate(2027, 1, 18), QTime(11, 0)), 90);
    changedRow.kind = Appointment::Kind::ChangedOccurrence;
    changedRow.parentId = 3;
    // Counting from 0 with the removed 13th included, index 2 is 18 January. The row itself starts
    // at 11:00, so the original 10:00 can be had only from the series and this index.
    changedRow.recurrenceIndex = 2;

    PARSE_WITH_PYTHON(parsed, exported({single, allDay, series, removedRow, changedRow}));
    QCOMPARE(parsed.calendar.value(u"zones"_s).toArray(), QJsonArray{u"Europe/Rome"_s});

    const QJsonObject s = parsed.withUid(u"1@"_s + Domain).value(0);
    QCOMPARE(s.value(u"dtstart"_s).toObject().value(u"value"_s).toString(), u"2027-07-05T10:00:00+02:00"_s);
    QCOMPARE(s.value(u"dtstart"_s).toObject().value(u"tzid"_s).toString(), u"Europe/Rome"_s);
    QCOMPARE(s.value(u"dtend"_s).toObject().value(u"value"_s).toString(), u"2027-07-05T11:00:00+02:00"_s);
    QCOMPARE(s.value(u"location"_s).toString(), single.location);
    QCOMPARE(s.value(u"description"_s).toString(), single.message);
    QCOMPARE(s.value(u"categories"_s).toArray(), QJsonArray{u"Etichetta 2"_s});
    QCOMPARE(s.value(u"transp"_s).toString(), u"OPAQUE"_s);
    QCOMPARE(s.value(u"busystatus"_s).toString(), u"TENTATIVE"_s);
    const QJsonObject alarm = s.value(u"alarms"_s).toArray().first().toObject();
    QCOMPARE(alarm.value(u"action"_s).toString(), u"DISPLAY"_s);
    QCOMPARE(alarm.value(u"trigger"_s).toString(), u"-PT15M"_s);

    const QJsonObject a = parsed.withUid(u"2@"_s + Domain).value(0);
    // An all-day entry is written as bare dates. A time with an offset here would shift the day
    // for a reader in another zone.
    QCOMPARE(a.value(u"dtstart"_s).toObject().value(u"value"_s).toString(), u"2027-08-15"_s);
    QCOMPARE(a.value(u"dtend"_s).toObject().value(u"value"_s).toString(), u"2027-08-17"_s);
    QCOMPARE(a.value(u"busystatus"_s).toString(), u"OOF"_s);
    QVERIFY(a.value(u"alarms"_s).toArray().isEmpty());

    const QList<QJsonObject> corso = parsed.withUid(u"corso@altrove"_s);
    QCOMPARE(corso.size(), 2);
    // The series comes first and its changed occurrence second, under the same UID.
    const QString rule = corso[0].value(u"rrule"_s).toString();
    QVERIFY2(rule.contains(u"FREQ=WEEKLY"_s) && rule.contains(u"BYDAY=MO,WE"_s), qPrintable(rule));
    // The end date counts as a whole day. 31 March 2027 falls after the change to summer time on
    // the 28th, so the offset taken off is two hours and not one.
    QVERIFY2(rule.contains(u"UNTIL=20270331T215959Z"_s), qPrintable(rule)); // 23:59:59 in Rome, in UTC
    QCOMPARE(corso[0].value(u"exdate"_s).toArray(),
             (QJsonArray{u"2027-01-13T10:00:00+01:00"_s, u"2027-01-25T10:00:00+01:00"_s}));
    // RECURRENCE-ID names the occurrence being replaced, by the time the rule gives it, while
    // DTSTART is where it was moved to. If the new time stood in both, a reader would not find
    // which occurrence to replace.
    QCOMPARE(corso[1].value(u"recurrence-id"_s).toObject().value(u"value"_s).toString(), u"2027-01-18T10:00:00+01:00"_s);
    QCOMPARE(corso[1].value(u"summary"_s).toString(), u"Corso (aula 2)"_s);
    QCOMPARE(corso[1].value(u"dtstart"_s).toObject().value(u"value"_s).toString(), u"2027-01-18T11:00:00+01:00"_s);
}

// Three exports are chained, each given the one before. The second has the same contents at a
// later time, the third a new caption for the first entry. Only that entry may go from 0 to 1; the
// other keeps 0 and the stamp of the very first export.
void TestIcalendar::sequenceGrowsOnlyWhenTheEntryChanged()
{
    Appointment first = timed(1, u"Uno"_s, QDateTime(QDate(2027, 1, 4), QTime(9, 0)), 30);
    const Appointment second = timed(2, u"Due"_s, QDateTime(QDate(2027, 1, 5), QTime(9, 0)), 30);
    const QDateTime t1 = Now, t2 = Now.addDays(1), t3 = Now.addDays(2);
    const QByteArray v1 = exported({first, second}, t1);
    const QByteArray v2 = exported({first, second}, t2, v1);
    first.caption = u"Uno, spostato"_s;
    const QByteArray v3 = exported({first, second}, t3, v2);

    PARSE_WITH_PYTHON(p2, v2);
    PARSE_WITH_PYTHON(p3, v3);
    // Looks up one property of the entry exported for this row id. An unknown UID gives an empty
    // object and so an empty value, which makes a stamp comparison fail instead of reading past a
    // list.
    const auto field = [](const IcsPython &p, qint64 id, const QString &name) {
        return p.withUid(u"%1@"_s.arg(id) + Domain).value(0).value(name).toVariant();
    };
    const QString stamp1 = QString::fromLatin1(IcsWriter::utcTime(t1));
    const QString stamp3 = QString::fromLatin1(IcsWriter::utcTime(t3));
    QCOMPARE(field(p2, 1, u"sequence"_s).toInt(), 0);
    QCOMPARE(field(p2, 1, u"last-modified"_s).toString(), stamp1);
    // DTSTAMP tells when the file was written and moves with every export, unlike LAST-MODIFIED,
    // which stays at t1 as long as the entry is the same.
    QCOMPARE(field(p2, 1, u"dtstamp"_s).toString(), QString::fromLatin1(IcsWriter::utcTime(t2)));
    QCOMPARE(field(p3, 1, u"sequence"_s).toInt(), 1);
    QCOMPARE(field(p3, 1, u"last-modified"_s).toString(), stamp3);
    QCOMPARE(field(p3, 2, u"sequence"_s).toInt(), 0);
    QCOMPARE(field(p3, 2, u"last-modified"_s).toString(), stamp1);
    // Written again unchanged, the sequence stays where it got to.
    PARSE_WITH_PYTHON(p4, exported({first, second}, t3.addDays(1), v3));
    QCOMPARE(field(p4, 1, u"sequence"_s).toInt(), 1);
}

// The series and its changed occurrence are written under one UID, so the UID alone does not tell
// which earlier entry to compare with. With a new caption on the occurrence, it must reach
// sequence 1 while the series stays at 0.
void TestIcalendar::aChangedOccurrenceHasASequenceOfItsOwn()
{
    Appointment series = timed(1, u"Corso"_s, QDateTime(QDate(2027, 1, 11), QTime(10, 0)), 60);
    series.kind = Appointment::Kind::Pattern;
    series.recurrenceInfo = Recurrence::toInfo(RecurrencePattern{});
    Appointment changed = timed(2, u"Corso, aula 2"_s, QDateTime(QDate(2027, 1, 18), QTime(11, 0)), 60);
    changed.kind = Appointment::Kind::ChangedOccurrence;
    changed.parentId = 1;
    changed.recurrenceIndex = 1;
    const QByteArray v1 = exported({series, changed});
    changed.caption = u"Corso, aula 3"_s;
    PARSE_WITH_PYTHON(parsed, exported({series, changed}, Now.addDays(1), v1));
    const QList<QJsonObject> entries = parsed.withUid(u"1@"_s + Domain);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].value(u"sequence"_s).toInt(), 0);
    QCOMPARE(entries[1].value(u"summary"_s).toString(), changed.caption);
    QCOMPARE(entries[1].value(u"sequence"_s).toInt(), 1);
}

void TestIcalendar::exportThenImportGivesTheSameAppointments()
{
    // The appointment spans the night when the clocks go forward, and its caption holds the
    // characters that iCalendar escapes. Both are easily lost between writing and reading.
    Appointment single = timed(1, u"Caffè; con, Anna\\"_s, QDateTime(QDate(2027, 3, 28), QTime(1, 30)), 120);
    single.message = u"riga uno\nriga due"_s;
    single.setOption(Appointment::ReminderOn, true);
    single.reminderMinutes = 45;
    single.label = 4;
    single.state = 0;
    Appointment allDay = timed(2, u"Fiera"_s, QDateTime(QDate(2027, 5, 1), QTime(0, 0)), 3 * 24 * 60);
    allDay.setOption(Appointment::AllDay, true);
    allDay.state = 2;
    Appointment series = timed(3, u"Palestra"_s, QDateTime(QDate(2027, 2, 1), QTime(18, 0)), 60);
    series.kind = Appointment::Kind::Pattern;
    series.state = 2;
    RecurrencePattern monthly;
    monthly.frequency = RecurrencePattern::Frequency::Monthly;
    monthly.byPosition = true;
    // The first Monday of the month, six times: 1 February, 1 March, 5 April and so on. March is
    // removed but still counted, which is why the changed row for 5 April has index 2.
    monthly.dayKind = RecurrencePattern::DayKind::Monday;
    monthly.position = 1;
    monthly.end = RecurrencePattern::End::AfterCount;
    monthly.count = 6;
    monthly.removed = {QDateTime(QDate(2027, 3, 1), QTime(18, 0))};
    series.recurrenceInfo = Recurrence::toInfo(monthly);
    Appointment changed = timed(4, u"Palestra, sala grande"_s, QDateTime(QDate(2027, 4, 5), QTime(19, 0)), 60);
    changed.kind = Appointment::Kind::ChangedOccurrence;
    changed.parentId = 3;
    changed.recurrenceIndex = 2;
    changed.state = 2;

    MemorySchedulerStorage storage;
    const IcsImport::Result result = imported(storage, exported({single, allDay, series, changed}));
    QCOMPARE(result.skipped, 0);
    const QList<Appointment> rows = storage.loadAppointments();
    // Three entries and the changed occurrence. The removed date in March stays inside the series'
    // pattern and gets no row.
    QCOMPARE(rows.size(), 4);
    // Our own UIDs name the rows they came from; the times were written for
    // a later Rome than the reminder lead, so the reminder stays on.
    for (const Appointment &original : {single, allDay, series}) {
        const Appointment *back = withCaption(rows, original.caption);
        QVERIFY2(back, qPrintable(original.caption));
        QCOMPARE(back->start, original.start);
        QCOMPARE(back->finish, original.finish);
        QCOMPARE(back->options, original.options);
        QCOMPARE(back->message, original.message);
        QCOMPARE(back->label, original.label);
        QCOMPARE(back->state, original.state);
        QCOMPARE(back->kind, original.kind);
        QCOMPARE(back->recurrenceInfo, original.recurrenceInfo);
        // The UIDs carry this program's own domain, so they are not kept as foreign names. A value
        // left here would make the next export use it as the UID.
        QVERIFY(back->syncId.isEmpty());
    }
    QCOMPARE(withCaption(rows, single.caption)->reminderMinutes, 45);
    const Appointment *back = withCaption(rows, changed.caption);
    QVERIFY(back);
    QCOMPARE(back->kind, Appointment::Kind::ChangedOccurrence);
    // The parent is compared with the id that the series has in this storage, not with the 3 it
    // was exported under.
    QCOMPARE(back->parentId, withCaption(rows, series.caption)->id);
    QCOMPARE(back->recurrenceIndex, 2);
    QCOMPARE(back->start, changed.start);
}

void TestIcalendar::importsThunderbird()
{
    MemorySchedulerStorage storage;
    const IcsImport::Result result = imported(storage, fixture(u"thunderbird.ics"_s));
    QCOMPARE(result.skipped, 0);
    const QList<Appointment> rows = storage.loadAppointments();
    QCOMPARE(rows.size(), 3);

    const Appointment *dentista = withCaption(rows, u"Dentista"_s);
    QVERIFY(dentista);
    QCOMPARE(dentista->start, QDateTime(QDate(2027, 7, 5), QTime(10, 0)));
    QCOMPARE(dentista->finish, QDateTime(QDate(2027, 7, 5), QTime(11, 0)));
    QCOMPARE(dentista->location, u"Via Roma 1, Milano"_s);
    QCOMPARE(dentista->message, u"Portare le lastre\ne la tessera sanitaria"_s);
    QVERIFY(dentista->hasReminder());
    QCOMPARE(dentista->reminderMinutes, 60); // the earlier of its two alarms, whatever their action
    QCOMPARE(dentista->label, 3);
    QCOMPARE(dentista->state, 2);
    // The foreign UID is kept with the row. A second import of the same calendar needs it to find
    // the appointment again, as sameUidUpdatesInsteadOfAdding shows.
    QCOMPARE(dentista->syncId, u"9f3c1f5e-1b2a-4d7e-9a51-0c7b1e2d3f40"_s);

    const Appointment *corso = withCaption(rows, u"Corso di inglese"_s);
    QVERIFY(corso);
    QCOMPARE(corso->kind, Appointment::Kind::Pattern);
    QCOMPARE(corso->state, 0);
    // The stored text does not stand alone: the series' start is needed to read it back. The
    // result is optional and empty when the text cannot be read, hence the check before it is
    // used.
    const std::optional<RecurrencePattern> rule = Recurrence::fromInfo(corso->recurrenceInfo, corso->start);
    QVERIFY(rule);
    QCOMPARE(rule->until, QDate(2027, 3, 31)); // 08:59:59 UTC is 10:59:59 in Rome
    QCOMPARE(rule->removed, QList<QDateTime>{QDateTime(QDate(2027, 1, 13), QTime(10, 0))});

    const Appointment *aula = withCaption(rows, u"Corso di inglese (aula 2)"_s);
    QVERIFY(aula);
    QCOMPARE(aula->kind, Appointment::Kind::ChangedOccurrence);
    QCOMPARE(aula->parentId, corso->id);
    QCOMPARE(aula->recurrenceIndex, 2); // 11th, 13th (removed, still counted), 18th
    // The series shows the changed occurrence in place of the one it replaces.
    const QList<Appointment> week = SeriesOccurrences::expand(rows, QDateTime(QDate(2027, 1, 18), QTime(0, 0)),
                                                              QDateTime(QDate(2027, 1, 19), QTime(0, 0)));
    QCOMPARE(week.size(), 1);
    QCOMPARE(week.first().start, QDateTime(QDate(2027, 1, 18), QTime(11, 0)));
}

// Two events are stored and two left out, and the report must name the left-out ones with the
// reason. One bad event does not keep the rest of the file from being imported.
void TestIcalendar::importsGoogle()
{
    MemorySchedulerStorage storage;
    const IcsImport::Result result = imported(storage, fixture(u"google.ics"_s));
    QCOMPARE(result.written, 2);
    QCOMPARE(result.skipped, 2);
    // filter() may find no line at all. value(0) then gives an empty text, so the check fails and
    // prints the whole report.
    QVERIFY2(result.lines.filter(u"Promemoria senza data"_s).value(0).contains(u"senza data di inizio"_s),
             qPrintable(result.lines.join(u'\n')));
    QVERIFY2(result.lines.filter(u"Ogni secondo"_s).value(0).contains(u"FREQ=SECONDLY"_s),
             qPrintable(result.lines.join(u'\n')));
    const QList<Appointment> rows = storage.loadAppointments();

    const Appointment *riunione = withCaption(rows, u"Riunione soci"_s);
    QVERIFY(riunione);
    QCOMPARE(riunione->start, QDateTime(QDate(2027, 1, 5), QTime(9, 0))); // 08:00 UTC in winter
    QCOMPARE(riunione->reminderMinutes, 24 * 60); // the e-mail alarm a day before is the earliest
    // The description is checked at both ends, so a text that lost its tail or broke at a fold
    // would show.
    QVERIFY(riunione->message.startsWith(u"Ordine del giorno: bilancio, fornitori; varie. Questa descrizione è lunga"_s));
    QVERIFY(riunione->message.endsWith(u"ottetti\nSeconda riga con àèìòù."_s));
    QVERIFY(riunione->location.isEmpty());

    const Appointment *compleanno = withCaption(rows, u"Compleanno di Anna"_s);
    QVERIFY(compleanno);
    QVERIFY(compleanno->isAllDay());
    QCOMPARE(compleanno->start, QDateTime(QDate(2027, 3, 12), QTime(0, 0)));
    QCOMPARE(compleanno->finish, QDateTime(QDate(2027, 3, 13), QTime(0, 0)));
    QCOMPARE(compleanno->kind, Appointment::Kind::Pattern);
    QCOMPARE(compleanno->state, 0);
    // Asking from 1 January 2028 has to give 12 March of that year, which proves that the birthday
    // returns yearly and on its own day.
    const std::optional<SeriesOccurrence> next =
        SeriesOccurrences::firstAfter(*compleanno, rows, QDateTime(QDate(2028, 1, 1), QTime(0, 0)));
    QVERIFY(next);
    QCOMPARE(next->start, QDateTime(QDate(2028, 3, 12), QTime(0, 0)));
}

void TestIcalendar::importsOutlookWithBomAndBareLineFeeds()
{
    const QByteArray file = fixture(u"outlook.ics"_s);
    // The sample has to keep its byte order mark and its bare line feeds. If an editor or a
    // checkout rewrote them, the rest would still pass without testing what the name promises.
    QVERIFY(file.startsWith("\xEF\xBB\xBF") && !file.contains('\r'));
    MemorySchedulerStorage storage;
    const IcsImport::Result result = imported(storage, file);
    QCOMPARE(result.skipped, 0);
    const QList<Appointment> rows = storage.loadAppointments();
    QCOMPARE(rows.size(), 5); // the caldaia once and on its two RDATEs

    const Appointment *revisione = withCaption(rows, u"Revisione conti è più"_s);
    QVERIFY(revisione);
    QCOMPARE(revisione->message, u"Revisione trimestrale – 日本語 😀\n"_s);
    QCOMPARE(revisione->start, QDateTime(QDate(2027, 2, 9), QTime(14, 30)));
    QCOMPARE(revisione->state, 1);
    QCOMPARE(revisione->reminderMinutes, 15);
    const std::optional<RecurrencePattern> rule = Recurrence::fromInfo(revisione->recurrenceInfo, revisione->start);
    QVERIFY(rule);
    QCOMPARE(rule->frequency, RecurrencePattern::Frequency::Monthly);
    QCOMPARE(rule->count, 10);

    const Appointment *ferie = withCaption(rows, u"Ferie"_s);
    QVERIFY(ferie);
    QVERIFY(ferie->isAllDay());
    QCOMPARE(ferie->finish, QDateTime(QDate(2027, 8, 22), QTime(0, 0)));
    QCOMPARE(ferie->state, 3);

    // The three rows share a caption, so withCaption would show just one of them. They are sorted
    // because the test does not depend on the order in which the storage lists them.
    QList<QDateTime> caldaia;
    for (const Appointment &a : rows)
        if (a.caption == u"Controllo caldaia"_s)
            caldaia << a.start;
    std::sort(caldaia.begin(), caldaia.end());
    QCOMPARE(caldaia, (QList<QDateTime>{QDateTime(QDate(2027, 3, 1), QTime(9, 0)),
                                        QDateTime(QDate(2027, 3, 15), QTime(9, 0)),
                                        QDateTime(QDate(2027, 3, 29), QTime(9, 0))}));
}

void TestIcalendar::importsIntoAnotherZone()
{
    // The same files read where the wall clock is UTC: every time named in a
    // zone, the overrides' and the added dates' too, moves with it.
    qputenv("TZ", "UTC");
    tzset();
    // The zone belongs to the whole process, and a failed check leaves the function early. The
    // guard restores Rome on that way out too, so that later tests do not fail for the wrong
    // reason.
    const auto backToRome = qScopeGuard([] {
        qputenv("TZ", "Europe/Rome");
        tzset();
    });
    MemorySchedulerStorage storage;
    const IcsImport::Result thunderbird = imported(storage, fixture(u"thunderbird.ics"_s));
    QVERIFY2(thunderbird.skipped == 0, qPrintable(thunderbird.lines.join(u'\n')));
    imported(storage, fixture(u"outlook.ics"_s));
    const QList<Appointment> rows = storage.loadAppointments();
    QCOMPARE(withCaption(rows, u"Dentista"_s)->start, QDateTime(QDate(2027, 7, 5), QTime(8, 0)));
    const Appointment *corso = withCaption(rows, u"Corso di inglese"_s);
    QCOMPARE(Recurrence::fromInfo(corso->recurrenceInfo, corso->start)->removed,
             QList<QDateTime>{QDateTime(QDate(2027, 1, 13), QTime(9, 0))});
    const Appointment *aula = withCaption(rows, u"Corso di inglese (aula 2)"_s);
    QVERIFY(aula);
    // The index has to be the same as in Rome. It would not be if the series moved to UTC and the
    // time naming the replaced occurrence did not, since the two would no longer meet.
    QCOMPARE(aula->recurrenceIndex, 2);
    QCOMPARE(aula->start, QDateTime(QDate(2027, 1, 18), QTime(10, 0)));
    QList<QDateTime> caldaia;
    for (const Appointment &a : rows)
        if (a.caption == u"Controllo caldaia"_s)
            caldaia << a.start;
    std::sort(caldaia.begin(), caldaia.end());
    // Nine o'clock in Rome is 08:00 UTC in winter, but 07:00 on 29 March, the day after the clocks
    // change. Moving the three dates by one fixed offset would get the last one wrong.
    QCOMPARE(caldaia, (QList<QDateTime>{QDateTime(QDate(2027, 3, 1), QTime(8, 0)),
                                        QDateTime(QDate(2027, 3, 15), QTime(8, 0)),
                                        QDateTime(QDate(2027, 3, 29), QTime(7, 0))}));
}

void TestIcalendar::sameUidUpdatesInsteadOfAdding()
{
    MemorySchedulerStorage storage;
    imported(storage, fixture(u"thunderbird.ics"_s));
    const QList<Appointment> before = storage.loadAppointments();
    QByteArray again = fixture(u"thunderbird.ics"_s);
    // The UIDs are left alone, so the second import meets entries it already knows with another
    // caption and another day.
    again.replace("SUMMARY:Dentista", "SUMMARY:Dentista spostato");
    again.replace("DTSTART;TZID=Europe/Rome:20270705T100000", "DTSTART;TZID=Europe/Rome:20270706T100000");
    const IcsImport::Result result = imported(storage, again);
    // One line for the dentist and one for the series. The changed occurrence goes with its series
    // and is not reported as an update of its own.
    QCOMPARE(result.lines.filter(u"Aggiornato"_s).size(), 2);
    const QList<Appointment> after = storage.loadAppointments();
    QCOMPARE(after.size(), before.size());
    const Appointment *dentista = withCaption(after, u"Dentista spostato"_s);
    QVERIFY(dentista);
    // The row keeps its id, so the appointment is changed in place and not deleted and added anew.
    QCOMPARE(dentista->id, withCaption(before, u"Dentista"_s)->id);
    QCOMPARE(dentista->start.date(), QDate(2027, 7, 6));
    // The series' changed occurrence was replaced, not doubled.
    QCOMPARE(std::count_if(after.cbegin(), after.cend(),
                           [](const Appointment &a) { return a.kind == Appointment::Kind::ChangedOccurrence; }),
             1);
}

void TestIcalendar::refusesWholeFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    const QByteArray event = "BEGIN:VEVENT\r\nUID:x\r\nDTSTART:20270101T100000\r\nSUMMARY:x\r\nEND:VEVENT\r\n";
    // The two octets taken off are the event's last CRLF, and no END:VCALENDAR follows.
    QTest::newRow("unterminated") << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + event).chopped(2)
                                  << u"completo"_s;
    // Thirty octets reach just past DTSTART: and the first digit of its date, so the file stops in
    // the middle of a value.
    QTest::newRow("cut inside an event") << QByteArray("BEGIN:VCALENDAR\r\n" + event.left(30)) << u"completo"_s;
    QTest::newRow("not a calendar") << QByteArray("Nome;Data\r\nRossi;01/01/2027\r\n") << u"completo"_s;
    QByteArray withNul = "BEGIN:VEVENT\r\nSUMMARY:a";
    // The zero octet is appended by itself, because a string literal passed as a C string would
    // end there and lose the rest.
    withNul += '\0';
    withNul += "b\r\nEND:VEVENT\r\n";
    QTest::newRow("NUL inside") << wrapped(withNul) << u"completo"_s;
    // The filling alone is as long as the limit, so the lines around it carry the file past it.
    // The next case likewise goes one event beyond its own limit.
    QTest::newRow("huge") << wrapped(QByteArray(IcsReader::MaxFileBytes, 'x')) << u"MB"_s;
    QTest::newRow("too many events") << wrapped(QByteArray("BEGIN:VEVENT\r\nEND:VEVENT\r\n").repeated(IcsReader::MaxEvents + 1))
                                     << u"più di"_s;
}

void TestIcalendar::refusesWholeFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const IcsReader::Calendar calendar = IcsReader::read(content);
    QVERIFY2(calendar.error.contains(reason), qPrintable(calendar.error));
    // A refused file gives no events at all, not those read before the trouble, so half a calendar
    // cannot be imported by mistake.
    QVERIFY(calendar.events.isEmpty());
}

void TestIcalendar::hostileEventsAreBounded()
{
    // A hundred thousand removed dates, one per day, against the thousand that the import accepts
    // for one event.
    QByteArray exdates;
    for (int i = 0; i < 100000; ++i)
        exdates += "EXDATE:" + QDateTime(QDate(2027, 1, 1), QTime(9, 0)).addDays(i).toString(u"yyyyMMdd'T'HHmmss"_s).toLatin1() + "\r\n";
    // Four events, one of which is fit to be stored: the daily series of a billion. The others
    // have too many exceptions, a start in the year 1, and a RECURRENCE-ID of 09:30 in a series
    // that runs at 09:00 and so has no such occurrence.
    const QByteArray ics = wrapped(
        "BEGIN:VEVENT\r\nUID:molte\r\nSUMMARY:Molte eccezioni\r\nDTSTART:20270101T090000\r\nRRULE:FREQ=DAILY\r\n" + exdates
        + "END:VEVENT\r\n"
          "BEGIN:VEVENT\r\nUID:miliardo\r\nSUMMARY:Un miliardo\r\nDTSTART:20270101T090000\r\nDTEND:20270101T100000\r\n"
          "RRULE:FREQ=DAILY;COUNT=1000000000\r\nEND:VEVENT\r\n"
          "BEGIN:VEVENT\r\nUID:antico\r\nSUMMARY:Anno uno\r\nDTSTART:00010101T090000\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\n"
          "BEGIN:VEVENT\r\nUID:miliardo\r\nSUMMARY:Spostato\r\nRECURRENCE-ID:20270101T093000\r\n"
          "DTSTART:20270102T090000\r\nEND:VEVENT\r\n");
    MemorySchedulerStorage storage;
    const IcsImport::Result result = imported(storage, ics);
    QCOMPARE(result.written, 1);
    QCOMPARE(result.skipped, 3);
    const QString lines = result.lines.join(u'\n');
    QVERIFY2(result.lines.filter(u"Molte eccezioni"_s).value(0).contains(u"più di 1000"_s), qPrintable(lines));
    QVERIFY2(result.lines.filter(u"Anno uno"_s).value(0).contains(u"1900"_s), qPrintable(lines));
    QVERIFY2(result.lines.filter(u"Spostato"_s).value(0).contains(u"non ha un'occorrenza"_s), qPrintable(lines));
    // A billion occurrences are never walked: a month of them is found at once.
    const QList<Appointment> rows = storage.loadAppointments();
    QCOMPARE(rows.size(), 1);
    const QList<Appointment> january = SeriesOccurrences::expand(rows, QDateTime(QDate(2027, 1, 1), QTime(0, 0)),
                                                                 QDateTime(QDate(2027, 2, 1), QTime(0, 0)));
    // The end of the range is left out: 1 to 31 January are 31 days, and the occurrence on 1
    // February does not count.
    QCOMPARE(january.size(), 31);
}

void TestIcalendar::aVeryLongLineIsReadWhole()
{
    // Unfolded, as no client writes it: libical alone takes time that grows
    // with the square of such a line (minutes at 24 MB). Two megabytes keep
    // the check quick also under the sanitizers.
    const QByteArray text(2 * 1024 * 1024, 'y');
    const IcsReader::Calendar calendar = IcsReader::read(
        wrapped("BEGIN:VEVENT\r\nUID:lungo\r\nDTSTART:20270101T090000\r\nDESCRIPTION:" + text
                + "\r\nSUMMARY:Lungo\r\nEND:VEVENT\r\n"));
    QVERIFY(calendar.error.isEmpty());
    QCOMPARE(calendar.events.size(), 1);
    // The caption stands after the long line, so finding it shows that reading went on correctly
    // behind it.
    QCOMPARE(calendar.events.first().appointment.caption, u"Lungo"_s);
    QCOMPARE(calendar.events.first().appointment.message.size(), text.size());
}

// A store that refuses its third write, as an archive that went away would.
class FailingStorage : public MemorySchedulerStorage
{
public:
    qint64 insertAppointment(const Appointment &appointment) override
    {
        // Two inserts go through, the third throws before anything is stored, and later ones would
        // work again.
        if (++m_writes == 3)
            throw Error(u"l'archivio non risponde"_s);
        return MemorySchedulerStorage::insertAppointment(appointment);
    }
    void allOrNothing(const std::function<void()> &steps) override
    {
        // The copy has to be taken before the first step runs, since the steps write straight into
        // this store. On any exception it is put back, and the same exception goes on to the
        // caller, who must learn that nothing was kept.
        const QList<Appointment> before = loadAppointments();
        try {
            steps();
        } catch (...) {
            setContents(before);
            throw;
        }
    }

private:
    // The count is not turned back together with the contents.
    int m_writes = 0;
};

// The Outlook sample makes five rows, so the third insert fails in the middle of the import, with
// two rows already written. Afterwards the store must be as empty as it was, and the Error must
// have come out of apply.
void TestIcalendar::failingStoreKeepsNothing()
{
    FailingStorage storage;
    const IcsReader::Calendar calendar = IcsReader::read(fixture(u"outlook.ics"_s));
    QVERIFY_THROWS_EXCEPTION(Error, IcsImport::apply(storage, calendar.events, {Domain, &labelOf, Now}));
    QVERIFY(storage.loadAppointments().isEmpty());
}

QTEST_GUILESS_MAIN(TestIcalendar)
#include "tst_icalendar.moc"
