// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveFixture.h"
#include "PdfText.h"

#include "components/Errors.h"
#include "components/datagrid/DataGridView.h"
#include "components/report/ReportPreview.h"
#include "list/ElencoScadenze.h"
#include "list/FiltroScadenze.h"
#include "list/StampaScadenze.h"
#include "store/Schema.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPdfWriter>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Schema::Campo;

// The print command of the deadline list, its preview replaced by a PDF.
class TestStampaScadenze : public QObject
{
    Q_OBJECT

    std::unique_ptr<ArchiveFixture> f;
    // Built over the data of f, so it is declared after it and cleanup() resets it first.
    std::unique_ptr<DataGridView> m_grid;
    QString m_formerFolder;
    int m_previews = 0;
    // Taken inside the preview handler, while the print command is still running; afterwards the
    // filter is already off again.
    bool m_filteredDuringPreview = false;

    // Adds a deadline with an amount in whole euros, then edits the same row to give it a
    // description. A valid settled date also marks it as settled; the default null date leaves it
    // open.
    void add(const QDate &due, qint64 who, qint64 amount, const QString &description, const QDate &settled = {})
    {
        // Currency counts ten-thousandths, so -12 is stored as -120000 units.
        f->addDeadline(due, who, amount * 10000);
        TableCursor *t = f->data->movimenti();
        // addDeadline() leaves the cursor on the row it has just posted, so this edit needs no
        // search.
        t->edit();
        t->setValue(Descrizione, description);
        if (settled.isValid()) {
            t->setValue(Saldata, true);
            t->setValue(DataSaldo, settled);
        }
        t->post();
    }

    // Replaces the grid's conditions with those the filter panel would give on a fixed day. Since
    // it clears the list first, a test that wants a filter row condition adds it afterwards and
    // applies the conditions again.
    void applyPanel(bool hideSettled)
    {
        FiltroScadenze::StatoPannello stato;
        stato.nonChiusi = hideSettled;
        m_grid->conditions().clear();
        for (const GridCondition &c : FiltroScadenze::condizioni(stato, QDate(2026, 12, 16)))
            m_grid->conditions().add(c);
        m_grid->applyConditions();
    }

    // The text of the printed pages, joined.
    std::optional<QString> print()
    {
        // Stays empty when the PDF's text cannot be extracted, which the callers turn into a skip.
        std::optional<QString> text;
        const QString pdf = f->file(u"stampa.pdf"_s);
        ReportPreview::setTestHandler([&](const QString &, const QPageLayout &layout, const ReportPreview::Render &render) {
            ++m_previews;
            // Read here because the command takes the filter off before it returns.
            m_filteredDuringPreview = f->data->movimenti()->isFiltered();
            ReportPreview::writePdf(pdf, layout, render);
        });
        StampaScadenze::stampa(nullptr, f->data.get(), m_grid->conditions());
        // One string for all pages lets a test compare positions with indexOf() even across a page
        // break.
        if (const auto pages = pdfPages(pdf))
            text = pages->join(u'\n');
        return text;
    }

private Q_SLOTS:
    void init()
    {
        // The expected texts, such as 1.250,00, use Italian separators.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        f = std::make_unique<ArchiveFixture>();
        m_formerFolder = QDir::currentPath();
        // The template is looked up by its bare file name, so a copy goes into the fixture's
        // folder, which then becomes the current one. A test can delete this copy without touching
        // the resource.
        QVERIFY(QFile::copy(QStringLiteral(TEMPOLIBRIO_RESOURCES "/ScadenzeData.fr3"), f->file(StampaScadenze::FileModello)));
        QDir::setCurrent(f->folder());
        const qint64 rossi = f->addCounterparty(u"Rossi"_s);
        const qint64 bianchi = f->addCounterparty(u"Bianchi"_s);
        const qint64 azzurri = f->addCounterparty(u"Azzurri"_s);
        // Four open deadlines and a settled one. Three share 5 January, and they are entered in
        // neither name nor description order, so insertion order cannot pass for the print's
        // sorting.
        add(QDate(2027, 3, 10), rossi, -12, u"Affitto"_s);
        add(QDate(2027, 1, 5), bianchi, 1250, u"Fattura"_s);
        add(QDate(2027, 2, 1), rossi, 500, u"Saldata"_s, QDate(2026, 12, 1));
        add(QDate(2027, 1, 5), azzurri, 250, u"Zeta"_s);
        add(QDate(2027, 1, 5), azzurri, 100, u"Alfa"_s);
        m_grid = std::make_unique<DataGridView>();
        ElencoScadenze::configura(m_grid.get(), f->data.get());
        m_previews = 0;
    }

    void cleanup()
    {
        ReportPreview::setTestHandler({});
        // The process leaves the fixture's folder before the fixture itself goes.
        QDir::setCurrent(m_formerFolder);
        m_grid.reset();
        f.reset();
    }

    // Sorts the grid by descending amount, which would put Fattura first, and checks that the
    // print still follows the due dates.
    void printsWhatTheListShowsByDueDate()
    {
        applyPanel(true);
        // The list in another order than the print's.
        m_grid->setSortColumn(u"cxGrid1DBImiporto"_s, Qt::DescendingOrder);
        const auto text = print();
        if (!text)
            QSKIP("pdftotext (poppler-utils) is not installed");
        QCOMPARE(m_previews, 1);
        // The filter was on while the preview ran, and the next check wants it off again after the
        // command.
        QVERIFY(m_filteredDuringPreview);
        QVERIFY(!f->data->movimenti()->isFiltered());

        QVERIFY(!text->contains(u"Saldata"_s));
        // Within 5 January the two Azzurri rows come before Bianchi's Fattura, and Alfa before
        // Zeta by description. Affitto, due in March, is last.
        const QStringList order{u"Alfa"_s, u"Zeta"_s, u"Fattura"_s, u"Affitto"_s};
        for (int i = 1; i < order.size(); ++i)
            QVERIFY2(text->indexOf(order[i - 1]) < text->indexOf(order[i]), qPrintable(*text));
        QVERIFY(text->contains(u"05/01/2027"_s));
        QVERIFY(text->contains(u"-12,00"_s));
        QVERIFY(text->contains(u"1.250,00"_s));
        // The total of the open rows: 100 + 250 + 1250 - 12 = 1588. The settled 500 is left out.
        QVERIFY(text->contains(u"1.588,00"_s));
    }

    // Keeps settled deadlines in the panel and narrows by name in the filter row, so only Rossi's
    // two rows should be printed.
    void filterRowConditionIsPrintedToo()
    {
        applyPanel(false);
        m_grid->conditions().add({FiltroScadenze::ColonnaNome, GridCondition::Operator::Like, u"ross"_s, u"ross"_s,
                                  GridCondition::Origin::FilterRow});
        m_grid->applyConditions();
        const auto text = print();
        if (!text)
            QSKIP("pdftotext (poppler-utils) is not installed");
        QVERIFY(!text->contains(u"Fattura"_s));
        QVERIFY(text->contains(u"Affitto"_s));
        QVERIFY(text->contains(u"Saldata"_s));
        QVERIFY(text->contains(u"01/12/2026"_s));
        // Rossi's rows add up to 500 - 12 = 488, the settled one included.
        QVERIFY(text->contains(u"488,00"_s));
        QVERIFY(!f->data->movimenti()->isFiltered());
    }

    // Renders a single negative row and watches each text as it is drawn, because colour and
    // weight do not show in the text extracted from a PDF.
    void onlyADeadlineBelowZeroIsRed()
    {
        applyPanel(true);
        m_grid->conditions().add({FiltroScadenze::ColonnaNome, GridCondition::Operator::Like, u"ross"_s, u"ross"_s,
                                  GridCondition::Origin::FilterRow});
        QList<DrawnText> drawn;
        // The engine as the command prepares it, over the rows it copies.
        f->data->movimenti()->setFilterText(m_grid->conditions().toFilterText());
        f->data->movimenti()->setFiltered(true);
        // The copy has to be taken while the filter is on. It keeps its one row, Rossi's open -12,
        // after the filter is switched off.
        const ReportTable rows = StampaScadenze::copiaScadenze(f->data.get());
        f->data->movimenti()->setFiltered(false);
        QCOMPARE(rows.rowCount(), 1);
        ReportEngine engine(ReportTemplate::load(StampaScadenze::FileModello), rows);
        StampaScadenze::preparaMotore(engine);
        // Set before render(), which is when the texts are reported.
        engine.setTextObserver([&](const DrawnText &text) { drawn << text; });
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        engine.render(pdf);

        QList<std::pair<bool, QColor>> amounts; // bold (the total), colour
        for (const DrawnText &text : std::as_const(drawn))
            if (text.text == u"-12,00"_s)
                amounts.append({text.font.bold(), text.color});
        // With one row the total is also -12,00, so the same text is drawn twice: red and regular
        // in the row, black and bold in the total.
        QCOMPARE(amounts, (QList<std::pair<bool, QColor>>{{false, QColor(Qt::red)}, {true, QColor(Qt::black)}}));
    }

    void amountColours_data()
    {
        QTest::addColumn<Currency>("amount");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("below zero") << Currency::fromInteger(-12) << QColor(Qt::red);
        // With 10000 units to the euro, -100 units is -0,01.
        QTest::newRow("a hundredth below zero") << Currency::fromUnits(-100) << QColor(Qt::red);
        // The list marks amounts below one euro, zero among them; the print only those below zero.
        QTest::newRow("zero, red in the list") << Currency() << QColor(Qt::black);
        QTest::newRow("above zero") << Currency::fromInteger(250) << QColor(Qt::black);
    }

    // Black is passed in as the normal colour, and an amount that is not negative must give it
    // back.
    void amountColours()
    {
        QFETCH(Currency, amount);
        QFETCH(QColor, colour);
        QCOMPARE(StampaScadenze::coloreImporto(QVariant::fromValue(amount), Qt::black), colour);
    }

    void missingTemplatePrintsNothing()
    {
        // Removes the copy in the current folder; init() makes a new one for the next test.
        QVERIFY(QFile::remove(StampaScadenze::FileModello));
        applyPanel(true);
        ReportPreview::setTestHandler([&](const QString &, const QPageLayout &, const ReportPreview::Render &) {
            ++m_previews;
        });
        try {
            StampaScadenze::stampa(nullptr, f->data.get(), m_grid->conditions());
            // Reached only if the command did not throw.
            QFAIL("printed without a template");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(u"«ScadenzeData.fr3»"_s), qPrintable(e.message()));
        }
        QCOMPARE(m_previews, 0);
        // The error must not leave the shared cursor filtered either.
        QVERIFY(!f->data->movimenti()->isFiltered());
    }
};

QTEST_MAIN(TestStampaScadenze)
#include "tst_stampascadenze.moc"
