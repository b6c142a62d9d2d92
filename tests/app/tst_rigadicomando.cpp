// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RigaDiComando.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// Tests the option table at two levels. In process, a made-up table goes through the dispatcher,
// and its command leaves the arguments it was given in this shared list; from outside, the built
// program is started and its exit status and output are compared. The real table is also held
// against its help text and the manual page, so a new option has to be entered in all of them and
// in the list of names expected here.
QStringList ricevuti;

// Returns 7 because no other outcome tested here uses it (-1, 0 and 2 are taken), so a 7 can only
// be the command's own status passed through.
int finto(const QStringList &argomenti)
{
    ricevuti = argomenti;
    return 7;
}

// The second entry has no function: its option is known and listed in the help, yet cannot be run.
const QList<RigaDiComando::Opzione> tabellaFinta{
    {u"--finto"_s, u"A [B]"_s, u"Un comando di prova."_s, finto},
    {u"--assente"_s, u"FILE"_s, u"Un comando che questa versione non ha."_s, nullptr},
};

}

// The option table: what --help says, which command runs, what is refused;
// and the program itself answering from its command line.
class TestRigaDiComando : public QObject
{
    Q_OBJECT

    struct Esito
    {
        // Stays -1 when the program does not finish, so it cannot be mistaken for the 0 or 2 that
        // the rows expect.
        int status = -1;
        QString out;
        QString err;
    };

    // Arguments go to the process as a list, with no shell to split or quote them. After 30
    // seconds without an end the default result is returned, and the QProcess destructor kills the
    // program. Output is decoded as UTF-8, which the quotation marks « and » in the messages
    // depend on.
    static Esito lancia(const QStringList &argomenti)
    {
        QProcess program;
        program.setProgram(QStringLiteral(TEMPOLIBRIO_PROGRAM));
        program.setArguments(argomenti);
        program.start();
        if (!program.waitForFinished(30000))
            return {};
        return {program.exitCode(), QString::fromUtf8(program.readAllStandardOutput()),
                QString::fromUtf8(program.readAllStandardError())};
    }

private Q_SLOTS:
    void dispatch_data()
    {
        QTest::addColumn<QStringList>("argomenti");
        QTest::addColumn<int>("status"); // -1: the windows
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString list = RigaDiComando::aiuto(tabellaFinta);
        QTest::newRow("nothing: the windows") << QStringList() << -1 << QString() << QString();
        // An option with a single dash in first place is left to Qt, so the dispatcher declines
        // with no output.
        QTest::newRow("Qt's own option: the windows") << QStringList{u"-platform"_s, u"offscreen"_s} << -1 << QString()
                                                      << QString();
        QTest::newRow("help") << QStringList{u"--help"_s} << 0 << list << QString();
        // Wrong use puts the reason, an empty line and the whole help on the error stream, and
        // leaves the normal output empty.
        QTest::newRow("unknown option") << QStringList{u"--nessuna"_s, u"x"_s} << 2 << QString()
                                        << u"Opzione sconosciuta: «--nessuna».\n\n"_s + list;
        QTest::newRow("not an option") << QStringList{u"Archivio.mdb"_s} << 2 << QString()
                                       << u"Opzione sconosciuta: «Archivio.mdb».\n\n"_s + list;
        QTest::newRow("option without its command")
            << QStringList{u"--assente"_s} << 2 << QString()
            << u"L'opzione «--assente» non è disponibile in questa versione.\n\n"_s + list;
    }

    void dispatch()
    {
        QFETCH(QStringList, argomenti);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QString scritto;
        QString errori;
        QTextStream outStream(&scritto);
        QTextStream errStream(&errori);
        const std::optional<int> esito = RigaDiComando::esegui(tabellaFinta, argomenti, outStream, errStream);
        outStream.flush();
        errStream.flush();
        // An empty optional means that no command took the line and the windows should open; it is
        // mapped to -1 to fit the table's int column.
        QCOMPARE(esito.value_or(-1), status);
        QCOMPARE(scritto, out);
        QCOMPARE(errori, err);
    }

    void commandGetsWhatFollowsItsOption()
    {
        QString nulla;
        QTextStream stream(&nulla);
        // The list outlives each call, so it is emptied first: a command that never ran would
        // otherwise go unnoticed behind old contents.
        ricevuti.clear();
        // "--due" looks like an option, but it comes after the first one and so must reach the
        // command untouched.
        const QStringList argomenti{u"--finto"_s, u"uno"_s, u"--due"_s};
        QCOMPARE(RigaDiComando::esegui(tabellaFinta, argomenti, stream, stream), 7);
        QCOMPARE(ricevuti, QStringList({u"uno"_s, u"--due"_s}));
    }

    void helpListsEveryOptionWithItsArgumentsAndDescription()
    {
        const QString aiuto = RigaDiComando::aiuto(RigaDiComando::opzioni());
        // Holds each line of the help to 78 characters, counted without the line break.
        for (const QString &riga : aiuto.split(u'\n'))
            QVERIFY2(riga.size() <= 78, qPrintable(riga));
        QStringList nomi;
        for (const RigaDiComando::Opzione &opzione : RigaDiComando::opzioni()) {
            nomi << opzione.nome;
            // An option without arguments would leave a space at the end of its line. trimmed
            // removes it, together with the indent and the line break, and the break is then put
            // back: "  --help \n" becomes "--help\n".
            QVERIFY2(aiuto.contains(u"  %1 %2\n"_s.arg(opzione.nome, opzione.argomenti).trimmed() + u'\n'),
                     qPrintable(opzione.nome));
            // The help wraps long descriptions, so runs of spaces and line breaks are reduced to
            // single spaces on both sides before comparing.
            QVERIFY2(aiuto.simplified().contains(opzione.descrizione.simplified()), qPrintable(opzione.nome));
        }
        // The order counts too: this is the sequence in which the table lists the options.
        QCOMPARE(nomi, QStringList({u"--converti-archivio"_s, u"--importa-fatture"_s, u"--copia-di-sicurezza"_s,
                                     u"--esporta-ics"_s, u"--importa-ics"_s, u"--version"_s, u"--help"_s}));
    }

    void manualPageDescribesEveryOption()
    {
        QFile page(QStringLiteral(TEMPOLIBRIO_RESOURCES "/tempolibrio.1"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(page.readAll());
        for (const RigaDiComando::Opzione &opzione : RigaDiComando::opzioni()) {
            // roff writes a hyphen-minus as "\-".
            const QString inRoff = QString(opzione.nome).replace(u'-', u"\\-"_s);
            // Looks for the name as roff spells it, such as "\-\-help" for "--help".
            QVERIFY2(text.contains(inRoff),
                     qPrintable(opzione.nome + u" is not described in tempolibrio.1"_s));
        }
    }

    void programAnswersFromItsCommandLine_data()
    {
        QTest::addColumn<QStringList>("argomenti");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("version") << QStringList{u"--version"_s} << 0 << u"Tempolibrio " TEMPOLIBRIO_VERSION "\n"_s
                                 << QString();
        // The expected text is built in this process from the real table, and the separate program
        // has to print the same.
        QTest::newRow("help") << QStringList{u"--help"_s} << 0 << RigaDiComando::aiuto(RigaDiComando::opzioni())
                              << QString();
        QTest::newRow("unknown") << QStringList{u"--nessuna"_s} << 2 << QString()
                                 << u"Opzione sconosciuta: «--nessuna».\n\n"_s
                + RigaDiComando::aiuto(RigaDiComando::opzioni());
        // Left over once Qt took its own options: refused before any window.
        QTest::newRow("unknown after Qt's options")
            << QStringList{u"-platform"_s, u"offscreen"_s, u"-x"_s} << 2 << QString()
            << u"Opzione sconosciuta: «-x».\n\n"_s + RigaDiComando::aiuto(RigaDiComando::opzioni());
        // The option is known but its archive is missing, so the command answers with its own
        // usage line and not with the general help.
        QTest::newRow("conversion, wrong use") << QStringList{u"--converti-archivio"_s} << 2 << QString()
                                               << u"Uso: Tempolibrio --converti-archivio ARCHIVIO.mdb [NUOVO]\n"_s;
    }

    void programAnswersFromItsCommandLine()
    {
        QFETCH(QStringList, argomenti);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Esito esito = lancia(argomenti);
        // Qt may say something of its own first (no XDG_RUNTIME_DIR, say).
        QVERIFY2(esito.err.endsWith(err), qPrintable(esito.err));
        QCOMPARE(esito.out, out);
        QCOMPARE(esito.status, status);
    }
};

// Creates no GUI application: the dispatcher works on strings, and the real program runs in a
// process of its own.
QTEST_GUILESS_MAIN(TestRigaDiComando)
#include "tst_rigadicomando.moc"
