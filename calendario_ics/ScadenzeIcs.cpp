// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendario_ics/ScadenzeIcs.h"

#include "components/appointments/IcsWriter.h"
#include "components/recordstore/TableCursor.h"
#include "components/values/Currency.h"
#include "store/Schema.h"

using namespace Qt::StringLiterals;
using namespace Schema::Campo;

namespace ScadenzeIcs {

namespace {

// Turns the rows of a deadlines table into iCalendar entries on an IcsWriter supplied by the
// caller. scrivi looks the columns up once through Campi, then walks the rows, leaves out those
// settled or without a usable date, and writes each remaining one between beginEntry and endEntry.
// titolo supplies the text shared by the summary and the alarm, testoDescrizione the body. The
// alarm offset depends on the options alone, so it is worked out once before the loop.
struct Campi
{
    // The members are column positions to pass to valueAt, so they belong to the cursor they were
    // taken from.
    explicit Campi(const TableCursor &t)
        : chiave(t.requireField(TrRowId))
        , tipo(t.requireField(TipoScadenza))
        , data(t.requireField(Data))
        , descrizione(t.requireField(Descrizione))
        , note(t.requireField(Note))
        , nome(t.requireField(NomeDestinatario))
        , importo(t.requireField(Importo))
        , saldata(t.requireField(Saldata))
        , numDocumento(t.requireField(NumDocumento))
        , dataDocumento(t.requireField(DataDocumento))
        , acconto(t.requireField(TotaleAcconto))
    {
    }
    int chiave, tipo, data, descrizione, note, nome, importo, saldata, numDocumento, dataDocumento, acconto;
};

// A null cell gives a default Currency, so a row without an advance can still go through the
// subtraction in scrivi.
Currency importoDi(const QVariant &valore)
{
    return valore.isNull() ? Currency() : valore.value<Currency>();
}

// Joins up to three parts, each left out when blank after trimming, so no empty lines appear.
// Document 12 without a date and a note "Bonifico" give "Documento n. 12", a line break,
// "Bonifico".
QString testoDescrizione(const TableCursor &t, int riga, const Campi &c)
{
    QStringList righe;
    const QString descrizione = t.valueAt(riga, c.descrizione).toString().trimmed();
    if (!descrizione.isEmpty())
        righe << descrizione;
    const QString documento = t.valueAt(riga, c.numDocumento).toString().trimmed();
    if (!documento.isEmpty()) {
        const QDate del = t.valueAt(riga, c.dataDocumento).toDate();
        // A date can be valid for Qt and still be the table's mark for "no date", so both tests
        // are needed before it is printed.
        righe << (del.isValid() && !DataSet::isNoDate(del)
                      ? u"Documento n. %1 del %2"_s.arg(documento, del.toString(u"dd/MM/yyyy"_s))
                      : u"Documento n. %1"_s.arg(documento));
    }
    const QString note = t.valueAt(riga, c.note).toString().trimmed();
    if (!note.isEmpty())
        righe << note;
    return righe.join(u'\n');
}

}

// The word carries the direction, which is why the sign can go. All three texts are filled in by
// one arg() call: a name that itself contains "%3" is not expanded.
QString titolo(int tipo, const QString &nome, Currency residuo, const QLocale &locale)
{
    return u"%1: %2 – %3 €"_s.arg(tipo == 1 ? u"Pagamento"_s : u"Incasso"_s, nome, residuo.abs().toString(locale));
}

void scrivi(IcsWriter &writer, const TableCursor &movimenti, const Opzioni &opzioni, const QString &dominio)
{
    const Campi c(movimenti);
    const QByteArray componente = opzioni.comeAttivita ? "VTODO" : "VEVENT";
    // From the start of the due day: the days before, at the hour chosen.
    const qint64 anticipo = -qint64(opzioni.giorniPreavviso) * 24 * 60
                          + opzioni.oraPromemoria.hour() * 60 + opzioni.oraPromemoria.minute();
    // The offset is in minutes from midnight at the start of the due day. One day ahead at 9:00
    // gives -1440 + 540 = -900, fifteen hours before; zero days at 9:00 gives +540, during the due
    // day itself.
    const QByteArray allarme = IcsWriter::duration(anticipo);
    const QLocale locale;
    for (int riga = 0; riga < movimenti.recordCount(); ++riga) {
        const QDate data = movimenti.valueAt(riga, c.data).toDate();
        // A null date cell reads as an invalid QDate, so it is skipped here too; the entries below
        // need a real day.
        if (movimenti.valueAt(riga, c.saldata).toBool() || !data.isValid() || DataSet::isNoDate(data))
            continue;
        const int tipo = movimenti.valueAt(riga, c.tipo).toInt();
        QString nome = movimenti.valueAt(riga, c.nome).toString().trimmed();
        // The description then stands in the title as well as in the body.
        if (nome.isEmpty())
            nome = movimenti.valueAt(riga, c.descrizione).toString().trimmed();
        // Both signs are dropped before subtracting, so the stored sign of either does not matter:
        // -100 with an advance of 30 leaves 70, not -130.
        const Currency residuo = importoDi(movimenti.valueAt(riga, c.importo)).abs()
                               - importoDi(movimenti.valueAt(riga, c.acconto)).abs();
        const QString sommario = titolo(tipo, nome, residuo, locale);

        // The UID rests on the row's key, so a later export with the same domain gives the same
        // deadline the same UID and a calendar can recognise it.
        writer.beginEntry(componente, u"scadenza-%1@%2"_s.arg(movimenti.valueAt(riga, c.chiave).toLongLong()).arg(dominio));
        if (opzioni.comeAttivita) {
            writer.line("DUE;VALUE=DATE", IcsWriter::date(data));
            writer.line("STATUS", "NEEDS-ACTION");
        } else {
            writer.line("DTSTART;VALUE=DATE", IcsWriter::date(data));
            // DTEND is exclusive in iCalendar: a deadline on the 10th ends on the 11th and fills
            // just one day.
            writer.line("DTEND;VALUE=DATE", IcsWriter::date(data.addDays(1)));
            // Keeps the deadline from marking the day as busy.
            writer.line("TRANSP", "TRANSPARENT");
        }
        writer.text("SUMMARY", sommario);
        writer.text("DESCRIPTION", testoDescrizione(movimenti, riga, c));
        writer.textList("CATEGORIES", {tipo == 1 ? u"Pagamento"_s : u"Incasso"_s});
        writer.beginNested("VALARM");
        writer.line("ACTION", "DISPLAY");
        // A trigger counts from the start by default, but the task has only a DUE, so it must be
        // tied to the end. Both are dates without a time, so the same offset serves either form.
        writer.line(opzioni.comeAttivita ? "TRIGGER;RELATED=END" : "TRIGGER", allarme);
        writer.text("DESCRIPTION", sommario);
        writer.endNested("VALARM");
        writer.endEntry();
    }
}

}
