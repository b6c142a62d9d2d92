// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/Errors.h"
#include "components/app/GuardedApplication.h"
#include "components/dialogs/FileDialog.h"
#include "components/dialogs/MessageBox.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace Qt::StringLiterals;
using MessageBox::Answer;
using MessageBox::Kind;

// Registers Answer with Qt's meta-type system, so that a test data column can hold it.
Q_DECLARE_METATYPE(MessageBox::Answer)

namespace QTest {
// QCOMPARE uses this to print a differing entry. The copy from qstrdup belongs to the caller,
// which frees it with delete[]. Caption and text go into one arg call, so a percent sign followed
// by a digit in the caption is not taken for a placeholder.
template<>
char *toString(const MessageBox::Shown &s)
{
    return qstrdup(qPrintable(u"{%1, \"%2\", \"%3\"}"_s.arg(int(s.kind)).arg(s.caption, s.text)));
}
}

// Runs under a GuardedApplication (see main below), as the program does.
class tst_MessageBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row, so test mode is back on after
    // realQuestionMapsButtons has turned it off.
    void init()
    {
        MessageBox::setTestMode(true);
        FileDialog::setTestMode(true);
    }

    void recordsEveryKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("expectedCaption");
        for (const Kind kind : {Kind::Information, Kind::Notice, Kind::Error, Kind::Question}) {
            // With no caption given, the box is expected to carry the display name that main sets
            // on the application.
            QTest::addRow("kind %d, default caption", int(kind)) << int(kind) << QString() << u"Tempolibrio"_s;
            QTest::addRow("kind %d, own caption", int(kind)) << int(kind) << u"Attenzione"_s << u"Attenzione"_s;
        }
    }
    void recordsEveryKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(QString, expectedCaption);
        const QString text = u"Scadenza già pagata"_s;
        switch (Kind(kind)) {
        case Kind::Information: MessageBox::information(nullptr, text, caption); break;
        case Kind::Notice: MessageBox::notice(nullptr, text, caption); break;
        case Kind::Error: MessageBox::error(nullptr, text, caption); break;
        case Kind::Question: MessageBox::question(nullptr, text, caption); break;
        }
        QCOMPARE(MessageBox::takeShown(), (QList<MessageBox::Shown>{{Kind(kind), expectedCaption, text}}));
        // The call above already took the entry, so a second one must find nothing: taking also
        // empties the record.
        QVERIFY(MessageBox::takeShown().isEmpty());
    }

    void questionsTakeQueuedAnswersThenNo()
    {
        // Three answers are queued for five questions. The last two find the queue empty and get
        // No, and all five are still recorded.
        MessageBox::setNextAnswers({Answer::Yes, Answer::No, Answer::Yes});
        QList<Answer> got;
        for (int i = 0; i < 5; ++i)
            got.append(MessageBox::question(nullptr, u"Domanda %1"_s.arg(i)));
        QCOMPARE(got, (QList<Answer>{Answer::Yes, Answer::No, Answer::Yes, Answer::No, Answer::No}));
        QCOMPARE(MessageBox::takeShown().size(), 5);
    }

    // The one check on a real box: the buttons it offers map back to the
    // right answer, and leaving it without choosing is a No.
    void realQuestionMapsButtons_data()
    {
        QTest::addColumn<int>("press");
        QTest::addColumn<Answer>("expected");
        QTest::newRow("Yes") << int(QMessageBox::Yes) << Answer::Yes;
        QTest::newRow("No") << int(QMessageBox::No) << Answer::No;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << Answer::No;
        QTest::newRow("Return takes the default") << int(Qt::Key_Return) << Answer::Yes;
    }
    void realQuestionMapsButtons()
    {
        QFETCH(int, press);
        QFETCH(Answer, expected);
        // Only outside test mode does question() open a real box.
        MessageBox::setTestMode(false);
        bool seen = false;
        // Must be queued before question() is called, because that call blocks until the box
        // closes. The timer then fires inside the box's own event loop, while the box is the
        // active modal widget.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            // The checks in this lambda return only from the lambda, so the flag tells the outer
            // function that a box was really found.
            seen = true;
            QCOMPARE(box->icon(), QMessageBox::Question);
            QCOMPARE(box->windowTitle(), u"Tempolibrio"_s);
            QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
            // press holds either a key or a standard button. The two key codes differ from the
            // button codes used in the rows, so one int column serves both.
            if (press == Qt::Key_Escape || press == Qt::Key_Return)
                QTest::keyClick(box, Qt::Key(press));
            else
                box->button(QMessageBox::StandardButton(press))->click();
        });
        const Answer answer = MessageBox::question(nullptr, u"Eliminare la scadenza?"_s);
        QVERIFY(seen);
        QCOMPARE(answer, expected);
    }

    void fileDialogTakesQueuedNames()
    {
        // Open and save dialogs draw from the same queue in the order of filling. The fourth call
        // below finds it empty and gets an empty name, the same result as a cancel.
        FileDialog::setNextFileName(u"/x/Archivio.mdb"_s);
        FileDialog::setNextFileName(QString()); // the user cancels the second time
        FileDialog::setNextFileName(u"/x/Esportate.xls"_s);
        QCOMPARE(FileDialog::getOpenFileName(), u"/x/Archivio.mdb"_s);
        QCOMPARE(FileDialog::getSaveFileName(), QString());
        QCOMPARE(FileDialog::getSaveFileName(), u"/x/Esportate.xls"_s);
        QCOMPARE(FileDialog::getOpenFileName(), QString());
    }

    void handlerExceptionsAreShownAndLoopGoesOn_data()
    {
        QTest::addColumn<int>("thrown");
        QTest::addColumn<QList<MessageBox::Shown>>("expected");
        QTest::newRow("Error")
            << 0 << QList<MessageBox::Shown>{{Kind::Error, u"Tempolibrio"_s, u"Archivio non trovato: «/x/A.mdb»"_s}};
        // SilentAbort ends the handler without a message, so the expected list is empty.
        QTest::newRow("SilentAbort") << 1 << QList<MessageBox::Shown>{};
        QTest::newRow("std::exception")
            << 2 << QList<MessageBox::Shown>{{Kind::Error, u"Tempolibrio"_s, u"boom"_s}};
    }
    void handlerExceptionsAreShownAndLoopGoesOn()
    {
        QFETCH(int, thrown);
        QFETCH(QList<MessageBox::Shown>, expected);
        // Both timers are tied to this local object, so neither can fire once the function has
        // returned.
        QObject context;
        // The exception leaves the handler while the event loop is running. It must end up as a
        // recorded error box, with the message of Error or the what() text of a std::exception.
        QTimer::singleShot(0, &context, [thrown] {
            if (thrown == 0)
                throw Error(u"Archivio non trovato: «/x/A.mdb»"_s);
            if (thrown == 1)
                throw SilentAbort();
            throw std::runtime_error("boom");
        });
        bool laterEventRan = false;
        // Queued after the throwing handler, so once the flag is set the throw has already
        // happened, and the loop is shown to have survived it.
        QTimer::singleShot(0, &context, [&] { laterEventRan = true; });
        // Runs the event loop until the flag is set or the time limit passes; neither timer fires
        // before this.
        QTRY_VERIFY(laterEventRan);
        QCOMPARE(MessageBox::takeShown(), expected);
    }
};

// Written out in place of a QTEST_MAIN macro, which would create a plain application object. The
// application has to exist before any widget, and the result of qExec becomes the exit code,
// nonzero when a test fails.
int main(int argc, char **argv)
{
    GuardedApplication app(argc, argv);
    app.setApplicationDisplayName(u"Tempolibrio"_s);
    tst_MessageBox test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_messagebox.moc"
