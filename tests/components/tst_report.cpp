// SPDX-License-Identifier: GPL-3.0-or-later
#include "PdfText.h"

#include "components/Errors.h"
#include "components/report/ReportEngine.h"
#include "components/report/ReportPreview.h"
#include "components/report/ReportTemplate.h"
#include "components/values/Currency.h"

#include <QBuffer>
#include <QDate>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The directory comes from the build as a string literal and is joined to the file name at compile
// time. Tests using this path read the real template, so a change to its bands, fields or widths
// can break them.
const QString Shipped = QStringLiteral(TEMPOLIBRIO_RESOURCES "/ScadenzeData.fr3");

// Reads a template from memory. The name passed to read() need not exist on disk; it is what error
// messages quote, and the tests look for it there.
ReportTemplate parse(const QByteArray &xml)
{
    QBuffer buffer;
    // The data must be set before the buffer is opened, because QBuffer ignores setData() while
    // open.
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    return ReportTemplate::read(buffer, u"prova.fr3"_s);
}

// Makes a table with the columns the shipped template asks for. Rows get consecutive days from 1
// January 2027, so row 60 falls on 1 March, and the last column stays empty.
ReportTable deadlines(const QList<std::pair<QString, Currency>> &rows)
{
    ReportTable table({u"NomeDestinatario"_s, u"Descrizione"_s, u"Data"_s, u"Importo"_s, u"DataSaldo"_s});
    QDate day(2027, 1, 1);
    for (const auto &[description, amount] : rows) {
        // Values follow the order of the column names given above.
        table.append({u"Rossi"_s, description, day, QVariant::fromValue(amount), QVariant()});
        day = day.addDays(1);
    }
    return table;
}

// Every text the engine draws on a PDF, with the PDF's pixels per millimetre.
struct Drawing
{
    QList<DrawnText> texts;
    double pxPerMm = 0;
    int pages = 0;
};

// Renders the report once to `path` and hands back what the engine said it drew. The observer has
// to be in place before render(), which is when the texts are reported.
Drawing draw(ReportEngine &engine, const QString &path)
{
    Drawing drawing;
    engine.setTextObserver([&](const DrawnText &text) { drawing.texts << text; });
    QPdfWriter pdf(path);
    // The engine's own page goes onto the writer first, since changing it later would not affect
    // the page already begun.
    pdf.setPageLayout(engine.pageLayout());
    // An inch is 25.4 mm, so at 1200 dpi a millimetre is about 47.2 pixels.
    drawing.pxPerMm = pdf.logicalDpiX() / 25.4;
    drawing.pages = engine.render(pdf);
    return drawing;
}

// Whether `text` as drawn stays inside its box, laid out the way `flags` say.
bool fitsItsBox(const Drawing &drawing, const DrawnText &text, int flags)
{
    // Boxes are reported in millimetres, while font metrics work in the device's pixels.
    const double width = text.rect.width() * drawing.pxPerMm;
    // Serves only to give the font metrics a PDF writer's resolution; nothing is painted on it.
    // Metrics for the screen would give other sizes.
    QPdfWriter device(u"/dev/null"_s);
    // The width is the real one, so wrapping happens where it would in the box. The height is
    // practically unlimited, so the result is the height the text needs, to be compared with the
    // box below.
    const QRectF needed = QFontMetricsF(text.font, &device).boundingRect(QRectF(0, 0, width, 1e7), flags, text.text);
    // The small allowance absorbs floating-point rounding when a text fills its box exactly.
    return needed.width() <= width + 1e-6 && needed.height() <= text.rect.height() * drawing.pxPerMm + 1e-6;
}

// Goes through ReportPreview::writePdf(), which supplies the device, so the page count has to come
// out through `pages`. The layout is separate from the engine so that a test can print the same
// report on a different page.
QString renderPdf(const QString &path, const ReportEngine &engine, const QPageLayout &layout, int *pages = nullptr)
{
    ReportPreview::writePdf(path, layout, [&](QPagedPaintDevice &device) {
        const int n = engine.render(device);
        if (pages)
            *pages = n;
    });
    return path;
}

}

// The report template reader and the banded engine, rendered to PDF.
class TestReport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // The expected texts depend on this: dots between thousands, a decimal comma, and dates as
        // day/month/year.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    }

    void faultyTemplatesNameFileAndLine_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("fault");
        const QByteArray head = "<report>\n<band type=\"masterData\" height=\"8\">\n";
        const QByteArray tail = "</band>\n</report>\n";
        QTest::newRow("misspelt attribute") << head + "<text x=\"1\" y=\"1\" widht=\"5\" height=\"5\">a</text>\n" + tail
                                            << 3 << u"«widht»"_s;
        QTest::newRow("missing attribute") << head + "<field x=\"1\" y=\"1\" width=\"5\" height=\"5\"/>\n" + tail << 3
                                           << u"manca l'attributo «name»"_s;
        QTest::newRow("number that is not one") << head + "<line x=\"1\" y=\"uno\" width=\"5\"/>\n" + tail << 3
                                                << u"«uno»"_s;
        QTest::newRow("unknown colour") << head + "<rect x=\"0\" y=\"0\" width=\"5\" height=\"5\" fill=\"#GG0000\"/>\n" + tail
                                        << 3 << u"«#GG0000»"_s;
        QTest::newRow("unknown element") << head + "<image x=\"0\"/>\n" + tail << 3 << u"<image>"_s;
        QTest::newRow("object outside a band") << QByteArray("<report>\n<line x=\"1\" y=\"1\" width=\"5\"/>\n</report>")
                                               << 2 << u"<line> non può stare in <report>"_s;
        QTest::newRow("band twice") << head + "</band>\n<band type=\"masterData\" height=\"8\"/>\n</report>"
                                    << 4 << u"due volte"_s;
        // That a band is lacking is known only when the report ends, so the line expected is that
        // of the closing tag.
        QTest::newRow("no master band") << QByteArray("<report>\n<band type=\"pageHeader\" height=\"8\"/>\n</report>")
                                        << 3 << u"masterData"_s;
        QTest::newRow("broken XML") << head + "<text x=\"1\" y=\"1\" width=\"5\" height=\"5\">a</txet>\n" + tail << 3
                                    << u"XML non valido"_s;
        QTest::newRow("text loose in a band") << head + "Importo\n" + tail << 3 << u"testo fuori posto"_s;
    }

    void faultyTemplatesNameFileAndLine()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, line);
        QFETCH(QString, fault);
        // File, line and fault are checked apart, so a failure shows which of them the message
        // lost. The fault is a fragment, which leaves the wording around it free to change.
        try {
            parse(xml);
            QFAIL("the template was accepted");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(u"«prova.fr3»"_s), qPrintable(e.message()));
            QVERIFY2(e.message().contains(u"riga %1:"_s.arg(line)), qPrintable(e.message()));
            QVERIFY2(e.message().contains(fault), qPrintable(e.message()));
        }
    }

    void missingTemplateNamesTheFile()
    {
        try {
            // The directory is temporary and no test writes a template into it. The message must
            // quote the bare file name, since the opening quote comes right before it, with no
            // path between.
            ReportTemplate::load(m_dir.filePath(u"ScadenzeData.fr3"_s));
            QFAIL("a missing template was loaded");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(u"«ScadenzeData.fr3»"_s), qPrintable(e.message()));
        }
    }

    void shippedTemplateHasItsBands()
    {
        const ReportTemplate layout = ReportTemplate::load(Shipped);
        QCOMPARE(layout.bands.size(), 5);
        // A4 upright, in millimetres.
        QCOMPARE(layout.pageSize, QSizeF(210, 297));
        const ReportBand *master = layout.band(ReportBand::Kind::MasterData);
        QVERIFY(master);
        QStringList fields;
        // Each object adds an entry, even one without a field, so adding, removing or reordering
        // objects in this band changes the list.
        for (const ReportObject &o : master->objects)
            fields << o.field;
        QCOMPARE(fields, (QStringList{u"NomeDestinatario"_s, u"Descrizione"_s, u"Data"_s, u"Importo"_s, u"DataSaldo"_s}));
    }

    void pagesCarryHeadersFootersAndWrappedText()
    {
        const ReportTemplate layout = ReportTemplate::load(Shipped);
        QList<std::pair<QString, Currency>> rows;
        // The closing word shows that the end of a wrapped text was printed and not just its first
        // lines.
        const QString longText = u"Una descrizione molto lunga che non sta in una riga sola "_s.repeated(4) + u"FINE"_s;
        // Rows 10, 20 and so on to 60 get the long text followed by their number, such as FINE10.
        // The others read Rata 1, Rata 2 and so on, and row i is worth i thousand.
        for (int i = 1; i <= 60; ++i)
            rows.append({i % 10 == 0 ? longText + QString::number(i) : u"Rata %1"_s.arg(i),
                         Currency::fromInteger(i * 1000)});
        const ReportTable data = deadlines(rows);
        ReportEngine engine(layout, data);
        int pageCount = 0;
        const QString pdf = renderPdf(m_dir.filePath(u"lunga.pdf"_s), engine, engine.pageLayout(), &pageCount);
        // From here on the checks use the text read back from the PDF, one entry per page, rather
        // than what the engine reports.
        PDF_PAGES_OR_SKIP(pages, pdf);

        QCOMPARE(pages.size(), pageCount);
        QVERIFY(pageCount >= 2);
        QVERIFY(pages[0].contains(u"Elenco delle scadenze"_s));
        for (int p = 0; p < pages.size(); ++p) {
            QVERIFY2(pages[p].contains(u"Data Scadenza"_s), qPrintable(u"no header on page %1"_s.arg(p + 1)));
            // The title belongs to the first page alone, while the column headings checked above
            // repeat on each page.
            QVERIFY(!(p > 0 && pages[p].contains(u"Elenco delle scadenze"_s)));
            // The page number is the page's last text.
            QCOMPARE(pages[p].trimmed().split(u'\n').last().trimmed(), QString::number(p + 1));
        }
        const QString all = pages.join(u'\n');
        // The space after the number keeps Rata 1 from being found inside Rata 10.
        for (int i = 1; i <= 60; ++i)
            QVERIFY2(all.contains(i % 10 == 0 ? u"FINE%1"_s.arg(i) : u"Rata %1 "_s.arg(i)),
                     qPrintable(u"row %1 is missing"_s.arg(i)));
        // 1 + 2 + ... + 60 thousands, after the last row.
        QVERIFY(pages.last().contains(u"1.830.000,00"_s));
        // The total ends in 30.000,00 and so cannot be mistaken for row 60's amount; the
        // comparison sets the last row against the total.
        QVERIFY(pages.last().indexOf(u"1.830.000,00"_s) > pages.last().indexOf(u"60.000,00"_s));
        QVERIFY(all.contains(u"01/01/2027"_s));

        // The same rows with short descriptions need fewer pages, and a
        // lower page fewer still: the layout follows the page.
        QList<std::pair<QString, Currency>> shortRows = rows;
        // Only the descriptions change. With the same number of rows and the same amounts, any
        // saving in pages comes from rows that no longer wrap.
        for (auto &row : shortRows)
            row.first = u"Rata"_s;
        const ReportTable shortData = deadlines(shortRows);
        // An engine is tied to its table when constructed, so other data takes another engine.
        ReportEngine shortEngine(layout, shortData);
        int shortPages = 0;
        renderPdf(m_dir.filePath(u"corta.pdf"_s), shortEngine, shortEngine.pageLayout(), &shortPages);
        QVERIFY(shortPages < pageCount);
        // A copy is turned, and the same engine then renders again on it. A4 on its side is 210 mm
        // high instead of 297, so fewer rows fit on a page.
        QPageLayout landscape = shortEngine.pageLayout();
        landscape.setOrientation(QPageLayout::Landscape);
        int landscapePages = 0;
        renderPdf(m_dir.filePath(u"orizzontale.pdf"_s), shortEngine, landscape, &landscapePages);
        QVERIFY(landscapePages > shortPages);
    }

    void textTallerThanAPageStaysAboveTheFooter()
    {
        const ReportTemplate layout = ReportTemplate::load(Shipped);
        // The 3000 words cannot fit on one page. The short rows before and after show where the
        // engine breaks around such a row.
        const ReportTable data = deadlines({{u"prima"_s, Currency()},
                                            {u"parola "_s.repeated(3000) + u"ULTIMA"_s, Currency()},
                                            {u"dopo"_s, Currency()}});
        ReportEngine engine(layout, data);
        // In millimetres from the top, like the boxes the observer receives.
        const double footerTop = 297 - 20 - layout.band(ReportBand::Kind::PageFooter)->height;
        QList<DrawnText> drawn;
        engine.setTextObserver([&](const DrawnText &text) { drawn << text; });
        // The PDF is thrown away; the test uses what the observer records and the page count.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setPageLayout(engine.pageLayout());
        const int pages = engine.render(pdf);

        QCOMPARE(pages, 3);
        QStringList pageOf;
        for (const DrawnText &text : std::as_const(drawn)) {
            // Notes the first five letters and the page, so the long text becomes "parol 2".
            if (text.objectField == u"Descrizione"_s)
                pageOf << u"%1 %2"_s.arg(text.text.left(5)).arg(text.page);
            // Texts that start at or below this height belong to the footer itself and are passed
            // over. The others must also end above it.
            if (text.rect.top() < footerTop)
                QVERIFY2(text.rect.bottom() <= footerTop + 1e-9, qPrintable(text.text.left(20)));
        }
        // The long row starts on a fresh page and is drawn once, not carried over to a further
        // page, and the next row starts on page 3.
        QCOMPARE(pageOf, (QStringList{u"prima 1"_s, u"parol 2"_s, u"dopo 3"_s}));
    }

    void ruleColoursOnlyItsObject()
    {
        const ReportTemplate layout = ReportTemplate::load(Shipped);
        // Two negatives, a positive and a zero, adding up to -12 + 250 + 0 - 1000 = -762. The
        // amounts differ from each other and from the total because the colours are looked up by
        // drawn text.
        const ReportTable data = deadlines({{u"a"_s, Currency::fromInteger(-12)},
                                            {u"b"_s, Currency::fromInteger(250)},
                                            {u"c"_s, Currency()},
                                            {u"d"_s, Currency::fromInteger(-1000)}});
        ReportEngine engine(layout, data);
        // The program supplies the rule under a name and the template says which objects use it.
        // The function gets the value and the object's own colour, and returning that colour
        // leaves the object as it was.
        engine.setRule(u"negativoInRosso"_s, [](const QVariant &value, const QColor &color) {
            // A default Currency is zero, and the comparison is strict, so a zero amount stays
            // black.
            return value.value<Currency>() < Currency() ? QColor(Qt::red) : color;
        });
        QHash<QString, QColor> colours;
        engine.setTextObserver([&](const DrawnText &drawn) {
            // The total is drawn from the same field, so it lands in this table too.
            if (drawn.objectField == u"Importo"_s)
                colours.insert(drawn.text, drawn.color);
        });
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setPageLayout(engine.pageLayout());
        engine.render(pdf);

        // A text that was not drawn would give an invalid colour, which equals neither red nor
        // black, so these checks also prove the amounts were printed.
        QCOMPARE(colours.value(u"-12,00"_s), QColor(Qt::red));
        QCOMPARE(colours.value(u"-1.000,00"_s), QColor(Qt::red));
        QCOMPARE(colours.value(u"250,00"_s), QColor(Qt::black));
        QCOMPARE(colours.value(u"0,00"_s), QColor(Qt::black));
        // The total is negative but has no rule.
        QCOMPARE(colours.value(u"-762,00"_s), QColor(Qt::black));
    }

    // The counterparty of 40 characters wraps within its column; an amount
    // and a total wider than theirs are drawn smaller, every digit there.
    void longNamesAndBigAmountsAreDrawnWholeInTheirColumns()
    {
        const ReportTemplate layout = ReportTemplate::load(Shipped);
        const QString name = u"Società Agricola Cooperativa del Mugello"_s;
        // Guards the test's own premise, should the name be edited.
        QCOMPARE(name.size(), 40);
        ReportTable data({u"NomeDestinatario"_s, u"Descrizione"_s, u"Data"_s, u"Importo"_s, u"DataSaldo"_s});
        // Chosen so that the sum gains a digit: with the 2.351,32 of the next row it comes to
        // -100.000.000.002.350,32, wider than either amount.
        data.append({name, u"Rata"_s, QDate(2027, 1, 1), QVariant::fromValue(*Currency::parse(u"-99.999.999.999.999"_s)),
                     QVariant()});
        data.append({u"Rossi"_s, u"Rata"_s, QDate(2027, 1, 2), QVariant::fromValue(*Currency::parse(u"-2.351,32"_s)),
                     QVariant()});
        ReportEngine engine(layout, data);
        const QString pdf = m_dir.filePath(u"larghi.pdf"_s);
        const Drawing drawing = draw(engine, pdf);

        QHash<QString, QStringList> texts;
        for (const DrawnText &text : drawing.texts) {
            texts[text.objectField] << text.text;
            // These two columns may wrap and gain height; the rest must fit on a single line.
            // Measuring them all with wrapping would let an overlong amount pass as two lines.
            const bool grows = text.objectField == u"NomeDestinatario"_s || text.objectField == u"Descrizione"_s;
            QVERIFY2(fitsItsBox(drawing, text, grows ? Qt::TextWordWrap : Qt::TextSingleLine),
                     qPrintable(u"«%1» (%2 pt) does not fit %3 mm"_s.arg(text.text)
                                    .arg(text.font.pointSizeF())
                                    .arg(text.rect.width())));
        }
        // Exact texts, so a name cut short or an amount missing digits fails even if it fits its
        // box.
        QCOMPARE(texts.value(u"NomeDestinatario"_s), (QStringList{name, u"Rossi"_s}));
        // The two rows in order, then the total.
        QCOMPARE(texts.value(u"Importo"_s),
                 (QStringList{u"-99.999.999.999.999,00"_s, u"-2.351,32"_s, u"-100.000.000.002.350,32"_s}));
        // The box checks above come first because they do not depend on reading the PDF back.
        PDF_PAGES_OR_SKIP(pages, pdf);
        QCOMPARE(pages.size(), 1);
        QVERIFY2(pages[0].contains(u"-99.999.999.999.999,00"_s), qPrintable(pages[0]));
        QVERIFY2(pages[0].contains(u"-100.000.000.002.350,32"_s), qPrintable(pages[0]));
    }

    // Whatever the template, no text runs out of its box: plain text ends in
    // "…", figures shrink, a growing text breaks even inside a long word.
    void textsStayInTheirBoxes_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("drawn");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("smaller"); // only figures change size, and only when they must
        // Left without its closing bracket so that a row can add attributes before ending the
        // element. The box is 20 mm by 5 mm.
        const QByteArray plain = R"(<field name="Valore" x="0" y="0" width="20" height="5")";
        QTest::newRow("text fits") << plain + "/>" << QVariant(u"Rossi"_s) << u"Rossi"_s << int(Qt::TextSingleLine) << false;
        // Here "…" is not the full text expected but a sign to the test to check for a shortened
        // beginning.
        QTest::newRow("text too long") << plain + "/>" << QVariant(u"Rossi Bianchi Verdi e Figli"_s) << u"…"_s
                                       << int(Qt::TextSingleLine) << false;
        QTest::newRow("number") << plain + R"( format="number" decimals="2" align="right"/>)" << QVariant(1234567890123.0)
                                << u"1.234.567.890.123,00"_s << int(Qt::TextSingleLine) << true;
        // No format is given: a Currency is recognised by its type and gets its two decimals and
        // separators.
        QTest::newRow("amount") << plain + "/>" << QVariant::fromValue(Currency::fromInteger(-123456789012))
                                << u"-123.456.789.012,00"_s << int(Qt::TextSingleLine) << true;
        // Just 8 mm wide. A date counts as a figure and shrinks, as one cut short could be read as
        // another date.
        QTest::newRow("date in a narrow box") << QByteArray(R"(<field name="Valore" x="0" y="0" width="8" height="5"/>)")
                                              << QVariant(QDate(2027, 12, 31)) << u"31/12/2027"_s
                                              << int(Qt::TextSingleLine) << true;
        // There is no space to break at, so the fit is measured with breaks allowed between any
        // two characters. The box grows downwards and the font keeps its size.
        QTest::newRow("growing, one long word") << plain + R"( grow="true"/>)"
                                                << QVariant(u"IT60X0542811101000000123456"_s)
                                                << u"IT60X0542811101000000123456"_s << int(Qt::TextWrapAnywhere) << false;
    }

    void textsStayInTheirBoxes()
    {
        QFETCH(QByteArray, object);
        QFETCH(QVariant, value);
        QFETCH(QString, drawn);
        QFETCH(int, flags);
        QFETCH(bool, smaller);
        // With a single band, a single object and a single row, exactly one text should be drawn,
        // which the size check below relies on.
        const ReportTemplate layout = parse("<report><band type=\"masterData\" height=\"6\">" + object + "</band></report>");
        ReportTable data({u"Valore"_s});
        data.append({value});
        ReportEngine engine(layout, data);
        const Drawing drawing = draw(engine, m_dir.filePath(u"scatola.pdf"_s));
        QCOMPARE(drawing.texts.size(), 1);
        const DrawnText &text = drawing.texts.first();
        if (drawn == u"…"_s) {
            // Without its last character, the "…", the text must be the start of the value, so
            // nothing else was altered.
            QVERIFY2(text.text.endsWith(u"…"_s) && value.toString().startsWith(text.text.chopped(1)),
                     qPrintable(text.text));
        } else {
            QCOMPARE(text.text, drawn);
        }
        QVERIFY2(fitsItsBox(drawing, text, flags), qPrintable(u"%1 pt"_s.arg(text.font.pointSizeF())));
        // None of the templates above sets a font size, so text that was not shrunk is at least 10
        // pt.
        QCOMPARE(text.font.pointSizeF() < 10, smaller);
    }

    void fieldTheDataLacksIsRefused()
    {
        const ReportTemplate layout = ReportTemplate::load(Shipped);
        // Has two of the five fields the template prints and no rows at all, so the refusal cannot
        // depend on reaching a row that needs the missing columns.
        const ReportTable data({u"Data"_s, u"Importo"_s});
        const ReportEngine engine(layout, data);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        QVERIFY_THROWS_EXCEPTION(Error, engine.render(pdf));
    }

    // A chart drawn by the program where the template places it, on the
    // first page only when it sits in the title; one nobody draws is refused
    // before anything is printed.
    void pictureIsDrawnInItsBox()
    {
        // The printable height is 297 - 10 - 10 = 277 mm. The title and two rows take 60 + 100 +
        // 100 = 260, leaving 17, so the third row needs a second page.
        const ReportTemplate layout = parse(
            "<report><page width=\"210\" height=\"297\" left=\"10\" top=\"10\" right=\"10\" bottom=\"10\"/>"
            "<band type=\"reportTitle\" height=\"60\"><picture name=\"grafico\" x=\"5\" y=\"10\" width=\"100\" height=\"40\"/></band>"
            "<band type=\"masterData\" height=\"100\"><field name=\"Descrizione\" x=\"0\" y=\"0\" width=\"50\" height=\"5\"/></band>"
            "</report>");
        const ReportTable data = deadlines({{u"a"_s, Currency()}, {u"b"_s, Currency()}, {u"c"_s, Currency()}});
        ReportEngine engine(layout, data);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setPageLayout(engine.pageLayout());
        // No picture is registered yet. The same writer is used again below, so the refusal has to
        // come before the engine starts painting on it.
        QVERIFY_THROWS_EXCEPTION(Error, engine.render(pdf));

        QList<QRectF> boxes;
        // The program's function receives the painter and the box in device pixels; here it just
        // records the box.
        engine.setPicture(u"grafico"_s, [&](QPainter &, const QRectF &box) { boxes << box; });
        const int pages = engine.render(pdf);
        QVERIFY(pages >= 2);
        // Two or more pages but one call, since the title is printed once.
        QCOMPARE(boxes.size(), 1);
        const double pxPerMm = pdf.logicalDpiX() / 25.4;
        QCOMPARE(qRound(boxes[0].width() / pxPerMm), 100);
        QCOMPARE(qRound(boxes[0].height() / pxPerMm), 40);
        // The position counts from the printable area: 5 and 10 as written in the template, with
        // the 10 mm margins not added.
        QCOMPARE(qRound(boxes[0].left() / pxPerMm), 5);
        QCOMPARE(qRound(boxes[0].top() / pxPerMm), 10);
    }
};

// Fonts and their metrics need a GUI application, so the guiless main would not do here.
QTEST_MAIN(TestReport)
#include "tst_report.moc"
