// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveFixture.h"
#include "calendario_ics/CalendarioAggiornato.h"
#include "calendario_ics/CalendarioIcs.h"
#include "components/Errors.h"
#include "components/appointments/CursorSchedulerStorage.h"
#include "components/appointments/IcsImport.h"
#include "components/helpers/IcsPython.h"
#include "components/values/Currency.h"
#include "store/CalendarioArchivio.h"
#include "store/Schema.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Schema::Campo;

// Deadlines are written naming only what differs from the defaults; GCC 12
// warns about the members left to their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Tests fill this positionally, as in {0, QDate(2027, 1, 10), 12345600, 0, false, ...}, so the
// order of the members is part of its use: moving one silently changes what existing rows mean
// wherever the types still convert.
struct Scadenza
{
    // 0 comes out as "Incasso" in the calendar, 1 as "Pagamento".
    int tipo = 0;
    QDate data;
    // 12345600 is 1.234,56 €. Payments are entered with a negative amount.
    qint64 importo = 0; // ten-thousandths
    // Stays positive even when the amount is negative: -5000000 with 2000000 here leaves 300,00 €
    // to pay.
    qint64 acconto = 0;
    bool saldata = false;
    QString descrizione;
    QString numDocumento;
    QDate dataDocumento;
    QString note;
};

// Posts one deadline straight through the movements cursor and returns its row id, from which the
// tests build the UID they expect, "scadenza-<id>@<domain>".
qint64 aggiungi(ArchiveFixture &f, qint64 destinatario, const Scadenza &s)
{
    TableCursor *t = f.data->movimenti();
    t->append();
    t->setValue(TipoScadenza, s.tipo);
    t->setValue(Data, s.data);
    t->setValue(IDDestinatari, destinatario);
    t->setValue(Importo, QVariant::fromValue(Currency::fromUnits(s.importo)));
    t->setValue(TotaleAcconto, QVariant::fromValue(Currency::fromUnits(s.acconto)));
    t->setValue(Saldata, s.saldata);
    t->setValue(Descrizione, s.descrizione);
    t->setValue(NumDocumento, s.numDocumento);
    // Without a document date the field is not touched at all, rather than being given an invalid
    // date.
    if (s.dataDocumento.isValid())
        t->setValue(DataDocumento, s.dataDocumento);
    t->setValue(Note, s.note);
    t->post();
    // Read after the post, while the cursor still stands on the new row.
    return t->asInteger(TrRowId);
}

// The part of a UID after the "@". It is derived from the path of the archive in use, so expected
// UIDs have to be computed for each fixture and cannot be written out as constants.
QString dominio(const ArchiveFixture &f)
{
    return CalendarioArchivio::dominioUid(f.data->archivioInUso());
}

// The storage works on the fixture's own cursors, so the fixture must outlive it.
CursorSchedulerStorage appuntamenti(ArchiveFixture &f)
{
    return CursorSchedulerStorage(f.data->appuntamenti(), CalendarioArchivio::colonneEvents(), f.data->nominativi(),
                                  CalendarioArchivio::colonneNominativi());
}

// A file that cannot be opened reads as empty, so a check on its contents simply fails, and a
// polling check can try again.
QByteArray letto(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Refuses its third write, as an archive gone away in the middle would.
class ArchivioCheCede : public CursorSchedulerStorage
{
public:
    using CursorSchedulerStorage::CursorSchedulerStorage;
    // Counts attempts and throws before reaching the base class, so two appointments are really
    // written and the third never is. Only the third call fails; a fourth would go through.
    qint64 insertAppointment(const Appointment &appointment) override
    {
        if (++m_scritture == 3)
            throw Error(u"l'archivio non risponde"_s);
        return CursorSchedulerStorage::insertAppointment(appointment);
    }

private:
    int m_scritture = 0;
};

}

// The deadlines as iCalendar entries, the calendar of the whole archive, the
// file kept up to date, and appointments brought into the archive.
class TestCalendarioIcs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expected texts have Italian amounts and dates, and the expected times Rome's offset, so
    // both are fixed before any test runs. tzset makes the C library take up the new TZ.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        qputenv("TZ", "Europe/Rome");
        tzset();
    }

    void scadenzeAperteComeEventiDiUnGiorno()
    {
        ArchiveFixture f;
        const qint64 rossi = f.addCounterparty(u"Rossi Mario"_s);
        // 12345600 ten-thousandths are the 1.234,56 € expected in the summary.
        const qint64 incasso = aggiungi(f, rossi, {0, QDate(2027, 1, 10), 12345600, 0, false, u"Fattura di gennaio"_s,
                                                   u"12/A"_s, QDate(2027, 1, 5), u"chiamare prima"_s});
        const qint64 pagamento = aggiungi(f, rossi, {1, QDate(2027, 1, 31), -5000000, 2000000});
        aggiungi(f, rossi, {0, QDate(2027, 1, 15), 1000000, 0, true, u"già saldata"_s});

        PARSE_WITH_PYTHON(letti, CalendarioIcs::scadenze(*f.data, {}, Clock::now()));
        // Three deadlines went in; the settled one is left out.
        QCOMPARE(letti.entries().size(), 2);
        // value(0) gives an empty object when no entry has the UID, so a missing entry shows up as
        // a failed comparison, not an out-of-range access.
        const QJsonObject i = letti.withUid(u"scadenza-%1@"_s.arg(incasso) + dominio(f)).value(0);
        QCOMPARE(i.value(u"kind"_s).toString(), u"VEVENT"_s);
        QCOMPARE(i.value(u"summary"_s).toString(), u"Incasso: Rossi Mario – 1.234,56 €"_s);
        QCOMPARE(i.value(u"dtstart"_s).toObject(), (QJsonObject{{u"value"_s, u"2027-01-10"_s}, {u"date"_s, true}}));
        // The end of an all-day event is exclusive in iCalendar: one day on the 10th ends on the
        // 11th.
        QCOMPARE(i.value(u"dtend"_s).toObject().value(u"value"_s).toString(), u"2027-01-11"_s);
        QCOMPARE(i.value(u"description"_s).toString(),
                 u"Fattura di gennaio\nDocumento n. 12/A del 05/01/2027\nchiamare prima"_s);
        QCOMPARE(i.value(u"categories"_s).toArray(), QJsonArray{u"Incasso"_s});
        // The day before at 9:00, counted from the start of the due day.
        const QJsonObject allarme = i.value(u"alarms"_s).toArray().first().toObject();
        QCOMPARE(allarme.value(u"action"_s).toString(), u"DISPLAY"_s);
        // Midnight less 15 hours is 9:00 of the day before.
        QCOMPARE(allarme.value(u"trigger"_s).toString(), u"-PT15H"_s);

        // What is left of a part-paid payment, without its sign.
        const QJsonObject p = letti.withUid(u"scadenza-%1@"_s.arg(pagamento) + dominio(f)).value(0);
        // 500,00 less the 200,00 already paid.
        QCOMPARE(p.value(u"summary"_s).toString(), u"Pagamento: Rossi Mario – 300,00 €"_s);
        QCOMPARE(p.value(u"categories"_s).toArray(), QJsonArray{u"Pagamento"_s});
    }

    void scadenzeComeAttivitaConIlPreavvisoScelto()
    {
        ArchiveFixture f;
        const qint64 chiave = aggiungi(f, f.addCounterparty(u"Bianchi"_s), {0, QDate(2027, 2, 1), 1000000});
        ScadenzeIcs::Opzioni opzioni;
        opzioni.comeAttivita = true;
        opzioni.giorniPreavviso = 2;
        opzioni.oraPromemoria = QTime(8, 30);
        PARSE_WITH_PYTHON(letti, CalendarioIcs::scadenze(*f.data, opzioni, Clock::now()));
        const QJsonObject t = letti.withUid(u"scadenza-%1@"_s.arg(chiave) + dominio(f)).value(0);
        QCOMPARE(t.value(u"kind"_s).toString(), u"VTODO"_s);
        QCOMPARE(t.value(u"due"_s).toObject().value(u"value"_s).toString(), u"2027-02-01"_s);
        QVERIFY(t.value(u"dtstart"_s).isNull());
        const QJsonObject allarme = t.value(u"alarms"_s).toArray().first().toObject();
        // Two days before at 8:30 is 48 hours less 8 and a half, so 39 and a half: one day, 15
        // hours and 30 minutes.
        QCOMPARE(allarme.value(u"trigger"_s).toString(), u"-P1DT15H30M"_s); // as python writes -PT39H30M
        // The task has no start, so the alarm has to count from its due date.
        QCOMPARE(allarme.value(u"related"_s).toString(), u"END"_s);
    }

    void tuttoLArchivioInUnCalendario()
    {
        ArchiveFixture f;
        const qint64 chiave = aggiungi(f, f.addCounterparty(u"Verdi"_s), {0, QDate(2027, 3, 1), 1000000});
        Appointment a;
        a.caption = u"Commercialista"_s;
        a.start = QDateTime(QDate(2027, 3, 2), QTime(15, 0));
        a.finish = a.start.addSecs(3600);
        CursorSchedulerStorage storage = appuntamenti(f);
        const qint64 id = storage.insertAppointment(a);

        PARSE_WITH_PYTHON(letti, CalendarioIcs::tutto(*f.data, {}, Clock::now()));
        QCOMPARE(letti.calendar.value(u"zones"_s).toArray(), QJsonArray{u"Europe/Rome"_s});
        QCOMPARE(letti.entries().size(), 2);
        QCOMPARE(letti.withUid(u"scadenza-%1@"_s.arg(chiave) + dominio(f)).size(), 1);
        // Appointments carry the bare id, without "scadenza-", so a deadline and an appointment
        // with the same number keep distinct UIDs.
        const QJsonObject e = letti.withUid(u"%1@"_s.arg(id) + dominio(f)).value(0);
        QCOMPARE(e.value(u"summary"_s).toString(), a.caption);
        // 2 March comes before summer time, hence +01:00.
        QCOMPARE(e.value(u"dtstart"_s).toObject().value(u"value"_s).toString(), u"2027-03-02T15:00:00+01:00"_s);
    }

    void dueArchiviNonConfondonoGliUid()
    {
        // Same file name in different folders: the whole path has to count.
        QVERIFY(CalendarioArchivio::dominioUid(u"/a/Archivio.mdb"_s) != CalendarioArchivio::dominioUid(u"/b/Archivio.mdb"_s));
        QCOMPARE(CalendarioArchivio::dominioUid(u"/a/Archivio.mdb"_s), CalendarioArchivio::dominioUid(u"/a/Archivio.mdb"_s));
    }

    void ilFileSegueLArchivio()
    {
        ArchiveFixture f;
        const qint64 chiave = aggiungi(f, f.addCounterparty(u"Neri"_s), {0, QDate(2027, 4, 1), 1000000});
        const QString file = f.file(u"Sincronizzato/Scadenze.ics"_s);
        QDir().mkpath(f.file(u"Sincronizzato"_s));
        // Declared after the fixture, so it is destroyed before the archive it watches.
        CalendarioAggiornato aggiornato(f.data.get());
        aggiornato.segui(file);
        // Checked without waiting: following a file writes it at once. The comma is escaped
        // because these are the raw iCalendar bytes.
        QVERIFY(letto(file).contains("Incasso: Neri – 100\\,00 €"));

        f.changeAmount(chiave, 2500000);
        // Later changes reach the file after a delay, so this polls.
        QTRY_VERIFY_WITH_TIMEOUT(letto(file).contains("Incasso: Neri – 250\\,00 €"), 10000);
        PARSE_WITH_PYTHON(letti, letto(file));
        QCOMPARE(letti.withUid(u"scadenza-%1@"_s.arg(chiave) + dominio(f)).value(0).value(u"sequence"_s).toInt(), 1);

        // No longer followed: a change leaves the file as it was.
        aggiornato.segui({});
        f.changeAmount(chiave, 3000000);
        // Waits longer than the delay before a write, so one still pending would have shown.
        QTest::qWait(CalendarioAggiornato::AttesaMs + 500);
        QVERIFY(letto(file).contains("250\\,00"));
    }

    void unImportazioneInterrottaNonLasciaNulla()
    {
        ArchiveFixture f;
        QFile fixture(QStringLiteral(TEMPOLIBRIO_TESTS "/components/ics/outlook.ics"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const IcsReader::Calendar calendario = IcsReader::read(fixture.readAll());
        ArchivioCheCede storage(f.data->appuntamenti(), CalendarioArchivio::colonneEvents(), f.data->nominativi(),
                                CalendarioArchivio::colonneNominativi());
        // The calendar must hold at least three appointments to insert, or nothing would throw.
        QVERIFY_THROWS_EXCEPTION(Error, IcsImport::apply(storage, calendario.events, {dominio(f), {}, Clock::now()}));
        // Reads the table again, so the count reflects what is stored: the two appointments
        // written before the failure must be gone too.
        f.data->appuntamenti()->reread();
        QCOMPARE(f.data->appuntamenti()->recordCount(), 0);
    }
};

QTEST_MAIN(TestCalendarioIcs)
#include "tst_calendarioics.moc"
