// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/Errors.h"
#include "components/backup/BackupName.h"
#include "components/backup/BackupRotation.h"
#include "components/backup/PgDump.h"
#include "components/backup/SqliteBackup.h"
#include "components/recordstore/PostgresAddress.h"

#include "ServerDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sqlite3.h>

#include <atomic>
#include <csignal>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Checks the making, naming and thinning out of backup copies. SQLite databases are filled through
// Ledger, copied by one of two methods and read back with stateOf(), whose row count and sum
// reveal a half-copied transaction. Failures are provoked by damage, a file size limit, a refusing
// check and a killed child process, and the folder listing then shows what was left. The rotation
// rules work on dates alone and need no files; the pg_dump test needs a server and skips without
// one. The metatype lets the copying method travel through a test data column.
Q_DECLARE_METATYPE(SqliteBackup::Method)

namespace {

// A database whose every transaction inserts a pair of rows summing to zero:
// a copy that caught half a transaction shows an odd count or a sum not zero.
class Ledger
{
public:
    explicit Ledger(const QString &path)
    {
        sqlite3_open(QFile::encodeName(path).constData(), &m_db);
        // Waits up to ten seconds for another connection's lock instead of failing at once, which
        // matters when a copy and the writer thread meet on the same file.
        sqlite3_busy_timeout(m_db, 10000);
        // The table may exist already, as when the writer thread opens a database that was filled
        // before.
        exec("CREATE TABLE IF NOT EXISTS Voci (Id INTEGER PRIMARY KEY, Importo INTEGER NOT NULL, Testo TEXT)");
    }
    // Many tests use a Ledger as a temporary, which closes the connection at the end of that
    // statement, before the copy begins.
    ~Ledger() { sqlite3_close(m_db); }

    bool exec(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // BEGIN IMMEDIATE takes the write lock first, so a busy database refuses before any row goes
    // in. An amount of 3 adds the rows 3 and -3, keeping the sum at zero and the count even.
    // Returns false if the pair was not stored.
    bool addPair(int amount)
    {
        const QByteArray sql = QStringLiteral("BEGIN IMMEDIATE; INSERT INTO Voci (Importo, Testo) VALUES (%1, "
                                              "hex(randomblob(40))); INSERT INTO Voci (Importo, Testo) VALUES "
                                              "(-%1, hex(randomblob(40))); COMMIT;")
                                   .arg(amount)
                                   .toUtf8();
        if (exec(sql.constData()))
            return true;
        // A statement that fails midway can leave the transaction open, and the next BEGIN would
        // then fail too. If BEGIN itself failed, this has nothing to undo and its result is
        // ignored.
        exec("ROLLBACK");
        return false;
    }

    // All pairs go into one transaction, which spares a commit for each. Every pair makes two
    // rows, so fill(500) adds 1000; the counts expected in the tests are twice the argument. The
    // random text gives the file its bulk.
    void fill(int pairs)
    {
        exec("BEGIN");
        for (int i = 1; i <= pairs; ++i) {
            const QByteArray sql = QStringLiteral("INSERT INTO Voci (Importo, Testo) VALUES (%1, hex(randomblob(40))), "
                                                  "(-%1, hex(randomblob(40)))")
                                       .arg(i)
                                       .toUtf8();
            exec(sql.constData());
        }
        exec("COMMIT");
    }

private:
    sqlite3 *m_db = nullptr;
};

// The -1 values mean the database could not be read: they match neither a real count nor the
// expected sum of zero, so a broken copy fails the comparisons.
struct LedgerState
{
    qint64 rows = -1;
    qint64 sum = -1;
};

LedgerState stateOf(const QString &path)
{
    sqlite3 *db = nullptr;
    LedgerState state;
    // Opened read-only so that a missing file is reported as an error and not created empty.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        // total() gives 0 for a table without rows, where sum() would give NULL.
        if (sqlite3_prepare_v2(db, "SELECT count(*), total(Importo) FROM Voci", -1, &s, nullptr) == SQLITE_OK
            && sqlite3_step(s) == SQLITE_ROW)
            state = {sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1)};
        // Both the finalize and the close are reached after a failure too: a null statement is
        // accepted, and a handle from a failed open still has to be closed.
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return state;
}

QDateTime at(const QString &text)
{
    return QDateTime::fromString(text, u"yyyy-MM-dd HH:mm"_s);
}

// The copies the rotation keeps, by their dates, from copies made at `times`.
QStringList kept(const QStringList &times, const QSet<QString> &pinned, const BackupPolicy &policy, const QString &now)
{
    QList<BackupCopy> copies;
    // The time text serves as the path as well, so the paths returned by toDelete() can be matched
    // to the input without any real file.
    for (const QString &t : times)
        copies.append({t, at(t), pinned.contains(t)});
    QSet<QString> dropped;
    for (const BackupCopy &c : BackupRotation::toDelete(copies, policy, at(now)))
        dropped.insert(c.path);
    QStringList result;
    for (const QString &t : times)
        if (!dropped.contains(t))
            result << t;
    return result;
}

}

// Every test works in one temporary folder that init() clears of files first, so listing() after
// an operation shows exactly what that test left, hidden files included.
class tst_Backup : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QStringList listing() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

private Q_SLOTS:
    void init()
    {
        for (const QString &f : listing())
            QFile::remove(path(f));
    }

    void names_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("made");
        QTest::newRow("a copy") << u"Archivio-20261217-093005.mdb"_s << u"2026-12-17 09:30:05"_s;
        QTest::newRow("another archive's copy") << u"Altro-20261217-093005.mdb"_s << QString();
        // The name begins with Archivio and ends in a valid stamp, yet belongs to another archive;
        // accepting it would let one archive's rotation delete the copies of another.
        QTest::newRow("archive whose name goes on") << u"Archivio-vecchio-20261217-093005.mdb"_s << QString();
        QTest::newRow("no such day") << u"Archivio-20261317-093005.mdb"_s << QString();
        QTest::newRow("no such hour") << u"Archivio-20261217-253005.mdb"_s << QString();
        QTest::newRow("other extension") << u"Archivio-20261217-093005.mdb.bak"_s << QString();
        QTest::newRow("copied by hand") << u"Archivio-20261217-093005 (1).mdb"_s << QString();
        // A sign where a digit belongs: the stamp must be digits throughout, not merely something
        // a number parser might take.
        QTest::newRow("signs in the stamp") << u"Archivio-2026121+-093005.mdb"_s << QString();
        QTest::newRow("the archive itself") << u"Archivio.mdb"_s << QString();
    }
    void names()
    {
        QFETCH(QString, file);
        QFETCH(QString, made);
        const std::optional<QDateTime> parsed = BackupName::parse(file, u"Archivio"_s, u".mdb"_s);
        // An empty date in the data means the name must be rejected.
        QCOMPARE(parsed.has_value(), !made.isEmpty());
        if (parsed) {
            QCOMPARE(*parsed, QDateTime::fromString(made, u"yyyy-MM-dd HH:mm:ss"_s));
            // The round trip matters: the name built from the parsed date must be the very name
            // that was parsed.
            QCOMPARE(BackupName::make(u"Archivio"_s, *parsed, u".mdb"_s), file);
        }
        // A temporary name must not pass as a copy, and it counts as a temporary of this archive
        // only when the name it was made from was one of its copies.
        const QString temporary = BackupName::temporary(file);
        QCOMPARE(BackupName::parse(temporary, u"Archivio"_s, u".mdb"_s), std::nullopt);
        QCOMPARE(BackupName::isTemporary(temporary, u"Archivio"_s, u".mdb"_s), !made.isEmpty());
    }

    void rotation_data()
    {
        QTest::addColumn<QStringList>("times");
        QTest::addColumn<QStringList>("pinned");
        QTest::addColumn<BackupPolicy>("policy");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QStringList>("expected");
        // In order: how many newest copies to keep, for how many days to keep one a day, for how
        // many months to keep one a month, and how many days a pinned copy is protected.
        const BackupPolicy small{2, 2, 2, 30};
        QTest::newRow("fewer copies than the newest kept")
            << QStringList{u"2026-01-01 10:00"_s, u"2026-01-01 11:00"_s} << QStringList{} << small
            << u"2027-01-01 10:00"_s << QStringList{u"2026-01-01 10:00"_s, u"2026-01-01 11:00"_s};
        QTest::newRow("one day: newest two")
            << QStringList{u"2026-12-17 08:00"_s, u"2026-12-17 09:00"_s, u"2026-12-17 10:00"_s, u"2026-12-17 11:00"_s}
            << QStringList{} << small << u"2026-12-17 12:00"_s
            << QStringList{u"2026-12-17 10:00"_s, u"2026-12-17 11:00"_s};
        // Today counts as the first of the two days, so yesterday is covered and its 20:00 copy
        // stays while the 08:00 one goes. Today's 09:00 goes because 10:00 and 11:00 already fill
        // the two newest places.
        QTest::newRow("yesterday's newest stands for the day")
            << QStringList{u"2026-12-16 08:00"_s, u"2026-12-16 20:00"_s, u"2026-12-17 09:00"_s, u"2026-12-17 10:00"_s,
                           u"2026-12-17 11:00"_s}
            << QStringList{} << small << u"2026-12-17 12:00"_s
            << QStringList{u"2026-12-16 20:00"_s, u"2026-12-17 10:00"_s, u"2026-12-17 11:00"_s};
        // December and November are the two months: 28 November is the last copy of its month and
        // stays, 2 November gives way to it, and 30 October lies outside.
        QTest::newRow("last month's newest, none older")
            << QStringList{u"2026-10-30 08:00"_s, u"2026-11-02 08:00"_s, u"2026-11-28 08:00"_s, u"2026-12-17 09:00"_s,
                           u"2026-12-17 10:00"_s, u"2026-12-17 11:00"_s}
            << QStringList{} << small << u"2026-12-17 12:00"_s
            << QStringList{u"2026-11-28 08:00"_s, u"2026-12-17 10:00"_s, u"2026-12-17 11:00"_s};
        // At 17 December the copy of 10 November is 37 days old and loses its protection, while
        // that of 20 November, 27 days old, keeps it. The 21st stays for another reason, as the
        // newest of November.
        QTest::newRow("pinned kept 30 days, then rotated")
            << QStringList{u"2026-11-10 08:00"_s, u"2026-11-20 08:00"_s, u"2026-11-21 08:00"_s, u"2026-12-17 09:00"_s,
                           u"2026-12-17 10:00"_s, u"2026-12-17 11:00"_s}
            << QStringList{u"2026-11-10 08:00"_s, u"2026-11-20 08:00"_s} << small << u"2026-12-17 12:00"_s
            << QStringList{u"2026-11-20 08:00"_s, u"2026-11-21 08:00"_s, u"2026-12-17 10:00"_s, u"2026-12-17 11:00"_s};
        // The copy dated March 2027 lies after the present time and is kept; 3 December stays as
        // the copy of the current day.
        QTest::newRow("clock put back: later copies stay")
            << QStringList{u"2026-12-01 08:00"_s, u"2026-12-02 08:00"_s, u"2026-12-03 08:00"_s, u"2027-03-01 08:00"_s}
            << QStringList{} << BackupPolicy{1, 1, 1, 30} << u"2026-12-03 12:00"_s
            << QStringList{u"2026-12-03 08:00"_s, u"2027-03-01 08:00"_s};
        // Zero days and zero months switch those two rules off, leaving just the newest copy.
        QTest::newRow("nothing kept by age only")
            << QStringList{u"2026-12-15 08:00"_s, u"2026-12-16 08:00"_s, u"2026-12-17 08:00"_s} << QStringList{}
            << BackupPolicy{1, 0, 0, 30} << u"2026-12-17 12:00"_s << QStringList{u"2026-12-17 08:00"_s};
    }
    void rotation()
    {
        QFETCH(QStringList, times);
        QFETCH(QStringList, pinned);
        QFETCH(BackupPolicy, policy);
        QFETCH(QString, now);
        QFETCH(QStringList, expected);
        QCOMPARE(kept(times, QSet<QString>(pinned.cbegin(), pinned.cend()), policy, now), expected);
    }

    // Two copies a day for two years, the rotation run after each as the
    // program does: what is left is exactly what the default policy promises.
    void rotationOverTwoYears()
    {
        const BackupPolicy policy;
        QList<BackupCopy> copies;
        QDateTime now = at(u"2025-01-01 09:00"_s);
        const QDateTime end = at(u"2026-12-31 18:00"_s);
        while (now <= end) {
            // The 09:00 copy on the fifth of each month is pinned. The ISO time serves as the path
            // and is unique, which the removal below relies on.
            copies.append({now.toString(Qt::ISODate), now, now.time().hour() == 9 && now.date().day() == 5});
            const QList<BackupCopy> dropped = BackupRotation::toDelete(copies, policy, now);
            copies.removeIf([&](const BackupCopy &c) {
                return std::any_of(dropped.cbegin(), dropped.cend(), [&](const BackupCopy &d) { return d.path == c.path; });
            });
            now = now.time().hour() == 9 ? now.addSecs(9 * 3600) : now.addSecs(15 * 3600);
        }
        QSet<QString> left;
        for (const BackupCopy &c : copies)
            left.insert(c.made.toString(u"yyyy-MM-dd HH"_s));
        QSet<QString> expected;
        // Two copies a day make the newest ten cover five days, 27 to 31 December.
        for (int d = 0; d < 5; ++d) // the newest ten
            for (const char *hour : {"09", "18"})
                expected.insert(end.date().addDays(-d).toString(Qt::ISODate) + u' ' + QLatin1String(hour));
        // The expected copies go into a set, so one wanted by several rules counts once: the last
        // five days are in it already and this adds nine, 18 to 26 December.
        for (int d = 0; d < 14; ++d) // one a day
            expected.insert(end.date().addDays(-d).toString(Qt::ISODate) + u" 18"_s);
        for (int m = 0; m < 12; ++m) { // one a month, its last
            // Steps back from the first of the month, since every month has a first; the last day
            // is then worked out for each month, giving 28 February and 30 April.
            const QDate first = QDate(2026, 12, 1).addMonths(-m);
            expected.insert(QDate(first.year(), first.month(), first.daysInMonth()).toString(Qt::ISODate) + u" 18"_s);
        }
        // On 31 December this copy is 26 days old. The one pinned on 5 November is 56 days old and
        // must be gone.
        expected.insert(u"2026-12-05 09"_s); // pinned, younger than 30 days
        QCOMPARE(left, expected);
    }

    void copyIsWholeAndChecked_data()
    {
        QTest::addColumn<SqliteBackup::Method>("method");
        QTest::newRow("pages") << SqliteBackup::Method::OnlinePages;
        QTest::newRow("vacuum into") << SqliteBackup::Method::VacuumInto;
    }
    void copyIsWholeAndChecked()
    {
        QFETCH(SqliteBackup::Method, method);
        Ledger(path(u"a.db"_s)).fill(500);
        QString checked;
        // The check callback gets the path of the finished but not yet renamed copy; keeping it
        // shows which name the file had at that moment.
        SqliteBackup::copy(path(u"a.db"_s), path(u"a-copy.db"_s), [&](const QString &copy) { checked = copy; }, method);
        QCOMPARE(stateOf(path(u"a-copy.db"_s)).rows, 1000);
        // The name a-copy.db carries no time stamp, so isTemporary() need not recognise its
        // temporary; the .tmp ending is accepted as well.
        QVERIFY(BackupName::isTemporary(QFileInfo(checked).fileName(), u"a-copy"_s, u".db"_s) || checked.endsWith(u".tmp"_s));
        // A single new file beside the source: the temporary was renamed, not left over. The list
        // is sorted by name, and a hyphen comes before a dot.
        QCOMPARE(listing(), (QStringList{u"a-copy.db"_s, u"a.db"_s}));
    }

    // Another connection commits pairs of rows all along; every copy holds
    // whole transactions only.
    void copyWhileAnotherConnectionWrites_data() { copyIsWholeAndChecked_data(); }
    void copyWhileAnotherConnectionWrites()
    {
        QFETCH(SqliteBackup::Method, method);
        const QString source = path(u"busy.db"_s);
        Ledger(source).fill(5000);
        // Both values are shared with the writer thread, so they are atomic.
        std::atomic<bool> stop = false;
        std::atomic<int> written = 0;
        std::thread writer([&] {
            // The thread opens a connection of its own, so the copy competes with a real second
            // user of the file.
            Ledger ledger(source);
            // A breath between transactions, as a person's saves have; a writer
            // that never lets go starves any reader, copy or not.
            for (int i = 1; !stop; ++i) {
                if (ledger.addPair(i))
                    ++written;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        // Stops and joins on every way out. A failed comparison returns from the test early, and
        // destroying a thread that is still joinable would end the program.
        const auto joinWriter = qScopeGuard([&] {
            stop = true;
            writer.join();
        });
        for (int n = 0; n < 6; ++n) {
            const QString copy = path(u"busy-%1.db"_s.arg(n));
            SqliteBackup::copy(source, copy, {}, method);
            const LedgerState state = stateOf(copy);
            // A copy taken between the two rows of a pair would have an odd count or a sum other
            // than zero. The 10000 rows of the first fill must be in every copy, whatever the
            // writer has added since.
            QCOMPARE(state.sum, 0);
            QCOMPARE(state.rows % 2, 0);
            QVERIFY(state.rows >= 10000);
        }
        stop = true;
        // Without at least one committed pair the copies met no writing at all, and the checks
        // above would have proved nothing.
        QVERIFY(written > 0);
    }

    // A folder on another device (memory here, a USB stick in life): the
    // copy goes through memory, keeping the archive's own page size.
    void copyToAnotherDevice()
    {
        QTemporaryDir elsewhere(u"/dev/shm/tst_backup-XXXXXX"_s);
        // Skips where the folder cannot be made or lies on the same device as the source.
        if (!elsewhere.isValid() || QStorageInfo(elsewhere.path()).device() == QStorageInfo(m_dir.path()).device())
            QSKIP("no folder on another device");
        {
            Ledger ledger(path(u"big-pages.db"_s));
            // The constructor has already created a table, and a new page size reaches an existing
            // database only when VACUUM rebuilds it. The block closes the connection before the
            // copy starts.
            QVERIFY(ledger.exec("PRAGMA page_size = 8192; VACUUM;"));
            ledger.fill(300);
        }
        const QString target = QDir(elsewhere.path()).filePath(u"copy.db"_s);
        SqliteBackup::copy(path(u"big-pages.db"_s), target);
        QCOMPARE(stateOf(target).rows, 600);
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"copy.db"_s});
        QFile copy(target);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // SQLite keeps the page size in bytes 16 and 17 of the file, high byte first: 8192 is 0x20
        // then 0x00.
        const QByteArray header = copy.read(18);
        QCOMPARE((uchar(header[16]) << 8) | uchar(header[17]), 8192);
    }

    void failedCheckLeavesNothing()
    {
        Ledger(path(u"a.db"_s)).fill(10);
        try {
            SqliteBackup::copy(path(u"a.db"_s), path(u"a-1.db"_s),
                               [](const QString &) { throw Error(u"manca la tabella «Movimenti»"_s); });
            QFAIL("the copy was accepted");
        } catch (const Error &e) {
            // Looks for the check's own words inside the message, so the copy may add text around
            // them but must not lose the reason.
            QVERIFY2(e.message().contains(u"manca la tabella «Movimenti»"_s), qPrintable(e.message()));
        }
        QCOMPARE(listing(), QStringList{u"a.db"_s});
    }

    void damagedSourceFailsQuickCheck()
    {
        Ledger(path(u"a.db"_s)).fill(3000);
        {
            // Scribble over pages in the middle, past the header and the schema.
            QFile f(path(u"a.db"_s));
            // ReadWrite keeps the content, where WriteOnly would truncate the file. The Ledger has
            // already closed, so these bytes land in a file nobody holds open.
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(f.size() / 2);
            f.write(QByteArray(8192, '\x5a'));
        }
        // No check callback is passed, so the refusal has to come from copy() itself.
        QVERIFY_THROWS_EXCEPTION(Error, SqliteBackup::copy(path(u"a.db"_s), path(u"a-1.db"_s)));
        QCOMPARE(listing(), QStringList{u"a.db"_s});
    }

    void neverReplacesACopy()
    {
        Ledger(path(u"a.db"_s)).fill(10);
        QFile existing(path(u"a-1.db"_s));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("not ours");
        existing.close();
        // The target name is taken by a file that is no database. The copy must fail, and the
        // bytes and the listing show that the file was neither overwritten nor joined by a
        // temporary.
        QVERIFY_THROWS_EXCEPTION(Error, SqliteBackup::copy(path(u"a.db"_s), path(u"a-1.db"_s)));
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("not ours"));
        QCOMPARE(listing(), (QStringList{u"a-1.db"_s, u"a.db"_s}));
    }

    // The file system refuses to let any file grow past a few pages, as a
    // full disk would: the copy fails with the system's reason, leaves no
    // file behind, and the source is as it was.
    void fullDisk_data() { copyIsWholeAndChecked_data(); }
    void fullDisk()
    {
        QFETCH(SqliteBackup::Method, method);
        // The 4000 rows carry 80 characters of text each, at least 320000 bytes, well past the 64
        // KiB limit set below.
        Ledger(path(u"a.db"_s)).fill(2000);
        const LedgerState before = stateOf(path(u"a.db"_s));
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
        // ignored, the write fails with an error that the copy can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // Lowers the soft limit and leaves the hard one alone, so the old value can be set again
        // without privileges.
        limited.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        QString message;
        try {
            SqliteBackup::copy(path(u"a.db"_s), path(u"a-1.db"_s), {}, method);
        } catch (const Error &e) {
            message = e.message();
        }
        // Both settings hold for the whole process, so they are restored before the first check
        // that could return early; later tests write larger files. Had copy() not thrown, message
        // would still be empty and the next check would fail.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY2(message.contains(u"a-1.db"_s), qPrintable(message));
        QCOMPARE(listing(), QStringList{u"a.db"_s});
        const LedgerState after = stateOf(path(u"a.db"_s));
        QCOMPARE(after.rows, before.rows);
    }

    // A copy killed at its worst moment, checked and about to be renamed,
    // leaves only a temporary name, which is told apart from copies.
    void killedCopyLeavesNoFinalName()
    {
        Ledger(path(u"a.db"_s)).fill(2000);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            try {
                // The callback runs once the copy is complete but before it gets its final name,
                // so the kill lands exactly between those two steps.
                SqliteBackup::copy(path(u"a.db"_s), path(u"a-20261217-093000.db"_s),
                                   [](const QString &) { ::kill(::getpid(), SIGKILL); });
            } catch (...) {
            }
            // Reached only if the kill did not happen, and the parent then sees a normal exit and
            // fails. _exit() skips destructors, so the child does not delete the temporary folder
            // it shares with the parent, nor go on running the tests.
            _exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        const QStringList left = listing();
        // The source and one leftover: the killed child had no chance to tidy up after itself.
        QCOMPARE(left.size(), 2);
        QVERIFY(!left.contains(u"a-20261217-093000.db"_s));
        for (const QString &f : left)
            QVERIFY(f == u"a.db"_s || BackupName::isTemporary(f, u"a"_s, u".db"_s));
    }

    // Killed from outside at any moment: a file under the final name is a
    // whole copy.
    void killedFromOutside()
    {
        Ledger(path(u"a.db"_s)).fill(20000);
        // Different delays let the kill fall on different stages of the copy. Each has its own
        // target, because init() does not run between rounds and copy() refuses a name already
        // taken.
        for (int delayMs : {1, 5, 15, 40}) {
            const QString target = path(u"a-%1.db"_s.arg(delayMs));
            const pid_t child = fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                try {
                    SqliteBackup::copy(path(u"a.db"_s), target);
                } catch (...) {
                }
                _exit(0);
            }
            QThread::msleep(delayMs);
            ::kill(child, SIGKILL);
            // Waits until the child is really gone, so nothing changes the folder while it is
            // examined.
            waitpid(child, nullptr, 0);
            // Both outcomes are allowed, no file or a complete one; a file with fewer than 40000
            // rows is not.
            if (QFileInfo::exists(target))
                QCOMPARE(stateOf(target).rows, 40000);
        }
    }

    void pgDumpConnectionString()
    {
        PostgresAddress address;
        address.host = u"/tmp/pg sock"_s;
        address.port = 5433;
        address.user = u"o'brien"_s;
        address.database = u"scadenze"_s;
        address.options = {{u"sslmode"_s, u"require"_s}};
        // Every value is put in single quotes, which lets the space in the socket folder through,
        // and a quote inside a value gets a backslash: o'brien becomes 'o\'brien'. Extra options
        // follow the fixed fields.
        QCOMPARE(PgDump::connectionString(address),
                 u"host='/tmp/pg sock' port='5433' user='o\\'brien' dbname='scadenze' sslmode='require'"_s);
    }

    void pgDumpOfAServerDatabase()
    {
        if (!PgDump::available())
            QSKIP("pg_dump is not installed");
        QString whyNot;
        const QString address = ServerDatabase::freshAddress(&whyNot);
        if (address.isEmpty())
            QSKIP(qPrintable(whyNot));
        const QString target = path(u"scadenze-20261217-093000.dump"_s);
        PgDump::dump(PostgresAddress::parse(address), std::nullopt, target);
        QVERIFY(QFileInfo(target).size() > 0);
        QCOMPARE(listing(), QStringList{QFileInfo(target).fileName()});
        // A database that is not there: pg_dump's reason, and no file.
        PostgresAddress missing = PostgresAddress::parse(address);
        // Same server and user, with just the database name changed, so the failure can be put
        // down to the missing database.
        missing.database = u"nessun_database_cosi"_s;
        try {
            PgDump::dump(missing, std::nullopt, path(u"x-20261217-093000.dump"_s));
            QFAIL("a dump of no database");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(u"nessun_database_cosi"_s), qPrintable(e.message()));
        }
        // The first dump is still the sole file, so the failed one left nothing under its final
        // name or a temporary one.
        QCOMPARE(listing(), QStringList{QFileInfo(target).fileName()});
    }
};

QTEST_GUILESS_MAIN(tst_Backup)
#include "tst_backup.moc"
