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

using namespace Qt::StringLiterals;

// How the program offers to convert an Access archive, and the conversion
// from the command line.
class TestConversioneArchivio : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString accessCopy()
    {
        const QString path = m_dir.filePath(u"Vecchio.mdb"_s);
        if (!QFile::exists(path)) {
            QFile::copy(QStringLiteral(JET_TESTDATA "/nwind.mdb"), path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        }
        return path;
    }

    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files); }

private Q_SLOTS:
    void initTestCase()
    {
        if (!QFile::exists(QStringLiteral(JET_TESTDATA "/nwind.mdb")))
            QSKIP("the Access test files are not present (" JET_TESTDATA ")");
    }

    void domandaAllAvvio_data()
    {
        QTest::addColumn<MessageBox::Answer>("risposta");
        QTest::newRow("yes") << MessageBox::Answer::Yes;
        QTest::newRow("no") << MessageBox::Answer::No;
    }

    // Configura.txt names an Access file that is no archive of deadlines:
    // the question comes, then the refusal; nothing is made or rewritten.
    void domandaAllAvvio()
    {
        QFETCH(MessageBox::Answer, risposta);
        const QString access = accessCopy();
        DBArchivi config;
        config.records.append(ArchivioRecord::forDatabase(QDir::toNativeSeparators(access)));
        config.saveToFile(m_dir.filePath(DBArchivi::fileName()));
        QFile configFile(m_dir.filePath(DBArchivi::fileName()));
        QVERIFY(configFile.open(QIODevice::ReadOnly));
        const QByteArray configBefore = configFile.readAll();
        configFile.close();
        const QStringList before = files();

        MessageBox::setTestMode(true);
        MessageBox::setNextAnswers({risposta});
        {
            Tempolibrio program(m_dir.path());
            QVERIFY(!program.DataModule1->TabMovimenti->isOpen());
        }
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        MessageBox::setTestMode(false);
        QVERIFY(shown.size() >= 2);
        QCOMPARE(shown[0].kind, MessageBox::Kind::Question);
        QVERIFY(shown[0].text.contains(u"Vecchio-convertito.mdb"_s));
        QCOMPARE(shown[1].kind, MessageBox::Kind::Error);
        QCOMPARE(files(), before);
        QVERIFY(configFile.open(QIODevice::ReadOnly));
        QCOMPARE(configFile.readAll(), configBefore);
    }

    // The progress window counts rows and its "Annulla" stops the work.
    void avanzamentoAnnullabile()
    {
        QStringList labels;
        QList<bool> goOn;
        conversioneConAvanzamento(nullptr, [&](const ConversioneJet::Avanzamento &avanzamento) {
            goOn.append(avanzamento(u"Movimenti"_s, 0, 300));
            auto *window = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
            if (!window) {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *p = qobject_cast<QProgressDialog *>(w))
                        window = p;
            }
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
        QTest::newRow("no archive of deadlines") << QStringList{u"Vecchio.mdb"_s};
        QTest::newRow("not an Access file") << QStringList{DBArchivi::fileName()};
        QTest::newRow("missing file") << QStringList{u"assente.mdb"_s};
        QTest::newRow("no file named") << QStringList{};
        QTest::newRow("too many") << QStringList{u"Vecchio.mdb"_s, u"a.mdb"_s, u"b.mdb"_s};
    }

    void rigaDiComando()
    {
        QFETCH(QStringList, argomenti);
        accessCopy();
        const QString former = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        const QStringList before = files();
        const int status = convertiDaRigaDiComando(argomenti);
        QDir::setCurrent(former);
        QCOMPARE(status, 2);
        QCOMPARE(files(), before);
    }
};

QTEST_MAIN(TestConversioneArchivio)
#include "tst_conversionearchivio.moc"
