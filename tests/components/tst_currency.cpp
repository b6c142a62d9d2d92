// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/Errors.h"
#include "components/values/Currency.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

// Checks that Currency, an amount held as a signed 64-bit count of ten-thousandths, is read,
// written, computed and converted without losing a unit. Most cases come in pairs: a _data method
// fills a table, then Qt Test runs the method of the same name once for each row, which fetches
// its columns by name. Rows give raw units, so 12345600 stands for 1234.56, and they crowd around
// rounding halves and the two ends of the range. The arithmetic tables also name an operation,
// which apply() carries out. The function below lets a failed QCOMPARE print the two amounts.
char *toString(const Currency &amount)
{
    // Raw units tell apart amounts that look alike at two decimals, such as 12344 and 12345. The
    // temporary byte array dies with this statement, so the text is copied; Qt Test frees the copy
    // with delete[], which is what qstrdup's allocation needs.
    return qstrdup(QByteArray(QByteArray::number(amount.units()) + " units").constData());
}

namespace {

// The range is uneven: Max ends in 5807 and Min in 5808, so Min has no positive counterpart.
// Several rows below turn on that one unit.
constexpr qint64 Max = std::numeric_limits<qint64>::max();
constexpr qint64 Min = std::numeric_limits<qint64>::min();

// Comma for decimals, full stop for groups; english() has them the other way round. Naming the
// locale keeps the results independent of the machine's settings.
QLocale italian()
{
    return QLocale(QLocale::Italian, QLocale::Italy);
}

QLocale english()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

// Lets a table row choose the operation, so that one test body serves them all.
enum class Operation { Negate, Abs, Add, Subtract, AddAssign, SubtractAssign, Multiply,
                       MultiplyAssign, FromInteger };

// The meaning of left and right depends on the operation. They are raw units for sums and
// differences, but right is a plain factor when multiplying (-12500 units times 3 gives -37500),
// and left is a whole amount for FromInteger. Negate, Abs and FromInteger ignore right, and their
// rows pass 0.
Currency apply(Operation operation, qint64 left, qint64 right)
{
    Currency a = Currency::fromUnits(left);
    const Currency b = Currency::fromUnits(right);
    switch (operation) {
    case Operation::Negate: return -a;
    case Operation::Abs: return a.abs();
    case Operation::Add: return a + b;
    case Operation::Subtract: return a - b;
    case Operation::AddAssign: return a += b;
    case Operation::SubtractAssign: return a -= b;
    case Operation::Multiply: return a * right;
    case Operation::MultiplyAssign: return a *= right;
    case Operation::FromInteger: return Currency::fromInteger(left);
    }
    // Reached only by a value outside the enumerators. A new enumerator needs its own case above,
    // or it ends here and yields a default amount.
    return {};
}

} // namespace

// Makes Operation usable as a table column. The macro must stand at global scope, hence after the
// namespace closes.
Q_DECLARE_METATYPE(Operation)

// Amounts are the program's money: exactness, range and the Italian way of
// writing them are what these cases guard.
class TestCurrency : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test ties a table to its test by name alone, so renaming one slot of a pair means
    // renaming the other too. The slots run in the order declared here.
    void parse_data();
    void parse();
    void parseRefuses_data();
    void parseRefuses();
    void toString_data();
    void toString();
    void textRoundTrip();
    void arithmeticAtTheEdges_data();
    void arithmeticAtTheEdges();
    void overflowThrows_data();
    void overflowThrows();
    void fromDouble_data();
    void fromDouble();
    void fromDoubleRefuses_data();
    void fromDoubleRefuses();
    void orderingAndVariant();
};

void TestCurrency::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<qint64>("units");

    const QLocale it = italian();
    // Expected units are the amount times 10000: 1234.56 becomes 12345600, whether or not the text
    // is grouped.
    QTest::newRow("grouped") << u"1.234,56"_s << it << qint64(12345600);
    QTest::newRow("ungrouped") << u"1234,56"_s << it << qint64(12345600);
    QTest::newRow("negative one decimal") << u"-12,5"_s << it << qint64(-125000);
    QTest::newRow("whole") << u"12"_s << it << qint64(120000);
    QTest::newRow("blanks around") << u" 7,00 "_s << it << qint64(70000);
    QTest::newRow("plus sign") << u"+3"_s << it << qint64(30000);
    QTest::newRow("four decimals") << u"0,0001"_s << it << qint64(1);
    QTest::newRow("no whole digits") << u",5"_s << it << qint64(5000);
    // An integer count has no negative zero, so the sign simply disappears.
    QTest::newRow("negative zero") << u"-0"_s << it << qint64(0);
    QTest::newRow("two groups") << u"1.234.567,8"_s << it << qint64(12345678000);
    QTest::newRow("euro after") << u"12,50 €"_s << it << qint64(125000);
    QTest::newRow("euro after, no blank") << u"12,50€"_s << it << qint64(125000);
    QTest::newRow("euro before") << u"€ 12,50"_s << it << qint64(125000);
    // The sign may stand on either side of the euro, but a blank right after the sign is accepted
    // only with the euro before it: "- 5" is among the refused texts.
    QTest::newRow("sign then euro") << u"-€ 5"_s << it << qint64(-50000);
    QTest::newRow("euro then sign") << u"€-5"_s << it << qint64(-50000);
    QTest::newRow("unicode minus") << u"\u22125"_s << it << qint64(-50000);
    QTest::newRow("largest") << u"922.337.203.685.477,5807"_s << it << Max;
    // The digits here amount to Max + 1, so collecting them in a positive qint64 and negating at
    // the end would overflow.
    QTest::newRow("smallest") << u"-922337203685477,5808"_s << it << Min;
    // A full stop typed for the comma, as on the main keyboard.
    QTest::newRow("full stop, one decimal") << u"500.5"_s << it << qint64(5005000);
    // One or two digits after a lone full stop cannot be a group of three, so they are read as
    // decimals. With exactly three digits the group wins: "1.234" further down is 1234 whole, or
    // 12340000 units.
    QTest::newRow("full stop, two decimals") << u"12.34"_s << it << qint64(123400);
    QTest::newRow("full stop, negative with euro") << u"-1.23 €"_s << it << qint64(-12300);
    QTest::newRow("full stop, no whole digits") << u".5"_s << it << qint64(5000);
    QTest::newRow("full stop, where grouping is a space")
        << u"7.5"_s << QLocale(QLocale::French, QLocale::France) << qint64(75000);
    QTest::newRow("full stop, three digits is a group") << u"1.234"_s << it << qint64(12340000);
    QTest::newRow("english grouped") << u"1,234.56"_s << english() << qint64(12345600);
    QTest::newRow("english plain") << u"-0.25"_s << english() << qint64(-2500);
    // French groups digits with a no-break kind of space, which people type as an ordinary one.
    QTest::newRow("french plain space for no-break space")
        << u"1 234,56"_s << QLocale(QLocale::French, QLocale::France) << qint64(12345600);
}

void TestCurrency::parse()
{
    QFETCH(QString, text);
    QFETCH(QLocale, locale);
    QFETCH(qint64, units);

    const std::optional<Currency> amount = Currency::parse(text, locale);
    // Must come before the dereference: on failure QVERIFY returns from the method, so an empty
    // optional is not read below.
    QVERIFY(amount.has_value());
    QCOMPARE(amount->units(), units);
}

void TestCurrency::parseRefuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QLocale>("locale");

    const QLocale it = italian();
    QTest::newRow("empty") << QString() << it;
    QTest::newRow("blank") << u"   "_s << it;
    QTest::newRow("euro alone") << u"€"_s << it;
    QTest::newRow("sign alone") << u"-"_s << it;
    QTest::newRow("five decimals") << u"1,23456"_s << it;
    // The number of digits decides, not their value: this text would lose nothing, yet a fifth
    // decimal is refused rather than dropped.
    QTest::newRow("five decimals, zeros") << u"1,00000"_s << it;
    QTest::newRow("group of four") << u"1.2345"_s << it;
    // Three digits after the full stop make it a group separator, and then at most three digits
    // may stand before the first one.
    QTest::newRow("first group of four") << u"1234.567"_s << it;
    QTest::newRow("uneven groups") << u"12.34.567"_s << it;
    QTest::newRow("leading separator") << u".123"_s << it;
    // The comma already marks the decimals, so the full stop can only separate groups, and 23 is
    // not a group of three.
    QTest::newRow("full stop with a comma after") << u"1.23,5"_s << it;
    QTest::newRow("full stop after a group") << u"1.234.56"_s << it;
    QTest::newRow("full stop with nothing after") << u"12."_s << it;
    // The blank has already served as group separator, and in such a text the full stop is no
    // longer taken for the decimal comma.
    QTest::newRow("full stop after a blank") << u"1 234.5"_s << QLocale(QLocale::French, QLocale::France);
    QTest::newRow("double separator") << u"1..234"_s << it;
    QTest::newRow("trailing separator") << u"1.234."_s << it;
    QTest::newRow("group in decimals") << u"1,234.5"_s << it;
    QTest::newRow("decimal point without decimals") << u"12,"_s << it;
    QTest::newRow("two decimal points") << u"1,2,3"_s << it;
    QTest::newRow("letters") << u"abc"_s << it;
    QTest::newRow("trailing letter") << u"12a"_s << it;
    QTest::newRow("exponent") << u"1e5"_s << it;
    // The same text with decimals is accepted in French; in Italian a blank is no group separator.
    QTest::newRow("blank inside") << u"1 234"_s << it;
    QTest::newRow("blank after sign") << u"- 5"_s << it;
    QTest::newRow("two signs") << u"--5"_s << it;
    QTest::newRow("mixed signs") << u"+-5"_s << it;
    QTest::newRow("euro both sides") << u"€12€"_s << it;
    // One unit past Max. The same digits with a minus sign are exactly Min and are accepted, so
    // the limit depends on the sign.
    QTest::newRow("just above largest") << u"922337203685477,5808"_s << it;
    QTest::newRow("just below smallest") << u"-922337203685477,5809"_s << it;
    // The whole part alone exceeds 64 bits, before any scaling, so the digits have to be checked
    // as they add up.
    QTest::newRow("far too many digits") << u"99999999999999999999999"_s << it;
    QTest::newRow("italian text in english") << u"1.234,56"_s << english();
}

void TestCurrency::parseRefuses()
{
    QFETCH(QString, text);
    QFETCH(QLocale, locale);

    const std::optional<Currency> amount = Currency::parse(text, locale);
    QVERIFY2(!amount.has_value(), qPrintable(u"read as %1 units"_s.arg(amount->units())));
}

void TestCurrency::toString_data()
{
    QTest::addColumn<qint64>("units");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("grouping");
    QTest::addColumn<QString>("expected");

    const QLocale it = italian();
    QTest::newRow("grouped") << qint64(12345600) << it << 2 << true << u"1.234,56"_s;
    QTest::newRow("ungrouped") << qint64(12345600) << it << 2 << false << u"1234,56"_s;
    // The whole part is 0 and cannot carry the sign, so the sign must be written separately.
    QTest::newRow("negative below one") << qint64(-5000) << it << 2 << true << u"-0,50"_s;
    QTest::newRow("zero") << qint64(0) << it << 2 << true << u"0,00"_s;
    QTest::newRow("exactly three digits") << qint64(9990000) << it << 2 << true << u"999,00"_s;
    QTest::newRow("rounds down") << qint64(12344) << it << 2 << true << u"1,23"_s;
    // 50 units are 0.005, exactly half a cent. Halves go away from zero, so this gives 0,01 and
    // the next row -0,01.
    QTest::newRow("half rounds up") << qint64(50) << it << 2 << true << u"0,01"_s;
    QTest::newRow("negative half rounds away") << qint64(-50) << it << 2 << true << u"-0,01"_s;
    // 9999.995 rounds up to 10000.00 and gains a digit, so rounding has to come before the group
    // separators are placed.
    QTest::newRow("rounds into the whole part") << qint64(99999950) << it << 2 << true
                                                << u"10.000,00"_s;
    // -0.0049 rounds to zero, so the sign is settled by the rounded value and not by the stored
    // one.
    QTest::newRow("shown as zero has no sign") << qint64(-49) << it << 2 << true << u"0,00"_s;
    QTest::newRow("no decimals, half") << qint64(15000) << it << 0 << true << u"2"_s;
    // -2.5 becomes -3; rounding halves to the even neighbour would give -2. The row above cannot
    // tell the two rules apart, since 1.5 gives 2 under both.
    QTest::newRow("no decimals, negative half") << qint64(-25000) << it << 0 << true << u"-3"_s;
    QTest::newRow("three decimals") << qint64(5) << it << 3 << true << u"0,001"_s;
    QTest::newRow("four decimals") << qint64(-1) << it << 4 << true << u"-0,0001"_s;
    QTest::newRow("too many decimals clamp to four") << qint64(1) << it << 9 << true << u"0,0001"_s;
    QTest::newRow("negative decimals clamp to none") << qint64(12345) << it << -3 << true << u"1"_s;
    QTest::newRow("largest") << Max << it << 4 << true << u"922.337.203.685.477,5807"_s;
    QTest::newRow("smallest") << Min << it << 4 << true << u"-922.337.203.685.477,5808"_s;
    QTest::newRow("largest rounded") << Max << it << 2 << true << u"922.337.203.685.477,58"_s;
    // The result, 922337203685478 whole, is more than a Currency can hold, so the rounded value
    // cannot pass through another Currency on its way to text.
    QTest::newRow("smallest rounded") << Min << it << 0 << false << u"-922337203685478"_s;
    QTest::newRow("english") << qint64(-12345600) << english() << 2 << true << u"-1,234.56"_s;
}

void TestCurrency::toString()
{
    QFETCH(qint64, units);
    QFETCH(QLocale, locale);
    QFETCH(int, decimals);
    QFETCH(bool, grouping);
    QFETCH(QString, expected);

    QCOMPARE(Currency::fromUnits(units).toString(locale, decimals, grouping), expected);
}

void TestCurrency::textRoundTrip()
{
    // Values on both sides of where the text changes shape: the last decimal, the first whole
    // digit (-9999 and 10000), several groups, and the two ends of the range.
    const qint64 samples[] = {0, 1, -1, 999, 1000, -9999, 10000, 12345678, -120000000,
                              1000000000000, Max, Min, Max - 1, Min + 1};
    for (const QLocale &locale : {italian(), english(), QLocale::c()}) {
        for (bool grouping : {true, false}) {
            for (qint64 units : samples) {
                const Currency amount = Currency::fromUnits(units);
                // Writing all the decimals is what makes the trip exact; with fewer, toString
                // would round and the comparison below would fail.
                const QString text = amount.toString(locale, Currency::Decimals, grouping);
                const std::optional<Currency> back = Currency::parse(text, locale);
                QVERIFY2(back.has_value(), qPrintable(text));
                QCOMPARE(*back, amount);
            }
        }
    }
}

void TestCurrency::arithmeticAtTheEdges_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<qint64>("left");
    QTest::addColumn<qint64>("right");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("negate largest") << Operation::Negate << Max << qint64(0) << Min + 1;
    QTest::newRow("abs of one above smallest") << Operation::Abs << Min + 1 << qint64(0) << Max;
    QTest::newRow("abs positive") << Operation::Abs << qint64(5) << qint64(0) << qint64(5);
    QTest::newRow("add up to largest") << Operation::Add << Max - 1 << qint64(1) << Max;
    // Operands of opposite sign cannot overflow, even at the two extremes: Max + Min is -1.
    QTest::newRow("add mixed signs") << Operation::Add << Max << Min << qint64(-1);
    QTest::newRow("subtract down to smallest") << Operation::Subtract << Min + 1 << qint64(1)
                                               << Min;
    QTest::newRow("multiply negative") << Operation::Multiply << qint64(-12500) << qint64(3)
                                       << qint64(-37500);
    // Min is even, so halving and doubling it lands exactly on Min.
    QTest::newRow("multiply to smallest") << Operation::Multiply << Min / 2 << qint64(2) << Min;
    // The division drops the decimals of Max and leaves 922337203685477, the largest whole amount,
    // worth 9223372036854770000 units.
    QTest::newRow("from largest whole") << Operation::FromInteger << Max / Currency::Scale
                                        << qint64(0) << Max / Currency::Scale * Currency::Scale;
    QTest::newRow("from smallest whole") << Operation::FromInteger << Min / Currency::Scale
                                         << qint64(0) << Min / Currency::Scale * Currency::Scale;
}

void TestCurrency::arithmeticAtTheEdges()
{
    QFETCH(Operation, operation);
    QFETCH(qint64, left);
    QFETCH(qint64, right);
    QFETCH(qint64, expected);

    QCOMPARE(apply(operation, left, right).units(), expected);
}

void TestCurrency::overflowThrows_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<qint64>("left");
    QTest::addColumn<qint64>("right");

    QTest::newRow("negate smallest") << Operation::Negate << Min << qint64(0);
    QTest::newRow("abs smallest") << Operation::Abs << Min << qint64(0);
    QTest::newRow("add past largest") << Operation::Add << Max << qint64(1);
    QTest::newRow("add past smallest") << Operation::Add << Min << qint64(-1);
    QTest::newRow("add-assign past largest") << Operation::AddAssign << qint64(1) << Max;
    QTest::newRow("subtract past smallest") << Operation::Subtract << Min << qint64(1);
    QTest::newRow("subtract past largest") << Operation::Subtract << qint64(0) << Min;
    // -2 - Max is Min - 1, a single unit too far.
    QTest::newRow("subtract-assign past smallest") << Operation::SubtractAssign << qint64(-2) << Max;
    // Max / 2 + 1 is 2 to the power 62; doubled it is Max + 1.
    QTest::newRow("multiply past largest") << Operation::Multiply << Max / 2 + 1 << qint64(2);
    // Checking a product by dividing it back is no help here, as Min / -1 overflows in its turn.
    QTest::newRow("multiply smallest by -1") << Operation::Multiply << Min << qint64(-1);
    // The division truncates toward zero, so taking 1 more and multiplying by 3 gives Min - 1, the
    // nearest miss.
    QTest::newRow("multiply-assign past smallest") << Operation::MultiplyAssign << Min / 3 - 1
                                                   << qint64(3);
    QTest::newRow("from integer past largest") << Operation::FromInteger
                                               << Max / Currency::Scale + 1 << qint64(0);
    QTest::newRow("from integer past smallest") << Operation::FromInteger
                                                << Min / Currency::Scale - 1 << qint64(0);
}

void TestCurrency::overflowThrows()
{
    QFETCH(Operation, operation);
    QFETCH(qint64, left);
    QFETCH(qint64, right);

    // A plain try block, because the message is compared as well, and because a result returned
    // without an error is worth showing in the failure.
    try {
        const Currency wrapped = apply(operation, left, right);
        QFAIL(qPrintable(u"no error, gave %1 units"_s.arg(wrapped.units())));
    } catch (const Error &error) {
        QCOMPARE(error.message(), u"Importo fuori dall'intervallo consentito."_s);
    }
}

void TestCurrency::fromDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("units");

    QTest::newRow("two decimals") << 1234.56 << qint64(12345600);
    // The decimal as written decides: 10000.5 units go up to 10001, even though the nearest double
    // may lie a little under the half.
    QTest::newRow("half of the last place, stored below") << 1.00005 << qint64(10001);
    QTest::newRow("negative half") << -1.00005 << qint64(-10001);
    QTest::newRow("smallest half") << 0.00005 << qint64(1);
    QTest::newRow("just below half") << 0.0000499 << qint64(0);
    // The sum is 0.30000000000000004 in binary; the excess is far below half a unit and must
    // vanish.
    QTest::newRow("binary sum noise") << 0.1 + 0.2 << qint64(3000);
    QTest::newRow("2.675") << 2.675 << qint64(26750);
    QTest::newRow("negative below a unit") << -0.00015 << qint64(-2);
    QTest::newRow("tiny") << 1e-300 << qint64(0);
    QTest::newRow("negative zero") << -0.0 << qint64(0);
    // The value is exact as a double, but the expected units are not: doubles of that size lie
    // 1024 apart. A plain multiplication by 10000 in double would therefore miss the result.
    QTest::newRow("large whole") << 922337203685477.0 << qint64(9223372036854770000);
}

void TestCurrency::fromDouble()
{
    QFETCH(double, value);
    QFETCH(qint64, units);

    QCOMPARE(Currency::fromDouble(value).units(), units);
    // Starts from the units and not from value, since rounding may already have moved the amount:
    // 1.00005 comes back as 1.0001.
    QCOMPARE(Currency::fromUnits(units).toDouble(), double(units) / 10000.0);
}

void TestCurrency::fromDoubleRefuses_data()
{
    QTest::addColumn<double>("value");

    QTest::newRow("nan") << std::nan("");
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
    // One whole above the largest whole amount that fits; the last row of fromDouble_data is the
    // one just inside.
    QTest::newRow("just out of range") << 922337203685478.0;
    QTest::newRow("negative out of range") << -1e15;
    QTest::newRow("huge") << 1e300;
}

void TestCurrency::fromDoubleRefuses()
{
    QFETCH(double, value);

    QVERIFY_THROWS_EXCEPTION(Error, Currency::fromDouble(value));
}

void TestCurrency::orderingAndVariant()
{
    const Currency debt = Currency::fromUnits(-10000);
    const Currency credit = Currency::fromInteger(2);
    QVERIFY(debt < credit);
    QVERIFY(credit > Currency());
    // In units, -10000 + 20000 * 2 = 30000, which is 3 whole.
    QVERIFY(debt + credit * 2 == Currency::fromInteger(3));
    QVERIFY(Currency().isZero());
    QVERIFY(!debt.isZero());

    const QVariant held = QVariant::fromValue(credit);
    // The variant must carry Currency as a type of its own, not a number it was converted to.
    QCOMPARE(held.metaType(), QMetaType::fromType<Currency>());
    QCOMPARE(held.value<Currency>(), credit);
    // The two amounts were built differently, from 2 whole and from 20000 units, so equality here
    // rests on the value held.
    QVERIFY(held == QVariant::fromValue(Currency::fromUnits(20000)));
    QVERIFY(held != QVariant::fromValue(debt));
}

// A core application is enough, so the test runs without a display. The moc file has to be
// included after the class because its Q_OBJECT sits in a .cpp file.
QTEST_GUILESS_MAIN(TestCurrency)
#include "tst_currency.moc"
