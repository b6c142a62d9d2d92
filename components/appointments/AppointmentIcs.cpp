// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/appointments/AppointmentIcs.h"

#include "components/appointments/IcsWriter.h"
#include "components/appointments/Recurrence.h"

#include <QHash>
#include <QRegularExpression>

#include <array>

using namespace Qt::StringLiterals;

namespace AppointmentIcs {

namespace {

// Turns stored appointments into iCalendar VEVENT entries through an IcsWriter. write() first
// gathers the changed and removed occurrence rows under their series' id, then hands each pattern
// with its rows to Writing::series and each single appointment to Writing::single. Both send the
// common properties through fields(); series() adds the rule, the excluded starts and one further
// entry per changed occurrence. Those rows know only their occurrence number, so originalStarts()
// walks the rule to turn numbers back into the starts that EXDATE and RECURRENCE-ID need.
const std::array<QByteArrayView, Appointment::StateCount> BusyStatus{"FREE", "TENTATIVE", "BUSY", "OOF"};

// Where an all-day appointment ends, as DTEND's exclusive date: its finish
// when that is a midnight after the start, else the day after its last day.
QDate allDayEnd(const Appointment &a)
{
    // From 16/12, a finish of 18/12 00:00 gives 18/12, because that midnight already is the
    // exclusive end.
    if (a.finish.isValid() && a.finish.time() == QTime(0, 0) && a.finish.date() > a.start.date())
        return a.finish.date();
    // A finish of 17/12 10:00 gives 18/12. A missing finish, or one not on a later day, counts as
    // the start day, so DTEND is at least one day after DTSTART.
    const QDate last = a.finish.isValid() && a.finish.date() > a.start.date() ? a.finish.date() : a.start.date();
    return last.addDays(1);
}

class Writing
{
public:
    // Writer and options are kept as references and must outlive this object. The zone parameter
    // begins with its semicolon so that it can be appended straight to a property name.
    Writing(IcsWriter &writer, const Options &options)
        : m_writer(writer)
        , m_options(options)
        , m_zoneParameter(";TZID=" + options.timeZone)
    {
    }

    void series(const Appointment &pattern, const QList<const Appointment *> &ownRows)
    {
        const std::optional<RecurrencePattern> rule = Recurrence::fromInfo(pattern.recurrenceInfo, pattern.start);
        if (!rule) {
            single(pattern);
            return;
        }
        const QHash<int, QDateTime> originals = originalStarts(pattern, *rule, ownRows);
        // Removed occurrences come from two places, the rule's own list and the rows of kind
        // RemovedOccurrence. A row whose number the walk did not reach has no start to exclude and
        // is passed over.
        QList<QDateTime> excluded = rule->removed;
        for (const Appointment *row : ownRows)
            if (row->kind == Appointment::Kind::RemovedOccurrence && originals.contains(row->recurrenceIndex))
                excluded << originals.value(row->recurrenceIndex);

        m_writer.beginEntry("VEVENT", uid(pattern, m_options.uidDomain));
        fields(pattern);
        m_writer.line("RRULE", ruleLine(pattern));
        // EXDATE takes the same form as the series' DTSTART, date or zoned time, because readers
        // match the two by value.
        for (const QDateTime &start : excluded)
            m_writer.line(pattern.isAllDay() ? QByteArray("EXDATE;VALUE=DATE") : QByteArray("EXDATE" + m_zoneParameter),
                          moment(pattern, start));
        m_writer.endEntry();

        for (const Appointment *row : ownRows) {
            if (row->kind != Appointment::Kind::ChangedOccurrence || !originals.contains(row->recurrenceIndex))
                continue;
            // The form follows the pattern and not the changed row, since RECURRENCE-ID must match
            // the series' DTSTART even when the occurrence itself became all-day or timed. The
            // string carries parameters, colon and value together.
            const QByteArray recurrenceId =
                (pattern.isAllDay() ? QByteArray(";VALUE=DATE:") : QByteArray(m_zoneParameter + ':'))
                + moment(pattern, originals.value(row->recurrenceIndex));
            m_writer.beginEntry("VEVENT", uid(pattern, m_options.uidDomain), recurrenceId);
            fields(*row);
            m_writer.endEntry();
        }
    }

    void single(const Appointment &a)
    {
        m_writer.beginEntry("VEVENT", uid(a, m_options.uidDomain));
        fields(a);
        m_writer.endEntry();
    }

private:
    QByteArray moment(const Appointment &a, const QDateTime &time) const
    {
        return a.isAllDay() ? IcsWriter::date(time.date()) : IcsWriter::localTime(time);
    }

    void fields(const Appointment &a)
    {
        if (a.isAllDay()) {
            m_writer.line("DTSTART;VALUE=DATE", IcsWriter::date(a.start.date()));
            m_writer.line("DTEND;VALUE=DATE", IcsWriter::date(allDayEnd(a)));
        } else {
            // A finish that is missing or before the start is written as the start, giving a
            // zero-length event instead of a DTEND that precedes DTSTART.
            const QDateTime finish = a.finish.isValid() && a.finish >= a.start ? a.finish : a.start;
            m_writer.line(QByteArray("DTSTART" + m_zoneParameter), IcsWriter::localTime(a.start));
            m_writer.line(QByteArray("DTEND" + m_zoneParameter), IcsWriter::localTime(finish));
        }
        m_writer.text("SUMMARY", a.caption);
        m_writer.text("LOCATION", a.location);
        m_writer.text("DESCRIPTION", a.message);
        if (a.label > 0 && m_options.labelCaption)
            m_writer.textList("CATEGORIES", {m_options.labelCaption(a.label)});
        // Keeps the index inside BusyStatus whatever the row holds: -1 becomes 0 and goes out as
        // FREE and TRANSPARENT.
        const int state = qBound(0, a.state, Appointment::StateCount - 1);
        m_writer.line("TRANSP", state == 0 ? "TRANSPARENT" : "OPAQUE");
        m_writer.line("X-MICROSOFT-CDO-BUSYSTATUS", BusyStatus[size_t(state)]);
        if (a.hasReminder()) {
            m_writer.beginNested("VALARM");
            m_writer.line("ACTION", "DISPLAY");
            // A negative duration means before the start. Stored minutes below zero count as 0, so
            // the alarm never falls after the start.
            m_writer.line("TRIGGER", IcsWriter::duration(-qint64(qMax(0, a.reminderMinutes))));
            // A DISPLAY alarm must have a DESCRIPTION, so an empty caption is replaced by a fixed
            // word.
            m_writer.text("DESCRIPTION", a.caption.isEmpty() ? u"Promemoria"_s : a.caption);
            m_writer.endNested("VALARM");
        }
    }

    // The stored rule keeps its end as a local time; the standard wants it in
    // UTC beside a DTSTART with a zone, and as a date beside an all-day one.
    QByteArray ruleLine(const Appointment &pattern) const
    {
        // The stored text may hold several lines; only the RRULE one is taken, and the next step
        // drops everything up to its first colon, leaving for instance "FREQ=DAILY;COUNT=5".
        static const QRegularExpression ruleLineText(u"^RRULE[:;][^\\r\\n]*"_s, QRegularExpression::MultilineOption);
        static const QRegularExpression until(u"UNTIL=(\\d{8})T(\\d{6})"_s);
        QString rule = ruleLineText.match(pattern.recurrenceInfo).captured();
        rule = rule.mid(rule.indexOf(u':') + 1);
        const QRegularExpressionMatch end = until.match(rule);
        if (end.hasMatch()) {
            const QDateTime local = QDateTime::fromString(end.captured(1) + end.captured(2), u"yyyyMMddHHmmss"_s);
            const QByteArray written = pattern.isAllDay() ? IcsWriter::date(local.date()) : IcsWriter::utcTime(local);
            // Only the matched UNTIL part is replaced, so the other rule parts stay as stored. For
            // an all-day series UNTIL=20261231T235959 keeps just its date.
            rule.replace(end.capturedStart(), end.capturedLength(), u"UNTIL="_s + QString::fromLatin1(written));
        }
        return rule.toUtf8();
    }

    // The original start of each occurrence that has a row of its own, in one
    // walk of the series that ends at the last of them.
    static QHash<int, QDateTime> originalStarts(const Appointment &pattern, const RecurrencePattern &rule,
                                                const QList<const Appointment *> &ownRows)
    {
        QHash<int, QDateTime> starts;
        // Stays -1 when no row carries an occurrence number, and then the series is not walked at
        // all.
        int last = -1;
        for (const Appointment *row : ownRows)
            last = qMax(last, row->recurrenceIndex);
        if (last < 0)
            return starts;
        // Works on a copy without the removed dates, so that an occurrence removed in the rule can
        // still be given its original start.
        RecurrencePattern withAll = rule;
        withAll.removed.clear();
        // The start is stored before the test, so the last wanted number is included: with last at
        // 4, number 4 is kept and the walk stops there. Without that stop a series with no end
        // would go on.
        Recurrence::forEach(withAll, pattern.start, pattern.finish, [&](const SeriesOccurrence &o) {
            starts.insert(o.index, o.start);
            return o.index < last;
        });
        return starts;
    }

    IcsWriter &m_writer;
    const Options &m_options;
    QByteArray m_zoneParameter;
};

}

// IcsImport indexes the stored rows with this same function, so a change in the form made here (id
// 42 gives "42@" and the domain) would stop earlier exports from being matched.
QString uid(const Appointment &appointment, const QString &uidDomain)
{
    if (!appointment.syncId.isEmpty())
        return appointment.syncId;
    return QString::number(appointment.id) + u'@' + uidDomain;
}

void write(IcsWriter &writer, const QList<Appointment> &stored, const Options &options)
{
    // Filled in a pass of its own because an occurrence row may stand before its pattern in the
    // list. The pointers lead into `stored`, which must stay unchanged until the writing is done.
    QHash<qint64, QList<const Appointment *>> ownRows;
    for (const Appointment &a : stored)
        if (a.kind == Appointment::Kind::ChangedOccurrence || a.kind == Appointment::Kind::RemovedOccurrence)
            ownRows[a.parentId].append(&a);
    Writing writing(writer, options);
    for (const Appointment &a : stored) {
        if (a.kind == Appointment::Kind::Pattern)
            writing.series(a, ownRows.value(a.id));
        else if (a.kind == Appointment::Kind::Single)
            writing.single(a);
    }
}

}
