// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/Errors.h"
#include "components/files/ProgramFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The two ways the program lives: as a portable copy in a folder it may
// write, and installed, where its folder is read-only (also for root, who
// could write it anyway) or has the installation's share folder beside it.
class tst_ProgramFolders : public QObject
{
    Q_OBJECT

private:
    // Removed with its contents when the test object goes. The other folders are paths below it,
    // so nothing is written to the user's own home.
    QTemporaryDir m_root;
    QString m_config;
    QString m_data;
    QString m_working;

    // Cleaned because the tests compare paths as strings, where a doubled separator or a dot would
    // count as a difference.
    QString path(const QString &relative) const { return QDir::cleanPath(m_root.filePath(relative)); }

    // Makes an empty file along with the folders above it. The tests ask only whether and where a
    // file exists, so nothing is written into it.
    static void put(const QString &file)
    {
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    // prefix/bin as the program's folder; `layout` says how it is set out.
    QString programFolder(const QString &layout)
    {
        const QString bin = path(u"prefix/bin"_s);
        if (!QDir().mkpath(bin))
            return {};
        // This folder alone must be enough to count as installed, so prefix/bin stays writable
        // here.
        if (layout == u"installed"_s)
            QDir().mkpath(path(u"prefix/share/tempolibrio"_s));
        // No write permission for anyone, the owner included. cleanup() gives the owner's back.
        if (layout == u"read-only"_s)
            QFile::setPermissions(bin, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                           | QFile::ReadOther | QFile::ExeOther);
        return bin;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_config = path(u"home/config"_s);
        m_data = path(u"home/data"_s);
        m_working = path(u"working"_s);
        QVERIFY(QDir().mkpath(m_working));
        // The working directory belongs to the whole process, so it is set once, and cleanup()
        // must leave the folder standing.
        QVERIFY(QDir::setCurrent(m_working));
        // Both variables must be in place before the first ProgramFolders is asked for its
        // folders, as the expected paths start from these two.
        qputenv("XDG_CONFIG_HOME", m_config.toLocal8Bit());
        qputenv("XDG_DATA_HOME", m_data.toLocal8Bit());
    }

    void cleanup()
    {
        // Write permission comes back before the tree is removed, since deleting a folder's
        // entries needs it. Where a test made no prefix/bin the call fails, and the result is
        // ignored.
        QFile::setPermissions(path(u"prefix/bin"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(path(u"prefix"_s)).removeRecursively();
        // With home gone, the next row can tell whether createFolders() made its folders, and a
        // file put in a folder's place does not linger.
        QDir(path(u"home"_s)).removeRecursively();
        // Emptied, not removed: it stays the working directory.
        for (const QString &name : QDir(m_working).entryList(QDir::Files))
            QFile::remove(QDir(m_working).filePath(name));
    }

    void folders_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("installed");
        // "portable" matches neither branch of programFolder(), which leaves a plain writable
        // prefix/bin.
        QTest::newRow("portable copy") << u"portable"_s << false;
        QTest::newRow("read-only folder") << u"read-only"_s << true;
        QTest::newRow("share folder beside, writable") << u"installed"_s << true;
    }

    void folders()
    {
        QFETCH(QString, layout);
        QFETCH(bool, installed);
        const QString bin = programFolder(layout);
        const ProgramFolders folders(bin, u"tempolibrio"_s);

        QCOMPARE(folders.isInstalled(), installed);
        QCOMPARE(folders.programFolder(), bin);
        QCOMPARE(folders.configFolder(), installed ? m_config + u"/tempolibrio"_s : bin);
        QCOMPARE(folders.dataFolder(), installed ? m_data + u"/tempolibrio"_s : bin);
        // For a portable copy the settings file is expected in the working directory, although
        // configFolder() is the program's own folder.
        QCOMPARE(folders.settingsFile(u"cxPropertiesStore2"_s),
                 (installed ? m_config + u"/tempolibrio"_s : m_working) + u"/cxPropertiesStore2"_s);

        // Run for the portable copy too, where it must leave nothing under home.
        folders.createFolders();
        QCOMPARE(QFileInfo(m_config + u"/tempolibrio"_s).isDir(), installed);
        QCOMPARE(QFileInfo(m_data + u"/tempolibrio"_s).isDir(), installed);
    }

    void foldersThatCannotBeMadeAreTold()
    {
        put(path(u"home/config"_s)); // a file where the folder should be
        // The read-only layout puts the configuration under home, where the file just made stands
        // in the way.
        const ProgramFolders folders(programFolder(u"read-only"_s), u"tempolibrio"_s);
        QVERIFY_THROWS_EXCEPTION(Error, folders.createFolders());
    }

    void sharedFileFromWorkingDirectoryElseInstalled_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("inWorkingDirectory");
        QTest::addColumn<bool>("inShareFolder");
        QTest::addColumn<QString>("expected");
        // A file in the working directory wins in both layouts, even when the share folder has one
        // too.
        for (const QString &layout : {u"portable"_s, u"installed"_s}) {
            const QByteArray l = layout.toUtf8();
            QTest::newRow(QByteArray(l + ", both").constData()) << layout << true << true << u"working"_s;
            QTest::newRow(QByteArray(l + ", working directory").constData()) << layout << true << false << u"working"_s;
            QTest::newRow(QByteArray(l + ", neither: named where looked for first").constData()) << layout << false << false << u"working"_s;
        }
        QTest::newRow("installed, share folder") << u"installed"_s << false << true << u"share"_s;
    }

    void sharedFileFromWorkingDirectoryElseInstalled()
    {
        QFETCH(QString, layout);
        QFETCH(bool, inWorkingDirectory);
        QFETCH(bool, inShareFolder);
        QFETCH(QString, expected);
        const ProgramFolders folders(programFolder(layout), u"tempolibrio"_s);
        const QString working = m_working + u"/Allarme.wav"_s;
        const QString share = path(u"prefix/share/tempolibrio/Allarme.wav"_s);
        if (inWorkingDirectory)
            put(working);
        if (inShareFolder)
            put(share);
        // The share folder is named beside the program's folder even when it does not exist, as in
        // the portable row without files.
        QCOMPARE(folders.shareFolder(), path(u"prefix/share/tempolibrio"_s));
        QCOMPARE(folders.sharedFile(u"Allarme.wav"_s), expected == u"share"_s ? share : working);
    }

    // A default-constructed ProgramFolders knows no program folder. It must count as not installed
    // and name files in the working directory, whether they exist or not.
    void withoutProgramEverythingIsInTheWorkingDirectory()
    {
        const ProgramFolders folders;
        QVERIFY(!folders.isInstalled());
        QCOMPARE(folders.settingsFile(u"cxPropertiesStore2"_s), m_working + u"/cxPropertiesStore2"_s);
        QCOMPARE(folders.sharedFile(u"ScadenzeData.fr3"_s), m_working + u"/ScadenzeData.fr3"_s);
    }
};

QTEST_GUILESS_MAIN(tst_ProgramFolders)
#include "tst_programfolders.moc"
