// SPDX-License-Identifier: GPL-3.0-or-later
#include "PinnedClock.h"
#include "GridTables.h"
#include "components/Clock.h"
#include "components/Errors.h"
#include "components/datagrid/DateWindow.h"
#include "components/datagrid/GridConditions.h"
#include "components/recordstore/Connection.h"
#include "components/recordstore/TableCursor.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Checks that a grid's list of conditions selects the same rows in two ways: compiled to a matcher
// that is asked row by row, and written as filter text that the table cursor applies.
// initTestCase() builds one small archive in a temporary directory and pins the clock to a
// Wednesday; the cases then share the table, the clock and the condition list. Each case that uses
// the list therefore clears it first, the one that moves the clock puts it back, and the one that
// adds rows comes last. The calendar arithmetic behind the date windows is also tested alone,
// without the table.
Q_DECLARE_METATYPE(GridCondition)
Q_DECLARE_METATYPE(DateWindow::Kind)

namespace {

using Op = GridCondition::Operator;

using namespace GridTables;

// For conditions that compare with a value; date windows are made by GridCondition::dateWindow()
// instead. The initializer is positional, so it depends on the order of GridCondition's members.
GridCondition item(const QString &target, Op op, const QVariant &value)
{
    return {target, op, value, {}, GridCondition::Origin::Program};
}

} // namespace

// The condition list of a grid: what it matches in memory, and that the
// filter text it writes selects exactly the same rows.
class TestDataGridConditions : public QObject
{
    Q_OBJECT

    std::optional<PinnedClock> m_clock;

    // Members are destroyed in reverse order, so the directory, declared before the connection,
    // outlives it and is removed after the database is let go.
    QTemporaryDir m_dir;
    std::unique_ptr<Connection> m_connection;
    // Set by openArchive() in initTestCase(); nothing in this class deletes the two cursors.
    TableCursor *m_entries = nullptr;
    TableCursor *m_parties = nullptr;
    GridConditions m_conditions;

    // The amount comes as text with a decimal point, such as "75.5", whatever the default locale.
    // The record is complete only with post().
    void addEntry(int type, const QVariant &date, const QString &text, const QVariant &party, const char *value,
                  const QVariant &settled)
    {
        GridTables::appendEntry(m_entries, type, date, text, party, value, settled);
        m_entries->post();
    }

    // Walks the rows the cursor currently shows, so it relies on the filter being off. Ids come
    // back in cursor order, and the comparisons depend on that order.
    QList<qint64> matchedIds(const GridMatcher &matcher) const
    {
        QList<qint64> ids;
        for (int row = 0; row < m_entries->recordCount(); ++row)
            if (matcher.matches(row))
                ids << m_entries->valueAt(row, 0).toLongLong();
        return ids;
    }

    // Applies the text, reads the surviving rows, then undoes both settings. A filter left on
    // would hide rows from matchedIds() in the next case and from its matcher.
    QList<qint64> filteredIds(const QString &filter)
    {
        m_entries->setFilterText(filter);
        m_entries->setFiltered(true);
        QList<qint64> ids;
        for (int row = 0; row < m_entries->recordCount(); ++row)
            ids << m_entries->valueAt(row, 0).toLongLong();
        m_entries->setFiltered(false);
        m_entries->setFilterText({});
        return ids;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The conditions below hold text as an Italian user types it, such as "0,99" and
        // "16/12/26".
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        m_clock.emplace(QDateTime(QDate(2026, 12, 16), QTime(10, 0))); // a Wednesday
        QVERIFY(GridTables::openArchive(m_dir.filePath(u"conditions.db"_s), entriesTable(), m_connection, m_parties, m_entries));
        // The lookup field is added while the cursor is closed, and reopening brings it into the
        // rows. It shows the Nome found in m_parties through IDDestinatari.
        m_entries->close();
        m_entries->addLookupField(FieldDef::text(u"NomeDestinatario"_s, 40), u"IDDestinatari"_s, m_parties,
                                  u"IDDestinatari"_s, u"Nome"_s);
        m_entries->open();
        // The expected lists below refer to these rows as 1 to 6, in this order. Row 3 has no
        // Saldata, and row 4 has neither date nor party. The texts vary in case and include a
        // percent sign and an apostrophe, each needed by some condition.
        addEntry(0, QDate(2026, 12, 16), u"Affitto dicembre"_s, 1, "500", false);
        addEntry(1, QDate(2026, 12, 14), u"Bolletta luce"_s, 2, "75.5", true);
        addEntry(1, QDate(2026, 12, 21), u"Affitto 50% garage"_s, 1, "0.5", QVariant());
        addEntry(0, QVariant(), u"L'acqua"_s, QVariant(), "-5", false);
        addEntry(1, QDate(2027, 1, 10), u"Assicurazione"_s, 3, "1200", false);
        addEntry(0, QDate(2026, 12, 17), u"affitto box"_s, 2, "1", true);
        // A condition may name a grid column or a field: cxImporto and Importo both reach the
        // amount. cxDestinatario stores a key but shows a name, which matters for how it is
        // compared.
        m_conditions.bind(m_entries, {GridColumn::lookup(u"cxDestinatario"_s, u"IDDestinatari"_s, u"Destinatario"_s,
                                                         m_parties, u"IDDestinatari"_s, u"Nome"_s),
                                      GridColumn::plain(u"cxImporto"_s, u"Importo"_s, u"Importo"_s)});
    }

    void cleanupTestCase()
    {
        m_clock.reset();
        m_connection.reset();
    }

    void windowsFollowTheCalendar_data()
    {
        QTest::addColumn<DateWindow::Kind>("kind");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<Qt::DayOfWeek>("firstDay");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        using K = DateWindow::Kind;
        const QDate wednesday(2026, 12, 16);
        // Windows are half-open: the end is the first day outside, so a single day runs from the
        // 16th to the 17th.
        QTest::newRow("today") << K::Today << wednesday << Qt::Monday << wednesday << QDate(2026, 12, 17);
        QTest::newRow("tomorrow across the year") << K::Tomorrow << QDate(2026, 12, 31) << Qt::Monday
                                                  << QDate(2027, 1, 1) << QDate(2027, 1, 2);
        QTest::newRow("this week mid-week") << K::ThisWeek << wednesday << Qt::Monday << QDate(2026, 12, 14)
                                            << QDate(2026, 12, 21);
        // The first and the last day of a week must give the same window as a day in the middle,
        // 14 to 21 December.
        QTest::newRow("this week on its first day") << K::ThisWeek << QDate(2026, 12, 14) << Qt::Monday
                                                    << QDate(2026, 12, 14) << QDate(2026, 12, 21);
        QTest::newRow("this week on its last day") << K::ThisWeek << QDate(2026, 12, 20) << Qt::Monday
                                                   << QDate(2026, 12, 14) << QDate(2026, 12, 21);
        // 19 December 2026 is a Saturday, the last day of a week that starts on Sunday the 13th.
        // With Monday as first day the window would start on the 14th.
        QTest::newRow("weeks starting on sunday") << K::ThisWeek << QDate(2026, 12, 19) << Qt::Sunday
                                                  << QDate(2026, 12, 13) << QDate(2026, 12, 20);
        QTest::newRow("next week from a sunday") << K::NextWeek << QDate(2026, 12, 20) << Qt::Monday
                                                 << QDate(2026, 12, 21) << QDate(2026, 12, 28);
        // There is no 31 February, so the window has to be counted from the first of the month and
        // not from today's day number.
        QTest::newRow("next month from the 31st") << K::NextMonth << QDate(2027, 1, 31) << Qt::Monday
                                                  << QDate(2027, 2, 1) << QDate(2027, 3, 1);
        QTest::newRow("next month from december") << K::NextMonth << wednesday << Qt::Monday << QDate(2027, 1, 1)
                                                  << QDate(2027, 2, 1);
        // Today is the first of the seven days, so the last one inside is the 22nd.
        QTest::newRow("next 7 days") << K::Next7Days << wednesday << Qt::Monday << wednesday << QDate(2026, 12, 23);
        QTest::newRow("next 30 days") << K::Next30Days << wednesday << Qt::Monday << wednesday << QDate(2027, 1, 15);
    }

    void windowsFollowTheCalendar()
    {
        QFETCH(DateWindow::Kind, kind);
        QFETCH(QDate, today);
        QFETCH(Qt::DayOfWeek, firstDay);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        // The extra parentheses keep the preprocessor from taking the comma inside the braces as
        // one between macro arguments.
        QCOMPARE(DateWindow::range(kind, today, firstDay), (DateWindow::Range{from, to}));
    }

    void matchesAsTheFilterTextDoes_data()
    {
        QTest::addColumn<QList<GridCondition>>("items");
        QTest::addColumn<QList<qint64>>("expected");
        // Row 3 has no value in Saldata and still counts as false.
        QTest::newRow("false matches null") << QList{item(u"Saldata"_s, Op::Equal, false)} << QList<qint64>{1, 3, 4, 5};
        QTest::newRow("date given as a date") << QList{item(u"Data"_s, Op::Equal, QDate(2026, 12, 16))}
                                              << QList<qint64>{1};
        QTest::newRow("date given as short text") << QList{item(u"Data"_s, Op::Equal, u"16/12/26"_s)}
                                                  << QList<qint64>{1};
        // Row 4 has no date and sorts before every real one, so "up to" includes it. The date
        // windows below leave it out, because they also have a lower bound.
        QTest::newRow("no date counts as the zero date")
            << QList{item(u"Data"_s, Op::LessEqual, QDate(2026, 12, 16))} << QList<qint64>{1, 2, 4};
        QTest::newRow("amount as typed text") << QList{item(u"cxImporto"_s, Op::LessEqual, u"0,99"_s)}
                                              << QList<qint64>{3, 4};
        QTest::newRow("amount as currency")
            << QList{item(u"Importo"_s, Op::GreaterEqual, QVariant::fromValue(amount("500")))} << QList<qint64>{1, 5};
        QTest::newRow("integer not equal") << QList{item(u"TipoScadenza"_s, Op::NotEqual, 1)} << QList<qint64>{1, 4, 6};
        QTest::newRow("text equal ignores case") << QList{item(u"Descrizione"_s, Op::Equal, u"l'ACQUA"_s)}
                                                 << QList<qint64>{4};
        QTest::newRow("contains ignores case") << QList{item(u"Descrizione"_s, Op::Like, u"AFFITTO"_s)}
                                               << QList<qint64>{1, 3, 6};
        QTest::newRow("wildcards are literal") << QList{item(u"Descrizione"_s, Op::Like, u"50%"_s)}
                                               << QList<qint64>{3};
        // The apostrophe must be escaped in the filter text, or it would end the quoted string
        // early.
        QTest::newRow("apostrophe in text") << QList{item(u"Descrizione"_s, Op::Like, u"l'acq"_s)}
                                            << QList<qint64>{4};
        QTest::newRow("lookup column by key") << QList{item(u"cxDestinatario"_s, Op::Equal, 2)} << QList<qint64>{2, 6};
        // On the same column Equal compares the stored key, as in the row above, while Like
        // searches the name shown for it.
        QTest::newRow("lookup column contains shown text")
            << QList{item(u"cxDestinatario"_s, Op::Like, u"ROSS"_s)} << QList<qint64>{1, 3};
        QTest::newRow("lookup field equal") << QList{item(u"NomeDestinatario"_s, Op::Equal, u"bianchi anna"_s)}
                                            << QList<qint64>{2, 6};
        QTest::newRow("lookup field contains") << QList{item(u"NomeDestinatario"_s, Op::Like, u"ROSS"_s)}
                                               << QList<qint64>{1, 3};
        QTest::newRow("lookup field of no counterparty") << QList{item(u"NomeDestinatario"_s, Op::Equal, u""_s)}
                                                         << QList<qint64>{4};
        // No name matches, so the filter text has to exclude each row; leaving the condition out
        // would select all of them.
        QTest::newRow("lookup text nowhere") << QList{item(u"cxDestinatario"_s, Op::Like, u"zzz"_s)} << QList<qint64>{};
        using K = DateWindow::Kind;
        QTest::newRow("today") << QList{GridCondition::dateWindow(u"Data"_s, K::Today)} << QList<qint64>{1};
        QTest::newRow("tomorrow") << QList{GridCondition::dateWindow(u"Data"_s, K::Tomorrow)} << QList<qint64>{6};
        // The week runs from the 14th up to but not including the 21st. Row 3, dated the 21st,
        // therefore falls into the next week.
        QTest::newRow("this week") << QList{GridCondition::dateWindow(u"Data"_s, K::ThisWeek)}
                                   << QList<qint64>{1, 2, 6};
        QTest::newRow("next week") << QList{GridCondition::dateWindow(u"Data"_s, K::NextWeek)} << QList<qint64>{3};
        QTest::newRow("next month") << QList{GridCondition::dateWindow(u"Data"_s, K::NextMonth)} << QList<qint64>{5};
        // Counts forward from the 16th: row 2, two days earlier, is in this week but not in this
        // window.
        QTest::newRow("next 7 days") << QList{GridCondition::dateWindow(u"Data"_s, K::Next7Days)}
                                     << QList<qint64>{1, 3, 6};
        QTest::newRow("next 30 days") << QList{GridCondition::dateWindow(u"Data"_s, K::Next30Days)}
                                      << QList<qint64>{1, 3, 5, 6};
        // The three conditions alone give 1, 3, 4, 5, then 1, 2, 4, then 1, 4, 6; only rows 1 and
        // 4 are in all three.
        QTest::newRow("three items joined by and")
            << QList{item(u"Saldata"_s, Op::Equal, false), item(u"Data"_s, Op::LessEqual, QDate(2026, 12, 16)),
                     item(u"TipoScadenza"_s, Op::Equal, 0)}
            << QList<qint64>{1, 4};
    }

    void matchesAsTheFilterTextDoes()
    {
        QFETCH(QList<GridCondition>, items);
        QFETCH(QList<qint64>, expected);
        m_conditions.clear();
        for (const GridCondition &i : items)
            m_conditions.add(i);
        // compile() is told the day and the start of the week, while toFilterText() takes no
        // arguments. The pinned clock keeps both on the same day, and one expected list serves for
        // the two results.
        QCOMPARE(matchedIds(m_conditions.compile(Clock::today(), Qt::Monday)), expected);
        const QString filter = m_conditions.toFilterText();
        QCOMPARE(filteredIds(filter), expected);
    }

    void dateWindowIsWrittenAsAHalfOpenInterval()
    {
        m_conditions.clear();
        m_conditions.add(GridCondition::dateWindow(u"Data"_s, DateWindow::Kind::ThisWeek));
        QCOMPARE(m_conditions.toFilterText(), u"Data >= #2026-12-14# AND Data < #2026-12-21#"_s);
        // The condition is not added again: it keeps the kind of window, and the dates are worked
        // out each time the text is asked for. The 22nd is a Tuesday, so the week now starts on
        // the 21st.
        m_clock->moveTo(QDateTime(QDate(2026, 12, 22), QTime(8, 0)));
        QCOMPARE(m_conditions.toFilterText(), u"Data >= #2026-12-21# AND Data < #2026-12-28#"_s);
        // The clock is shared, so later cases must find it on the day set in initTestCase().
        m_clock->moveTo(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    }

    void unusableItemsAreErrors_data()
    {
        QTest::addColumn<GridCondition>("bad");
        QTest::newRow("unknown name") << item(u"Nessuno"_s, Op::Equal, 1);
        QTest::newRow("text for an integer") << item(u"TipoScadenza"_s, Op::Equal, u"uno"_s);
        QTest::newRow("impossible date") << item(u"Data"_s, Op::Equal, u"31/02/2026"_s);
        QTest::newRow("amount with five decimals") << item(u"Importo"_s, Op::Equal, u"1,00001"_s);
        QTest::newRow("contains on a number") << item(u"Importo"_s, Op::Like, u"5"_s);
        QTest::newRow("date window on text") << GridCondition::dateWindow(u"Descrizione"_s, DateWindow::Kind::Today);
    }

    void unusableItemsAreErrors()
    {
        QFETCH(GridCondition, bad);
        m_conditions.clear();
        // A usable condition comes first, so the error has to come from the second one: a bad item
        // may not be skipped because others are good.
        m_conditions.add(item(u"Saldata"_s, Op::Equal, false));
        m_conditions.add(bad);
        QVERIFY_THROWS_EXCEPTION(Error, m_conditions.compile(Clock::today(), Qt::Monday));
        // For Like only the compiled form is held to an error here; the other items must fail in
        // both forms.
        if (bad.op != Op::Like)
            QVERIFY_THROWS_EXCEPTION(Error, m_conditions.toFilterText());
    }

    // Texts outside ASCII, and case folding that only Unicode knows (the
    // Kelvin sign reads as a k), found as QString finds them. Added last:
    // the rows stay for no other case.
    void containsFindsTextsInAnyScript_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("found");
        QTest::newRow("ascii in an accented text") << u"CITT"_s << true;
        QTest::newRow("accented in any case") << u"CITTÀ"_s << true;
        // The stored text begins with the Kelvin sign, U+212A, and the typed one with a plain K.
        // Both fold to k.
        QTest::newRow("folded by unicode") << u"KELVIN"_s << true;
        QTest::newRow("ascii nowhere") << u"CITY"_s << false;
    }

    void containsFindsTextsInAnyScript()
    {
        QFETCH(QString, typed);
        QFETCH(bool, found);
        // The body runs once for each data row, but the two entries may be added only once;
        // finding the first one shows they are there.
        if (m_entries->locate(u"Descrizione"_s, u"Tassa città"_s) == false) {
            addEntry(0, QDate(2026, 12, 18), u"Tassa città"_s, 1, "3", false);
            addEntry(0, QDate(2026, 12, 18), QString(QChar(0x212A)) + u"elvin"_s, 1, "3", false);
        }
        m_conditions.clear();
        m_conditions.add(item(u"Descrizione"_s, Op::Like, typed));
        const QList<qint64> ids = matchedIds(m_conditions.compile(Clock::today(), Qt::Monday));
        // Only whether something was found is compared, so the case does not depend on the ids
        // given to the added rows.
        QCOMPARE(!ids.isEmpty(), found);
    }
};

// No window or widget is created, so this test too runs under a core application.
QTEST_GUILESS_MAIN(TestDataGridConditions)
#include "tst_datagridconditions.moc"
