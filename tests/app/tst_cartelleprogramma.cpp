// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FinestraPrincipale.h"
#include "app/Tempolibrio.h"
#include "components/dialogs/MessageBox.h"
#include "store/ModuloDati.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Where a run leaves its files: beside a portable program and in its working
// directory, or, when the program's folder is read-only (installed), in the
// user's XDG folders, with nothing written beside the program.
class TestCartelleProgramma : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_bin;
    QString m_working;
    QString m_config;
    QString m_data;

    // Hidden entries are listed too and the names are sorted, so comparing with an exact list also
    // catches a stray file the program was not meant to leave. A folder that does not exist gives
    // an empty list, just as an empty one does.
    static QStringList contentOf(const QString &folder)
    {
        QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }

    // A file that cannot be opened gives an empty string, so a check that looks for text in it
    // fails.
    static QString textOf(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Starts and ends the program as a person would, keeping its settings.
    void run(bool readOnly)
    {
        // Without write permission no file can be made in the folder; the execute permission stays
        // so that it can still be entered.
        if (readOnly)
            QFile::setPermissions(m_bin, QFile::ReadOwner | QFile::ExeOwner);
        {
            // The inner block ends the program before the write permission comes back, so whatever
            // it writes while closing also meets the read-only folder.
            Tempolibrio program(ProgramFolders(m_bin, u"tempolibrio"_s));
            QVERIFY(MessageBox::takeShown().isEmpty());
            program.HomePage->salvaImpostazioni();
        }
        QFile::setPermissions(m_bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private Q_SLOTS:
    void initTestCase()
    {
        Q_INIT_RESOURCE(icons);
        MessageBox::setTestMode(true);
        m_bin = m_root.filePath(u"usr/bin"_s);
        m_working = m_root.filePath(u"working"_s);
        m_config = m_root.filePath(u"home/.config"_s);
        m_data = m_root.filePath(u"home/.local/share"_s);
    }

    void init()
    {
        // The home folder is removed but not made again here, so in the portable test its mere
        // existence would show that something was written there.
        for (const QString &folder : {u"usr"_s, u"working"_s, u"home"_s})
            QDir(m_root.filePath(folder)).removeRecursively();
        QVERIFY(QDir().mkpath(m_bin));
        QVERIFY(QDir().mkpath(m_working));
        QVERIFY(QDir::setCurrent(m_working));
        // Points the user's folders into the temporary root, so a test neither reads nor changes
        // the settings of the person running it.
        qputenv("XDG_CONFIG_HOME", m_config.toLocal8Bit());
        qputenv("XDG_DATA_HOME", m_data.toLocal8Bit());
    }

    void portableCopyWritesBesideItselfAndInTheWorkingDirectory()
    {
        run(false);
        QCOMPARE(contentOf(m_bin), QStringList({u"Archivio.mdb"_s, u"Configura.txt"_s}));
        QVERIFY(textOf(m_bin + u"/Configura.txt"_s).contains(QDir::toNativeSeparators(m_bin + u"/Archivio.mdb"_s)));
        QCOMPARE(contentOf(m_working), QStringList{u"cxPropertiesStore2"_s});
        QVERIFY(!QFileInfo::exists(m_root.filePath(u"home"_s)));
    }

    void readOnlyProgramFolderWritesInTheUsersFolders()
    {
        run(true);
        const QString config = m_config + u"/tempolibrio"_s;
        const QString data = m_data + u"/tempolibrio"_s;
        QCOMPARE(contentOf(m_bin), QStringList());
        QCOMPARE(contentOf(m_working), QStringList());
        QCOMPARE(contentOf(config), QStringList({u"Configura.txt"_s, u"cxPropertiesStore2"_s}));
        QCOMPARE(contentOf(data), QStringList{u"Archivio.mdb"_s});
        QVERIFY(textOf(config + u"/Configura.txt"_s).contains(QDir::toNativeSeparators(data + u"/Archivio.mdb"_s)));
    }

    void installedProgramFindsItsArchiveAndSettingsAgain()
    {
        // The first run leaves the archive and the settings in the user's folders; the second
        // start, below, has to find them there.
        run(true);
        QFile::setPermissions(m_bin, QFile::ReadOwner | QFile::ExeOwner);
        Tempolibrio program(ProgramFolders(m_bin, u"tempolibrio"_s));
        // Given back before the checks: a failing one leaves the function at once, and init could
        // not clear a folder that is still read-only.
        QFile::setPermissions(m_bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(MessageBox::takeShown().isEmpty());
        QCOMPARE(program.DataModule1->archivioInUso(), QDir::toNativeSeparators(m_data + u"/tempolibrio/Archivio.mdb"_s));
        QVERIFY(program.DataModule1->movimenti()->isOpen());
    }
};

QTEST_MAIN(TestCartelleProgramma)
#include "tst_cartelleprogramma.moc"
