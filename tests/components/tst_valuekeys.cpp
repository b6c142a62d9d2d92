// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/values/Currency.h"
#include "components/values/ValueKeys.h"

#include <QTest>

#include <limits>

using namespace Qt::Literals::StringLiterals;

// Lets a QVariant carry the type through addColumn and QFETCH. It has to stand at global scope,
// before the first table that uses it.
Q_DECLARE_METATYPE(FieldType)

namespace {

// Handed to ValueKeys to turn an amount into its integer units. A variant without a Currency gives
// a default-constructed one, the same value the currency row compares null with.
qint64 unitsOf(const QVariant &value)
{
    return value.value<Currency>().units();
}

qint64 keyOf(FieldType type, const QVariant &value)
{
    return ValueKeys::keyOf(type, value, unitsOf);
}

} // namespace

// The keys filters and grid conditions both compare by: if they disagreed, a
// list would show other rows than the same condition written as a filter.
class TestValueKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with the one of the same name plus _data, and runs it once for each row
    // added there. Renaming one means renaming both.
    void nullReadsAsTheDefault_data();
    void nullReadsAsTheDefault();
    void keysKeepTheOrder_data();
    void keysKeepTheOrder();
    void textIsNotCopiedWhenHeld();
};

void TestValueKeys::nullReadsAsTheDefault_data()
{
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<QVariant>("defaultValue");

    QTest::newRow("integer") << FieldType::Integer << QVariant(qint64(0));
    QTest::newRow("currency") << FieldType::Currency << QVariant::fromValue(Currency());
    QTest::newRow("boolean") << FieldType::Boolean << QVariant(false);
    // A missing date counts as 30 December 1899. With the next row this makes null, that day and
    // an invalid QDate share one key.
    QTest::newRow("date") << FieldType::Date << QVariant(QDate(1899, 12, 30));
    QTest::newRow("invalid date") << FieldType::Date << QVariant(QDate());
    // For date-times the default is midnight of the same day; another hour would give another key.
    QTest::newRow("date-time") << FieldType::DateTime << QVariant(QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    QTest::newRow("invalid date-time") << FieldType::DateTime << QVariant(QDateTime());
}

void TestValueKeys::nullReadsAsTheDefault()
{
    QFETCH(FieldType, type);
    QFETCH(QVariant, defaultValue);

    // Only equality is checked, so the number chosen as a key may change as long as null and the
    // default change together.
    QCOMPARE(keyOf(type, QVariant()), keyOf(type, defaultValue));
}

void TestValueKeys::keysKeepTheOrder_data()
{
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<QVariant>("lower");
    QTest::addColumn<QVariant>("higher");

    // The two sides hold different C++ types on purpose: a key depends on the field's type, not on
    // how the variant stores the number.
    QTest::newRow("int and long long") << FieldType::Integer << QVariant(int(-5)) << QVariant(qint64(3));
    QTest::newRow("integer as text") << FieldType::Integer << QVariant(u"41"_s) << QVariant(qint64(42));
    QTest::newRow("false and true") << FieldType::Boolean << QVariant(false) << QVariant(true);
    QTest::newRow("date and date-time on the next day")
        << FieldType::Date << QVariant(QDate(2026, 12, 16)) << QVariant(QDateTime(QDate(2026, 12, 17), QTime(0, 0)));
    // A bare date counts as its midnight, so the two are one millisecond apart. Keys counted in
    // seconds would tie here, and the comparison would no longer give -1.
    QTest::newRow("date-time, a millisecond apart")
        << FieldType::DateTime << QVariant(QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59, 999)))
        << QVariant(QDate(2026, 12, 17));
    // Too far to count in milliseconds: held at the ends, never wrapped round.
    QTest::newRow("far past date-time") << FieldType::DateTime << QVariant(QDate(-300000000, 1, 1))
                                        << QVariant(QDate(2026, 12, 16));
    // 300 million years are about 9.47e18 milliseconds, while a qint64 ends near 9.22e18. Wrapped
    // round, the far date would turn negative and sort before 2026.
    QTest::newRow("far future date-time") << FieldType::DateTime << QVariant(QDate(2026, 12, 16))
                                          << QVariant(QDate(300000000, 1, 1));
}

void TestValueKeys::keysKeepTheOrder()
{
    QFETCH(FieldType, type);
    QFETCH(QVariant, lower);
    QFETCH(QVariant, higher);

    // Asked both ways, so neither a tie nor a comparison that gives the same answer for any order
    // can pass.
    QCOMPARE(ValueKeys::threeWay(keyOf(type, lower), keyOf(type, higher)), -1);
    QCOMPARE(ValueKeys::threeWay(keyOf(type, higher), keyOf(type, lower)), 1);
}

void TestValueKeys::textIsNotCopiedWhenHeld()
{
    const QString held = u"Affitto"_s;
    const QVariant value(held);
    // Compares addresses, not characters: the view must point into the QString inside the variant,
    // and an equal copy would fail. The cast holds because the variant was built from a QString.
    // withText() hands back the callback's result, which is what QVERIFY sees.
    QVERIFY(ValueKeys::withText(value, [&value](QStringView text) {
        return text.data() == static_cast<const QString *>(value.constData())->constData();
    }));
    QVERIFY(ValueKeys::withText(QVariant(), [](QStringView text) { return text.isEmpty(); }));
    // There is no QString to point into here, so the number has to be turned into text before the
    // callback runs.
    QVERIFY(ValueKeys::withText(QVariant(qint64(12)), [](QStringView text) { return text == u"12"; }));
}

QTEST_GUILESS_MAIN(TestValueKeys)
#include "tst_valuekeys.moc"
