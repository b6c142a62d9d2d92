// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/Errors.h"
#include "components/filter/LikePattern.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The pattern matcher on its own, for what criteria rarely show: sets at
// their edges, case folding inside ranges, characters beyond the BMP and
// backtracking to the last star.
class TestLikePattern : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matches_data();
    void matches();
    void refuses_data();
    void refuses();
};

void TestLikePattern::matches_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    QTest::newRow("empty matches only empty") << QString() << QString() << true;
    QTest::newRow("empty against text") << QString() << u"a"_s << false;
    // Star and percent both stand for any run of characters, even an empty one, so the four in a
    // row match nothing between "a" and "b".
    QTest::newRow("stars collapse") << u"a**%*b"_s << u"ab"_s << true;
    QTest::newRow("one character is needed") << u"a?"_s << u"a"_s << false;
    // A bracket right after the opening one does not close the set; the second one does.
    QTest::newRow("closing bracket first is a member") << u"[]]"_s << u"]"_s << true;
    QTest::newRow("closing bracket first, other member") << u"[]a]"_s << u"a"_s << true;
    QTest::newRow("caret negates") << u"[^ab]x"_s << u"ax"_s << false;
    QTest::newRow("caret negates, outside") << u"[^ab]x"_s << u"cx"_s << true;
    QTest::newRow("dash at the end is a member") << u"[a-]"_s << u"-"_s << true;
    QTest::newRow("range ignores case") << u"[A-C]"_s << u"b"_s << true;
    QTest::newRow("range ignores case, upper text") << u"[a-c]"_s << u"B"_s << true;
    // "B" folds into the range a-c, so the negated set must reject it. Folding has to come before
    // the negation.
    QTest::newRow("negated range ignores case") << u"[!a-c]"_s << u"B"_s << false;
    QTest::newRow("accents fold") << u"é*"_s << u"École"_s << true;
    // U+1F600 takes two UTF-16 units in a QString, yet one question mark has to cover it whole.
    QTest::newRow("astral character is one") << u"a?b"_s << u"a\U0001F600b"_s << true;
    QTest::newRow("astral character in a set") << u"[\U0001F600\U0001F601]"_s << u"\U0001F601"_s << true;
    QTest::newRow("astral range") << u"[\U0001F600-\U0001F60F]"_s << u"\U0001F605"_s << true;
    // The first star takes "x" and "ab" follows. The second star must then stretch over "yabz",
    // past an "a" that is not followed by "c", before "ac" ends the text.
    QTest::newRow("backtracks to the last star") << u"*ab*ac"_s << u"xabyabzac"_s << true;
    // The pattern has to cover the whole text: "ab" is found, but the "x" left over makes it fail.
    QTest::newRow("trailing text unmatched") << u"*ab"_s << u"abx"_s << false;
}

void TestLikePattern::matches()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, expected);

    QCOMPARE(LikePattern::compile(pattern, {}).matches(text), expected);
}

void TestLikePattern::refuses_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("message");

    QTest::newRow("unclosed set") << u"ab[cd"_s << u"manca la «]» che chiude l'insieme nel modello LIKE «ab[cd» qui"_s;
    QTest::newRow("only a bracket") << u"["_s << u"manca la «]»"_s;
    // The message quotes the set only as far as the reversed range, without the "x" before it,
    // while the unclosed set above is quoted with its whole pattern.
    QTest::newRow("reversed range") << u"x[z-a]y"_s << u"intervallo rovesciato nel modello LIKE «[z-a» qui"_s;
}

void TestLikePattern::refuses()
{
    // The expected message may be just a fragment, since it is searched for inside the real one.
    QFETCH(QString, pattern);
    QFETCH(QString, message);

    try {
        // The second argument comes back at the end of the message, as the " qui" in the expected
        // texts shows.
        LikePattern::compile(pattern, u" qui"_s);
        // Reached only if compile returns normally; a refusal jumps straight to the catch.
        QFAIL("accepted");
    } catch (const Error &error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
    }
}

QTEST_GUILESS_MAIN(TestLikePattern)
#include "tst_likepattern.moc"
