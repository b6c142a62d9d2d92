// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendar/TestiCalendario.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

// The calendar's texts against the list the program ships, read from a file
// kept beside this test: every identifier there, none more, each text equal
// to the character (leading and trailing spaces, "&" and placeholders too).
class TestTestiCalendario : public QObject
{
    Q_OBJECT

    QList<std::pair<QString, QString>> m_expected;

private Q_SLOTS:
    void initTestCase()
    {
        QFile file(QFINDTESTDATA("testicalendario.tsv"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const qsizetype tab = line.indexOf(u'\t');
            QVERIFY2(tab > 0, qPrintable(line));
            m_expected.append({line.left(tab), line.mid(tab + 1)});
        }
        QVERIFY(!m_expected.isEmpty());
        TestiCalendario::installa();
    }

    void everyShippedTextIsInstalledAsWritten()
    {
        for (const auto &[id, text] : std::as_const(m_expected))
            QCOMPARE(SchedulerTexts::text(id), text);
    }

    void noTextBeyondTheShippedOnes()
    {
        QSet<QString> expectedIds;
        for (const auto &entry : std::as_const(m_expected))
            expectedIds.insert(entry.first);
        QCOMPARE(expectedIds.size(), m_expected.size());
        const SchedulerTexts::Table table = TestiCalendario::tabella();
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            QVERIFY2(expectedIds.contains(it.key()), qPrintable(it.key()));
        QCOMPARE(table.size(), m_expected.size());
    }
};

QTEST_GUILESS_MAIN(TestTestiCalendario)
#include "tst_testicalendario.moc"
