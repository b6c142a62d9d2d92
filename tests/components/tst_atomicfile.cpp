// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/Errors.h"
#include "components/files/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Checks that writeFileAtomically either puts the whole new content in place or leaves the folder
// as it was. The tests share one temporary folder, which init() empties before each data row, and
// compare its listing before and after a call to catch leftovers. Successful writes are checked by
// content; failures come either from the writer callback, whose exception must pass through
// unchanged, or from the destination, which must be refused with an Error before the writer runs.
class tst_AtomicFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    static QByteArray contentOf(const QString &file)
    {
        // The text <missing> stands for a file that cannot be opened, so a failed comparison tells
        // an absent file from an empty one.
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static void put(const QString &file, const QByteArray &bytes)
    {
        // WriteOnly truncates what was there, and the QFile closes at the end of the function, so
        // the bytes have left its buffer before the code under test looks at the file.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QStringList listing() const
    {
        // Hidden entries are listed as well; a temporary file whose name starts with a dot would
        // otherwise go unnoticed.
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QDir dir(m_dir.path());
        // Runs before every data row. Folders need a recursive removal because
        // unwritableDestination() leaves some behind.
        for (const QString &e : listing())
            QVERIFY(QFileInfo(dir.filePath(e)).isDir() ? QDir(dir.filePath(e)).removeRecursively()
                                                       : dir.remove(e));
    }

    void writesWholeContent_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("new file") << false << QByteArray("Database\tPath\r\n");
        // One byte replaces 1000, so any tail of the old file left after the new content would
        // show.
        QTest::newRow("replaces longer file") << true << QByteArray("x");
        QTest::newRow("empty content") << true << QByteArray();
    }
    void writesWholeContent()
    {
        QFETCH(bool, existing);
        QFETCH(QByteArray, content);
        const QString file = path(u"Configura.txt"_s);
        if (existing)
            put(file, QByteArray(1000, 'o'));

        writeFileAtomically(file, [&](QIODevice &device) { device.write(content); });

        QCOMPARE(contentOf(file), content);
        QCOMPARE(listing(), QStringList{u"Configura.txt"_s}); // no temporary left behind
    }

    void failingWriterKeepsOldFile_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<int>("thrown");
        // Two starting states times three kinds of exception give six rows; the number in the
        // second column picks what the writer throws.
        for (const bool existing : {true, false}) {
            const char *suffix = existing ? "existing file" : "no file yet";
            QTest::addRow("Error, %s", suffix) << existing << 0;
            QTest::addRow("SilentAbort, %s", suffix) << existing << 1;
            QTest::addRow("std::exception, %s", suffix) << existing << 2;
        }
    }
    void failingWriterKeepsOldFile()
    {
        QFETCH(bool, existing);
        QFETCH(int, thrown);
        const QString file = path(u"Configura.txt"_s);
        const QByteArray old("Database\tPath\r\n/old/Archivio.mdb\t/old\r\n");
        if (existing)
            put(file, old);
        const QStringList before = listing();

        const auto writer = [&](QIODevice &device) {
            // Part of the content is written before the throw, so the failure comes when there is
            // already something to discard.
            device.write("Database\tPath\r\n/new/");
            if (thrown == 0)
                throw Error(u"rifiutato"_s);
            if (thrown == 1)
                throw SilentAbort();
            throw std::runtime_error("boom");
        };

        // The writer's own exception comes back unchanged, so its message or
        // its silence reaches the user as the writer meant.
        switch (thrown) {
        case 0:
            // Caught by hand because the message is compared too; QVERIFY_THROWS_EXCEPTION, used
            // for the other two kinds, checks the type alone.
            try {
                writeFileAtomically(file, writer);
                QFAIL("no exception");
            } catch (const Error &e) {
                QCOMPARE(e.message(), u"rifiutato"_s);
            }
            break;
        case 1:
            QVERIFY_THROWS_EXCEPTION(SilentAbort, writeFileAtomically(file, writer));
            break;
        default:
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, writeFileAtomically(file, writer));
        }

        // With no file at the start, this comparison alone shows that neither a partial file nor a
        // temporary one has appeared.
        QCOMPARE(listing(), before);
        if (existing)
            QCOMPARE(contentOf(file), old);
    }

    void unwritableDestination_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("missing folder") << u"manca/Configura.txt"_s << false;
        QTest::newRow("parent is a file") << u"file/Configura.txt"_s << false;
        QTest::newRow("path is a folder") << u"cartella"_s << false;
        QTest::newRow("read-only folder") << u"sola-lettura/Configura.txt"_s << true;
    }
    void unwritableDestination()
    {
        QFETCH(QString, relativePath);
        QFETCH(bool, readOnlyFolder);
        // All the obstacles are built for every row, and the row's path picks which one is met.
        // The folder manca is left out on purpose, being the missing one.
        put(path(u"file"_s), "not a folder");
        QVERIFY(QDir(m_dir.path()).mkdir(u"cartella"_s));
        QVERIFY(QDir(m_dir.path()).mkdir(u"sola-lettura"_s));
        const QString roFolder = path(u"sola-lettura"_s);
        // Read and search without write: entries can still be listed, but no file can be created
        // inside.
        QVERIFY(QFile::setPermissions(roFolder, QFile::ReadOwner | QFile::ExeOwner));
        // Gives the write permission back on every way out, including a skip or a failed check;
        // without it, init() could not delete a file left inside the folder.
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(roFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        // Root may write despite the permission bits, so the failure this row waits for would not
        // come.
        if (readOnlyFolder && ::access(QFile::encodeName(roFolder).constData(), W_OK) == 0)
            QSKIP("permissions do not bind this user (root)");
        const QStringList before = listing();

        const QString file = path(relativePath);
        // Stays false if the destination is refused before the callback is called, so a writer
        // with side effects does no work for a file that cannot be written.
        bool writerRan = false;
        try {
            writeFileAtomically(file, [&](QIODevice &device) {
                writerRan = true;
                device.write("Database\tPath\r\n");
            });
            QFAIL("no Error thrown");
        } catch (const Error &e) {
            QVERIFY2(e.message().startsWith(u"Impossibile scrivere il file «%1»: "_s.arg(file)),
                     qPrintable(e.message()));
            // The system's reason follows the file name.
            QVERIFY2(e.message().size() > u"Impossibile scrivere il file «%1»: "_s.arg(file).size(),
                     qPrintable(e.message()));
        }
        QVERIFY(!writerRan);
        QCOMPARE(listing(), before);
        // The listing above covers the top folder alone, so the two subfolders are looked into
        // separately for leftovers.
        QVERIFY(QDir(roFolder).isEmpty());
        QVERIFY(QFileInfo(path(u"cartella"_s)).isDir());
        QVERIFY(QDir(path(u"cartella"_s)).isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_AtomicFile)
#include "tst_atomicfile.moc"
