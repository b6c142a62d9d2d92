// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/Errors.h"
#include "components/settings/SettingsFile.h"
#include "components/settings/SettingsStore.h"

#include <QBuffer>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The settings file's exact bytes, and what a restore does with files
// written by us, edited by hand, or damaged.
class TestSettings : public QObject
{
    Q_OBJECT

    // The state a store reads from and writes to.
    struct Stato
    {
        // The tests fill this by position, so {true, false, 3, 2} means avvio on, chiusi off,
        // accorpa 3 and finestra 2. Swapping the two booleans would still compile but change what
        // each test states.
        bool avvio = false;
        bool chiusi = false;
        qint64 accorpa = 0;
        int finestra = 0;
    };

    // One directory serves the whole run, so a file left by one test is there for the next until
    // init() removes it.
    QTemporaryDir m_dir;
    Stato m_stato;
    // Its callbacks capture this and look m_stato up when called, so a test may assign a new Stato
    // without registering anything again.
    SettingsStore m_store;

    QString path() const { return m_dir.filePath(u"cxPropertiesStore2"_s); }

    // A failed QVERIFY leaves only this helper: the calling test goes on. The file is closed on
    // return, so restore() finds all the bytes.
    void write(const QByteArray &bytes)
    {
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // A file that is missing or can't be opened reads as empty bytes, which no test here expects.
    QByteArray saved()
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void init()
    {
        // The result is ignored because before the first test there is nothing to remove. Without
        // this line noFileLeavesEverythingAsItIs() would find a file from an earlier test.
        QFile::remove(path());
        m_stato = {};
        // init() runs before every test and every data row, so the four entries are registered on
        // an empty store each time.
        m_store = SettingsStore();
        // The order of these registrations is the order of the sections that writesTheExactBytes()
        // expects.
        m_store.addBoolean(u"AvvioAutomatico"_s, u"Checked"_s, [this] { return m_stato.avvio; },
                           [this](bool on) { m_stato.avvio = on; });
        m_store.addBoolean(u"cxCheckChiusi"_s, u"Checked"_s, [this] { return m_stato.chiusi; },
                           [this](bool on) { m_stato.chiusi = on; });
        // The range takes in both ends: -1 and 4 are restored in the tests below, while 9 is
        // refused.
        m_store.addInteger(u"cxComboAccorpa"_s, u"ItemIndex"_s, -1, 4, [this] { return m_stato.accorpa; },
                           [this](qint64 i) { m_stato.accorpa = i; });
        // A state is held as a position in this list and saved as the name found there: 2 is
        // written as "wsMaximized". Reordering the names would change what existing files mean.
        m_store.addState(u"HomePage"_s, u"WindowState"_s, {u"wsNormal"_s, u"wsMinimized"_s, u"wsMaximized"_s},
                         [this] { return m_stato.finestra; }, [this](int s) { m_stato.finestra = s; });
    }

    void writesTheExactBytes()
    {
        m_stato = {true, false, 3, 2};
        m_store.save(path());
        // The bytes fix the UTF-8 mark, the CRLF line ends, a bare "=" line in each component
        // section, and quotes around booleans and states but not around integers.
        QCOMPARE(saved(), QByteArray("\xEF\xBB\xBF"
                                     "[Main]\r\nVersion=2\r\n\r\n"
                                     "[AvvioAutomatico: TcxPropertiesStoreComponent]\r\n=\r\nChecked=\"True\"\r\n\r\n"
                                     "[cxCheckChiusi: TcxPropertiesStoreComponent]\r\n=\r\nChecked=\"False\"\r\n\r\n"
                                     "[cxComboAccorpa: TcxPropertiesStoreComponent]\r\n=\r\nItemIndex=3\r\n\r\n"
                                     "[HomePage: TcxPropertiesStoreComponent]\r\n=\r\nWindowState=\"wsMaximized\"\r\n\r\n"));
    }

    void roundTripIntoAFreshState()
    {
        // Each value differs from the default of its field, so a restore that did nothing would
        // fail every comparison.
        m_stato = {true, true, -1, 1};
        m_store.save(path());
        m_stato = {};
        m_store.restore(path());
        QCOMPARE(m_stato.avvio, true);
        QCOMPARE(m_stato.chiusi, true);
        QCOMPARE(m_stato.accorpa, -1);
        QCOMPARE(m_stato.finestra, 1);
    }

    void textComesBackAsItWas_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a path") << u"/home/anna/Documenti condivisi/Scadenze è più.ics"_s;
        // Without the C++ escapes the text is C:\Dati\"nuovi"\file.ics, so both characters that
        // need escaping inside quotes occur, also side by side.
        QTest::newRow("quotes and backslashes") << u"C:\\Dati\\\"nuovi\"\\file.ics"_s;
        QTest::newRow("looks like a number") << u"2026"_s;
        QTest::newRow("looks like a date") << u"16/12/2026 10:00"_s;
        // QCOMPARE takes a null and an empty QString as equal, so the restore may give back
        // either.
        QTest::newRow("empty") << QString();
    }

    void textComesBackAsItWas()
    {
        QFETCH(QString, text);
        QString kept = text;
        SettingsStore store;
        // Both lambdas refer to the local kept, which outlives the store's last use in this
        // function.
        store.addText(u"MantieniIcs"_s, u"FileName"_s, [&] { return kept; }, [&](const QString &t) { kept = t; });
        store.save(path());
        // Another text takes its place before the restore, so the comparison can't pass on the
        // value left from the save.
        kept = u"altro"_s;
        store.restore(path());
        QCOMPARE(kept, text);
    }

    void noFileLeavesEverythingAsItIs()
    {
        // Values other than the defaults, so that a restore which reset the state for want of a
        // file would show.
        m_stato = {false, true, 2, 0};
        m_store.restore(path());
        QCOMPARE(m_stato.chiusi, true);
        QCOMPARE(m_stato.accorpa, 2);
        QVERIFY(!QFile::exists(path()));
    }

    void namesInAnyCaseAndUnknownKeys()
    {
        // Hand editing in one sample: bare LF ends, no byte order mark, changed case in sections,
        // keys and values, spaces around "=", and a key, Altro, that no entry registered.
        write("[main]\nversion=2\n[CXCHECKCHIUSI: tcxpropertiesstorecomponent]\n=\nCHECKED=\"true\"\nAltro=5\n"
              "[cxComboAccorpa: TcxPropertiesStoreComponent]\n=\nitemindex = 4\n");
        m_store.restore(path());
        QVERIFY(m_stato.chiusi);
        QCOMPARE(m_stato.accorpa, 4);
        QVERIFY(!m_stato.avvio); // no section: keeps its value
    }

    void aBadValueStopsTheRestoreThere_data()
    {
        QTest::addColumn<QByteArray>("valore");
        QTest::newRow("unknown state name") << QByteArray("\"Forse\"");
        QTest::newRow("a number for a state") << QByteArray("1");
        // The empty value is a marker: for this row the test leaves Checked valid and puts the bad
        // value in ItemIndex.
        QTest::newRow("index out of range") << QByteArray();
    }

    void aBadValueStopsTheRestoreThere()
    {
        QFETCH(QByteArray, valore);
        const QByteArray chiusi = valore.isEmpty() ? "\"True\"" : valore;
        // 9 lies above the registered maximum of 4; in the other rows 3 is valid, so Checked is
        // the only cause of the error.
        const QByteArray accorpa = valore.isEmpty() ? "9" : "3";
        write("[AvvioAutomatico: TcxPropertiesStoreComponent]\r\n=\r\nChecked=\"True\"\r\n"
              "[cxCheckChiusi: TcxPropertiesStoreComponent]\r\n=\r\nChecked=" + chiusi + "\r\n"
              "[cxComboAccorpa: TcxPropertiesStoreComponent]\r\n=\r\nItemIndex=" + accorpa + "\r\n"
              "[HomePage: TcxPropertiesStoreComponent]\r\n=\r\nWindowState=\"wsMaximized\"\r\n");
        // The restore isn't undone when it throws: sections already read stay applied, and later
        // ones are not reached.
        QVERIFY_THROWS_EXCEPTION(Error, m_store.restore(path()));
        QVERIFY(m_stato.avvio);            // before the bad value
        QCOMPARE(m_stato.finestra, 0);     // after it: not restored
    }

    void quotedTextKeepsItsEscapesAndTheByteOrderMarkDecides()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        SettingsFile::write(buffer, {{u"Nota"_s, {{u"Text"_s, u"a\\b\n\tè😀"_s}, {u"Conta"_s, qint64(-7)}}}});
        // The backslash is doubled, and newline and tab become \n and \t, so the value stays on
        // one line. Letters beyond ASCII and the emoji are plain UTF-8.
        QVERIFY(buffer.data().contains("Text=\"a\\\\b\\n\\t\xC3\xA8\xF0\x9F\x98\x80\"\r\n"));
        QVERIFY(buffer.data().contains("Conta=-7\r\n"));
        // The same file saved by an editor in UTF-16 reads the same.
        QStringDecoder utf8(QStringDecoder::Utf8);
        // The decoder drops the UTF-8 mark by default, so the UTF-16 one put in front below is the
        // only mark.
        const QString text = utf8.decode(buffer.data());
        QByteArray utf16("\xFF\xFE");
        // size() counts 16-bit units, two for the emoji, hence the factor of 2 for bytes. They are
        // copied in the machine's own order, which fits the FF FE mark on a little-endian one.
        utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        for (const QByteArray &bytes : {buffer.data(), utf16}) {
            QBuffer in;
            in.setData(bytes);
            in.open(QIODevice::ReadOnly);
            const auto contents = SettingsFile::read(in);
            // "Nota" was written, but reading gives section and key names in lower case, with the
            // component suffix as part of the section name.
            const auto section = contents.value(u"nota: tcxpropertiesstorecomponent"_s);
            QCOMPARE(section.value(u"text"_s).toString(), u"a\\b\n\tè😀"_s);
            // Unquoted digits come back as a number: a QVariant holding the text "-7" would not
            // compare equal.
            QCOMPARE(section.value(u"conta"_s), QVariant(qint64(-7)));
        }
    }

    void aFailedSaveLeavesTheFormerFile()
    {
        m_stato = {true, false, 1, 0};
        m_store.save(path());
        const QByteArray before = saved();
        SettingsStore broken;
        // The getter throws while save() is asking for the values, so the failure comes from the
        // program and not from the disk.
        broken.addInteger(u"X"_s, u"Y"_s, 0, 1, []() -> qint64 { throw Error(u"stop"_s); }, [](qint64) {});
        QVERIFY_THROWS_EXCEPTION(Error, broken.save(path()));
        QCOMPARE(saved(), before);
    }
};

// No window is needed, so the test runs on a QCoreApplication and works without a display.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
