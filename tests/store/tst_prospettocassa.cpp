// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/recordstore/Connection.h"
#include "components/recordstore/TableCursor.h"
#include "store/ProspettoCassa.h"
#include "store/Schema.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Schema::Campo;
using namespace ProspettoCassa;

namespace {

constexpr int Credito = 0;
constexpr int Debito = 1;
constexpr int NonSegnata = -1; // Saldata or TipoScadenza left NULL, as archives made elsewhere have them

// One deadline row; amounts in cents, a payment on account of -1 left NULL.
struct Riga
{
    QDate data;
    int tipo;
    qint64 importo;
    qint64 acconto = 0;
    // An int and not a bool, so that a row can hold NonSegnata besides 0 and 1.
    int saldata = 0;
};

// A column's figures in cents.
struct Cifre
{
    qint64 incassi;
    qint64 pagamenti;
    qint64 progressivo;

    // QCOMPARE needs this equality, both for a single Cifre and for a QList of them.
    friend bool operator==(const Cifre &, const Cifre &) = default;
};

// A cent is 100 Currency units, so 12345 cents become 1234500 units.
Currency centesimi(qint64 c)
{
    return Currency::fromUnits(c * 100);
}

// The division would drop fractions of a cent. The test rows are all in whole cents, so nothing is
// lost on the way back.
Cifre cifre(const Colonna &colonna)
{
    return {colonna.incassi.units() / 100, colonna.pagamenti.units() / 100, colonna.saldoProgressivo.units() / 100};
}

// QCOMPARE finds this overload through the argument's type and prints its text when a comparison
// fails. QTest frees the returned string itself, hence the copy made by qstrdup.
char *toString(const Cifre &c)
{
    return qstrdup(qPrintable(u"{%1, %2, %3}"_s.arg(c.incassi).arg(c.pagamenti).arg(c.progressivo)));
}

// The choice rests on `valore`, while `v` is the value already in the form the field takes. A
// `saldata` of -1 gives NULL and 0 gives false. The same marker serves for payments, so a payment
// of exactly -1 cent cannot be written through here.
QVariant oNull(qint64 valore, const QVariant &v)
{
    return valore == NonSegnata ? QVariant() : v;
}

// A Wednesday, in the last month of a year.
const QDate Oggi(2026, 12, 16);

} // namespace

// QTest carries column values in QVariant, so a type used in addColumn and QFETCH must be known to
// the meta-type system.
Q_DECLARE_METATYPE(Riga)
Q_DECLARE_METATYPE(Cifre)
Q_DECLARE_METATYPE(Richiesta)

// The outlook's figures, each case worked out by hand.
class TestProspettoCassa : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Raised on each call of calcolaSu, so two calculations in one test never share a file.
    int m_archivi = 0;

    // A fresh archive holding `righe`, read by a deadline cursor as the list reads it.
    Prospetto calcolaSu(const QList<Riga> &righe, const Richiesta &richiesta)
    {
        Connection connection;
        connection.setDataSource(m_dir.filePath(u"prospetto%1.db"_s.arg(++m_archivi)));
        connection.open(Engine::OpenMode::CreateIfMissing);
        Schema::createArchive(connection);
        TableCursor movimenti(&connection, Schema::movimenti());
        movimenti.open();
        for (const Riga &riga : righe) {
            movimenti.append();
            movimenti.setValue(Data, riga.data);
            movimenti.setValue(TipoScadenza, oNull(riga.tipo, riga.tipo));
            movimenti.setValue(Importo, QVariant::fromValue(centesimi(riga.importo)));
            // The payment is set directly on the deadline row; no rows are added to a payments
            // table here.
            movimenti.setValue(TotaleAcconto, oNull(riga.acconto, QVariant::fromValue(centesimi(riga.acconto))));
            movimenti.setValue(Saldata, oNull(riga.saldata, riga.saldata != 0));
            movimenti.post();
        }
        // Reads the stored rows back before the calculation, so the figures come from what the
        // archive holds, NULLs included.
        movimenti.refresh();
        // The result is returned by value and must not depend on the cursor or the connection,
        // since both are destroyed when this function ends.
        return calcola(movimenti, richiesta);
    }

    // Sets neither includiSaldate nor visualizza. A case that needs one of them changes its own
    // copy afterwards.
    static Richiesta richiesta(Periodo periodo, int orizzonte, qint64 saldoIniziale = 0)
    {
        Richiesta r;
        // A fixed day instead of the system date keeps the expected figures valid whenever the
        // tests run.
        r.oggi = Oggi;
        r.periodo = periodo;
        r.orizzonte = orizzonte;
        r.saldoIniziale = centesimi(saldoIniziale);
        return r;
    }

private Q_SLOTS:
    void periodiDelCalendario_data()
    {
        QTest::addColumn<QDate>("oggi");
        QTest::addColumn<Periodo>("periodo");
        QTest::addColumn<QList<QDate>>("estremi"); // first and last day of each period

        // The first period is the whole month that contains today, from its first day, even though
        // half of December has already gone by.
        QTest::newRow("mesi oltre la fine dell'anno")
            << Oggi << Periodo::Mese
            << QList<QDate>{{2026, 12, 1}, {2026, 12, 31}, {2027, 1, 1}, {2027, 1, 31}, {2027, 2, 1}, {2027, 2, 28}};
        QTest::newRow("settimane a cavallo dei mesi, da lunedì")
            << Oggi << Periodo::Settimana
            << QList<QDate>{{2026, 12, 14}, {2026, 12, 20}, {2026, 12, 21}, {2026, 12, 27}, {2026, 12, 28}, {2027, 1, 3}};
        // A week runs from Monday to Sunday, so Sunday 20 December closes the week begun on the
        // 14th and does not open a new one.
        QTest::newRow("oggi di domenica resta nella sua settimana")
            << QDate(2026, 12, 20) << Periodo::Settimana
            << QList<QDate>{{2026, 12, 14}, {2026, 12, 20}, {2026, 12, 21}, {2026, 12, 27}, {2026, 12, 28}, {2027, 1, 3}};
        // Quarters follow the calendar, not today's date: 16 December falls in the one that began
        // on 1 October.
        QTest::newRow("trimestri dell'anno solare")
            << Oggi << Periodo::Trimestre
            << QList<QDate>{{2026, 10, 1}, {2026, 12, 31}, {2027, 1, 1}, {2027, 3, 31}, {2027, 4, 1}, {2027, 6, 30}};
        // Starting from the 31st shows that stepping on by months neither skips the shorter
        // February nor misses its 29th day in 2028.
        QTest::newRow("febbraio bisestile")
            << QDate(2028, 1, 31) << Periodo::Mese
            << QList<QDate>{{2028, 1, 1}, {2028, 1, 31}, {2028, 2, 1}, {2028, 2, 29}, {2028, 3, 1}, {2028, 3, 31}};
    }

    void periodiDelCalendario()
    {
        QFETCH(QDate, oggi);
        QFETCH(Periodo, periodo);
        QFETCH(QList<QDate>, estremi);
        QList<QDate> ottenuti;
        for (const Colonna &colonna : periodi(oggi, periodo, 3))
            ottenuti << colonna.dal << colonna.al;
        QCOMPARE(ottenuti, estremi);
    }

    void cifre_data()
    {
        QTest::addColumn<QList<Riga>>("righe");
        QTest::addColumn<Richiesta>("richiesta");
        QTest::addColumn<Cifre>("scaduto");
        QTest::addColumn<QList<Cifre>>("periodi");

        // January: 100000 - 30000 gives 70000, and the debit paid in full adds 0. February:
        // incoming is 12345 + 50 = 12395, outgoing is 40000 + 600 = 40600. The debit paid beyond
        // its amount counts as 0, not as -5000. The running balance is then 80000 + 12395 - 40600
        // = 51795.
        QTest::newRow("acconti parziali, e il tipo decide la direzione")
            << QList<Riga>{{{2027, 1, 10}, Credito, 100000, 30000},
                           {{2027, 1, 20}, Debito, -50000, 50000},           // paid in full on account
                           {{2027, 2, 1}, Debito, -20000, 25000},            // paid beyond the amount
                           {{2027, 2, 5}, Debito, 40000, 0},                 // a debit kept positive elsewhere
                           {{2027, 2, 9}, Credito, 12345, NonSegnata, NonSegnata}, // never marked: open, nothing paid
                           {{2027, 2, 10}, NonSegnata, -600},                      // no kind: its sign decides
                           {{2027, 2, 11}, NonSegnata, 50}}
            << richiesta(Periodo::Mese, 3, 10000) << Cifre{0, 0, 10000}
            << QList<Cifre>{{0, 0, 10000}, {70000, 0, 80000}, {12395, 40600, 51795}};

        Richiesta saldate = richiesta(Periodo::Mese, 2);
        saldate.includiSaldate = true;
        // The same four rows serve both cases below. With settled rows left out, December holds
        // only the open debit, 30000 - 10000 = 20000. With them included it also gets 5000 + 80000
        // = 85000, because the 20000 paid on account is not subtracted from a settled row.
        const QList<Riga> conSaldate{{{2026, 11, 5}, Credito, 90000, 0, 1},  // settled before the outlook: never
                                     {{2026, 12, 1}, Credito, 5000, 0, 1},   // settled earlier this month
                                     {{2026, 12, 20}, Credito, 80000, 20000, 1},
                                     {{2026, 12, 28}, Debito, -30000, 10000, 0}};
        QTest::newRow("scadenze saldate escluse") << conSaldate << richiesta(Periodo::Mese, 2) << Cifre{0, 0, 0}
                                                  << QList<Cifre>{{0, 20000, -20000}, {0, 0, -20000}};
        QTest::newRow("scadenze saldate incluse, per l'intero importo")
            << conSaldate << saldate << Cifre{0, 0, 0} << QList<Cifre>{{85000, 20000, 65000}, {0, 0, 65000}};

        // The two directions are summed apart and not netted: 150001 in and 200000 out, with the
        // difference showing only in the running balance, -49999. The rows are not in date order,
        // and that must not matter.
        QTest::newRow("crediti e debiti nello stesso periodo")
            << QList<Riga>{{{2027, 1, 3}, Credito, 150000}, {{2027, 1, 31}, Debito, -200000}, {{2027, 1, 15}, Credito, 1}}
            << richiesta(Periodo::Mese, 2) << Cifre{0, 0, 0} << QList<Cifre>{{0, 0, 0}, {150001, 200000, -49999}};

        // A period without deadlines still gets its column and carries the balance on: 5000 stays
        // through February, and March brings it to 4000.
        QTest::newRow("periodi senza scadenze")
            << QList<Riga>{{{2027, 3, 1}, Debito, -1000}} << richiesta(Periodo::Mese, 4, 5000) << Cifre{0, 0, 5000}
            << QList<Cifre>{{0, 0, 5000}, {0, 0, 5000}, {0, 0, 5000}, {0, 1000, 4000}};

        // Deadlines on the first and last day of a quarter belong to it, while the one a day after
        // the horizon is dropped. The balance goes 100, then 100 + 200 = 300, then 300 - 400 =
        // -100.
        QTest::newRow("fine dell'anno e orizzonte, per trimestri")
            << QList<Riga>{{{2026, 12, 31}, Credito, 100},
                           {{2027, 1, 1}, Credito, 200},
                           {{2027, 6, 30}, Debito, -400},
                           {{2027, 7, 1}, Credito, 800}} // beyond the third quarter
            << richiesta(Periodo::Trimestre, 3) << Cifre{0, 0, 0}
            << QList<Cifre>{{100, 0, 100}, {200, 0, 300}, {0, 400, -100}};

        // Each amount is different, so a wrong total tells which row went astray. The third week,
        // 28 December to 3 January, takes rows from both years: 31 + 80 - 40 = 71.
        QTest::newRow("settimane a cavallo di mesi e anni")
            << QList<Riga>{{{2026, 12, 14}, Credito, 1},  // Monday of this week, but overdue
                           {{2026, 12, 20}, Credito, 10}, // Sunday
                           {{2026, 12, 21}, Credito, 20}, // Monday
                           {{2026, 12, 31}, Debito, -40},
                           {{2027, 1, 3}, Credito, 80},
                           {{2027, 1, 4}, Credito, 160}} // beyond the third week
            << richiesta(Periodo::Settimana, 3) << Cifre{1, 0, 1} << QList<Cifre>{{10, 0, 11}, {20, 0, 31}, {80, 40, 71}};

        // The overdue column is added to the opening balance before the first period: 100000 +
        // 40000 - (10000 - 3000) = 133000. The deadline due today then brings the period to
        // 138000.
        QTest::newRow("scaduto: aperto e prima di oggi, comunque vecchio")
            << QList<Riga>{{{2019, 10, 1}, Credito, 40000},
                           {{2026, 12, 15}, Debito, -10000, 3000},
                           {{2026, 12, 10}, Debito, -99900, 0, 1}, // settled: not overdue
                           {{2026, 12, 16}, Credito, 5000}}        // due today: not yet overdue
            << richiesta(Periodo::Mese, 1, 100000) << Cifre{40000, 7000, 133000} << QList<Cifre>{{5000, 0, 138000}};

        // The sign of the opening balance is kept all the way: -200000 - 1000 = -201000, then +
        // 50000 = -151000.
        QTest::newRow("saldo iniziale negativo")
            << QList<Riga>{{{2026, 11, 30}, Debito, -1000}, {{2027, 1, 20}, Credito, 50000}}
            << richiesta(Periodo::Mese, 2, -200000) << Cifre{0, 1000, -201000}
            << QList<Cifre>{{0, 0, -201000}, {50000, 0, -151000}};

        // One overdue credit, then one credit and one debit still to come. The choice of credits
        // or debits covers the overdue column too, so with debits alone it is 0 and the balance
        // starts from nothing.
        const QList<Riga> misti{{{2026, 12, 1}, Credito, 700}, {{2026, 12, 20}, Credito, 100}, {{2026, 12, 21}, Debito, -30}};
        Richiesta soloClienti = richiesta(Periodo::Mese, 1);
        soloClienti.visualizza = Visualizza::Crediti;
        Richiesta soloFornitori = richiesta(Periodo::Mese, 1);
        soloFornitori.visualizza = Visualizza::Debiti;
        QTest::newRow("solo clienti") << misti << soloClienti << Cifre{700, 0, 700} << QList<Cifre>{{100, 0, 800}};
        QTest::newRow("solo fornitori") << misti << soloFornitori << Cifre{0, 0, 0} << QList<Cifre>{{0, 30, -30}};
    }

    void cifre()
    {
        QFETCH(QList<Riga>, righe);
        QFETCH(Richiesta, richiesta);
        QFETCH(Cifre, scaduto);
        QFETCH(QList<Cifre>, periodi);
        const Prospetto prospetto = calcolaSu(righe, richiesta);
        // The leading :: is needed because inside this class the name cifre means the test
        // function, which hides the conversion function of the same name.
        QCOMPARE(::cifre(prospetto.scaduto), scaduto);
        QList<Cifre> ottenuti;
        for (const Colonna &colonna : prospetto.periodi)
            ottenuti << ::cifre(colonna);
        QCOMPARE(ottenuti, periodi);
    }

    // Clicking the overdue column puts the list on these days.
    void scadutoDalPiuVecchioAIeri()
    {
        const Prospetto prospetto = calcolaSu({{{2026, 12, 2}, Credito, 1}, {{2025, 3, 4}, Debito, -1}, {{2020, 1, 1}, Credito, 5, 0, 1}},
                                              richiesta(Periodo::Mese, 1));
        // The oldest open deadline sets the first day; the settled one of 2020 does not pull it
        // back.
        QCOMPARE(prospetto.scaduto.dal, QDate(2025, 3, 4));
        // The last day is yesterday, not the date of the latest overdue deadline, which is 2
        // December.
        QCOMPARE(prospetto.scaduto.al, QDate(2026, 12, 15));
        QVERIFY(!prospetto.scaduto.vuota);
        // December's column is empty even though a deadline is dated the 2nd: that one is open and
        // past, so it counts as overdue and is not repeated here.
        QVERIFY(prospetto.periodi.first().vuota);

        const Prospetto senza = calcolaSu({{{2027, 1, 1}, Credito, 1}}, richiesta(Periodo::Mese, 1));
        // With nothing overdue there is no oldest day to start from, so the date is left invalid.
        QVERIFY(!senza.scaduto.dal.isValid());
        QVERIFY(senza.scaduto.vuota);
    }
};

QTEST_GUILESS_MAIN(TestProspettoCassa)
#include "tst_prospettocassa.moc"
