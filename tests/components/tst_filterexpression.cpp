// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/Errors.h"
#include "components/filter/FilterExpression.h"
#include "components/values/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>
#include <QTest>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// The enumerators serve as indexes into both Fields and a record, so their order must stay that of
// the list below and of the values in records().
enum Column { Id, Importo, Saldata, Scadenza, Registrata, Descrizione, Conto };

// resolve() hands out the position in this list as the column number. The last name holds a blank
// and therefore has to be written in brackets inside a filter.
const QList<std::pair<QString, FieldType>> Fields = {
    {u"IDMovimento"_s, FieldType::Integer},   {u"Importo"_s, FieldType::Currency},
    {u"Saldata"_s, FieldType::Boolean},       {u"Scadenza"_s, FieldType::Date},
    {u"Registrata"_s, FieldType::DateTime},   {u"Descrizione"_s, FieldType::Text},
    {u"Conto Corrente"_s, FieldType::Text},
};

// Stands in for the caller's table layout: the parser asks it for each field name and gets a
// column and a type. Letter case is ignored, and an empty result is what leads to the "campo
// sconosciuto" message.
std::optional<FilterField> resolve(const QString &name)
{
    for (int i = 0; i < Fields.size(); ++i) {
        if (Fields[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return FilterField{i, Fields[i].second};
    }
    return std::nullopt;
}

// A unit is one ten-thousandth, so 12345600 units are 1234.56 and 1 unit is 0.0001.
QVariant money(qint64 units)
{
    return QVariant::fromValue(Currency::fromUnits(units));
}

QVariant moment(int y, int m, int d, int h, int min, int s, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
}

// Every field type with ordinary values, NULLs, extremes and the zero date.
QList<RecordValues> records()
{
    const QVariant null;
    // Tests name these records by their ids 1, 2, 3, 12 and 120, so changing a value here can
    // change many expected lists. Record 3 is NULL in every column but the id. Record 120 holds an
    // empty QString in its last column, which is a valid QVariant: it equals '' but does not
    // satisfy IS NULL, unlike the null variants of records 2 and 3.
    return {
        {qint64(1), money(12345600), true, QDate(2026, 12, 16), moment(2026, 12, 16, 9, 30, 0),
         u"Affitto dicembre"_s, u"Banca d'Italia"_s},
        {qint64(2), money(-500000), false, QDate(2026, 1, 31), moment(2026, 1, 31, 0, 0, 0),
         u"Bolletta luce 50%"_s, null},
        {qint64(3), null, null, null, null, null, null},
        {qint64(12), money(1), false, QDate(2027, 3, 1), moment(2027, 3, 1, 23, 59, 59, 500),
         u"Àccónto IVA"_s, u"12"_s},
        {qint64(120), money(std::numeric_limits<qint64>::max()), true, QDate(1899, 12, 30),
         moment(2028, 1, 1, 8, 0, 0), u"rata_1 * prova"_s, QString()},
    };
}

// Reduces a filter's effect to one comparable string: the ids of the matching records in the order
// of records(), parted by blanks. When nothing matches the result is empty, which is why such rows
// expect QString().
QString matchingIds(const FilterExpression &filter)
{
    QStringList ids;
    for (const RecordValues &record : records()) {
        if (filter.matches(record))
            ids << QString::number(record.at(Id).toLongLong());
    }
    return ids.join(u' ');
}

} // namespace

// Filter texts come from people as well as from code, so besides choosing
// the right records a filter must refuse anything malformed with a message
// that says what is wrong, and never crash.
class TestFilterExpression : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs each slot with the one of the same name ending in _data and runs it once per
    // row, so both names must change together.
    void matches_data();
    void matches();
    void blankMatchesEverything();
    void missingColumnsReadAsNull();
    void refuses_data();
    void refuses();
    void nestingLimit();
    void longChainsDoNotExhaustTheStack();
    void truncatedAndRandomTextNeverCrash();
    void literalRoundTrip_data();
    void literalRoundTrip();
    void literalRefusesUnsuitableValues_data();
    void literalRefusesUnsuitableValues();
    void fieldName_data();
    void fieldName();
    void likeEscapeMatchesItself_data();
    void likeEscapeMatchesItself();
};

// Each row gives a filter and the ids it must select from records(). Every filter here must parse
// and must not be blank, since matches() checks both.
void TestFilterExpression::matches_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("ids");

    QTest::newRow("integer equal") << u"IDMovimento = 12"_s << u"12"_s;
    QTest::newRow("name case ignored") << u"idmovimento <> 12"_s << u"1 2 3 120"_s;
    QTest::newRow("bang equal") << u"IDMovimento != 1"_s << u"2 3 12 120"_s;
    QTest::newRow("range") << u"IDMovimento >= 3 AND IDMovimento < 120"_s << u"3 12"_s;
    QTest::newRow("no blanks") << u"IDMovimento=12"_s << u"12"_s;
    QTest::newRow("blanks and newlines") << u"\tIDMovimento\n=\n12 "_s << u"12"_s;
    QTest::newRow("signed number") << u"IDMovimento > -1"_s << u"1 2 3 12 120"_s;
    // Zero decimals leave the number whole, so the text is accepted for an integer field; 1.5 is
    // refused in refuses_data().
    QTest::newRow("whole with zero decimals") << u"IDMovimento = 12.00"_s << u"12"_s;
    QTest::newRow("quoted integer") << u"IDMovimento = '12'"_s << u"12"_s;

    QTest::newRow("currency") << u"Importo = 1234.56"_s << u"1"_s;
    QTest::newRow("currency four decimals") << u"Importo = 1234.5600"_s << u"1"_s;
    // 1234.5601 is 12345601 units against the 12345600 of record 1, so a comparison with any
    // tolerance would wrongly find it.
    QTest::newRow("currency one unit apart") << u"Importo = 1234.5601"_s << QString();
    QTest::newRow("currency negative") << u"Importo < 0"_s << u"2"_s;
    // A comparison reads a NULL amount as zero, so record 3 matches here although its column holds
    // nothing.
    QTest::newRow("currency null is zero") << u"Importo = 0"_s << u"3"_s;
    // The bounds are 0 and 2 units, both excluded, which leaves only the single unit of record 12.
    QTest::newRow("currency smallest step") << u"Importo > 0 AND Importo < 0.0002"_s << u"12"_s;
    // Doubles of this size lie 0.125 apart, so the four decimals survive only if the text becomes
    // units without passing through a double. The next row checks the same limit with "less than",
    // which must leave record 120 out.
    QTest::newRow("currency largest") << u"Importo = 922337203685477.5807"_s << u"120"_s;
    QTest::newRow("currency beyond double precision")
        << u"Importo < 922337203685477.5807"_s << u"1 2 3 12"_s;

    QTest::newRow("boolean true") << u"Saldata = True"_s << u"1 120"_s;
    QTest::newRow("boolean null is false") << u"Saldata = False"_s << u"2 3 12"_s;
    QTest::newRow("boolean zero") << u"Saldata = 0"_s << u"2 3 12"_s;
    // Any number other than zero counts as True, negative ones included.
    QTest::newRow("boolean non-zero") << u"Saldata = -5"_s << u"1 120"_s;
    QTest::newRow("boolean italian word") << u"Saldata = 'vero'"_s << u"1 120"_s;
    // False sorts before True, and the NULL of record 3 counts as False.
    QTest::newRow("boolean order") << u"Saldata < True"_s << u"2 3 12"_s;

    QTest::newRow("date hashes") << u"Scadenza = #2026-12-16#"_s << u"1"_s;
    QTest::newRow("date italian") << u"Scadenza = '16/12/2026'"_s << u"1"_s;
    // The day comes first: this is 1 March, the date of record 12, not 3 January.
    QTest::newRow("date short italian") << u"Scadenza = '1/3/2027'"_s << u"12"_s;
    // In a comparison a NULL date reads as 30 December 1899, so record 3 joins record 120, which
    // really stores that day.
    QTest::newRow("date null is zero date") << u"Scadenza = #1899-12-30#"_s << u"3 120"_s;
    QTest::newRow("date before") << u"Scadenza < #2026-06-01#"_s << u"2 3 120"_s;
    // The field's type decides the precision: against a Date field the 18:00 is dropped and only
    // the days are compared.
    QTest::newRow("date against date-time compares days")
        << u"Scadenza = '2026-12-16T18:00:00'"_s << u"1"_s;
    // Record 1 is dated 16 December and still matches, because the time in the value plays no part
    // for a Date field.
    QTest::newRow("date on or after date-time")
        << u"Scadenza >= '16/12/2026 23:59:59'"_s << u"1 12"_s;

    QTest::newRow("date-time iso") << u"Registrata = '2026-12-16T09:30:00'"_s << u"1"_s;
    QTest::newRow("date-time italian") << u"Registrata = '16/12/2026 09:30:00'"_s << u"1"_s;
    // The opposite case: for a DateTime field a bare date stands for its midnight, which is
    // exactly the moment in record 2.
    QTest::newRow("date-time against date is midnight") << u"Registrata = #2026-01-31#"_s
                                                        << u"2"_s;
    // Record 1 is at 09:30 on that same day, later than its midnight, so "greater than a date"
    // does not skip the rest of the day.
    QTest::newRow("date-time after a day's start") << u"Registrata > #2026-12-16#"_s
                                                   << u"1 12 120"_s;
    // Record 12 is at 23:59:59.500, half a second past the value; cutting milliseconds off would
    // lose it.
    QTest::newRow("date-time milliseconds") << u"Registrata > '2027-03-01 23:59:59'"_s
                                            << u"12 120"_s;
    QTest::newRow("date-time null is zero date") << u"Registrata < #1900-01-01#"_s << u"3"_s;

    QTest::newRow("text case ignored") << u"Descrizione = 'affitto DICEMBRE'"_s << u"1"_s;
    QTest::newRow("text accents case ignored") << u"Descrizione = 'àCCÓNTO iva'"_s << u"12"_s;
    QTest::newRow("text null is empty") << u"Descrizione = ''"_s << u"3"_s;
    // Record 12 starts with an accented À and is not selected, so the order does not file accented
    // letters beside their plain forms.
    QTest::newRow("text order") << u"Descrizione < 'C'"_s << u"1 2 3"_s;
    QTest::newRow("text escaped quote, bracketed name")
        << u"[Conto Corrente] = 'banca d''italia'"_s << u"1"_s;
    QTest::newRow("text double quotes") << u"[conto corrente] = \"Banca d'Italia\""_s << u"1"_s;
    // For a text field an unquoted number is taken as its written characters and compared with the
    // text "12".
    QTest::newRow("bare number against text") << u"[Conto Corrente] = 12"_s << u"12"_s;
    // Equality reads NULL as empty text, so the NULLs of records 2 and 3 match along with the
    // empty string of record 120. IS NULL, tested below, does tell them apart and leaves 120 out.
    QTest::newRow("empty text and null alike") << u"[Conto Corrente] = ''"_s << u"2 3 120"_s;

    QTest::newRow("is null") << u"Importo IS NULL"_s << u"3"_s;
    QTest::newRow("is not null") << u"Importo is not null"_s << u"1 2 12 120"_s;
    QTest::newRow("empty text is not null") << u"[Conto Corrente] IS NULL"_s << u"2 3"_s;
    QTest::newRow("null or true") << u"Saldata IS NULL OR Saldata = True"_s << u"1 3 120"_s;

    QTest::newRow("like prefix") << u"Descrizione LIKE 'aff*'"_s << u"1"_s;
    QTest::newRow("like suffix with percent") << u"Descrizione LIKE '%DICEMBRE'"_s << u"1"_s;
    // A pattern must cover the whole text: "Affitto dicembre" goes on after the pattern ends, so
    // it does not match.
    QTest::newRow("like is anchored") << u"Descrizione LIKE 'affitto'"_s << QString();
    QTest::newRow("like one character") << u"Descrizione LIKE '?ffitto*'"_s << u"1"_s;
    QTest::newRow("like one character underscore") << u"Descrizione LIKE '_ffitto*'"_s << u"1"_s;
    // A star accepts zero characters and LIKE reads NULL as empty text, so record 3 matches too.
    // The next row demands at least one character and drops it.
    QTest::newRow("like anything, null too") << u"Descrizione LIKE '*'"_s << u"1 2 3 12 120"_s;
    QTest::newRow("like at least one") << u"Descrizione LIKE '?*'"_s << u"1 2 12 120"_s;
    // On "Bolletta luce 50%" the stars take "o", "l" and "tta luce 5", and the final % is a
    // wildcard that takes the literal percent sign. A matcher has to try several ends for each
    // star to get there.
    QTest::newRow("like backtracking") << u"Descrizione LIKE 'b*l*e*0%'"_s << u"2"_s;
    // No text contains a z, so every way of placing the stars fails and the matcher must give up
    // with a plain "no".
    QTest::newRow("like no match after backtracking") << u"Descrizione LIKE '*a*a*a*a*z'"_s
                                                      << QString();
    QTest::newRow("like accented") << u"Descrizione LIKE 'ÀCCÓNTO*'"_s << u"12"_s;
    QTest::newRow("like set") << u"Descrizione LIKE '[ab]*'"_s << u"1 2"_s;
    // A negated set still needs one character to stand for, so the empty text of record 3 does not
    // match. The À of record 12 does, being neither a nor b.
    QTest::newRow("like negated set") << u"Descrizione LIKE '[!ab]*'"_s << u"12 120"_s;
    QTest::newRow("like range") << u"Descrizione LIKE '[a-c]*'"_s << u"1 2"_s;
    // Brackets around a wildcard make it an ordinary character, so here only a real percent sign
    // at the end will do.
    QTest::newRow("like literal percent") << u"Descrizione LIKE '*50[%]'"_s << u"2"_s;
    QTest::newRow("like literal underscore and star") << u"Descrizione LIKE 'rata[_]1 [*] prova'"_s
                                                      << u"120"_s;
    // The bracketed star is one literal character, not "anything". The pattern ends there while
    // the text goes on with " prova", so record 120 is not selected.
    QTest::newRow("like literal star needs brackets") << u"Descrizione LIKE 'rata_1 [*]'"_s
                                                      << QString();
    // NOT LIKE is the plain opposite of LIKE. Record 3 reads as empty text, contains no a and is
    // selected, where SQL's three-valued logic would leave a NULL out.
    QTest::newRow("not like") << u"Descrizione NOT LIKE '*a*'"_s << u"3"_s;

    QTest::newRow("and binds tighter than or")
        << u"IDMovimento = 1 OR IDMovimento = 2 AND Saldata = True"_s << u"1"_s;
    // If OR bound tighter, this would mean 2 AND (False OR 120) and select record 2 alone.
    QTest::newRow("and binds tighter, second branch")
        << u"IDMovimento = 2 AND Saldata = False OR IDMovimento = 120"_s << u"2 120"_s;
    QTest::newRow("parentheses")
        << u"(IDMovimento = 1 OR IDMovimento = 2) AND Saldata = False"_s << u"2"_s;
    QTest::newRow("not") << u"NOT Saldata = True"_s << u"2 3 12"_s;
    // Read as (NOT 1) AND True. Were NOT to cover the whole AND, records 2, 3 and 12 would appear
    // as well.
    QTest::newRow("not binds tighter than and")
        << u"NOT IDMovimento = 1 AND Saldata = True"_s << u"120"_s;
    QTest::newRow("not of a group") << u"NOT (IDMovimento = 1 OR IDMovimento = 2)"_s
                                    << u"3 12 120"_s;
    QTest::newRow("double not") << u"NOT NOT IDMovimento = 1"_s << u"1"_s;
    // Besides the lower case this settles the grouping: 1 OR (2 AND NOT True) gives records 1 and
    // 2, while reading strictly from left to right would lose record 1.
    QTest::newRow("keywords in any case")
        << u"idmovimento = 1 or idmovimento = 2 and not saldata = true"_s << u"1 2"_s;
}

void TestFilterExpression::matches()
{
    QFETCH(QString, filter);
    QFETCH(QString, ids);

    const FilterExpression expression = FilterExpression::parse(filter, resolve);
    QVERIFY(!expression.isEmpty());
    QCOMPARE(matchingIds(expression), ids);
    // Copies share the parsed tree and must behave the same.
    const FilterExpression copy = expression;
    QCOMPARE(matchingIds(copy), ids);
}

// A blank filter is no error: it parses to an empty expression that accepts every record, just
// like one built by the default constructor.
void TestFilterExpression::blankMatchesEverything()
{
    for (const QString &text : {QString(), u"  \t\n"_s}) {
        const FilterExpression expression = FilterExpression::parse(text, resolve);
        QVERIFY(expression.isEmpty());
        QCOMPARE(matchingIds(expression), u"1 2 3 12 120"_s);
    }
    QVERIFY(FilterExpression().isEmpty());
    // An empty expression must answer before looking at any column, since this record has none.
    QVERIFY(FilterExpression().matches({}));
}

// A record may be shorter than the columns a filter names. Values past its end act as NULL: IS
// NULL holds, an amount reads as 0 and a text as empty, so all three conditions are true.
void TestFilterExpression::missingColumnsReadAsNull()
{
    const FilterExpression expression = FilterExpression::parse(
        u"[Conto Corrente] IS NULL AND Importo = 0 AND Descrizione LIKE ''"_s, resolve);
    QVERIFY(expression.matches({}));
    QVERIFY(expression.matches({qint64(1)}));

    // The column number comes from the caller's resolver, so a negative one must also read as NULL
    // instead of being used as an index into the record.
    const FilterExpression outOfRange = FilterExpression::parse(
        u"Fantasma IS NULL"_s, [](const QString &) {
            return std::optional<FilterField>(FilterField{-7, FieldType::Text});
        });
    QVERIFY(outOfRange.matches(records().first()));
}

// The second column is a fragment of the message, so a row may quote just the part that matters.
// Positions in it count characters from 1.
void TestFilterExpression::refuses_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown field") << u"Pippo = 1"_s << u"campo sconosciuto «Pippo» alla posizione 1"_s;
    // The position is that of the opening bracket, the 19th character, while the quoted name
    // leaves the brackets out.
    QTest::newRow("unknown bracketed field") << u"Saldata = True OR [Data x] = 1"_s
                                             << u"campo sconosciuto «Data x» alla posizione 19"_s;
    QTest::newRow("unterminated quote") << u"Descrizione = 'abc"_s
                                        << u"il testo tra apici aperto alla posizione 15 non è chiuso"_s;
    QTest::newRow("missing value at end") << u"IDMovimento ="_s
                                          << u"atteso un valore dopo «=» alla fine del testo"_s;
    // A keyword cannot serve as a value, so the AND itself is reported, at character 15, instead
    // of being taken as text.
    QTest::newRow("missing value before and") << u"IDMovimento = AND Saldata = True"_s
                                              << u"atteso un valore dopo «=» alla posizione 15, trovato «AND»"_s;
    QTest::newRow("doubled operator") << u"Importo == 5"_s
                                      << u"atteso un valore dopo «=» alla posizione 10, trovato «=»"_s;
    // The right side of a comparison must be a literal value; even a known field name is refused
    // there.
    QTest::newRow("field compared with field") << u"Importo = IDMovimento"_s
                                               << u"trovato «IDMovimento»"_s;
    QTest::newRow("missing operator") << u"Importo 5"_s
                                      << u"atteso un operatore di confronto"_s;
    QTest::newRow("missing connective") << u"IDMovimento = 1 Saldata = True"_s
                                        << u"testo inatteso «Saldata» alla posizione 17"_s;
    QTest::newRow("dangling and") << u"IDMovimento = 1 AND"_s
                                  << u"atteso un nome di campo alla fine del testo"_s;
    QTest::newRow("doubled or") << u"IDMovimento = 1 OR OR IDMovimento = 2"_s
                                << u"atteso un nome di campo alla posizione 20, trovato «OR»"_s;
    QTest::newRow("keyword as field") << u"AND = 1"_s
                                      << u"atteso un nome di campo alla posizione 1, trovato «AND»"_s;
    QTest::newRow("empty parentheses") << u"()"_s
                                       << u"atteso un nome di campo alla posizione 2, trovato «)»"_s;
    QTest::newRow("stray closing parenthesis") << u"IDMovimento = 1 )"_s
                                               << u"parentesi «)» senza la sua «(» alla posizione 17"_s;
    QTest::newRow("unclosed parenthesis") << u"(IDMovimento = 1"_s
                                          << u"manca la «)» che chiude la «(» alla posizione 1"_s;
    // The leading 1 is no field name either, yet the message is about the semicolon: the unusable
    // character is reported ahead of the grammar error.
    QTest::newRow("statement injection") << u"1; DROP TABLE x"_s
                                         << u"carattere non valido «;» alla posizione 2"_s;
    QTest::newRow("statement after a condition") << u"IDMovimento = 12; DROP TABLE Scadenze"_s
                                                  << u"carattere non valido «;» alla posizione 17"_s;
    // A minus belongs only in front of a number. Two of them do not start a comment, so the first
    // is reported.
    QTest::newRow("comment injection") << u"IDMovimento = 12 -- x"_s
                                       << u"carattere non valido «-» alla posizione 18"_s;
    // The first quoted stretch, ' OR ', is one text literal and stands where a field name is
    // required, so the OR inside it never acts as a connective.
    QTest::newRow("quote injection") << u"' OR '1'='1"_s
                                     << u"atteso un nome di campo alla posizione 1, trovato «' OR '»"_s;
    // Here '' is a complete empty text and OR a real connective, but what follows must be a field
    // name, and the literal '1' is not one.
    QTest::newRow("quote injection after a value") << u"Descrizione = '' OR '1'='1'"_s
                                                   << u"atteso un nome di campo alla posizione 21, trovato «'1'»"_s;
    // A text shaped like a date whose day does not exist gets its own message. A text without that
    // shape, such as 'domani' below, is told that the field wants a date.
    QTest::newRow("invalid date") << u"Scadenza = '2026-02-30'"_s
                                  << u"data non valida «2026-02-30» alla posizione 12"_s;
    QTest::newRow("invalid italian date") << u"Scadenza = #30/02/2026#"_s
                                          << u"data non valida «30/02/2026»"_s;
    QTest::newRow("invalid time") << u"Registrata = '2026-12-16 25:00:00'"_s
                                  << u"data non valida «2026-12-16 25:00:00»"_s;
    QTest::newRow("not a date") << u"Scadenza = 'domani'"_s
                                << u"il campo «Scadenza» va confrontato con una data"_s;
    QTest::newRow("number for a date") << u"Scadenza = 20261216"_s
                                       << u"il campo «Scadenza» va confrontato con una data"_s;
    QTest::newRow("fraction for an integer") << u"IDMovimento = 1.5"_s
                                             << u"il campo «IDMovimento» va confrontato con un numero intero alla posizione 15, trovato «1.5»"_s;
    QTest::newRow("text for an integer") << u"IDMovimento = 'abc'"_s
                                         << u"va confrontato con un numero intero"_s;
    // One above the largest 64-bit integer. It must be reported as out of range, not wrapped round
    // to a negative number.
    QTest::newRow("integer out of range") << u"IDMovimento = 9223372036854775808"_s
                                          << u"il valore «9223372036854775808» è fuori dall'intervallo consentito alla posizione 15"_s;
    QTest::newRow("negative integer out of range") << u"IDMovimento > '-9223372036854775809'"_s
                                                   << u"è fuori dall'intervallo consentito"_s;
    // Currency keeps four decimals, so a fifth is refused and not silently rounded.
    QTest::newRow("currency with five decimals") << u"Importo = 1.23456"_s
                                                 << u"al massimo 4 decimali"_s;
    // One unit more than the largest amount, which matches_data() accepts.
    QTest::newRow("currency out of range") << u"Importo > 922337203685477.5808"_s
                                           << u"è fuori dall'intervallo consentito"_s;
    QTest::newRow("decimal comma") << u"Importo = 1,5"_s
                                   << u"numero non valido «1,5» alla posizione 11 (i decimali si scrivono con il punto)"_s;
    QTest::newRow("letters glued to a number") << u"IDMovimento = 12abc"_s
                                               << u"numero non valido «12abc»"_s;
    QTest::newRow("not a boolean") << u"Saldata = 'forse'"_s << u"True, False o un numero"_s;
    QTest::newRow("date for text") << u"Descrizione = #2026-01-01#"_s << u"un testo tra apici"_s;
    QTest::newRow("boolean for text") << u"Descrizione = True"_s << u"un testo tra apici"_s;
    QTest::newRow("like on a number") << u"Importo LIKE '1*'"_s
                                      << u"LIKE si usa solo con i campi di testo e «Importo» non lo è"_s;
    QTest::newRow("like on a date") << u"Scadenza NOT LIKE '2026*'"_s
                                    << u"LIKE si usa solo con i campi di testo"_s;
    QTest::newRow("unclosed like set") << u"Descrizione LIKE '[abc'"_s
                                       << u"manca la «]» che chiude l'insieme nel modello LIKE «[abc»"_s;
    // Equality reads NULL as zero or empty text, so a comparison with the word NULL would be
    // ambiguous; the message points to IS NULL instead.
    QTest::newRow("equals null") << u"Importo = NULL"_s << u"si usa «IS NULL» o «IS NOT NULL»"_s;
    QTest::newRow("is without null") << u"Importo IS 5"_s << u"atteso NULL dopo «IS»"_s;
    QTest::newRow("is not without null") << u"Importo IS NOT"_s
                                         << u"atteso NULL dopo «IS NOT» alla fine del testo"_s;
    QTest::newRow("lone bang") << u"Importo ! 5"_s << u"carattere non valido «!»"_s;
    QTest::newRow("empty brackets") << u"[] = 1"_s << u"nome di campo vuoto alla posizione 1"_s;
    QTest::newRow("unclosed brackets") << u"[Conto = 1"_s
                                       << u"il nome di campo tra «[ ]» non è chiuso"_s;
    QTest::newRow("unclosed hashes") << u"Scadenza = #2026-01-01"_s
                                     << u"la data tra «#» non è chiusa alla posizione 12"_s;
    // Messages quote only the start of a long token followed by an ellipsis, so pasted text cannot
    // flood them.
    QTest::newRow("long token shortened") << u"IDMovimento = 1 "_s + QString(500, u'x')
                                          << u"testo inatteso «xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx…»"_s;
}

// Any parse that returns normally reaches QFAIL. Otherwise the message must carry the common
// prefix and the row's fragment; another exception type is not caught here and fails the test.
void TestFilterExpression::refuses()
{
    QFETCH(QString, filter);
    QFETCH(QString, message);

    try {
        FilterExpression::parse(filter, resolve);
        QFAIL("accepted");
    } catch (const Error &error) {
        QVERIFY2(error.message().startsWith(u"Filtro non valido: "_s), qPrintable(error.message()));
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
    }
}

// Checks both sides of the limit: exactly MaxDepth parentheses or NOTs still parse, and one more
// is refused.
void TestFilterExpression::nestingLimit()
{
    const int limit = FilterExpression::MaxDepth;
    // The stated return type forces a real QString. If + is set to produce a string builder, a
    // deduced type could return an object that refers to temporaries already gone.
    const auto nested = [](int depth) -> QString {
        return QString(depth, u'(') + u"IDMovimento = 1"_s + QString(depth, u')');
    };
    QCOMPARE(matchingIds(FilterExpression::parse(nested(limit), resolve)), u"1"_s);
    QCOMPARE(matchingIds(FilterExpression::parse(u"NOT "_s.repeated(limit) + u"IDMovimento = 1"_s,
                                                 resolve)),
             u"1"_s);

    // Parentheses and NOT draw on the same count, so the fourth text goes too deep although
    // neither kind alone exceeds the limit. The unclosed ones must be refused for their depth
    // before the missing «)» is noticed, and the texts with 100000 levels must not use up the
    // stack first.
    const QString tooDeep[] = {
        nested(limit + 1),
        nested(100000),
        u"NOT "_s.repeated(limit + 1) + u"IDMovimento = 1"_s,
        u"(NOT "_s.repeated(limit) + u"IDMovimento = 1"_s,
        QString(100000, u'('),
    };
    for (const QString &text : tooDeep) {
        // The macro only checks the type of the exception, so the text is parsed a second time
        // below to look at the message.
        QVERIFY_THROWS_EXCEPTION(Error, FilterExpression::parse(text, resolve));
        try {
            FilterExpression::parse(text, resolve);
        } catch (const Error &error) {
            QVERIFY2(error.message().contains(u"troppi livelli annidati (al massimo 100)"_s),
                     qPrintable(error.message()));
        }
    }
}

void TestFilterExpression::longChainsDoNotExhaustTheStack()
{
    // A grid's condition list can render a very long flat chain; neither
    // parsing, evaluating nor destroying it may recurse per term.
    QStringList terms;
    // The ids compared are 5, 1005, 2005 and so on, none of which occurs in records(). Only the
    // term added at the end can match, so evaluation has to pass through the whole chain.
    for (int i = 0; i < 200000; ++i)
        terms << u"IDMovimento = %1"_s.arg(i * 1000 + 5);
    const FilterExpression anyOf = FilterExpression::parse(
        terms.join(u" OR "_s) + u" OR IDMovimento = 120"_s, resolve);
    QCOMPARE(matchingIds(anyOf), u"120"_s);
    // Every id is positive, so all 200000 terms hold and the last one alone decides, leaving
    // records 1 and 120.
    const FilterExpression allOf = FilterExpression::parse(
        u"IDMovimento > 0 AND "_s.repeated(200000) + u"Saldata = True"_s, resolve);
    QCOMPARE(matchingIds(allOf), u"1 120"_s);
}

void TestFilterExpression::truncatedAndRandomTextNeverCrash()
{
    // One accepted filter that uses parentheses, a bracketed name, a doubled quote, a set and
    // wildcards, dates in hashes, both kinds of quotes, NOT and IS NOT NULL, so that cuts and
    // changes fall inside many kinds of token.
    const QString valid = u"(Importo >= -12.5 OR [Conto Corrente] LIKE '*d''I[a-z]?%') AND "
                          "NOT Scadenza < #16/12/2026# AND Registrata <> '2026-12-16T09:30:00' "
                          "AND Saldata IS NOT NULL AND Descrizione = \"x\""_s;
    QVERIFY(!FilterExpression::parse(valid, resolve).isEmpty());

    // Either outcome is fine, a filter or an Error; any other exception escapes and fails the
    // test. Whatever still parses is also run on the records, since a changed text can yield an
    // odd but valid filter.
    const auto parseAndRun = [](const QString &text) {
        try {
            const FilterExpression expression = FilterExpression::parse(text, resolve);
            for (const RecordValues &record : records())
                expression.matches(record);
        } catch (const Error &) {
        }
    };
    // Tries every proper prefix, from the empty text up to all but the last character, so the
    // input ends once at each place.
    for (qsizetype length = 0; length < valid.size(); ++length)
        parseAndRun(valid.first(length));

    const QString alphabet = u"()[]#'\"=<>!*%?_-+.,;: \tANDORNOTISLIKE0123456789ÀéImportoSaldata"_s;
    // The fixed seed makes every run produce the same texts, so a failure can be repeated.
    QRandomGenerator random(20261216);
    for (int round = 0; round < 2000; ++round) {
        QString text = valid;
        // The upper bound is excluded, so each round makes one to five replacements. They start
        // from the valid text again and keep its length, which leaves most of its structure in
        // place.
        for (int change = random.bounded(1, 6); change > 0; --change)
            text[random.bounded(int(text.size()))] = alphabet[random.bounded(int(alphabet.size()))];
        parseAndRun(text);
    }
}

// Rows give a value, the literal it must be written as, and optionally the form in which a record
// would hold it.
void TestFilterExpression::literalRoundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QVariant>("stored"); // as a record of that field holds it

    // `stored` differs from `value` only where the value is typed text.
    const auto row = [](const char *name, const QVariant &value, FieldType type,
                        const QString &literal, const QVariant &stored = QVariant()) {
        // Without a separate stored form the value itself goes into the record. The null row
        // passes none either, and so stores an invalid variant, as it should.
        QTest::newRow(name) << value << type << literal << (stored.isValid() ? stored : value);
    };
    const qint64 most = std::numeric_limits<qint64>::max();
    const qint64 least = std::numeric_limits<qint64>::min();

    row("integer", qint64(42), FieldType::Integer, u"42"_s);
    row("smallest integer", least, FieldType::Integer, u"-9223372036854775808"_s);
    row("integer held as int", -7, FieldType::Integer, u"-7"_s);
    row("currency", money(12345600), FieldType::Currency, u"1234.56"_s);
    // Trailing zeros are not written: 50000 units become 5, without a decimal point.
    row("currency whole", money(50000), FieldType::Currency, u"5"_s);
    row("currency smallest step", money(-1), FieldType::Currency, u"-0.0001"_s);
    row("currency largest", money(most), FieldType::Currency, u"922337203685477.5807"_s);
    // The smallest amount has no positive counterpart in 64 bits, so code that negates the units
    // before writing the digits would overflow here.
    row("currency smallest", money(least), FieldType::Currency, u"-922337203685477.5808"_s);
    row("currency from typed text", u" 12.50 "_s, FieldType::Currency, u"12.5"_s,
        money(125000));
    row("true", true, FieldType::Boolean, u"True"_s);
    row("false", false, FieldType::Boolean, u"False"_s);
    row("date", QDate(2026, 12, 16), FieldType::Date, u"'2026-12-16'"_s);
    row("early date", QDate(1, 1, 1), FieldType::Date, u"'0001-01-01'"_s);
    // The record keeps the date-time, so this also checks that a Date field ignores the time of a
    // stored value.
    row("date from date-time", moment(2026, 12, 16, 18, 0, 0), FieldType::Date,
        u"'2026-12-16'"_s);
    row("date from italian text", u"1/3/2027"_s, FieldType::Date, u"'2027-03-01'"_s,
        QDate(2027, 3, 1));
    row("date-time", moment(2026, 12, 16, 9, 5, 7), FieldType::DateTime,
        u"'2026-12-16T09:05:07'"_s);
    // Milliseconds are padded to three digits: 45 becomes .045, as .45 would mean 450.
    row("date-time milliseconds", moment(2026, 12, 16, 9, 5, 7, 45), FieldType::DateTime,
        u"'2026-12-16T09:05:07.045'"_s);
    // The date is written as its midnight, and the bare QDate kept in the record must compare
    // equal to that.
    row("date-time from date", QDate(2026, 1, 31), FieldType::DateTime,
        u"'2026-01-31T00:00:00'"_s);
    row("date-time from italian text", u"16/12/2026 9:05"_s, FieldType::DateTime,
        u"'2026-12-16T09:05:00'"_s, moment(2026, 12, 16, 9, 5, 0));
    // Each quote is doubled and the whole then enclosed, so the two quotes after the x become
    // four, plus the closing one.
    row("text with quotes", u"l'anno ''x''"_s, FieldType::Text, u"'l''anno ''''x'''''"_s);
    row("empty text", u""_s, FieldType::Text, u"''"_s);
    // Wildcards pass through unchanged because they mean nothing to "="; for LIKE the caller
    // applies likeEscape() first.
    row("text with wildcards", u"50% [a] * ?"_s, FieldType::Text, u"'50% [a] * ?'"_s);
    row("text with a newline", u"a\nb"_s, FieldType::Text, u"'a\nb'"_s);
    row("null", QVariant(), FieldType::Currency, u"NULL"_s);
}

// Checks the exact spelling, then parses the literal back and runs it on a one-column record, so
// writer and parser cannot drift apart.
void TestFilterExpression::literalRoundTrip()
{
    QFETCH(QVariant, value);
    QFETCH(FieldType, type);
    QFETCH(QString, literal);
    QFETCH(QVariant, stored);

    QCOMPARE(FilterExpression::literal(value, type), literal);
    const FieldResolver single = [type](const QString &name) -> std::optional<FilterField> {
        if (name == u"F")
            return FilterField{0, type};
        return std::nullopt;
    };
    // A null value is written as NULL, which the parser refuses after "=", so that row has to use
    // IS.
    const QString condition = value.isValid() ? u"F = "_s + literal : u"F IS "_s + literal;
    QVERIFY2(FilterExpression::parse(condition, single).matches({stored}), qPrintable(condition));
}

// Values that do not fit the field's type. literal() must throw for them rather than write a
// condition that means something else.
void TestFilterExpression::literalRefusesUnsuitableValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<FieldType>("type");

    QTest::newRow("fraction as integer") << QVariant(1.5) << FieldType::Integer;
    // 15000 units are 1.5, which would lose its fraction in an integer field.
    QTest::newRow("currency with cents as integer") << money(15000) << FieldType::Integer;
    QTest::newRow("date as integer") << QVariant(QDate(2026, 1, 1)) << FieldType::Integer;
    QTest::newRow("words as currency") << QVariant(u"molti"_s) << FieldType::Currency;
    QTest::newRow("text as date") << QVariant(u"domani"_s) << FieldType::Date;
    QTest::newRow("impossible date text") << QVariant(u"2026-02-30"_s) << FieldType::Date;
    QTest::newRow("number as date") << QVariant(qint64(20261216)) << FieldType::DateTime;
    QTest::newRow("date as boolean") << QVariant(QDate(2026, 1, 1)) << FieldType::Boolean;
}

void TestFilterExpression::literalRefusesUnsuitableValues()
{
    QFETCH(QVariant, value);
    QFETCH(FieldType, type);

    QVERIFY_THROWS_EXCEPTION(Error, FilterExpression::literal(value, type));
}

// Names that the filter grammar can read as they stand are written plain; the others get brackets.
void TestFilterExpression::fieldName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");

    QTest::newRow("plain") << u"Importo"_s << u"Importo"_s;
    QTest::newRow("underscore and digits") << u"_data_2"_s << u"_data_2"_s;
    QTest::newRow("accented") << u"Città"_s << u"Città"_s;
    QTest::newRow("blank inside") << u"Conto Corrente"_s << u"[Conto Corrente]"_s;
    // Written bare it would be read as the connective. Letter case does not matter to keywords, so
    // the mixed-case Null below needs brackets as well.
    QTest::newRow("keyword") << u"and"_s << u"[and]"_s;
    QTest::newRow("keyword null") << u"Null"_s << u"[Null]"_s;
    QTest::newRow("starts with a digit") << u"1abc"_s << u"[1abc]"_s;
    QTest::newRow("punctuation") << u"Data-ora"_s << u"[Data-ora]"_s;
    // A closing bracket within the name is doubled, just as quotes are within a text, or the name
    // would end at the a.
    QTest::newRow("closing bracket") << u"a]b"_s << u"[a]]b]"_s;
}

void TestFilterExpression::fieldName()
{
    QFETCH(QString, name);
    QFETCH(QString, written);

    QCOMPARE(FilterExpression::fieldName(name), written);
    // Unlike resolve(), this compares exactly, so the parser must give back the very name that was
    // written, with its case kept and doubled brackets undone.
    const FieldResolver exact = [name](const QString &asked) -> std::optional<FilterField> {
        if (asked == name)
            return FilterField{0, FieldType::Integer};
        return std::nullopt;
    };
    QVERIFY(FilterExpression::parse(written + u" = 5"_s, exact).matches({qint64(5)}));
}

// Each lookalike is a text that would slip through if escaping failed: an unescaped % would let
// "sconto 50%" match "sconto 50 euro", and an unescaped [ab] would match a single a. In the last
// row a quote left doubled would match the wrong text.
void TestFilterExpression::likeEscapeMatchesItself_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lookalike");

    QTest::newRow("percent") << u"sconto 50%"_s << u"sconto 50 euro"_s;
    QTest::newRow("star") << u"a*b"_s << u"aXXb"_s;
    QTest::newRow("question mark") << u"chi?"_s << u"chiX"_s;
    QTest::newRow("underscore") << u"rata_1"_s << u"rataX1"_s;
    QTest::newRow("brackets") << u"[ab]"_s << u"a"_s;
    QTest::newRow("quote") << u"d'Italia"_s << u"d''Italia"_s;
}

void TestFilterExpression::likeEscapeMatchesItself()
{
    QFETCH(QString, text);
    QFETCH(QString, lookalike);

    // The order matters: the text is escaped first, then the two stars are added as real
    // wildcards, and literal() doubles the quotes last. Escaping after adding the stars would turn
    // them into ordinary characters.
    const QString condition = u"Descrizione LIKE "_s
        + FilterExpression::literal(QString(u'*' + FilterExpression::likeEscape(text) + u'*'),
                                    FieldType::Text);
    const FilterExpression contains = FilterExpression::parse(condition, resolve);
    // All columns start as null variants and only the description is filled in, which is the one
    // column the condition reads.
    RecordValues record(Fields.size());
    record[Descrizione] = QString(u"prima " + text + u" dopo");
    QVERIFY2(contains.matches(record), qPrintable(condition));
    record[Descrizione] = QString(u"prima " + lookalike + u" dopo");
    QVERIFY2(!contains.matches(record), qPrintable(condition));
}

// Runs the tests with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestFilterExpression)
#include "tst_filterexpression.moc"
