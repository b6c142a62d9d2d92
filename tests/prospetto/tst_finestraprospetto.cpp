// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveFixture.h"
#include "components/app/DefaultApplication.h"
#include "components/dialogs/FileDialog.h"
#include "components/dialogs/MessageBox.h"
#include "components/helpers/XlsReaders.h"
#include "components/report/ReportPreview.h"
#include "editing/CurrencyBox.h"
#include "prospetto/FinestraProspetto.h"
#include "prospetto/GraficoCassa.h"
#include "prospetto/ModelloProspetto.h"
#include "prospetto/VistaGrafico.h"
#include "store/DatiAzienda.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QJsonDocument>
#include <QPdfWriter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The name that assistive technology reads for the widget itself, as opposed to that of a separate
// label.
QString nomeAccessibile(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

// What a screen reader says a control is: the label that names it.
QString etichettaDi(QWidget *widget)
{
    // Follows the label relation from the control to the widget that names it. An empty result
    // means that no label is tied to the control, which makes the comparison in the test fail
    // instead of crashing.
    const auto relazioni = QAccessible::queryAccessibleInterface(widget)->relations(QAccessible::Label);
    return relazioni.isEmpty() ? QString() : relazioni.first().first->text(QAccessible::Name);
}

// The displayed texts of row r from left to right, so that a whole row can be compared at once.
QStringList riga(const QAbstractItemModel &modello, int r)
{
    QStringList testi;
    for (int c = 0; c < modello.columnCount(); ++c)
        testi << modello.index(r, c).data().toString();
    return testi;
}

}

// The outlook's window: its controls, the table and chart that follow the
// deadlines, the balance kept in the archive, the export and the print.
class TestFinestraProspetto : public QObject
{
    Q_OBJECT

    std::unique_ptr<ArchiveFixture> m_archivio;
    // Works on the archive's data through a plain pointer, so it must go before m_archivio.
    std::unique_ptr<FinestraProspetto> m_finestra;

    FinestraProspetto &finestra() { return *m_finestra; }

private Q_SLOTS:
    // As the program sets it on a system without a language of its own.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); }

    // Sets up an overdue credit and two January movements of opposite sign. The amounts are in
    // ten-thousandths of a euro. The tests below rely on these three figures and on the window
    // starting with months and a horizon of 12.
    void init()
    {
        m_archivio = std::make_unique<ArchiveFixture>(); // today is Wednesday 16 December 2026
        const qint64 rossi = m_archivio->addCounterparty(u"Rossi"_s);
        m_archivio->addDeadline(QDate(2026, 12, 1), rossi, 1000000);    // overdue credit, 100
        m_archivio->addDeadline(QDate(2027, 1, 10), rossi, 2500000);    // 250 in January
        m_archivio->addDeadline(QDate(2027, 1, 20), rossi, -4000000);   // a debit of 400 in January
        m_archivio->data->movimenti()->first();
        m_finestra = std::make_unique<FinestraProspetto>(m_archivio->data.get());
        m_finestra->show();
    }

    // The window goes first because it still refers to the archive's data.
    void cleanup()
    {
        m_finestra.reset();
        m_archivio.reset();
    }

    // Combo boxes and the balance box take their name from a label, while the check box and the
    // buttons carry their own text. For the table and the chart only the presence of a name is
    // checked.
    void controlsAreNamedAndStartAsDesigned()
    {
        QCOMPARE(finestra().windowTitle(), u"Prospetto di cassa"_s);
        QCOMPARE(etichettaDi(finestra().Periodo), u"Periodo"_s);
        QCOMPARE(etichettaDi(finestra().Orizzonte), u"Orizzonte"_s);
        QCOMPARE(etichettaDi(finestra().Visualizza), u"Visualizza"_s);
        QCOMPARE(etichettaDi(finestra().SaldoIniziale), u"Saldo iniziale"_s);
        QCOMPARE(nomeAccessibile(finestra().IncludiSaldate), u"Includi le scadenze saldate"_s);
        QCOMPARE(nomeAccessibile(finestra().Esporta), u"Esporta..."_s);
        QCOMPARE(nomeAccessibile(finestra().Stampa), u"Stampa..."_s);
        QVERIFY(!nomeAccessibile(finestra().Tabella).isEmpty());
        QVERIFY(!nomeAccessibile(finestra().Grafico).isEmpty());

        QCOMPARE(finestra().Periodo->currentText(), u"Mese"_s);
        QCOMPARE(finestra().Orizzonte->currentText(), u"12"_s);
        QCOMPARE(finestra().Visualizza->currentText(), u"Tutte le scadenze"_s);
        QVERIFY(!finestra().IncludiSaldate->isChecked());
        QStringList orizzonti;
        for (int i = 0; i < finestra().Orizzonte->count(); ++i)
            orizzonti << finestra().Orizzonte->itemText(i);
        QCOMPARE(orizzonti, (QStringList{u"3"_s, u"6"_s, u"12"_s, u"24"_s}));
    }

    void theTableShowsTheFiguresUnderItsHeaders()
    {
        // Keeps checking the model's consistency through the changes of period, horizon and view
        // below, and reports a breach as a test failure.
        QAbstractItemModelTester tester(finestra().Modello, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QHeaderView *intestazione = finestra().Tabella->horizontalHeader();
        QStringList titoli;
        for (int c = 0; c < intestazione->count(); ++c)
            titoli << finestra().Modello->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titoli, (QStringList{u"Periodo"_s, u"Incassi"_s, u"Pagamenti"_s, u"Saldo del periodo"_s,
                                      u"Saldo progressivo"_s}));
        const ModelloProspetto &modello = *finestra().Modello;
        // The overdue row plus the 12 months of the horizon.
        QCOMPARE(modello.rowCount(), 13);
        // The overdue amount opens the running balance, as no starting balance has been set.
        QCOMPARE(riga(modello, 0), (QStringList{u"Scaduto"_s, u"100,00"_s, u"0,00"_s, u"100,00"_s, u"100,00"_s}));
        QCOMPARE(riga(modello, 1).first(), u"dicembre 2026"_s);
        // January gives 250 - 400 = -150, which takes the running balance from 100 to -50.
        QCOMPARE(riga(modello, 2),
                 (QStringList{u"gennaio 2027"_s, u"250,00"_s, u"400,00"_s, u"-150,00"_s, u"-50,00"_s}));
        // A running balance below zero is written in red.
        QCOMPARE(modello.index(2, ModelloProspetto::SaldoProgressivo).data(Qt::ForegroundRole).value<QBrush>().color(),
                 QColor(Qt::red));

        finestra().Periodo->setCurrentIndex(2); // quarters
        finestra().Orizzonte->setCurrentIndex(0); // 3
        // The overdue row and three quarters. Row 1 is the quarter that holds today, so row 2 is
        // the first of 2027.
        QCOMPARE(modello.rowCount(), 4);
        QCOMPARE(riga(modello, 2).first(), u"1° trimestre 2027"_s);
        // Both January movements fall in this quarter: 100 + 250 - 400 = -50.
        QCOMPARE(riga(modello, 2).last(), u"-50,00"_s);
        finestra().Visualizza->setCurrentIndex(2); // debits only
        QCOMPARE(riga(modello, 0).at(1), u"0,00"_s);
        // With the credits of 100 and 250 left out, only the debit of 400 remains in the running
        // balance.
        QCOMPARE(riga(modello, 2).last(), u"-400,00"_s);
    }

    // Another PC's change reaches the list's cursor; the figures follow once
    // the events are through, however many rows came in.
    void figuresFollowTheListsDeadlines()
    {
        const qint64 chiave = m_archivio->addDeadline(QDate(2027, 1, 30), 1, 500000);
        // The refresh is deferred to the event loop, so the check is retried until it has run: 250
        // + 50 = 300.
        QTRY_COMPARE(riga(*finestra().Modello, 2).at(1), u"300,00"_s);
        // Raises the new deadline from 50 to 150, which brings January's receipts to 400.
        m_archivio->changeAmount(chiave, 1500000);
        QTRY_COMPARE(riga(*finestra().Modello, 2).at(1), u"400,00"_s);
        // The chart draws the same figures.
        QCOMPARE(finestra().Grafico->grafico().voci().at(2).cifre.incassi, Currency::fromInteger(400));

        // The list's print narrows the cursor for a moment: the outlook keeps the whole rows.
        TableCursor *movimenti = m_archivio->data->movimenti();
        movimenti->setFilterText(u"Importo < 0"_s);
        movimenti->setFiltered(true);
        // Gives the event loop time for a refresh to happen, if the filter had caused one.
        QTest::qWait(50);
        // Figures taken from the filtered cursor would show 0,00 here, since only debits pass the
        // filter.
        QCOMPARE(riga(*finestra().Modello, 2).at(1), u"400,00"_s);
        movimenti->setFiltered(false);
    }

    // Follows the balance both ways: from the box into the archive and the table, then from the
    // archive back into the box. Text that is not an amount must change nothing in the archive.
    void theStartingBalanceIsKeptInTheArchive()
    {
        // Drops messages left from before, so that the later count covers this test alone.
        MessageBox::takeShown();
        CurrencyBox *saldo = finestra().SaldoIniziale;
        saldo->setText(u"1.000,50"_s);
        // Setting the text from code does not end an edit, so the signal is sent by hand.
        Q_EMIT saldo->editingFinished();
        // 1000,50 euro times 10000 units.
        QCOMPARE(DatiAzienda::leggi(*m_archivio->data->connessione()).saldoIniziale, Currency::fromUnits(10005000));
        // The starting balance is added to the overdue credit: 1000,50 + 100 = 1100,50.
        QCOMPARE(riga(*finestra().Modello, 0).last(), u"1.100,50"_s);

        saldo->setText(u"mille"_s);
        Q_EMIT saldo->editingFinished();
        // One message for the unreadable amount, and the stored balance below is still the former
        // one.
        QCOMPARE(MessageBox::takeShown().size(), 1);
        QCOMPARE(DatiAzienda::leggi(*m_archivio->data->connessione()).saldoIniziale, Currency::fromUnits(10005000));

        // Written on another PC: read again with the list.
        DatiAzienda altrove;
        altrove.saldoIniziale = Currency::fromInteger(-2000);
        // Goes straight to the archive, so the window learns of it only through rileggi().
        altrove.scriviSaldoIniziale(*m_archivio->data->connessione());
        finestra().rileggi();
        // -2000 + 100 = -1900, and the box must show the new balance too.
        QCOMPARE(riga(*finestra().Modello, 0).last(), u"-1.900,00"_s);
        QCOMPARE(saldo->amount(), std::optional<Currency>(Currency::fromInteger(-2000)));
    }

    // Picks a period once with the mouse on the chart and once with the keyboard in the table.
    // Both must reach the same callback, with the period's first and last day and the current
    // view.
    void aColumnOfTheChartOrTableIsPicked()
    {
        QList<std::tuple<QDate, QDate, int>> scelte;
        finestra().mostraPeriodo = [&](const QDate &dal, const QDate &al, int visualizza) {
            scelte.append({dal, al, visualizza});
        };
        VistaGrafico *grafico = finestra().Grafico;
        // A known size, so that the search for the column below can run over fixed coordinates.
        grafico->resize(800, 300);
        // The middle of the third column (January), wherever the axis' marks end.
        int x = 0;
        // Stops at the left edge of column 2, or at 800 if it is not found, which the next check
        // catches.
        while (x < 800 && grafico->colonnaIn(QPoint(x, 150)) != 2)
            ++x;
        QVERIFY(x < 800);
        // Five pixels further in, to be clear of the column's edge.
        QTest::mouseClick(grafico, Qt::LeftButton, {}, QPoint(x + 5, 150));
        // Changed between the two picks, so that the second must report view 1 and the first 0.
        finestra().Visualizza->setCurrentIndex(1);
        // Moves to the overdue row; one step down is then December, the first real month.
        QTest::keyClick(finestra().Tabella, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(finestra().Tabella, Qt::Key_Down);
        QTest::keyClick(finestra().Tabella, Qt::Key_Return);
        QCOMPARE(scelte.size(), 2);
        QCOMPARE(scelte[0], std::make_tuple(QDate(2027, 1, 1), QDate(2027, 1, 31), 0));
        // The whole month, although today is already the 16th.
        QCOMPARE(scelte[1], std::make_tuple(QDate(2026, 12, 1), QDate(2026, 12, 31), 1));
        // The corner lies outside the columns.
        QCOMPARE(grafico->colonnaIn(QPoint(2, 2)), -1);
    }

    // Exports three times, with the extension of the chosen name deciding the format, and looks
    // into each file.
    void exportWritesTheTableOrTheChart()
    {
        QStringList aperti;
        // Records the files instead of starting the programs that would open them.
        DefaultApplication::setOpener([&](const QString &file) {
            aperti << file;
            return true;
        });
        FileDialog::setTestMode(true);
        // A failed check returns early from the test, so the shared settings are restored by a
        // guard.
        const auto ripristina = qScopeGuard([] {
            DefaultApplication::setOpener({});
            FileDialog::setTestMode(false);
        });
        const QString cartella = m_archivio->folder();
        // One name for each of the three clicks below, used in this order.
        for (const QString &nome : {u"cassa.xls"_s, u"cassa.png"_s, u"cassa.pdf"_s})
            FileDialog::setNextFileName(cartella + u"/"_s + nome);
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(finestra().Esporta, Qt::LeftButton);
        QCOMPARE(aperti, (QStringList{cartella + u"/cassa.xls"_s, cartella + u"/cassa.png"_s, cartella + u"/cassa.pdf"_s}));

        const QImage immagine(cartella + u"/cassa.png"_s);
        QVERIFY(!immagine.isNull());
        // A point at the top centre, away from the drawing, shows that the background is painted
        // white and not left transparent.
        QCOMPARE(immagine.pixelColor(immagine.width() / 2, 2), QColor(Qt::white));
        QFile pdf(cartella + u"/cassa.pdf"_s);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");

        QString manca;
        // Comes last, so the image and PDF are still checked on a machine where the spreadsheet
        // cannot be read back and the test is skipped.
        const QJsonArray fogli = XlsReaders::readWithXlrd(cartella + u"/cassa.xls"_s, &manca);
        if (!manca.isEmpty())
            QSKIP(qPrintable(manca));
        const QString foglio = QString::fromUtf8(QJsonDocument(fogli).toJson(QJsonDocument::Compact));
        // The number entry proves that January's -150 was written as a numeric cell and not as
        // formatted text.
        QVERIFY2(foglio.contains(u"\"Saldo progressivo\""_s) && foglio.contains(u"\"gennaio 2027\""_s)
                     && foglio.contains(u"[\"number\",-150,"_s),
                 qPrintable(foglio));
    }

    void printShowsTheChartAndTableInThePreview()
    {
        QString titolo;
        QByteArray stampato;
        // Draws into memory what the preview would show. The PDF writer is declared after its
        // buffer, so it is destroyed first and finishes writing while the buffer still exists.
        ReportPreview::setTestHandler([&](const QString &t, const QPageLayout &layout, const ReportPreview::Render &render) {
            titolo = t;
            QBuffer buffer(&stampato);
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter pdf(&buffer);
            pdf.setPageLayout(layout);
            render(pdf);
        });
        // Captures the current folder now, before the test changes it twice.
        const auto ripristina = qScopeGuard([previous = QDir::currentPath()] {
            ReportPreview::setTestHandler({});
            QDir::setCurrent(previous);
        });
        // The report template is looked up in the current folder, here the one with the resources.
        QDir::setCurrent(QStringLiteral(TEMPOLIBRIO_RESOURCES));
        MessageBox::takeShown();
        QTest::mouseClick(finestra().Stampa, Qt::LeftButton);
        QVERIFY(MessageBox::takeShown().isEmpty());
        QCOMPARE(titolo, u"Prospetto di cassa"_s);
        QVERIFY(stampato.startsWith("%PDF-"));

        // A missing template names itself and nothing is shown.
        titolo.clear();
        // This folder holds no template, so the second click has to end in a message.
        QDir::setCurrent(m_archivio->folder());
        QTest::mouseClick(finestra().Stampa, Qt::LeftButton);
        // Cleared before the click, so a text here would mean that the preview had been opened.
        QVERIFY(titolo.isEmpty());
        const QList<MessageBox::Shown> detti = MessageBox::takeShown();
        QCOMPARE(detti.size(), 1);
        QVERIFY2(detti[0].text.contains(u"ProspettoCassa.fr3"_s), qPrintable(detti[0].text));
    }

    // Each row gives the range of the data and the marks expected. The marks reach outwards to
    // round values, so -1200 to 3100 becomes -2000 to 4000 in steps of 1000.
    void axisMarksAreRoundAndHoldZero_data()
    {
        QTest::addColumn<double>("minimo");
        QTest::addColumn<double>("massimo");
        QTest::addColumn<QList<double>>("tacche");
        QTest::newRow("positivi") << 0.0 << 930.0 << QList<double>{0, 200, 400, 600, 800, 1000};
        QTest::newRow("a cavallo dello zero") << -1200.0 << 3100.0 << QList<double>{-2000, -1000, 0, 1000, 2000, 3000, 4000};
        // The axis runs up to zero although the data ends at -1000.
        QTest::newRow("solo negativi") << -45000.0 << -1000.0 << QList<double>{-50000, -40000, -30000, -20000, -10000, 0};
        // An empty range still gets two marks, so the axis never has zero length.
        QTest::newRow("niente") << 0.0 << 0.0 << QList<double>{0, 1};
        QTest::newRow("pochi euro") << 0.0 << 2.0 << QList<double>{0, 1, 2};
    }

    void axisMarksAreRoundAndHoldZero()
    {
        QFETCH(double, minimo);
        QFETCH(double, massimo);
        QFETCH(QList<double>, tacche);
        const QList<double> ottenute = GraficoCassa::tacche(minimo, massimo);
        // Compared first, because the loop indexes both lists.
        QCOMPARE(ottenute.size(), tacche.size());
        // The marks are computed in floating point, hence a tolerance instead of equality.
        for (int i = 0; i < tacche.size(); ++i)
            QVERIFY2(qAbs(ottenute[i] - tacche[i]) < 1e-9, qPrintable(QString::number(ottenute[i])));
    }
};

QTEST_MAIN(TestFinestraProspetto)
#include "tst_finestraprospetto.moc"
