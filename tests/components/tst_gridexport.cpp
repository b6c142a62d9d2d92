// SPDX-License-Identifier: GPL-3.0-or-later
#include "GridTables.h"
#include "XlsReaders.h"
#include "components/Clock.h"
#include "components/Errors.h"
#include "components/app/DefaultApplication.h"
#include "components/datagrid/DataGridView.h"
#include "components/datagrid/GridExport.h"
#include "components/dialogs/FileDialog.h"
#include "components/dialogs/MessageBox.h"
#include "components/recordstore/Connection.h"
#include "components/recordstore/TableCursor.h"

#include <QDir>
#include <QHeaderView>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace Qt::StringLiterals;
using namespace GridTables;

// A grid written out as it is shown: its rows, columns, groups and types.
class TestGridExport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Filled by openArchive in init() along with the two cursors, so none of the three can be used
    // outside a test's init() and cleanup().
    std::unique_ptr<Connection> m_connection;
    TableCursor *m_entries = nullptr;
    TableCursor *m_parties = nullptr;
    // Shows m_entries. Members are destroyed in reverse order of declaration, so declaring it
    // after m_connection makes the view go first even when cleanup() has not run.
    std::unique_ptr<DataGridView> m_view;
    // Paths the opener received, in order. init() empties the list, so each test sees just its
    // own.
    QStringList m_opened;
    bool m_opens = true; // whether the desktop has a program for the file

    void addEntry(int type, const QVariant &date, const QString &text, const QVariant &party, const char *value,
                  bool settled)
    {
        GridTables::appendEntry(m_entries, type, date, text, party, value, settled);
        m_entries->post();
    }

    // The workbook's first sheet as xlrd reads it; skips the test when xlrd is absent.
    QJsonObject readBack(const QString &path)
    {
        QString missing;
        const QJsonArray sheets = XlsReaders::readWithXlrd(path, &missing);
        // The reason travels back as a lone "missing" key, because QSKIP only leaves the function
        // it stands in. Each caller has to look for that key before comparing anything.
        if (!missing.isEmpty())
            return QJsonObject{{u"missing"_s, missing}};
        return sheets.isEmpty() ? QJsonObject() : sheets[0].toObject();
    }

    static QJsonArray rows(const QJsonObject &sheet) { return sheet[u"rows"_s].toArray(); }

    // A row as [kind, value] pairs joined in text, for comparing whole rows.
    static QString rowText(const QJsonObject &sheet, int row)
    {
        QStringList cells;
        // A cell is an array of kind, value, number format and bold flag, and only the first two
        // go into the text. The row must exist, so tests check or loop over the row count first.
        for (const QJsonValue &cell : rows(sheet)[row].toArray()) {
            const QJsonArray c = cell.toArray();
            const QJsonValue v = c[1];
            // QString::number ignores the Italian default locale and keeps six significant digits:
            // -75.5 gives "-75.5", while 1234567 would give "1.23457e+06". Test amounts have to
            // stay short.
            const QString value = v.isDouble() ? QString::number(v.toDouble())
                                : v.isBool()   ? QString(v.toBool() ? u"true"_s : u"false"_s)
                                               : v.toString();
            cells << c[0].toString() + u':' + value;
        }
        return cells.join(u" | "_s);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        Clock::setFixedNow(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
        MessageBox::setTestMode(true);
        FileDialog::setTestMode(true);
        // Stands in for the desktop: the path is recorded and m_opens decides whether opening
        // succeeds.
        DefaultApplication::setOpener([this](const QString &path) {
            m_opened << path;
            return m_opens;
        });
    }

    void cleanupTestCase()
    {
        Clock::setFixedNow({});
        // The opener captures this, so it has to be removed before the test object goes away.
        DefaultApplication::setOpener({});
    }

    void init()
    {
        QVERIFY(GridTables::openArchive(m_dir.filePath(u"export.db"_s), entriesTable(), m_connection, m_parties, m_entries));
        // Type 0 is shown as Entrata and 1 as Uscita. Party 1 has two entries, which the grouping
        // test sums, and the fourth entry has neither date nor party, to cover empty cells.
        addEntry(0, QDate(2026, 12, 16), u"Affitto dicembre"_s, 1, "500", false);
        addEntry(1, QDate(2026, 12, 14), u"Bolletta luce è più cara"_s, 2, "-75.5", true);
        addEntry(1, QDate(2026, 12, 21), u"Affitto garage"_s, 1, "-0.5", false);
        addEntry(0, QVariant(), u"L'acqua 💧"_s, QVariant(), "5", true);
        addEntry(1, QDate(2027, 1, 10), u"Assicurazione"_s, 3, "-1200", false);

        m_view = std::make_unique<DataGridView>();
        GridTables::addEntryColumns(*m_view, m_parties);
        m_view->setDataSet(m_entries);
        // The row order expected in the tests comes from this sort: Affitto dicembre, Affitto
        // garage, Assicurazione, Bolletta, L'acqua.
        m_view->setSortColumn(u"cxDescrizione"_s);
        m_view->resize(700, 400);
        // Messages and opened paths are counted from here, so anything left by the setup is
        // dropped.
        MessageBox::takeShown();
        m_opened.clear();
    }

    void cleanup()
    {
        // The view goes before the connection, since it still shows a table opened with it.
        m_view.reset();
        m_connection.reset();
        // Answers a failed test left unused would otherwise be taken by the next one.
        MessageBox::setNextAnswers({});
        MessageBox::takeShown();
        FileDialog::setTestMode(true);
    }

    void xlsFileName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text file") << u"/tmp/EsportaScadenze.txt"_s << u"/tmp/EsportaScadenze.xls"_s;
        QTest::newRow("no extension") << u"EsportaScadenze"_s << u"EsportaScadenze.xls"_s;
        QTest::newRow("upper case") << u"/tmp/Elenco.XLS"_s << u"/tmp/Elenco.xls"_s;
        // Only the last suffix is replaced, so "scadenze.2026.csv" keeps its ".2026".
        QTest::newRow("dots in the name") << u"/tmp/scadenze.2026.csv"_s << u"/tmp/scadenze.2026.xls"_s;
        // A dot counts only after the last slash; otherwise "v1.2/Elenco" would be cut inside the
        // folder name.
        QTest::newRow("dot in the folder only") << u"/tmp/v1.2/Elenco"_s << u"/tmp/v1.2/Elenco.xls"_s;
        // A leading dot belongs to the name and does not start a suffix, so ".elenco" gains ".xls"
        // instead of being replaced by it.
        QTest::newRow("hidden file") << u"/tmp/.elenco"_s << u"/tmp/.elenco.xls"_s;
    }

    void xlsFileName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, expected);
        QCOMPARE(GridExport::xlsFileName(chosen), expected);
    }

    void writesTheShownRowsAndColumnsInTheirTypes()
    {
        // One row filtered out, one column hidden and one moved: the sheet follows the grid.
        m_view->conditions().add(u"cxDescrizione"_s, GridCondition::Operator::NotEqual, u"Assicurazione"_s);
        m_view->applyConditions();
        m_view->setColumnVisible(u"cxSaldata"_s, false);
        QHeaderView *header = m_view->treeView()->header();
        // moveSection takes visual positions, so logical column 3, Destinatario, is translated
        // first. It then leads every row of the sheet.
        header->moveSection(header->visualIndex(3), 0);

        const QString path = m_dir.filePath(u"plain.xls"_s);
        GridExport::writeFile(*m_view, u"Scadenze"_s, path);
        const QJsonObject sheet = readBack(path);
        if (sheet.contains(u"missing"_s))
            QSKIP(qPrintable(sheet[u"missing"_s].toString()));

        QCOMPARE(sheet[u"name"_s].toString(), u"Scadenze"_s);
        // The header plus four of the five entries. This comes before the row comparisons because
        // a failing QCOMPARE leaves the test, and the rows indexed below must exist.
        QCOMPARE(rows(sheet).size(), 5);
        QCOMPARE(rowText(sheet, 0), u"text:Destinatario | text:Tipo | text:Data | text:Descrizione | text:Importo"_s);
        QCOMPARE(rowText(sheet, 1), u"text:Rossi Mario | text:Entrata | date:2026-12-16T00:00:00 | text:Affitto dicembre | number:500"_s);
        QCOMPARE(rowText(sheet, 2), u"text:Rossi Mario | text:Uscita | date:2026-12-21T00:00:00 | text:Affitto garage | number:-0.5"_s);
        QCOMPARE(rowText(sheet, 3), u"text:Bianchi Anna | text:Uscita | date:2026-12-14T00:00:00 | text:Bolletta luce è più cara | number:-75.5"_s);
        // A null date and a null party become empty cells, not empty texts. The drop lies outside
        // the basic plane and takes two UTF-16 units, so it also checks that such pairs survive.
        QCOMPARE(rowText(sheet, 4), u"empty: | text:Entrata | empty: | text:L'acqua 💧 | number:5"_s);
        QCOMPARE(rows(sheet)[1].toArray()[4].toArray()[2].toString(), u"#,##0.00"_s);
        // One outline level per sheet row, header included; without groups all are 0.
        QCOMPARE(sheet[u"levels"_s].toArray(), QJsonArray({0, 0, 0, 0, 0}));
    }

    void aCollapsedGroupKeepsItsRowAndSumButNotItsRows()
    {
        m_view->setColumnVisible(u"cxTipo"_s, false);
        m_view->setGroupIndex(u"cxDestinatario"_s, 0);
        m_view->setGroupSum(u"cxImporto"_s);
        m_view->expandAll();
        DataGridModel *model = m_view->model();
        QModelIndex rossi;
        // The group is found by its key, party 1, and not by position, which depends on how the
        // groups are ordered.
        for (int group = 0; group < model->rowCount(); ++group)
            if (model->index(group, 0).data(DataGridModel::GroupKeyRole).toString() == u"1"_s)
                rossi = model->index(group, 0);
        QVERIFY(rossi.isValid());
        m_view->treeView()->collapse(rossi);

        const QString path = m_dir.filePath(u"grouped.xls"_s);
        GridExport::writeFile(*m_view, u"Scadenze"_s, path);
        const QJsonObject sheet = readBack(path);
        if (sheet.contains(u"missing"_s))
            QSKIP(qPrintable(sheet[u"missing"_s].toString()));

        QStringList written;
        // Starts at 1 to leave out the header.
        for (int row = 1; row < rows(sheet).size(); ++row)
            written << rowText(sheet, row);
        // The grouping column leaves the rows; the group's caption takes the first cell.
        QVERIFY2(written.contains(u"text:Destinatario: Rossi Mario (2) | empty: | number:499.5 | empty:"_s),
                 qPrintable(written.join(u'\n')));
        // Both entries of Rossi, and no others, begin with "Affitto", so the word may not appear
        // at all.
        QVERIFY(!written.join(u'\n').contains(u"Affitto"_s));
        QVERIFY(written.join(u'\n').contains(u"text:Assicurazione"_s));
        // Seven rows: four group rows, plus one entry each under Bianchi, Verdi and the group
        // without a party.
        QCOMPARE(written.size(), 2 + 4 + 1); // the groups of Bianchi, Verdi and none open
        const QJsonArray levels = sheet[u"levels"_s].toArray();
        for (int row = 1; row < rows(sheet).size(); ++row) {
            const bool groupRow = rows(sheet)[row].toArray()[2].toArray()[3].toBool(); // group rows are bold
            // Levels include the header, so both arrays share the same row index. Group rows sit
            // at 0 and the entries below them at 1.
            QCOMPARE(levels[row].toInt(), groupRow ? 0 : 1);
        }
    }

    void stoppingLeavesNoFile()
    {
        // m_dir outlives the single test, so the name must be one no other test writes; otherwise
        // the check for absence would mean nothing.
        const QString path = m_dir.filePath(u"stopped.xls"_s);
        QVERIFY_THROWS_EXCEPTION(SilentAbort, GridExport::writeFile(*m_view, u"Scadenze"_s, path,
                                                                    [](int, int) { return false; }));
        QVERIFY(!QFile::exists(path));
    }

    void aChangeOfTheRowsDuringTheExportStopsIt()
    {
        // Progress lets events through; a row arriving then must not leave a sheet of mixed rows.
        for (int i = 0; i < 260; ++i)
            addEntry(0, QDate(2027, 2, 1), u"Rata %1"_s.arg(i), 1, "10", false);
        const QString path = m_dir.filePath(u"changed.xls"_s);
        // Lets the callback add a single row however often it is called. It returns true each
        // time, so the stop must come from the export noticing the change and not from the caller.
        bool added = false;
        QVERIFY_THROWS_EXCEPTION(Error, GridExport::writeFile(*m_view, u"Scadenze"_s, path, [&](int, int) {
            if (!added)
                addEntry(0, QDate(2027, 3, 1), u"Arrivata adesso"_s, 2, "1", false);
            added = true;
            return true;
        }));
        QVERIFY(!QFile::exists(path));
    }

    void theCommand_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("xlsExists");
        QTest::addColumn<QList<MessageBox::Answer>>("answers");
        QTest::addColumn<bool>("written");
        // Counts every message box shown, so 0 also means no notice appeared.
        QTest::addColumn<int>("questions");

        using A = MessageBox::Answer;
        QTest::newRow("cancelled") << QString() << false << QList<A>{} << false << 0;
        QTest::newRow("text name") << u"EsportaScadenze.txt"_s << false << QList<A>{} << true << 0;
        // No question for a name chosen as it is. The two cases below ask because the workbook to
        // be replaced is not the name that was chosen.
        QTest::newRow("xls name, file there") << u"EsportaScadenze.xls"_s << true << QList<A>{} << true << 0;
        QTest::newRow("text name, workbook there, replace") << u"EsportaScadenze.txt"_s << true << QList<A>{A::Yes} << true << 1;
        QTest::newRow("text name, workbook there, keep") << u"EsportaScadenze.txt"_s << true << QList<A>{A::No} << false << 1;
    }

    void theCommand()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, xlsExists);
        QFETCH(QList<MessageBox::Answer>, answers);
        QFETCH(bool, written);
        QFETCH(int, questions);

        // A folder for each case, because the cases share file names and one result would
        // otherwise count as the next one's existing workbook.
        QTemporaryDir dir;
        const QString xls = dir.filePath(u"EsportaScadenze.xls"_s);
        if (xlsExists) {
            QFile old(xls);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // A recognisable old content, to tell a kept file from a replaced one. The file is
            // closed at the end of this block, before the export runs.
            old.write("vecchio");
        }
        if (!chosen.isEmpty())
            FileDialog::setNextFileName(dir.filePath(chosen));
        MessageBox::setNextAnswers(answers);

        const QString result = GridExport::run(*m_view, m_view.get(), u"EsportaScadenze"_s, u"Scadenze"_s);

        // The path returned is that of the workbook written, even when a .txt name was chosen;
        // cancelling or refusing gives an empty string.
        QCOMPARE(result, written ? xls : QString());
        QCOMPARE(m_opened, written ? QStringList{xls} : QStringList{});
        QCOMPARE(MessageBox::takeShown().size(), questions);
        QFile file(xls);
        // A file that cannot be opened reads as empty, which is what the cancelled case expects.
        const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (written)
            QVERIFY(content.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")));
        else
            QCOMPARE(content, xlsExists ? QByteArray("vecchio") : QByteArray());
        QVERIFY(!QFile::exists(dir.filePath(u"EsportaScadenze.txt"_s)));
    }

    void aWorkbookNothingOpensIsTold()
    {
        QTemporaryDir dir;
        const QString xls = dir.filePath(u"EsportaScadenze.xls"_s);
        FileDialog::setNextFileName(xls);
        m_opens = false;
        // A failing QCOMPARE returns early and init() does not reset m_opens, so the guard
        // restores it on every way out.
        const auto restore = qScopeGuard([this] { m_opens = true; });
        // The export still counts as done: the path is returned and the file stays, and only a
        // notice is added.
        QCOMPARE(GridExport::run(*m_view, m_view.get(), u"EsportaScadenze"_s, u"Scadenze"_s), xls);
        QVERIFY(QFile::exists(xls));
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBox::Kind::Notice);
        QCOMPARE(shown[0].text, u"L'esportazione è stata salvata in «%1», ma il sistema non ha un programma con cui "
                                "aprirla."_s
                                    .arg(QDir::toNativeSeparators(xls)));
    }

    void aWriteErrorIsReportedAndNothingOpened()
    {
        // The folder "manca" is never created, so the workbook cannot be written there. The Error
        // must leave run() before the opener is called.
        FileDialog::setNextFileName(m_dir.filePath(u"manca/EsportaScadenze.xls"_s));
        QVERIFY_THROWS_EXCEPTION(Error, GridExport::run(*m_view, m_view.get(), u"EsportaScadenze"_s, u"Scadenze"_s));
        QVERIFY(m_opened.isEmpty());
    }
};

// Supplies main() and the application object the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
