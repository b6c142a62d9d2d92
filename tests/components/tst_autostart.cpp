// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/Errors.h"
#include "components/app/Autostart.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The per-user autostart entry as a desktop entry under XDG_CONFIG_HOME.
class TestAutostart : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;

    // A missing entry reads as empty bytes, so the contains() checks on it fail instead of passing
    // by accident.
    QByteArray entry()
    {
        QFile f(Autostart::entryLocation(u"Tempolibrio-Corvane"_s));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Asks the system's own checker whether the entry is well formed. The tool is optional:
    // without it a note is logged and the test goes on with its other checks.
    static void validate(const QString &path)
    {
        const QString validator = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
        if (validator.isEmpty()) {
            qInfo("desktop-file-validate is not installed: the entry's format is not checked");
            return;
        }
        QProcess check;
        check.start(validator, {path});
        QVERIFY(check.waitForFinished());
        // The tool's output becomes the failure message, so the log names the offending key.
        QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
    }

private Q_SLOTS:
    // Points the configuration folder at the temporary one before each test, so the user's real
    // autostart entries are not touched. The folder itself is shared, and entries stay in it from
    // one test to the next.
    void init() { qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8()); }
    void cleanup() { qunsetenv("XDG_CONFIG_HOME"); }

    void execIsQuotedAsDesktopEntriesRequire_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << u"/opt/tempolibrio/Tempolibrio"_s << u"/opt/tempolibrio/Tempolibrio"_s;
        QTest::newRow("spaces") << u"/home/anna/I miei programmi/Tempolibrio"_s
                                << u"\"/home/anna/I miei programmi/Tempolibrio\""_s;
        // Two layers of escaping. Inside the quotes a dollar gets a backslash, and then that
        // backslash is doubled because the value is a desktop-entry string: $ ends as \\$ in the
        // file.
        QTest::newRow("quote, dollar, backtick") << u"/tmp/a\"b$c`d/Tempolibrio"_s
                                                 << u"\"/tmp/a\\\\\"b\\\\$c\\\\`d/Tempolibrio\""_s;
        // The same two layers turn one backslash into two and then into four.
        QTest::newRow("backslash") << u"/tmp/a\\b/Tempolibrio"_s << u"\"/tmp/a\\\\\\\\b/Tempolibrio\""_s;
        // A single percent sign would begin a field code in Exec, so it is doubled; by itself it
        // does not call for quotes.
        QTest::newRow("percent") << u"/tmp/100%/Tempolibrio"_s << u"/tmp/100%%/Tempolibrio"_s;
        QTest::newRow("accented") << u"/home/niccolò/Tempolibrio"_s << u"/home/niccolò/Tempolibrio"_s;
    }

    void execIsQuotedAsDesktopEntriesRequire()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QCOMPARE(Autostart::desktopExec(program), exec);
    }

    void addWritesAValidEntryAndRemoveTakesItAway()
    {
        const QString path = Autostart::entryLocation(u"Tempolibrio-Corvane"_s);
        QCOMPARE(path, m_config.filePath(u"autostart/Tempolibrio-Corvane.desktop"_s));
        Autostart::add(u"Tempolibrio-Corvane"_s, u"/home/anna/I miei programmi/Tempolibrio"_s, u"Tempolibrio"_s);
        // The line breaks on both sides make this match the whole Exec line and not a part of it.
        QVERIFY(entry().contains("\nExec=\"/home/anna/I miei programmi/Tempolibrio\"\n"));
        validate(path);
        // Adding again replaces; removing twice is no error.
        Autostart::add(u"Tempolibrio-Corvane"_s, u"/opt/Tempolibrio"_s, u"Tempolibrio"_s);
        // The new path holds no special character, so the quotes of the first entry must be gone
        // as well.
        QVERIFY(entry().contains("\nExec=/opt/Tempolibrio\n"));
        Autostart::remove(u"Tempolibrio-Corvane"_s);
        QVERIFY(!QFile::exists(path));
        Autostart::remove(u"Tempolibrio-Corvane"_s);
    }

    void entryRunsTheProgramInItsOwnFolder_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("plain") << u"/opt/tempolibrio/Tempolibrio"_s << QByteArray("\nPath=/opt/tempolibrio\n");
        // Path is a plain string and not a command line: spaces need no quotes and the percent
        // stays single, unlike in Exec. A backslash is doubled once, not twice.
        QTest::newRow("spaces and percent") << u"/home/anna/I miei 100% programmi/Tempolibrio"_s
                                            << QByteArray("\nPath=/home/anna/I miei 100% programmi\n");
        QTest::newRow("backslash") << u"/tmp/a\\b/Tempolibrio"_s << QByteArray("\nPath=/tmp/a\\\\b\n");
        QTest::newRow("accented") << u"/home/niccolò/Tempolibrio"_s << u"\nPath=/home/niccolò\n"_s.toUtf8();
        // A program given without a folder is resolved against the current directory, so Path
        // still comes out absolute.
        QTest::newRow("relative") << u"Tempolibrio"_s << (u"\nPath="_s + QDir::currentPath() + u"\n"_s).toUtf8();
    }

    void entryRunsTheProgramInItsOwnFolder()
    {
        QFETCH(QString, program);
        QFETCH(QByteArray, line);
        Autostart::add(u"Tempolibrio-Corvane"_s, program, u"Tempolibrio"_s);
        QVERIFY2(entry().contains(line), entry().constData());
        validate(Autostart::entryLocation(u"Tempolibrio-Corvane"_s));
    }

    void aFolderThatCannotBeMadeIsAnError()
    {
        // A file where the autostart folder should be.
        QDir(m_config.filePath(u"autostart"_s)).removeRecursively();
        // Opening for writing creates an empty file under the folder's name, and a folder cannot
        // be made where a file stands.
        QFile blocker(m_config.filePath(u"autostart"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY_THROWS_EXCEPTION(Error, Autostart::add(u"Tempolibrio-Corvane"_s, u"/opt/Tempolibrio"_s, u"T"_s));
        // The temporary folder outlives this test, so the file has to go or a later add() would
        // fail as well.
        QFile::remove(blocker.fileName());
    }
};

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
