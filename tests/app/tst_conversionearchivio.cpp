// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AvanzamentoConversione.h"
#include "app/Tempolibrio.h"
#include "components/dialogs/MessageBox.h"
#include "store/DBArchivi.h"
#include "store/ModuloDati.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

using namespace Qt::StringLiterals;

// How the program offers to convert an Access archive, and the conversion
// from the command line.
class TestConversioneArchivio : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Copied once and then shared by the tests, since m_dir lives as long as the test object. The
    // permissions are set because QFile::copy carries over those of the source, which may be
    // read-only.
    QString accessCopy()
    {
        const QString path = m_dir.filePath(u"Vecchio.mdb"_s);
        if (!QFile::exists(path)) {
            QFile::copy(QStringLiteral(JET_TESTDATA "/nwind.mdb"), path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        }
        return path;
    }

    // Compared before and after a step, this shows files that were added or removed, not changed
    // contents; those are compared separately where they matter.
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files); }

    // Looks first for a visible progress dialog among the top-level windows, then for one owned by
    // the active window. Gives null when there is neither, which the callers take as "no window
    // shown".
    static QProgressDialog *progressWindow()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<QProgressDialog *>(w); p && p->isVisible())
                return p;
        const QList<QProgressDialog *> owned = QApplication::activeWindow()
                                                    ? QApplication::activeWindow()->findChildren<QProgressDialog *>()
                                                    : QList<QProgressDialog *>();
        return owned.isEmpty() ? nullptr : owned.first();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, so the tests below can count on the source
        // file being there.
        if (!QFile::exists(QStringLiteral(JET_TESTDATA "/nwind.mdb")))
            QSKIP("the Access test files are not present (" JET_TESTDATA ")");
    }

    // Configura.txt names an Access file that is no archive of deadlines:
    // refused at once, unasked; nothing is made or rewritten.
    void accessNonArchivioAllAvvio()
    {
        const QString access = accessCopy();
        DBArchivi config;
        config.records.append(ArchivioRecord::forDatabase(QDir::toNativeSeparators(access)));
        config.saveToFile(m_dir.filePath(DBArchivi::fileName()));
        QFile configFile(m_dir.filePath(DBArchivi::fileName()));
        QVERIFY(configFile.open(QIODevice::ReadOnly));
        // Kept as bytes, so that even a rewrite with the same meaning would be noticed. The list
        // of files is taken after this, when the Access copy and Configura.txt are both in the
        // folder.
        const QByteArray configBefore = configFile.readAll();
        configFile.close();
        const QStringList before = files();

        MessageBox::setTestMode(true);
        // A "Yes" is ready in case the program does ask. The question would then show up among the
        // messages, and the check for a single one of kind Error would fail.
        MessageBox::setNextAnswers({MessageBox::Answer::Yes});
        {
            // The block closes the program before the files are compared, so what it might write
            // on closing is covered as well.
            Tempolibrio program(m_dir.path());
            QVERIFY(!program.DataModule1->movimenti()->isOpen());
        }
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        MessageBox::setTestMode(false);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
        QVERIFY2(shown[0].text.contains(u"non è un archivio delle scadenze"_s), qPrintable(shown[0].text));
        QCOMPARE(files(), before);
        QVERIFY(configFile.open(QIODevice::ReadOnly));
        QCOMPARE(configFile.readAll(), configBefore);
    }

    // The data module's question goes to the message box, its conversions
    // run under the progress window.
    void domandaEAvanzamentoCollegati()
    {
        // A folder of its own, because m_dir may still hold the Configura.txt that names the
        // Access file, and the program would start on that.
        QTemporaryDir folder;
        MessageBox::setTestMode(true);
        {
            Tempolibrio program(folder.path());
            // Drops the messages of the start-up, so that the two counted below are the two
            // questions.
            MessageBox::takeShown();
            // The answers are used up in order: the first chiedi gets "Yes" and returns true, the
            // second gets "No" and returns false.
            MessageBox::setNextAnswers({MessageBox::Answer::Yes, MessageBox::Answer::No});
            QVERIFY(program.DataModule1->chiedi(u"Convertire?"_s));
            QVERIFY(!program.DataModule1->chiedi(u"Convertire?"_s));
            const QList<MessageBox::Shown> shown = MessageBox::takeShown();
            QCOMPARE(shown.size(), 2);
            QCOMPARE(shown[0].kind, MessageBox::Kind::Question);
            bool underWindow = false;
            // The window is looked for inside the callback, while the work is still going on. The
            // flag becomes true only if the progress call says to go on and the window is there.
            program.DataModule1->conAvanzamento([&](const ConversioneJet::Avanzamento &avanzamento) {
                underWindow = avanzamento(u"Movimenti"_s, 0, 1) && progressWindow();
            });
            QVERIFY(underWindow);
        }
        MessageBox::setTestMode(false);
    }

    // The progress window counts rows and its "Annulla" stops the work.
    void avanzamentoAnnullabile()
    {
        QStringList labels;
        QList<bool> goOn;
        conversioneConAvanzamento(nullptr, [&](const ConversioneJet::Avanzamento &avanzamento) {
            // The return value tells the work whether to go on. Here it is true at 0 and at 256 of
            // 300 rows, and false at 300 because the window was cancelled in between, which gives
            // the list true, true, false.
            goOn.append(avanzamento(u"Movimenti"_s, 0, 300));
            QProgressDialog *window = progressWindow();
            // A failure here leaves only the lambda, not the test. goOn then holds a single entry,
            // and the comparison after the call fails too.
            QVERIFY(window);
            goOn.append(avanzamento(u"Movimenti"_s, 256, 300));
            labels.append(window->labelText());
            window->cancel();
            goOn.append(avanzamento(u"Movimenti"_s, 300, 300));
        });
        QCOMPARE(goOn, (QList<bool>{true, true, false}));
        QVERIFY2(labels.value(0).contains(u"Movimenti"_s) && labels.value(0).contains(u"256"_s), qPrintable(labels.value(0)));
    }

    void rigaDiComando_data()
    {
        QTest::addColumn<QStringList>("argomenti");
        QTest::addColumn<QString>("messaggio");
        QTest::addColumn<int>("uscita"); // 1: the input could not be read; 2: the command was wrong
        QTest::newRow("no archive of deadlines") << QStringList{u"Vecchio.mdb"_s} << u"non è un archivio delle scadenze"_s << 1;
        // The argument is a bare name but the message is expected to give the full path, so the
        // name must have been resolved against the working directory, which rigaDiComando sets to
        // m_dir.
        QTest::newRow("not an Access file") << QStringList{u"Appunti.mdb"_s}
                                            << u"Il file «%1» non è un archivio Access."_s.arg(m_dir.filePath(u"Appunti.mdb"_s)) << 1;
        QTest::newRow("missing file") << QStringList{u"assente.mdb"_s}
                                      << u"Il file «%1» non esiste."_s.arg(m_dir.filePath(u"assente.mdb"_s)) << 1;
        QTest::newRow("no file named") << QStringList{} << u"Uso: "_s << 2;
        QTest::newRow("too many") << QStringList{u"Vecchio.mdb"_s, u"a.mdb"_s, u"b.mdb"_s} << u"Uso: "_s << 2;
    }

    void rigaDiComando()
    {
        QFETCH(QStringList, argomenti);
        QFETCH(QString, messaggio);
        QFETCH(int, uscita);
        // The rows that name Vecchio.mdb need it in place. Both input files are made before the
        // list of files is taken, so any difference afterwards comes from the conversion.
        accessCopy();
        QFile appunti(m_dir.filePath(u"Appunti.mdb"_s));
        QVERIFY(appunti.open(QIODevice::WriteOnly));
        appunti.write("solo testo, nessuna pagina di Access\n");
        appunti.close();
        const QString former = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        const QStringList before = files();
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        const int status = convertiDaRigaDiComando(argomenti, outStream, errStream);
        // Put back before the checks, since a failing one returns at once and would leave the next
        // tests in the wrong directory.
        QDir::setCurrent(former);
        QCOMPARE(status, uscita);
        QCOMPARE(files(), before);
        errStream.flush();
        QVERIFY2(err.contains(messaggio), qPrintable(err));
    }
};

QTEST_MAIN(TestConversioneArchivio)
#include "tst_conversionearchivio.moc"
