// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/Errors.h"
#include "components/recordstore/Connection.h"
#include "components/values/Currency.h"
#include "store/ConversioneJet.h"
#include "store/ModuloDati.h"
#include "store/Schema.h"
#include "JetSamples.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace ConversioneJet;

namespace {

// Checks the conversion of an Access archive into a new one, from single values up to whole files.
// The sample tables of archivioEsempio() are wrapped by sorgente() as a row-by-row source;
// mappaRiga() is tried on single rows of them, and converti() on the whole set. Results are read
// back with plain SQL through select(), or by opening the new archive in ModuloDati. The last
// tests that need a real Access file work on copies of a sample and skip when it is not there.
// Most tests share one temporary folder, so each uses file names of its own.
QVariant money(qint64 units)
{
    // One unit is a ten-thousandth: money(120000) is 12, and money(-1234567891) is -123456.7891.
    return QVariant::fromValue(Currency::fromUnits(units));
}

QVariant when(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    // UTC has no clock changes, so each date and time given here exists and stays the same
    // wherever the tests run.
    return QDateTime(QDate(y, m, d), QTime(h, min, s), QTimeZone::utc());
}

// A table given as column names with their kinds and the rows.
struct Tabella
{
    // QMap has to be able to make an empty Tabella for a key it does not hold. The other
    // constructor lets the samples be written as columns and rows, leaving problemi empty.
    Tabella() = default;
    Tabella(QList<JetColumn> c, QList<RecordValues> r) : colonne(std::move(c)), righe(std::move(r)) {}

    QList<JetColumn> colonne;
    // Values are matched to columns by position: righe[i][j] belongs to colonne[j], so each row
    // must follow the order of the column list.
    QList<RecordValues> righe;
    QStringList problemi; // per row, empty when none
};

// An archive held in memory, standing in for an Access file.
Sorgente sorgente(const QMap<QString, Tabella> &tabelle)
{
    // The tables are captured by value, so the source still works after the map it was made from
    // is changed or gone. A name that is not in the map gives nullopt, which stands for a table
    // absent from the file.
    return [tabelle](const QString &nome) -> std::optional<TabellaSorgente> {
        if (!tabelle.contains(nome))
            return std::nullopt;
        const Tabella t = tabelle.value(nome);
        // The position is shared, so copies of prossima go on from the same row and do not start
        // over. Each request for a table makes a new counter and so reads from the first row
        // again.
        auto n = std::make_shared<int>(0);
        TabellaSorgente s;
        s.colonne = t.colonne;
        s.righeDichiarate = t.righe.size();
        s.prossima = [t, n](RecordValues &riga, QString *problema) {
            // At the end the caller gets false and riga keeps its last values.
            if (*n >= t.righe.size())
                return false;
            riga = t.righe[*n];
            // The caller may pass no problema, and problemi may be shorter than the rows. A row
            // without an entry leaves the text untouched.
            if (problema && *n < t.problemi.size())
                *problema = t.problemi[*n];
            // Advanced last, because the row and its problem are both looked up with the same
            // index.
            ++*n;
            return true;
        };
        return s;
    };
}

JetColumn col(const QString &name, JetType type)
{
    return {name, type, false};
}

// The earlier program's archive in small: counterparties and deadlines with
// gaps in their keys, a series of three with partial payments on one of its
// instalments, a single deadline with nulls, an appointment with a resource,
// and cadences of its own that must not come over.
QMap<QString, Tabella> archivioEsempio()
{
    // The keys tie the tables together and the tests rely on them: deadlines 10, 11 and 14 belong
    // to counterparty 3, deadline 20 to counterparty 7, partial payments 5 and 9 to deadline 11,
    // and appointment 4 to resource 2.
    QMap<QString, Tabella> a;
    a[u"Destinatari"_s] = {{col(u"IDDestinatari"_s, JetType::Integer), col(u"Nome"_s, JetType::Text),
                            col(u"Note"_s, JetType::Text)},
                           {{3, u"Società Àlfa"_s, u"memo\nsu due righe"_s}, {7, u"Beta"_s, QVariant()}}};
    // The rows below follow this order, and righeNonLetteNelRiepilogo() changes cells by index: 0
    // is TrRowId and 2 is Data. ColonnaSconosciuta has no field on our side, and the conversion
    // still counts as complete.
    const QList<JetColumn> movimenti{col(u"TrRowId"_s, JetType::Integer), col(u"TipoScadenza"_s, JetType::Integer),
                                     col(u"Data"_s, JetType::DateTime), col(u"Descrizione"_s, JetType::Text),
                                     col(u"IDDestinatari"_s, JetType::Integer), col(u"NumScadenze"_s, JetType::Integer),
                                     col(u"IDCadenze"_s, JetType::Integer), col(u"Importo"_s, JetType::Currency),
                                     col(u"Saldata"_s, JetType::Boolean), col(u"Ricorsivo"_s, JetType::Integer),
                                     col(u"TrGrpRow"_s, JetType::Integer), col(u"NumeroScadenze"_s, JetType::Text),
                                     col(u"DataSaldo"_s, JetType::DateTime), col(u"TotaleAcconto"_s, JetType::Currency),
                                     col(u"ColonnaSconosciuta"_s, JetType::Text)};
    // The series shares TrGrpRow 10, the key of its first row, and skips keys 12 and 13. The
    // amount uses all four decimals, so rounding to cents would show up in the comparisons.
    a[u"Movimenti"_s] = {movimenti,
                         {{10, 1, when(2013, 1, 31), u"Rata"_s, 3, 3, 3, money(-1234567891), false, 1, 10, u"1"_s,
                           QVariant(), QVariant(), u"x"_s},
                          {11, 1, when(2013, 2, 28), u"Rata"_s, 3, 3, 3, money(-1234567891), true, 1, 10, u"2"_s,
                           when(2013, 3, 1, 14, 30, 5), money(5000000), u"x"_s},
                          {14, 1, when(2013, 3, 31), u"Rata"_s, 3, 3, 3, money(-1234567891), false, 1, 10, u"3"_s,
                           QVariant(), QVariant(), u"x"_s},
                          {20, 0, when(2014, 6, 1), QVariant(), 7, QVariant(), QVariant(), money(1), QVariant(),
                           QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}}};
    // The two payments add up to the TotaleAcconto of deadline 11: 2000000 + 3000000 = 5000000
    // units, or 200 + 300 = 500.
    a[u"Acconti"_s] = {{col(u"IDProgressivo"_s, JetType::Integer), col(u"DataAcconto"_s, JetType::DateTime),
                        col(u"IDMovimento"_s, JetType::Integer), col(u"ImportoAcconto"_s, JetType::Currency)},
                       {{5, when(2013, 2, 1), 11, money(2000000)}, {9, when(2013, 2, 15), 11, money(3000000)}}};
    // Key 1 exists in our own list under another record and 99 does not, so copying this table
    // would show either way.
    a[u"Cadenza"_s] = {{col(u"IDCadenza"_s, JetType::Integer), col(u"Descrizione"_s, JetType::Text)},
                       {{1, u"Ogni tanto"_s}, {99, u"Mai"_s}}};
    a[u"Nominativi"_s] = {{col(u"IDAutomezzo"_s, JetType::Integer), col(u"Nome"_s, JetType::Text)},
                          {{2, u"Furgone"_s}}};
    a[u"Events"_s] = {{col(u"ID"_s, JetType::Integer), col(u"Start"_s, JetType::DateTime),
                       col(u"Finish"_s, JetType::DateTime), col(u"Caption"_s, JetType::Text),
                       col(u"ResourceID"_s, JetType::Integer)},
                      {{4, when(2013, 5, 2, 9, 0, 0), when(2013, 5, 2, 10, 30, 0), u"Revisione"_s, 2}}};
    return a;
}

// Returns the stored values as they are, which is why the tests expect amounts as whole units,
// dates as ISO text and booleans as 0 or 1.
QList<QVariantList> select(const QString &file, const QString &sql)
{
    Connection c;
    c.setDataSource(file);
    c.open(Engine::OpenMode::ExistingOnly);
    QSqlQuery q(c.openDatabase());
    QList<QVariantList> rows;
    // A failing statement gives no rows, so the comparison in the calling test fails, even where a
    // count of 0 is expected.
    if (!q.exec(sql))
        return rows;
    while (q.next()) {
        QVariantList r;
        for (int i = 0; i < q.record().count(); ++i)
            r.append(q.value(i));
        rows.append(r);
    }
    return rows;
}

}

// The mapping of the earlier program's tables onto ours and the conversion
// into a new archive: exact values, kept keys, a file only when it succeeds.
class TestConversioneJet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row, so a folder that could not be made stops
    // them at once.
    void init() { QVERIFY(m_dir.isValid()); }
    void mappaValoriEsatti();
    void mappaValoriNonAdatti_data();
    void mappaValoriNonAdatti();
    void convertiMantieneChiaviELegami();
    void tabelleFacoltativeERichieste_data();
    void tabelleFacoltativeERichieste();
    void righeNonLetteNelRiepilogo();
    void annullataNonLasciaFile();
    void nomeLibero();
    void fileAccessSenzaScadenzeRifiutato();
    void sorgenteDaFileAccess();
    void fileAccessConLeNostreTabelle();
    void fileAccessDanneggiato();

private:
    // One folder for the whole run, removed with the test object. Files of earlier tests are still
    // in it, and converti() refuses a name that exists.
    QTemporaryDir m_dir;
};

void TestConversioneJet::mappaValoriEsatti()
{
    const TableDef movimenti = Schema::movimenti();
    const Tabella t = archivioEsempio()[u"Movimenti"_s];
    QString problema;
    // Row 1 is deadline 11, the paid one. The result is laid out by our fields and not by the
    // file's columns, hence the lookups with indexOf().
    const RecordValues serie = mappaRiga(movimenti, t.colonne, t.righe[1], &problema);
    QVERIFY2(problema.isEmpty(), qPrintable(problema));
    using namespace Schema::Campo;
    QCOMPARE(serie[movimenti.indexOf(TrRowId)].toLongLong(), 11);
    QCOMPARE(serie[movimenti.indexOf(Importo)].value<Currency>().units(), -1234567891);
    QCOMPARE(serie[movimenti.indexOf(TotaleAcconto)].value<Currency>().units(), 5000000);
    // The type is checked besides the value, because toDate() would give the same day from a date
    // with a time.
    QCOMPARE(serie[movimenti.indexOf(Data)].typeId(), QMetaType::QDate);
    QCOMPARE(serie[movimenti.indexOf(Data)].toDate(), QDate(2013, 2, 28));
    // Our settlement date holds the day alone, whatever time the file kept.
    QCOMPARE(serie[movimenti.indexOf(DataSaldo)], QVariant(QDate(2013, 3, 1)));
    QCOMPARE(serie[movimenti.indexOf(Saldata)], QVariant(true));
    QCOMPARE(serie[movimenti.indexOf(NumeroScadenze)].toString(), u"2"_s);

    const RecordValues singola = mappaRiga(movimenti, t.colonne, t.righe[3], &problema);
    QVERIFY(problema.isEmpty());
    // Note and Anno are not among the sample's columns, while the other fields are there with
    // null. Both cases give an invalid value, and neither is reported as a problem.
    for (const QString &nullo : {Descrizione, NumScadenze, Ricorsivo, TrGrpRow, NumeroScadenze, DataSaldo, Note, Anno})
        QVERIFY2(!singola[movimenti.indexOf(nullo)].isValid(), qPrintable(nullo));
}

void TestConversioneJet::mappaValoriNonAdatti_data()
{
    QTest::addColumn<JetColumn>("colonna");
    QTest::addColumn<QVariant>("valore");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QVariant>("atteso"); // invalid: refused
    // 70000 is past 32767, the highest signed 16-bit number. Wrapping it would store 4464, so it
    // is refused.
    QTest::newRow("16-bit overflow") << col(u"Ricorsivo"_s, JetType::Integer) << QVariant(70000) << u"Ricorsivo"_s << QVariant();
    // Text is accepted for a number field when a number is all it holds; the spaces around it are
    // ignored.
    QTest::newRow("number as text") << col(u"TipoScadenza"_s, JetType::Text) << QVariant(u" 1 "_s) << u"TipoScadenza"_s << QVariant(qint64(1));
    QTest::newRow("word as number") << col(u"TipoScadenza"_s, JetType::Text) << QVariant(u"uno"_s) << u"TipoScadenza"_s << QVariant();
    // A date kept as text is refused, even though this one could be read in just one way.
    QTest::newRow("text as date") << col(u"Data"_s, JetType::Text) << QVariant(u"31/01/2013"_s) << u"Data"_s << QVariant();
    // A whole number is taken as an amount and not as units: 12 becomes 12 × 10000 = 120000 units.
    QTest::newRow("whole amount") << col(u"Importo"_s, JetType::Integer) << QVariant(qint64(12)) << u"Importo"_s << money(120000);
    QTest::newRow("boolean as number") << col(u"Saldata"_s, JetType::Integer) << QVariant(qint64(-1)) << u"Saldata"_s << QVariant(true);
    // Rounding 2.5 would make up a key that other rows do not refer to, or that another row
    // already has.
    QTest::newRow("key as fraction") << col(u"TrRowId"_s, JetType::Float) << QVariant(2.5) << u"TrRowId"_s << QVariant();
}

void TestConversioneJet::mappaValoriNonAdatti()
{
    QFETCH(JetColumn, colonna);
    QFETCH(QVariant, valore);
    QFETCH(QString, campo);
    QFETCH(QVariant, atteso);
    const TableDef movimenti = Schema::movimenti();
    QString problema;
    // The row has a single column, so what is compared comes from this value alone.
    const RecordValues r = mappaRiga(movimenti, {colonna}, {valore}, &problema);
    QCOMPARE(r[movimenti.indexOf(campo)], atteso);
    // A problem is reported exactly when the value is refused, and its text names the field.
    QCOMPARE(problema.isEmpty(), atteso.isValid());
    if (!problema.isEmpty())
        QVERIFY(problema.contains(campo));
}

void TestConversioneJet::convertiMantieneChiaviELegami()
{
    const QString nuovo = m_dir.filePath(u"Archivio-convertito.mdb"_s);
    QStringList visti;
    // The callback may be called more than once for a table, so a name is noted at its first
    // appearance. Returning true lets the conversion go on.
    const Riepilogo r = converti(sorgente(archivioEsempio()), nuovo, [&](const QString &t, qint64, qint64) {
        if (!visti.contains(t))
            visti.append(t);
        return true;
    });
    QVERIFY2(r.completo(), qPrintable(r.testo()));
    // Rows that are referred to come before those that refer to them: counterparties before
    // deadlines, deadlines before payments, resources before appointments. Cadenza is not in the
    // list because it is not copied.
    QCOMPARE(visti, (QStringList{u"Destinatari"_s, u"Movimenti"_s, u"Acconti"_s, u"Nominativi"_s, u"Events"_s}));
    QVERIFY(r.testo().contains(u"Movimenti: 4 righe copiate"_s));

    QCOMPARE(select(nuovo, u"SELECT TrRowId, TrGrpRow, NumeroScadenze, Importo, Data FROM Movimenti WHERE TrGrpRow = 10 ORDER BY TrRowId"_s),
             (QList<QVariantList>{{10, 10, u"1"_s, -1234567891LL, u"2013-01-31"_s},
                                  {11, 10, u"2"_s, -1234567891LL, u"2013-02-28"_s},
                                  {14, 10, u"3"_s, -1234567891LL, u"2013-03-31"_s}}));
    QCOMPARE(select(nuovo, u"SELECT DataSaldo, Saldata FROM Movimenti WHERE TrRowId = 11"_s),
             (QList<QVariantList>{{u"2013-03-01"_s, 1}}));
    QCOMPARE(select(nuovo, u"SELECT IDProgressivo, IDMovimento, ImportoAcconto FROM Acconti ORDER BY 1"_s),
             (QList<QVariantList>{{5, 11, 2000000}, {9, 11, 3000000}}));
    // The join finds a row only if ResourceID 2 and IDAutomezzo 2 both kept their numbers.
    QCOMPARE(select(nuovo, u"SELECT e.Caption, n.Nome, e.Start FROM Events e JOIN Nominativi n ON n.IDAutomezzo = e.ResourceID"_s),
             (QList<QVariantList>{{u"Revisione"_s, u"Furgone"_s, u"2013-05-02T09:00:00"_s}}));
    QCOMPARE(select(nuovo, u"SELECT Nome, Note FROM Destinatari WHERE IDDestinatari = 3"_s),
             (QList<QVariantList>{{u"Società Àlfa"_s, u"memo\nsu due righe"_s}}));
    // The file had null in all three fields. Saldata becomes 0, while TrGrpRow and Ricorsivo stay
    // null.
    QCOMPARE(select(nuovo, u"SELECT Saldata, TrGrpRow IS NULL, Ricorsivo IS NULL FROM Movimenti WHERE TrRowId = 20"_s),
             (QList<QVariantList>{{0, 1, 1}}));
    // Our seven cadences, not the file's.
    QCOMPARE(select(nuovo, u"SELECT group_concat(IDCadenza) FROM Cadenza"_s), (QList<QVariantList>{{u"1,2,3,4,5,6,7"_s}}));

    // The archive opens as ours, and new rows get keys past the highest.
    QTemporaryDir programma;
    // The program gets a folder of its own, apart from the one that holds the converted archive.
    ModuloDati data(programma.path());
    data.apriArchivio(nuovo);
    QCOMPARE(data.movimenti()->recordCount(), 4);
    data.destinatari()->append();
    data.destinatari()->setValue(Schema::Campo::Nome, u"Gamma"_s);
    data.destinatari()->post();
    // The highest counterparty key that came over is 7, so the next is 8.
    QCOMPARE(data.destinatari()->asInteger(Schema::Campo::IDDestinatari), 8);
    data.movimenti()->append();
    data.movimenti()->setValue(Schema::Campo::Data, QDate(2015, 1, 1));
    data.movimenti()->setValue(Schema::Campo::IDDestinatari, 8);
    data.movimenti()->setValue(Schema::Campo::Importo, money(10000));
    data.movimenti()->post();
    // The highest deadline key is 20, so the new one is 21; the gaps at 12 and 13 are not filled.
    QCOMPARE(data.movimenti()->asInteger(Schema::Campo::TrRowId), 21);
}

void TestConversioneJet::tabelleFacoltativeERichieste_data()
{
    QTest::addColumn<QString>("assente");
    QTest::addColumn<bool>("converte");
    // Optional tables may be absent, and ours then stay empty; without deadlines or counterparties
    // nothing is converted.
    QTest::newRow("no appointments") << u"Events"_s << true;
    // Appointment 4 still names resource 2 here, and the conversion is complete all the same.
    QTest::newRow("no resources") << u"Nominativi"_s << true;
    QTest::newRow("no deadlines") << u"Movimenti"_s << false;
    QTest::newRow("no counterparties") << u"Destinatari"_s << false;
}

void TestConversioneJet::tabelleFacoltativeERichieste()
{
    QFETCH(QString, assente);
    QFETCH(bool, converte);
    auto tabelle = archivioEsempio();
    tabelle.remove(assente);
    const QString nuovo = m_dir.filePath(u"senza-%1.mdb"_s.arg(assente));
    if (converte) {
        QVERIFY(converti(sorgente(tabelle), nuovo).completo());
        // The count of 0 also shows that the table was made, since select() gives no row at all
        // for a table that does not exist.
        QCOMPARE(select(nuovo, u"SELECT count(*) FROM %1"_s.arg(assente)), (QList<QVariantList>{{0}}));
    } else {
        try {
            converti(sorgente(tabelle), nuovo);
            QFAIL("converted all the same");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(assente), qPrintable(e.message()));
        }
        // A refused conversion leaves no empty or half-made archive under the new name.
        QVERIFY(!QFile::exists(nuovo));
    }
}

void TestConversioneJet::righeNonLetteNelRiepilogo()
{
    auto tabelle = archivioEsempio();
    Tabella &m = tabelle[u"Movimenti"_s];
    // Row 0 has no problem and row 1 has one; the list ends there, so rows 2 and 3 have none.
    m.problemi = {QString(), u"Data: data non valida"_s};
    // The cell is emptied to match its problem: an unreadable value comes as null together with a
    // text. The row itself is still copied.
    m.righe[1][2] = QVariant();
    m.righe[2][0] = QVariant(); // no key: cannot come over
    const QString nuovo = m_dir.filePath(u"danneggiato.mdb"_s);
    const Riepilogo r = converti(sorgente(tabelle), nuovo);
    QVERIFY(!r.completo());
    // A row whose key could be read is named by that key.
    QVERIFY2(r.testo().contains(u"Movimenti, TrRowId 11: Data: data non valida"_s), qPrintable(r.testo()));
    // Four rows are read and the one without a key is left out, which gives 3 of 4. Deadline 11
    // counts as copied, although its date is lost.
    QVERIFY2(r.testo().contains(u"Movimenti: 3 righe copiate su 4"_s), qPrintable(r.testo()));
    // Without a key the row is named by its place, counted from 1: index 2 is row 3.
    QVERIFY2(r.testo().contains(u"Movimenti, riga 3: chiave «TrRowId»"_s), qPrintable(r.testo()));
    QCOMPARE(select(nuovo, u"SELECT count(*) FROM Movimenti"_s), (QList<QVariantList>{{3}}));
}

void TestConversioneJet::annullataNonLasciaFile()
{
    const QString nuovo = m_dir.filePath(u"annullato.mdb"_s);
    // The folder still holds files of earlier tests, so the listing is compared with its state
    // before and not with an empty one.
    const QStringList prima = QDir(m_dir.path()).entryList(QDir::Files);
    // Returning false at Acconti stops the work after counterparties and deadlines have gone
    // through, so there is something to clean up. Cancelling throws SilentAbort, not the Error
    // that a refusal gives.
    QVERIFY_THROWS_EXCEPTION(SilentAbort, converti(sorgente(archivioEsempio()), nuovo, [](const QString &t, qint64, qint64) {
                                 return t != u"Acconti"_s;
                             }));
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), prima);

    // Nor is a file that exists ever replaced.
    QFile esistente(nuovo);
    QVERIFY(esistente.open(QIODevice::WriteOnly));
    esistente.write("mio");
    esistente.close();
    // An existing file is refused even though its content is no archive, and its three bytes are
    // left alone.
    QVERIFY_THROWS_EXCEPTION(Error, converti(sorgente(archivioEsempio()), nuovo));
    QVERIFY(esistente.open(QIODevice::ReadOnly));
    QCOMPARE(esistente.readAll(), "mio");
}

void TestConversioneJet::nomeLibero()
{
    // This file is never made: nomeConvertito() works from the name and looks at which converted
    // names are taken.
    const QString access = m_dir.filePath(u"Scadenze 2013.mdb"_s);
    QCOMPARE(nomeConvertito(access), QDir::toNativeSeparators(m_dir.filePath(u"Scadenze 2013-convertito.mdb"_s)));
    for (const QString &preso : {u"Scadenze 2013-convertito.mdb"_s, u"Scadenze 2013-convertito-2.mdb"_s}) {
        // Opening for writing creates an empty file, which is enough to take the name. With the
        // plain name and -2 gone, -3 is next.
        QFile f(m_dir.filePath(preso));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QCOMPARE(nomeConvertito(access), QDir::toNativeSeparators(m_dir.filePath(u"Scadenze 2013-convertito-3.mdb"_s)));
}

void TestConversioneJet::fileAccessSenzaScadenzeRifiutato()
{
    if (!QFile::exists(QStringLiteral(JET_TESTDATA "/nwind.mdb")))
        QSKIP("the Access test files are not present (" JET_TESTDATA ")");
    // An Access file, but not one of the earlier program's archives: refused
    // without a question; nothing made, nothing changed.
    QTemporaryDir programma;
    const QString access = QDir(programma.path()).filePath(u"nwind.mdb"_s);
    QVERIFY(QFile::copy(QStringLiteral(JET_TESTDATA "/nwind.mdb"), access));
    // QFile::copy also copies the permissions, so a read-only sample would give a read-only copy,
    // and its unchanged bytes at the end would prove little.
    QFile::setPermissions(access, QFile::ReadOwner | QFile::WriteOwner);
    QFile f(access);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray originale = f.readAll();
    f.close();

    ModuloDati data(programma.path());
    QStringList domande;
    // Answers yes to each question and notes it, so an empty list at the end means that the
    // refusal came before any question.
    data.chiedi = [&](const QString &d) {
        domande.append(d);
        return true;
    };
    // Must come before the listing below, so that the files of the default archive are already in
    // it. It also gives the program an open archive to keep.
    data.apriAllAvvio(); // the default archive
    const QStringList prima = QDir(programma.path()).entryList(QDir::Files);
    try {
        data.apriArchivio(access);
        QFAIL("opened");
    } catch (const Error &e) {
        QVERIFY2(e.message().contains(u"non è un archivio delle scadenze"_s), qPrintable(e.message()));
    }
    QVERIFY(domande.isEmpty());
    QCOMPARE(QDir(programma.path()).entryList(QDir::Files), prima);
    // The refusal did not close the archive that was open before.
    QVERIFY(data.movimenti()->isOpen());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), originale);
}

void TestConversioneJet::sorgenteDaFileAccess()
{
    if (!QFile::exists(QStringLiteral(JET_TESTDATA "/nwind.mdb")))
        QSKIP("the Access test files are not present (" JET_TESTDATA ")");
    const QString access = m_dir.filePath(u"nwind.mdb"_s);
    QFile::copy(QStringLiteral(JET_TESTDATA "/nwind.mdb"), access);
    // The table outlives the source that made it: the file stays open for it.
    std::optional<TabellaSorgente> prodotti;
    {
        // The inner block destroys the source before any row is read, so prodotti has to keep what
        // it needs by itself.
        const Sorgente sorgente = sorgenteJet(access);
        QVERIFY(!sorgente(u"Movimenti"_s));
        prodotti = sorgente(u"products"_s);
    }
    QVERIFY(prodotti);
    // value() gives an empty column when the index is out of range, so a shorter list fails the
    // comparison instead of stopping the program.
    QCOMPARE(prodotti->colonne.value(5).name, u"UnitPrice"_s);
    QCOMPARE(prodotti->colonne.value(5).type, JetType::Currency);
    RecordValues riga;
    qint64 righe = 0;
    // Passing nullptr is allowed for a caller that does not want the problem texts.
    while (prodotti->prossima(riga, nullptr))
        ++righe;
    QCOMPARE(righe, prodotti->righeDichiarate);
    QCOMPARE(righe, 77);
}

// The sample with three of its tables renamed as ours, one of them with our
// key column: the conversion opens all the tables before reading any.
void TestConversioneJet::fileAccessConLeNostreTabelle()
{
    if (!JetSamples::present())
        QSKIP("the Access test files are not present (" JET_TESTDATA ")");
    QTemporaryDir cartella;
    const QString access = JetSamples::copy(u"nwind.mdb"_s, cartella.path(), u"Vecchio.mdb"_s);
    // A result above 0 shows that the name was found in the file; otherwise the test would go on
    // with a table that was never renamed.
    QVERIFY(JetSamples::renameAll(access, "Order Details", "Destinatari") > 0);
    QVERIFY(JetSamples::renameAll(access, "Employees", "Movimenti") > 0);
    // With this column renamed, Movimenti has our key and its rows can come over. The other two
    // tables lack theirs, so none of their rows do.
    QVERIFY(JetSamples::renameAll(access, "EmployeeID", "TrRowId") > 0);
    QVERIFY(JetSamples::renameAll(access, "Categories", "Nominativi") > 0);
    const QString nuovo = cartella.filePath(u"Vecchio-convertito.mdb"_s);

    // This form of converti() takes the path of the Access file and reads from it directly.
    const Riepilogo r = converti(access, nuovo);
    QVERIFY(!r.completo());
    const QString testo = r.testo();
    // A required table that is present but lacks its key column does not stop the conversion: its
    // rows are counted as not copied, and the summary names the column.
    QVERIFY2(testo.contains(u"Destinatari: nessuna riga copiata su 2155: nel file manca la colonna «IDDestinatari»"_s),
             qPrintable(testo));
    QVERIFY2(testo.contains(u"Movimenti: 9 righe copiate\n"_s), qPrintable(testo));
    QVERIFY2(testo.contains(u"Movimenti: colonne assenti nel file, lasciate vuote: TipoScadenza, Data,"_s), qPrintable(testo));
    QVERIFY2(testo.contains(u"Nominativi: nessuna riga copiata su 8: nel file manca la colonna «IDAutomezzo»"_s),
             qPrintable(testo));
    // The inner query sorts the keys first, since group_concat joins the rows in the order in
    // which it receives them.
    QCOMPARE(select(nuovo, u"SELECT group_concat(TrRowId) FROM (SELECT TrRowId FROM Movimenti ORDER BY 1)"_s),
             (QList<QVariantList>{{u"1,2,3,4,5,6,7,8,9"_s}}));
    QCOMPARE(QDir(cartella.path()).entryList(QDir::Files), (QStringList{u"Vecchio-convertito.mdb"_s, u"Vecchio.mdb"_s}));
}

// A file cut short is refused before anything is made. The conversion runs in
// a process of its own, held to a bound of memory and time.
void TestConversioneJet::fileAccessDanneggiato()
{
    if (!JetSamples::present())
        QSKIP("the Access test files are not present (" JET_TESTDATA ")");
    QTemporaryDir cartella;
    const QString access = JetSamples::copy(u"nwind.mdb"_s, cartella.path(), u"Vecchio.mdb"_s);
    // Both required tables get our names, so that the refusal is due to the damage and not to an
    // absent table.
    JetSamples::renameAll(access, "Order Details", "Destinatari");
    JetSamples::renameAll(access, "Employees", "Movimenti");
    // Keeps the first 842 × 2048 = 1724416 bytes and drops the rest.
    QVERIFY(JetSamples::write(access, JetSamples::contents(access).left(842 * 2048)));
    // Either way the result is a text, the error's message or a fixed word, so the checks below
    // can be made outside the bounded process.
    const QString esito = JetSamples::inBoundedProcess([&] {
        try {
            converti(access, cartella.filePath(u"Vecchio-convertito.mdb"_s));
            return u"convertito"_s;
        } catch (const Error &e) {
            return e.message();
        }
    });
    QVERIFY2(esito.contains(u"è danneggiato e non può essere letto"_s), qPrintable(esito));
    QCOMPARE(QDir(cartella.path()).entryList(QDir::Files), QStringList{u"Vecchio.mdb"_s});
}

QTEST_GUILESS_MAIN(TestConversioneJet)
#include "tst_conversionejet.moc"
