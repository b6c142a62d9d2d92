// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveFixture.h"

#include "components/Errors.h"
#include "components/app/DefaultApplication.h"
#include "components/dialogs/FileDialog.h"
#include "components/dialogs/MessageBox.h"
#include "copie/CopieDiSicurezza.h"
#include "copie/FinestraCopie.h"
#include "copie/VistaCopia.h"
#include "store/Schema.h"

#include <QAbstractItemModelTester>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using MessageBox::Answer;

namespace {

// Runs the backup window, and the read-only view of one copy, against an archive built anew for
// each test. init puts two deadlines into a first copy and then adds a third to the live archive
// alone, so a count of 2 or 3 tells which data is being looked at. Buttons are really clicked,
// while the folder dialog and the message boxes answer from values queued beforehand. Results are
// read back from the list, from the settings object and from the database itself.
QByteArray hashOf(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

}

// The window "Copie di sicurezza" and the read-only view of a copy.
class TestFinestraCopie : public QObject
{
    Q_OBJECT

    std::unique_ptr<ArchiveFixture> f;
    // Shared with copie: folder and rotation changes made in the window are read back from here,
    // so it has to outlive copie.
    ImpostazioniCopie impostazioni;
    std::unique_ptr<CopieDiSicurezza> copie;

    // Counts with SQL on the archive's own connection, so neither a filter nor stale rows in the
    // movimenti cursor can affect the result.
    qint64 deadlines()
    {
        QSqlQuery q(f->data->connessione()->database());
        q.exec(u"SELECT count(*) FROM Movimenti"_s);
        q.next();
        return q.value(0).toLongLong();
    }

    // Texts of one top-level item by column: 0 is the time, 1 the reason, 3 the number of
    // deadlines. The item must exist, as topLevelItem gives null outside the range.
    QStringList row(const QTreeWidget *list, int i)
    {
        QStringList texts;
        for (int c = 0; c < list->columnCount(); ++c)
            texts << list->topLevelItem(i)->text(c);
        return texts;
    }

private Q_SLOTS:
    // Dates and amounts are compared as Italian text, such as 12.345,00, whatever the locale of
    // the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); }

    void init()
    {
        f = std::make_unique<ArchiveFixture>();
        FileDialog::setTestMode(true);
        impostazioni = {};
        copie = std::make_unique<CopieDiSicurezza>(impostazioni, f->folder());
        // Looks up f->data at each call, so f has to be alive as long as copie can call this;
        // cleanup therefore resets copie first.
        copie->archivio = [this] { return f->data->archivioInUso(); };
        const qint64 who = f->addCounterparty(u"Rossi"_s);
        // Amounts are counted in ten-thousandths: 123450000 is shown as 12.345,00 and -5000 as
        // -0,50.
        f->addDeadline(QDate(2026, 12, 1), who, 123450000);
        f->addDeadline(QDate(2026, 12, 2), who, -5000);
        copie->copiaAdesso(u"copia giornaliera"_s);
        // An hour passes so that later copies carry a later time than the first; the list puts the
        // newest on row 0.
        f->clock.moveTo(Clock::now().addSecs(3600));
        f->addDeadline(QDate(2026, 12, 3), who, 10000);
    }

    void cleanup()
    {
        copie.reset();
        f.reset();
        FileDialog::setTestMode(false);
        // opensTheFolder installs an opener that refers to its own local variable; clearing it
        // here works even if that test stops early.
        DefaultApplication::setOpener({});
    }

    void listsTheCopiesAndMakesOne()
    {
        FinestraCopie finestra(copie.get(), f->data.get());
        QCOMPARE(finestra.Cartella->text(), f->file(u"Copie di sicurezza"_s));
        QCOMPARE(finestra.ElencoCopie->topLevelItemCount(), 1);
        QCOMPARE(row(finestra.ElencoCopie, 0).mid(0, 2), (QStringList{u"16/12/2026 09:30:00"_s, u"copia giornaliera"_s}));
        QCOMPARE(row(finestra.ElencoCopie, 0)[3], u"2"_s);
        QTest::mouseClick(finestra.CreaCopia, Qt::LeftButton);
        QCOMPARE(finestra.ElencoCopie->topLevelItemCount(), 2);
        QCOMPARE(row(finestra.ElencoCopie, 0)[1], u"copia manuale"_s);
        // The manual copy comes first and counts 3, as it was made after the third deadline was
        // added.
        QCOMPARE(row(finestra.ElencoCopie, 0)[3], u"3"_s);
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.startsWith(u"Copia di sicurezza creata:"_s));
    }

    void restoreAsksThenReplaces()
    {
        FinestraCopie finestra(copie.get(), f->data.get());
        finestra.ElencoCopie->setCurrentItem(finestra.ElencoCopie->topLevelItem(0));
        MessageBox::setNextAnswers({Answer::No});
        QTest::mouseClick(finestra.Ripristina, Qt::LeftButton);
        // After No nothing has happened yet: all three deadlines remain and no extra copy was
        // made.
        QCOMPARE(deadlines(), 3);
        QCOMPARE(finestra.ElencoCopie->topLevelItemCount(), 1);

        MessageBox::setNextAnswers({Answer::Yes});
        QTest::mouseClick(finestra.Ripristina, Qt::LeftButton);
        QCOMPARE(deadlines(), 2);
        // The open cursor has to show the restored rows too, not just the database file.
        QCOMPARE(f->data->movimenti()->recordCount(), 2);
        // The archive about to be replaced is copied first, so the list grows to two and the new
        // row holds the 3 deadlines that the restore took away.
        QCOMPARE(finestra.ElencoCopie->topLevelItemCount(), 2);
        QCOMPARE(row(finestra.ElencoCopie, 0)[1], u"prima del ripristino"_s);
        QCOMPARE(row(finestra.ElencoCopie, 0)[3], u"3"_s);
        const auto shown = MessageBox::takeShown();
        // The question answered No, the question answered Yes, then the result.
        QCOMPARE(shown.size(), 3);
        QVERIFY(shown[0].text.startsWith(u"Ripristinare l'archivio dalla copia del 16/12/2026 09:30:00?"_s));
        QCOMPARE(shown[2].text, u"L'archivio è stato ripristinato dalla copia del 16/12/2026 09:30:00."_s);
    }

    void anotherFolderAndOtherNumbersAreSaved()
    {
        int salvate = 0;
        FinestraCopie finestra(copie.get(), f->data.get());
        finestra.salvaImpostazioni = [&] { ++salvate; };
        FileDialog::setNextFileName(f->file(u"chiavetta"_s));
        QTest::mouseClick(finestra.findChild<QPushButton *>(u"CambiaCartella"_s), Qt::LeftButton);
        QCOMPARE(impostazioni.cartella, f->file(u"chiavetta"_s));
        QCOMPARE(finestra.Cartella->text(), f->file(u"chiavetta"_s));
        // The new folder holds no copies, so there is nothing to restore and the button is off.
        QCOMPARE(finestra.ElencoCopie->topLevelItemCount(), 0);
        QVERIFY(!finestra.Ripristina->isEnabled());
        QCOMPARE(salvate, 1);
        // Cancelling the folder dialog changes nothing.
        QTest::mouseClick(finestra.findChild<QPushButton *>(u"CambiaCartella"_s), Qt::LeftButton);
        QCOMPARE(impostazioni.cartella, f->file(u"chiavetta"_s));
        QCOMPARE(salvate, 1);

        finestra.Ultime->setValue(3);
        finestra.Mensili->setValue(24);
        // Setting the two numbers saves nothing by itself; this call stores both at once, so
        // salvate goes from 1 to 2.
        finestra.rotazioneCambiata();
        // 3 and 24 are the numbers just set; 14 and 30 belong to the fields left alone.
        QCOMPARE(impostazioni.rotazione, (BackupPolicy{3, 14, 24, 30}));
        QCOMPARE(salvate, 2);
    }

    void opensTheFolder()
    {
        QString aperta;
        DefaultApplication::setOpener([&](const QString &path) {
            aperta = path;
            return true;
        });
        FinestraCopie finestra(copie.get(), f->data.get());
        QTest::mouseClick(finestra.ApriCartella, Qt::LeftButton);
        QCOMPARE(aperta, f->file(u"Copie di sicurezza"_s));
    }

    // Looking at a copy changes neither the copy nor the archive.
    void aCopyLookedAtReadOnly()
    {
        const QString copia = copie->cartellaCopie().copie().first().percorso;
        // Hashed before the view opens and again after the inner block has destroyed it, so a
        // write made on closing would show as well.
        const QByteArray prima = hashOf(copia);
        {
            VistaCopia vista(copia, u"Copia"_s);
            QAbstractItemModel *model = vista.tabella()->model();
            // Checks the model for consistency while it is attached.
            QAbstractItemModelTester tester(model);
            QCOMPARE(model->rowCount(), 2);
            QCOMPARE(model->index(0, 0).data().toString(), u"01/12/2026"_s);
            QCOMPARE(model->index(0, 2).data().toString(), u"Rossi"_s);
            QCOMPARE(model->index(0, 3).data().toString(), u"12.345,00"_s);
            QCOMPARE(model->index(1, 3).data().toString(), u"-0,50"_s);
            QCOMPARE(model->index(0, 4).data().toString(), u"No"_s);
            QVERIFY(vista.tabella()->editTriggers() == QAbstractItemView::NoEditTriggers);
        }
        QCOMPARE(hashOf(copia), prima);
        QCOMPARE(deadlines(), 3);
        // A copy that does not exist must throw, not open as an empty view.
        QVERIFY_THROWS_EXCEPTION(Error, VistaCopia(f->file(u"nessuna.mdb"_s), u"Copia"_s));
    }
};

QTEST_MAIN(TestFinestraCopie)
#include "tst_finestracopie.moc"
