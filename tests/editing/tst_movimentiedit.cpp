// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchivioSql.h"
#include "store/helpers/ArchiveFixture.h"
#include "store/helpers/OwnServer.h"
#include "store/helpers/ServerDatabase.h"

#include "components/Clock.h"
#include "components/dialogs/MessageBox.h"
#include "editing/CountBox.h"
#include "editing/CurrencyBox.h"
#include "components/editors/DateBox.h"
#include "editing/DialogoScadenza.h"
#include "components/datagrid/DataGridView.h"
#include "components/datagrid/GridItemDelegate.h"
#include "store/Schema.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace Qt::StringLiterals;
using namespace Schema::Campo;

// A QTest column carries its values by metatype, and openingState_data() has a column of each of
// these two types.
Q_DECLARE_METATYPE(DataSet::State)
Q_DECLARE_METATYPE(ModalitaScadenza)

namespace {
// Filled by initTestCase() with the handler it replaces. The filter below forwards to it without a
// check, so it must be set before a message can get that far.
QtMessageHandler avvisiPrecedenti = nullptr;

// The offscreen platform cannot raise a tool window; it says so at every show.
void senzaAvvisiDiRaise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The whole text has to match. Other messages go on to the earlier handler, so real warnings
    // still reach the test log.
    if (message == u"This plugin does not support raise()")
        return;
    avvisiPrecedenti(type, context, message);
}
}

// The deadline dialog on a fresh archive: what it shows when it opens, how
// its controls write the shared deadline cursor, and what each way out
// leaves in the archive.
class TestMovimentiEdit : public QObject
{
    Q_OBJECT

    std::unique_ptr<ArchiveFixture> f;
    // Declared after f, so it is destroyed before it: the dialog is built on f->data and must not
    // outlive it. cleanup() keeps the same order.
    std::unique_ptr<DialogoScadenza> dlg;
    // Row ids valid in the current archive. init() sets them afresh for each test, and a test that
    // puts another archive in f has to add its counterparty again before using the id.
    qint64 rossi = 0;
    qint64 bianchi = 0;
    OwnServer m_server; // for the cases that stop the server under the dialog

    // These accessors go through f at each call because some tests replace the fixture halfway; a
    // reference kept from before would point into the destroyed one.
    Connection &db() { return *f->data->connessione(); }
    TableCursor *movimenti() { return f->data->movimenti(); }
    TableCursor *acconti() { return f->data->acconti(); }

    // Opens the dialog in the given mode and keeps it in dlg. The optional callback runs after the
    // mode is set and before show(), for whatever a test must replace on the dialog before it
    // appears.
    DialogoScadenza *apri(ModalitaScadenza modalita,
                            const std::function<void(DialogoScadenza &)> &prima = {})
    {
        // The new dialog is constructed before the assignment destroys the previous one, so a
        // closed dialog from earlier in the same test still exists while this constructor runs.
        dlg = std::make_unique<DialogoScadenza>(f->data.get());
        dlg->modalita = modalita;
        if (prima)
            prima(*dlg);
        dlg->show();
        // Many tests depend on a control losing the focus, and an inactive window gets no such
        // events. A failure here is only reported, and shows up later as a value that was not
        // written.
        if (!QTest::qWaitForWindowActive(dlg.get()))
            qWarning("the dialog did not become active: focus changes will not be seen");
        return dlg.get();
    }

    // Finds a control by object name, at any depth. The type is part of the search: a control with
    // the right name but another class counts as missing. A missing control ends the whole
    // program, so callers use the result without a null check.
    template <typename T>
    T *c(const char *name) const
    {
        T *w = dlg->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }

    // Replaces the text of a box by keystrokes, as a user would. The focus stays in the box
    // afterwards, so what the dialog does on leaving it has not happened yet; tests that need it
    // call lascia() or write to another box.
    void scrivi(const char *name, const QString &text)
    {
        QWidget *box = c<QWidget>(name);
        box->setFocus(Qt::TabFocusReason);
        // QLineEdit and QSpinBox have unrelated selectAll() methods, hence the two casts. Without
        // the selection the keys would be added to the text already there.
        if (auto *line = qobject_cast<QLineEdit *>(box))
            line->selectAll();
        if (auto *spin = qobject_cast<QSpinBox *>(box))
            spin->selectAll();
        QTest::keyClicks(box, text);
    }

    // Focus to a control that writes nothing, as a click elsewhere does.
    void lascia() { c<QPushButton>("BitBtn1")->setFocus(Qt::TabFocusReason); }

    // Chooses an entry by its key, not by its position. The QVERIFY inside leaves just this
    // helper: the test is marked as failed but its next lines still run.
    void scegli(const char *name, const QVariant &key)
    {
        auto *combo = c<QComboBox>(name);
        const int index = combo->findData(key);
        QVERIFY(index >= 0);
        combo->setCurrentIndex(index);
        // Qt emits activated() for a choice made by the user, not for setCurrentIndex(), so the
        // signal is sent by hand to reach whatever listens for a user's choice.
        Q_EMIT combo->activated(index);
    }

    // A value read from the archive as text, NULL spelled out.
    static QString sql(const QVariant &v) { return v.isNull() ? u"NULL"_s : v.toString(); }

    // Counts in the archive, not in the cursor, so a deadline still being inserted does not show
    // up in the number.
    qint64 contaMovimenti() { return valoreSql(db(), u"SELECT count(*) FROM Movimenti"_s).toLongLong(); }

    // A complete new deadline typed into the dialog.
    void compila(const QString &scadenza, const QString &importo)
    {
        // The type is left at debit, as a new deadline opens, so a typed "100" is stored as
        // -1000000. Later queries look for the description "Rata mutuo" written here.
        scegli("DesDestinatario", rossi);
        scrivi("DesDescrizione", u"Rata mutuo"_s);
        scrivi("cxDBCurrencyImporto", importo);
        scrivi("DataScadenza", scadenza);
        lascia();
    }

    // Leaving the count box resets the cadence, so the count has to be typed and left before the
    // cadence is chosen. In the other order the choice would be lost.
    void serie(int quante, int posizioneCadenza)
    {
        scrivi("cxDBSpinScadenze", QString::number(quante));
        lascia();
        // The caller gives a position in the list and itemData() turns it into the key: position 2
        // is key 3, the monthly cadence.
        scegli("cxDBLookupCadenza", c<QComboBox>("cxDBLookupCadenza")->itemData(posizioneCadenza));
    }

    // Adds one row that is marked as the first instalment of a series. The other instalments are
    // not created: quante goes into NumScadenze and nowhere else.
    qint64 aggiungiSerie(const QDate &data, int quante)
    {
        // Amounts are stored in ten-thousandths, so -12345000 is -1.234,50.
        const qint64 id = f->addDeadline(data, rossi, -12345000);
        TableCursor *t = movimenti();
        t->edit();
        t->setValue(Descrizione, u"Rata mutuo"_s);
        // The first instalment carries its own id as the group id. That id exists only once the
        // row is saved, so the row is added first and then edited, relying on the cursor still
        // standing on it.
        t->setValue(TrGrpRow, id);
        t->setValue(NumeroScadenze, u"1"_s);
        t->setValue(Ricorsivo, 1);
        t->setValue(NumScadenze, quante);
        t->setValue(IDCadenze, 3);
        t->setValue(NumDocumento, u"F-7"_s);
        t->post();
        return id;
    }

private Q_SLOTS:
    // Installed once for the whole class, before the first init().
    void initTestCase() { avvisiPrecedenti = qInstallMessageHandler(senzaAvvisiDiRaise); }

    void init()
    {
        // The expected texts are Italian, such as "-1.234,50" and "16/12/2026". Setting the locale
        // here, before the widgets exist, keeps them independent of the machine's settings.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        // QTest calls init() for each data row too, so no row sees what an earlier one wrote to
        // the archive.
        f = std::make_unique<ArchiveFixture>();
        rossi = f->addCounterparty(u"Rossi Srl"_s);
        bianchi = f->addCounterparty(u"Bianchi Spa"_s);
    }

    void cleanup()
    {
        // The dialog goes first because it works on the data the fixture owns. This also runs
        // after a failed test, when the dialog may still be open with a pending record.
        dlg.reset();
        f.reset();
    }

    // The last three columns tell whether the recurrence group is visible, the general group
    // enabled and the payments grid enabled. The two Insert rows expect the grid disabled, the two
    // Edit rows expect it enabled.
    void openingState_data()
    {
        QTest::addColumn<ModalitaScadenza>("modalita");
        QTest::addColumn<bool>("saldata");
        QTest::addColumn<DataSet::State>("stato");
        QTest::addColumn<bool>("ricorsivo");
        QTest::addColumn<bool>("generale");
        QTest::addColumn<bool>("griglia");
        QTest::newRow("new deadline") << ModalitaScadenza::Nuova << false << DataSet::State::Insert << true << true << false;
        QTest::newRow("edit") << ModalitaScadenza::Modifica << false << DataSet::State::Edit << false << true << true;
        QTest::newRow("edit a settled deadline") << ModalitaScadenza::Modifica << true << DataSet::State::Edit << false << true << true;
        QTest::newRow("add to a series") << ModalitaScadenza::NuovaRata << false << DataSet::State::Insert << true << false << false;
    }

    void openingState()
    {
        QFETCH(ModalitaScadenza, modalita);
        QFETCH(bool, saldata);
        QFETCH(DataSet::State, stato);
        QFETCH(bool, ricorsivo);
        QFETCH(bool, generale);
        QFETCH(bool, griglia);

        // The row is there for the new modes too: it is the one Modifica edits, the series member
        // NuovaRata continues, and for Nuova a row that must not show through in the empty form.
        const qint64 id = aggiungiSerie(QDate(2026, 12, 20), 1);
        movimenti()->edit();
        movimenti()->setValue(Saldata, saldata);
        movimenti()->post();
        // Counted after the preparation, so the comparison further down shows that opening the
        // dialog, even in Insert state, writes no row.
        const qint64 righe = contaMovimenti();
        apri(modalita);

        QCOMPARE(movimenti()->state(), stato);
        // isVisibleTo() asks whether the group would show inside the dialog, so the answer does
        // not depend on the dialog itself being on screen.
        QCOMPARE(c<QGroupBox>("cxGroupRicorsivo")->isVisibleTo(dlg.get()), ricorsivo);
        QCOMPARE(c<QGroupBox>("cxGroupGenerale")->isEnabled(), generale);
        QCOMPARE(c<QLabel>("LabelGruppo")->isVisibleTo(dlg.get()), modalita == ModalitaScadenza::NuovaRata);
        QCOMPARE(c<QWidget>("cxGrid1")->isEnabled(), griglia);
        QCOMPARE(c<QLineEdit>("DataSaldo")->isEnabled(), saldata);
        // In the two insert modes the filter names id 0 and not the existing row's id; otherwise
        // that row's payments would appear under the new deadline.
        QCOMPARE(acconti()->filterText(), u"IDMovimento = %1"_s.arg(modalita == ModalitaScadenza::Modifica ? id : 0));
        QVERIFY(acconti()->isFiltered());
        QCOMPARE(contaMovimenti(), righe);

        if (modalita == ModalitaScadenza::Nuova) {
            QVERIFY(c<QRadioButton>("RadioDebito")->isChecked());
            // This is also the date a new payment gets, as paymentBeingTypedIsSavedAndCounted()
            // expects, so the tests rely on the fixture's idea of today and not on the real one.
            QCOMPARE(c<QLineEdit>("DataScadenza")->text(), u"16/12/2026"_s);
            // A new deadline has an empty amount, not "0,00", and index -1 means that no
            // counterparty is chosen in advance.
            QCOMPARE(c<QLineEdit>("cxDBCurrencyImporto")->text(), QString());
            QCOMPARE(c<QComboBox>("DesDestinatario")->currentIndex(), -1);
            QCOMPARE(dlg->focusWidget(), c<QWidget>("DesDestinatario"));
            QVERIFY(!c<QCheckBox>("CheckBoxFineMese")->isEnabled());
            QVERIFY(!c<QCheckBox>("CheckBoxFineMese")->isChecked());
            QLabel *vuota = c<DataGridView>("cxGrid1")->noDataLabel();
            QVERIFY(vuota->isVisibleTo(dlg.get()));
            QCOMPARE(vuota->text(), u"Nessun Acconto"_s);
        } else if (modalita == ModalitaScadenza::Modifica) {
            QCOMPARE(movimenti()->asInteger(TrRowId), id);
            QCOMPARE(c<QLineEdit>("DesDescrizione")->text(), u"Rata mutuo"_s);
            QCOMPARE(c<QLineEdit>("cxDBCurrencyImporto")->text(), u"-1.234,50"_s);
            QCOMPARE(c<QLineEdit>("DataScadenza")->text(), u"20/12/2026"_s);
            QCOMPARE(c<QComboBox>("DesDestinatario")->currentText(), u"Rossi Srl"_s);
            QCOMPARE(c<QLineEdit>("cxDBTextEdit1")->text(), u"F-7"_s);
        } else {
            // The existing row has NumScadenze 1, so the proposal is number 2, one month after
            // 20/12/2026 as cadence 3 demands. Description and counterparty are taken over from
            // the series.
            QCOMPARE(movimenti()->asText(NumeroScadenze), u"2"_s);
            QCOMPARE(movimenti()->asInteger(TrGrpRow), id);
            QCOMPARE(movimenti()->asDate(Data), QDate(2027, 1, 20));
            QCOMPARE(c<QLineEdit>("DataScadenza")->text(), u"20/01/2027"_s);
            QCOMPARE(c<QLineEdit>("DesDescrizione")->text(), u"Rata mutuo"_s);
            QCOMPARE(c<QComboBox>("DesDestinatario")->currentText(), u"Rossi Srl"_s);
            QCOMPARE(c<QLabel>("LabelGruppo")->text(), u"Stai aggiungedo una scadenza al gruppo"_s);
        }
    }

    // The type is set before typing, and "scelte" lists the types clicked after the box has been
    // left. Together they cover the sign given on leaving the box and the sign changed by a later
    // choice of type.
    void amountFollowsTheType_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("digitato");
        QTest::addColumn<QList<int>>("scelte");
        QTest::addColumn<qint64>("atteso");
        QTest::addColumn<QString>("mostrato");
        QTest::newRow("debit made negative") << 1 << u"100"_s << QList<int>{} << qint64(-1000000) << u"-100,00"_s;
        QTest::newRow("credit left as typed") << 0 << u"100"_s << QList<int>{} << qint64(1000000) << u"100,00"_s;
        // The type wins over a typed minus: "-100" under credit becomes 1000000.
        QTest::newRow("credit made positive") << 0 << u"-100"_s << QList<int>{} << qint64(1000000) << u"100,00"_s;
        QTest::newRow("debit picked as credit") << 1 << u"100"_s << QList<int>{0} << qint64(1000000) << u"100,00"_s;
        // Two clicks in a row: 0 turns the stored -1000000 into 1000000, and 1 turns it back.
        QTest::newRow("credit, then debit again") << 1 << u"100"_s << QList<int>{0, 1} << qint64(-1000000)
                                                  << u"-100,00"_s;
    }

    void amountFollowsTheType()
    {
        QFETCH(int, tipo);
        QFETCH(QString, digitato);
        QFETCH(QList<int>, scelte);
        QFETCH(qint64, atteso);
        QFETCH(QString, mostrato);
        apri(ModalitaScadenza::Nuova);
        // The ids are the values TipoScadenza takes: 0 for credit, 1 for debit.
        auto radio = [&](int id) { return c<QRadioButton>(id == 0 ? "RadioCredito" : "RadioDebito"); };
        // A new deadline opens as debit, so only credit needs a click.
        if (tipo == 0)
            QTest::mouseClick(radio(0), Qt::LeftButton);
        QCOMPARE(movimenti()->asInteger(TipoScadenza), tipo);

        scrivi("cxDBCurrencyImporto", digitato);
        lascia();
        for (int id : scelte)
            QTest::mouseClick(radio(id), Qt::LeftButton);
        // Read from the cursor and not from the box, so the sign is checked in what would be
        // saved.
        QCOMPARE(movimenti()->asCurrency(Importo).units(), atteso);

        // Entering and leaving again changes nothing.
        c<QWidget>("cxDBCurrencyImporto")->setFocus(Qt::TabFocusReason);
        lascia();
        QCOMPARE(movimenti()->asCurrency(Importo).units(), atteso);
        QCOMPARE(c<QLineEdit>("cxDBCurrencyImporto")->text(), mostrato);
    }

    // The amount box reads what it is given the way the list writes
    // amounts: full stops group thousands, the comma (also from the keypad's
    // decimal key) starts the decimals; a lone full stop followed by one or
    // two digits is the decimal separator, and one that is neither is refused.
    void amountIsReadAsTheListWritesIt_data()
    {
        QTest::addColumn<QString>("digitato");
        QTest::addColumn<bool>("tastierino"); // the full stops typed on the numeric keypad
        QTest::addColumn<qint64>("atteso");
        QTest::addColumn<QString>("mostrato"); // empty: refused
        // In ten-thousandths: 1.234,56 is 12345600.
        QTest::newRow("thousands grouped") << u"1.234,56"_s << false << qint64(12345600) << u"1.234,56"_s;
        QTest::newRow("millions grouped") << u"1.234.567,89"_s << false << qint64(12345678900) << u"1.234.567,89"_s;
        // A full stop followed by three digits is a thousands separator, so "12.500" is twelve
        // thousand five hundred. "12.34" below, with two digits after it, is twelve and
        // thirty-four hundredths.
        QTest::newRow("thousands, no decimals") << u"12.500"_s << false << qint64(125000000) << u"12.500,00"_s;
        // Typed as "1234.5", but the keypad's full stop enters the box as a comma, so the box
        // holds "1234,5" and the amount is 12345000.
        QTest::newRow("keypad decimal key") << u"1234.5"_s << true << qint64(12345000) << u"1.234,50"_s;
        QTest::newRow("full stop for the comma") << u"500.5"_s << false << qint64(5005000) << u"500,50"_s;
        QTest::newRow("full stop, two decimals") << u"12.34"_s << false << qint64(123400) << u"12,34"_s;
        // With two full stops the last one is no longer a lone decimal separator, and as a
        // thousands group "56" is a digit short.
        QTest::newRow("full stop after a group") << u"1.234.56"_s << false << qint64(0) << QString();
        QTest::newRow("group of four") << u"1.2345"_s << false << qint64(0) << QString();
    }

    void amountIsReadAsTheListWritesIt()
    {
        QFETCH(QString, digitato);
        QFETCH(bool, tastierino);
        QFETCH(qint64, atteso);
        QFETCH(QString, mostrato);
        apri(ModalitaScadenza::Nuova);
        // Under credit a positive amount stays as typed, so the expected values need no minus
        // sign.
        QTest::mouseClick(c<QRadioButton>("RadioCredito"), Qt::LeftButton);
        auto *box = c<QLineEdit>("cxDBCurrencyImporto");
        box->setFocus(Qt::TabFocusReason);
        box->selectAll();
        // The keys are sent one at a time, not through scrivi(), because the full stop may have to
        // carry the keypad modifier. toLatin1() is enough for digits, full stops and commas.
        for (const QChar ch : digitato) {
            if (ch == u'.' && tastierino)
                QTest::keyClick(box, Qt::Key_Period, Qt::KeypadModifier);
            else
                QTest::keyClick(box, ch.toLatin1());
        }
        // Checked before the box is left: up to here the text is what was typed, with no grouping
        // added, apart from keypad full stops that have become commas.
        QCOMPARE(box->text(), tastierino ? QString(digitato).replace(u'.', u',') : digitato);
        lascia();
        // The reading, and with it a refusal, happens when the box is left, so the messages are
        // collected after lascia().
        const auto shown = MessageBox::takeShown();
        if (mostrato.isEmpty()) {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].text, u"«%1» non è un importo valido."_s.arg(digitato));
            // A refused amount leaves the field null, not zero. The 0 in the "atteso" column of
            // these rows is a filler that is not compared.
            QVERIFY(movimenti()->isNull(Importo));
            return;
        }
        QCOMPARE(shown, QList<MessageBox::Shown>{});
        QCOMPARE(movimenti()->asCurrency(Importo).units(), atteso);
        QCOMPARE(box->text(), mostrato);
    }

    // Every date box reads the usual Italian shorthands.
    void datesTypedTheItalianWays_data()
    {
        QTest::addColumn<QString>("digitato");
        QTest::addColumn<QDate>("attesa");
        // The day comes first, and a missing year is filled in as 2026: "5/3" is 5 March 2026.
        QTest::newRow("day and month") << u"5/3"_s << QDate(2026, 3, 5);
        QTest::newRow("two-digit year") << u"15/03/27"_s << QDate(2027, 3, 15);
        QTest::newRow("full stops") << u"15.03.2027"_s << QDate(2027, 3, 15);
        QTest::newRow("dashes") << u"15-03-2027"_s << QDate(2027, 3, 15);
        // Without separators the digits are cut by position: 15, 03, 27, or 15, 03, 2027 when
        // there are eight.
        QTest::newRow("six digits") << u"150327"_s << QDate(2027, 3, 15);
        QTest::newRow("eight digits") << u"15032027"_s << QDate(2027, 3, 15);
    }

    void datesTypedTheItalianWays()
    {
        QFETCH(QString, digitato);
        QFETCH(QDate, attesa);
        apri(ModalitaScadenza::Nuova);
        // Writing to the second box takes the focus from the first, which is how the first date
        // gets read; lascia() does the same for the second.
        for (const char *box : {"DataScadenza", "cxDBDateEdit1"})
            scrivi(box, digitato);
        lascia();
        QCOMPARE(MessageBox::takeShown(), QList<MessageBox::Shown>{});
        QCOMPARE(movimenti()->asDate(Data), attesa);
        QCOMPARE(movimenti()->asDate(DataDocumento), attesa);
        // Whatever the spelling typed, the box shows the date in full once it has been left.
        QCOMPARE(c<QLineEdit>("DataScadenza")->text(), attesa.toString(u"dd/MM/yyyy"_s));
    }

    void leavingTheCountResetsTheCadence()
    {
        apri(ModalitaScadenza::Nuova);
        auto *cadenza = c<QComboBox>("cxDBLookupCadenza");
        auto *fineMese = c<QCheckBox>("CheckBoxFineMese");
        QCOMPARE(cadenza->count(), 7);

        // Position 2 of the list stands for key 3, hence IDCadenze 3 below.
        serie(5, 2);
        QCOMPARE(movimenti()->asInteger(NumScadenze), 5);
        QCOMPARE(movimenti()->asInteger(IDCadenze), 3);
        QVERIFY(fineMese->isEnabled());
        // Ticked on purpose, so that the check after the reset shows the tick being removed and
        // not just missing from the start.
        fineMese->setChecked(true);

        // Entering and leaving the count without typing is enough for the reset. The cadence goes
        // back to key 1, the first entry, which also disables and clears the end-of-month box.
        c<QWidget>("cxDBSpinScadenze")->setFocus(Qt::TabFocusReason);
        lascia();
        QCOMPARE(movimenti()->asInteger(IDCadenze), 1);
        QCOMPARE(cadenza->currentIndex(), 0);
        QVERIFY(!fineMese->isEnabled());
        QVERIFY(!fineMese->isChecked());

        // Weekly and yearly cannot end the month; the four month-based cadences can.
        for (int posizione = 0; posizione < 7; ++posizione) {
            scegli("cxDBLookupCadenza", cadenza->itemData(posizione));
            QCOMPARE(fineMese->isEnabled(), posizione >= 2 && posizione <= 5);
        }

        // The instalment number has three characters.
        scrivi("cxDBSpinScadenze", u"1000"_s);
        lascia();
        // The test fixes the limit, not the value that is left when a fourth digit is typed.
        QVERIFY(movimenti()->asInteger(NumScadenze) <= 999);
    }

    void refusedSaveKeepsTheDialogOpen()
    {
        const qint64 righe = contaMovimenti();
        apri(ModalitaScadenza::Nuova);
        // The counterparty is left out on purpose: it is what the save asks for.
        scrivi("DesDescrizione", u"Affitto"_s);
        // Saved from the keyboard: the amount box is never left.
        scrivi("cxDBCurrencyImporto", u"100"_s);
        // click() does not move the focus, so the amount box has not been left and the save itself
        // has to take in the typed 100.
        c<QPushButton>("BitBtn2")->click();

        const auto rifiuto = MessageBox::takeShown();
        QCOMPARE(rifiuto.size(), 1);
        QCOMPARE(rifiuto[0].kind, MessageBox::Kind::Information);
        // The escape is a free-standing acute accent after a plain E, so it is written out to
        // avoid confusion with an accented letter.
        QCOMPARE(rifiuto[0].text, u"E\u00B4 necessario inserire il destinatario."_s);
        QVERIFY(dlg->isVisible());
        QCOMPARE(movimenti()->state(), DataSet::State::Insert);
        QCOMPARE(c<QLineEdit>("DesDescrizione")->text(), u"Affitto"_s);
        // The refused save had already taken the amount in and given it the debit sign: 100 became
        // -1000000.
        QCOMPARE(movimenti()->asCurrency(Importo).units(), -1000000);
        QCOMPARE(contaMovimenti(), righe);

        // The same dialog and the same record go on after the refusal; adding the missing
        // counterparty is all the second try needs.
        scegli("DesDestinatario", rossi);
        c<QPushButton>("BitBtn2")->click();
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QCOMPARE(MessageBox::takeShown(), QList<MessageBox::Shown>{});
        QCOMPARE(contaMovimenti(), righe + 1);
        // Read with SQL under the id the cursor now stands on, which checks both the stored row
        // and the cursor's position after saving.
        const auto salvato = righeSql(db(),
                                      u"SELECT Descrizione, Importo, Anno, AnnoMese, TotaleAcconto, TrGrpRow, "
                                      "NumeroScadenze, Ricorsivo FROM Movimenti WHERE TrRowId = ?"_s,
                                      {movimenti()->asInteger(TrRowId)});
        QCOMPARE(salvato.size(), 1);
        QCOMPARE(salvato[0][0].toString(), u"Affitto"_s);
        QCOMPARE(salvato[0][1].toLongLong(), -1000000);
        QCOMPARE(salvato[0][2].toString(), u"2026"_s);
        QCOMPARE(salvato[0][3].toString(), u"2026-12"_s);
        // The total is stored as 0 even without payments, whereas the three series columns stay
        // NULL in a deadline that belongs to no series.
        QCOMPARE(sql(salvato[0][4]), u"0"_s);
        QCOMPARE(sql(salvato[0][5]), u"NULL"_s);
        QCOMPARE(sql(salvato[0][6]), u"NULL"_s);
        QCOMPARE(sql(salvato[0][7]), u"NULL"_s);
        QCOMPARE(movimenti()->state(), DataSet::State::Browse);
    }

    void dateThatIsNoDateStopsTheSave()
    {
        const qint64 righe = contaMovimenti();
        apri(ModalitaScadenza::Nuova);
        // A complete, valid deadline comes first, so the date typed next is the one thing left for
        // the save to refuse.
        compila(u"31/01/2027"_s, u"100"_s);
        scrivi("DataScadenza", u"31/02/2027"_s);
        // The date box still has the focus, so the impossible date is first read by the save.
        c<QPushButton>("BitBtn2")->click();
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
        QCOMPARE(shown[0].text, u"«31/02/2027» non è una data valida."_s);
        QVERIFY(dlg->isVisible());
        QCOMPARE(contaMovimenti(), righe);
        // The last valid date survives in the record, and the box goes back to showing it.
        QCOMPARE(movimenti()->asDate(Data), QDate(2027, 1, 31));
        QCOMPARE(c<QLineEdit>("DataScadenza")->text(), u"31/01/2027"_s);
    }

    void cancelledNewDeadlineWritesNothing_data()
    {
        QTest::addColumn<QString>("uscita");
        QTest::newRow("Annulla") << u"Annulla"_s;
        QTest::newRow("close box") << u"close"_s;
        QTest::newRow("Escape") << u"Escape"_s;
    }

    void cancelledNewDeadlineWritesNothing()
    {
        QFETCH(QString, uscita);
        // The cursor stands on this row when the dialog starts its insertion, and a cancelled
        // insertion has to bring it back here.
        const qint64 prima = f->addDeadline(QDate(2026, 12, 1), bianchi, 5000000);
        const qint64 righe = contaMovimenti();
        apri(ModalitaScadenza::Nuova);
        compila(u"31/01/2027"_s, u"100"_s);
        if (uscita == u"Annulla")
            c<QPushButton>("BitBtn1")->click();
        else if (uscita == u"close")
            dlg->close();
        else
            QTest::keyClick(c<QWidget>("DesDescrizione"), Qt::Key_Escape);

        QVERIFY(!dlg->isVisible());
        QCOMPARE(movimenti()->state(), DataSet::State::Browse);
        QCOMPARE(movimenti()->asInteger(TrRowId), prima);
        // Whatever moves the cursor next finds nothing pending to save.
        movimenti()->first();
        movimenti()->refresh();
        QCOMPARE(contaMovimenti(), righe);
        // The cursor holds as many rows as the archive, so the abandoned record is not left behind
        // as an extra row.
        QCOMPARE(movimenti()->recordCount(), righe);
        // Closing after an edit stores the payments total, even on Annulla. After a cancelled new
        // deadline the cursor is back on an older row, and the NULL shows that no total was
        // written to that one.
        QCOMPARE(sql(valoreSql(db(), u"SELECT TotaleAcconto FROM Movimenti WHERE TrRowId = ?"_s, {prima})), u"NULL"_s);
        QCOMPARE(MessageBox::takeShown(), QList<MessageBox::Shown>{});
    }

    void editedDeadlineSavedOrDropped_data()
    {
        QTest::addColumn<bool>("salva");
        QTest::newRow("Salva") << true;
        QTest::newRow("Annulla") << false;
    }

    void editedDeadlineSavedOrDropped()
    {
        QFETCH(bool, salva);
        const qint64 id = aggiungiSerie(QDate(2026, 12, 20), 1);
        apri(ModalitaScadenza::Modifica);
        // The new date falls in another year and month, so the save has to recompute Anno and
        // AnnoMese as well: from "2026-12" to "2027-1".
        scrivi("DataScadenza", u"5/1/2027"_s);
        scrivi("DesDescrizione", u"Rata spostata"_s);
        scegli("DesDestinatario", bianchi);
        lascia();
        QCOMPARE(c<QLineEdit>("DataScadenza")->text(), u"05/01/2027"_s);
        c<QPushButton>(salva ? "BitBtn2" : "BitBtn1")->click();

        QVERIFY(!dlg->isVisible());
        QCOMPARE(movimenti()->asInteger(TrRowId), id);
        QCOMPARE(movimenti()->state(), DataSet::State::Browse);
        const auto riga = righeSql(db(),
                                   u"SELECT Data, Descrizione, IDDestinatari, Anno, AnnoMese, TotaleAcconto "
                                   "FROM Movimenti WHERE TrRowId = ?"_s,
                                   {id})
                              .value(0);
        if (salva) {
            QCOMPARE(riga[0].toString(), u"2027-01-05"_s);
            QCOMPARE(riga[1].toString(), u"Rata spostata"_s);
            QCOMPARE(riga[2].toLongLong(), bianchi);
            QCOMPARE(riga[3].toString(), u"2027"_s);
            QCOMPARE(riga[4].toString(), u"2027-1"_s);
        } else {
            // On Annulla the archive must hold the old values, and the cursor must show them too,
            // without a trace of the edit.
            QCOMPARE(riga[0].toString(), u"2026-12-20"_s);
            QCOMPARE(riga[1].toString(), u"Rata mutuo"_s);
            QCOMPARE(riga[2].toLongLong(), rossi);
            QCOMPARE(movimenti()->asText(Descrizione), u"Rata mutuo"_s);
        }
        // Either way the closing step stored the (empty) total.
        QCOMPARE(sql(riga[5]), u"0"_s);
    }

    void aDeadlineChangedOnAnotherPcIsReadAgainKeepingWhatWasTyped()
    {
        QString whyNot;
        const QString address = ServerDatabase::freshAddress(&whyNot);
        // These cases need a database server; without one the test is skipped and the reason
        // given, instead of failing.
        if (address.isEmpty())
            QSKIP(qPrintable(whyNot));
        f = std::make_unique<ArchiveFixture>(PinnedClock::standard(), address);
        // The new archive starts without the rows from init(), so the counterparty is added again
        // and its id replaced.
        rossi = f->addCounterparty(u"Rossi Srl"_s);
        const qint64 id = aggiungiSerie(QDate(2026, 12, 20), 1);
        apri(ModalitaScadenza::Modifica);
        scrivi("DesDescrizione", u"Rata spostata"_s);
        lascia();

        // A second fixture on the same address plays the other PC. It comes after apri() so that
        // its change falls between the dialog's reading of the row and its save.
        ArchiveFixture altroPc(PinnedClock::standard(), address);
        QVERIFY(altroPc.data->movimenti()->locate(TrRowId, id));
        altroPc.data->movimenti()->edit();
        // In ten-thousandths: -20000000 is -2.000,00, clearly different from the -1.234,50 the
        // dialog has read.
        altroPc.data->movimenti()->setValue(Importo, QVariant::fromValue(Currency::fromUnits(-20000000)));
        altroPc.data->movimenti()->post();
        // Empties the list of messages, so that the single message expected below can come only
        // from the save.
        MessageBox::takeShown();

        c<QPushButton>("BitBtn2")->click();
        // The first Salva is refused and the dialog stays open. It then shows both sides: the
        // description typed here and the amount written by the other PC.
        QVERIFY(dlg->isVisible());
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.contains(u"un'altra postazione"_s), qPrintable(shown.first().text));
        QCOMPARE(c<QLineEdit>("DesDescrizione")->text(), u"Rata spostata"_s);
        QCOMPARE(movimenti()->asCurrency(Importo).units(), -20000000);

        // The second Salva starts from the row as read again, so it goes through and the stored
        // row has both changes.
        c<QPushButton>("BitBtn2")->click();
        QVERIFY(!dlg->isVisible());
        const auto riga = righeSql(db(), u"SELECT Descrizione, Importo FROM Movimenti WHERE TrRowId = ?"_s, {id});
        QCOMPARE(riga.value(0).value(0).toString(), u"Rata spostata"_s);
        QCOMPARE(riga.value(0).value(1).toLongLong(), -20000000);
    }

    void seriesOfTwelveThenTheThirteenth()
    {
        apri(ModalitaScadenza::Nuova);
        // Starting on the 31st shows how the dates are stepped: February cuts the day to 28, and
        // the later months keep 28 because end of month is not ticked.
        compila(u"31/01/2027"_s, u"250"_s);
        serie(12, 2);
        c<QPushButton>("BitBtn2")->click();
        QVERIFY(!dlg->isVisible());

        // The lowest id belongs to the first instalment, whose id is also the group id of the
        // whole series.
        const qint64 primo = valoreSql(db(), u"SELECT min(TrRowId) FROM Movimenti WHERE Descrizione = ?"_s,
                                       {u"Rata mutuo"_s})
                                 .toLongLong();
        // NumeroScadenze is text, so it is cast for the ordering; as text "10" would come before
        // "2".
        const QString elenco = u"SELECT NumeroScadenze, Data, NumScadenze, TrGrpRow, Importo, AnnoMese, "
                               "TotaleAcconto, Ricorsivo, IDCadenze FROM Movimenti WHERE TrGrpRow = ? "
                               "ORDER BY CAST(NumeroScadenze AS INTEGER)"_s;
        auto rate = righeSql(db(), elenco, {primo});
        QCOMPARE(rate.size(), 12);
        for (int k = 1; k <= 12; ++k) {
            const QVariantList &r = rate[k - 1];
            const QDate attesa = k == 1 ? QDate(2027, 1, 31) : QDate(2027, k, 28);
            QCOMPARE(r[0].toString(), QString::number(k));
            QCOMPARE(r[1].toString(), attesa.toString(Qt::ISODate));
            QCOMPARE(r[2].toLongLong(), 12);
            QCOMPARE(r[3].toLongLong(), primo);
            QCOMPARE(r[4].toLongLong(), -2500000);
            QCOMPARE(r[5].toString(), u"2027-%1"_s.arg(k));
            // No partial payments yet: the same total on every instalment.
            QCOMPARE(sql(r[6]), u"0"_s);
            QCOMPARE(r[7].toLongLong(), 1);
            QCOMPARE(r[8].toLongLong(), 3);
        }
        // After the series is saved the cursor stands on its last instalment.
        QCOMPARE(movimenti()->asText(NumeroScadenze), u"12"_s);

        // Added from a member in the middle; "9" sorts after "12" as text.
        QVERIFY(movimenti()->locate(TrRowId, primo + 2));
        apri(ModalitaScadenza::NuovaRata);
        QCOMPARE(movimenti()->asText(NumeroScadenze), u"13"_s);
        // One month after the twelfth instalment, 28/12/2027, even though the cursor stood on the
        // third when the dialog was opened.
        QCOMPARE(movimenti()->asDate(Data), QDate(2028, 1, 28));
        c<QPushButton>("BitBtn2")->click();
        QVERIFY(!dlg->isVisible());
        QCOMPARE(movimenti()->asText(NumeroScadenze), u"13"_s);

        rate = righeSql(db(), elenco, {primo});
        QCOMPARE(rate.size(), 13);
        // Adding an instalment raises the count on the whole series, not just on the new row.
        for (const QVariantList &r : std::as_const(rate))
            QCOMPARE(r[2].toLongLong(), 13);
        QCOMPARE(rate.last()[0].toString(), u"13"_s);
        QCOMPARE(rate.last()[1].toString(), u"2028-01-28"_s);
        QCOMPARE(rate.last()[5].toString(), u"2028-1"_s);
        QCOMPARE(rate.last()[3].toLongLong(), primo);

        // At once again, the cursor not yet refreshed: the count is the archive's.
        QVERIFY(movimenti()->locate(TrRowId, primo + 1));
        apri(ModalitaScadenza::NuovaRata);
        QCOMPARE(movimenti()->asText(NumeroScadenze), u"14"_s);
        // Stepped from 28 January 2028, so it stays on the 28th although that February has 29
        // days.
        QCOMPARE(movimenti()->asDate(Data), QDate(2028, 2, 28));
        c<QPushButton>("BitBtn2")->click();
        rate = righeSql(db(), elenco, {primo});
        QCOMPARE(rate.size(), 14);
        for (const QVariantList &r : std::as_const(rate))
            QCOMPARE(r[2].toLongLong(), 14);
    }

    void countOfOneOrNone_data()
    {
        // Zero means that the count box is not touched at all, which must give a plain deadline
        // and not a series with no instalments.
        QTest::addColumn<int>("quante");
        QTest::newRow("count 1: a series of one") << 1;
        QTest::newRow("no count: a single deadline") << 0;
    }

    void countOfOneOrNone()
    {
        QFETCH(int, quante);
        const qint64 righe = contaMovimenti();
        apri(ModalitaScadenza::Nuova);
        compila(u"15/03/2027"_s, u"80"_s);
        if (quante > 0)
            serie(quante, 2);
        c<QPushButton>("BitBtn2")->click();
        QVERIFY(!dlg->isVisible());
        QCOMPARE(contaMovimenti(), righe + 1);
        const qint64 id = movimenti()->asInteger(TrRowId);
        const auto r = righeSql(db(), u"SELECT NumeroScadenze, TrGrpRow, Ricorsivo, Anno, AnnoMese "
                                      "FROM Movimenti WHERE TrRowId = ?"_s,
                                {id})
                           .value(0);
        QCOMPARE(sql(r[0]), quante ? u"1"_s : u"NULL"_s);
        // A series of one is still a series: the row is number 1 and carries its own id as group
        // id. Without a count the same three columns stay NULL.
        QCOMPARE(sql(r[1]), quante ? QString::number(id) : u"NULL"_s);
        QCOMPARE(sql(r[2]), quante ? u"1"_s : u"NULL"_s);
        QCOMPARE(r[3].toString(), u"2027"_s);
        QCOMPARE(r[4].toString(), u"2027-3"_s);
    }

    void failingSeriesLeavesNoTraceAndKeepsWhatWasTyped()
    {
        const qint64 righe = contaMovimenti();
        // SQLite keeps the last automatic id here and rolls it back with the transaction. Deleting
        // the rows afterwards would leave it raised, so comparing it shows that the inserts were
        // undone and not cleaned up.
        const qint64 sequenza = valoreSql(db(), u"SELECT seq FROM sqlite_sequence WHERE name = 'Movimenti'"_s).toLongLong();
        // The trigger lets instalments 1 to 4 through and refuses the fifth. ABORT undoes just the
        // failing statement, so the four rows before it disappear only if the whole series is
        // rolled back.
        eseguiSql(db(), u"CREATE TRIGGER rifiuta BEFORE INSERT ON Movimenti WHEN NEW.NumeroScadenze = '5' "
                        "BEGIN SELECT RAISE(ABORT, 'archivio pieno'); END"_s);
        apri(ModalitaScadenza::Nuova);
        compila(u"31/01/2027"_s, u"250"_s);
        serie(12, 2);
        c<QPushButton>("BitBtn2")->click();

        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
        // The database's own reason has to appear in the message the user sees.
        QVERIFY2(shown[0].text.contains(u"archivio pieno"_s), qPrintable(shown[0].text));
        QVERIFY(dlg->isVisible());

        // Not even instalment 1, nor its series marking, reached the archive.
        QCOMPARE(contaMovimenti(), righe);
        QCOMPARE(valoreSql(db(), u"SELECT seq FROM sqlite_sequence WHERE name = 'Movimenti'"_s).toLongLong(),
                 sequenza);
        // The dialog still holds the new deadline as it was typed.
        QCOMPARE(movimenti()->state(), DataSet::State::Insert);
        QCOMPARE(movimenti()->asInteger(NumScadenze), 12);
        QCOMPARE(movimenti()->asDate(Data), QDate(2027, 1, 31));
        // Saving a series marks the first record with its group id. After the failure that mark
        // has to be gone, or the next try would start from a record that looks already grouped.
        QVERIFY(movimenti()->isNull(TrGrpRow));
        QCOMPARE(c<CurrencyBox>("cxDBCurrencyImporto")->amount(), Currency::fromUnits(-2500000));

        // Once the archive takes rows again, Salva writes the whole series.
        eseguiSql(db(), u"DROP TRIGGER rifiuta"_s);
        c<QPushButton>("BitBtn2")->click();
        QVERIFY(!dlg->isVisible());
        // Finds the first instalment by its marks: number 1, count 12 and a group id equal to its
        // own id.
        const qint64 primo = valoreSql(db(), u"SELECT min(TrRowId) FROM Movimenti WHERE NumeroScadenze = '1' "
                                             "AND TrGrpRow = TrRowId AND NumScadenze = 12"_s)
                                 .toLongLong();
        QCOMPARE(sql(valoreSql(db(), u"SELECT count(*) FROM Movimenti WHERE TrGrpRow = ?"_s, {primo})), u"12"_s);
        QCOMPARE(contaMovimenti(), righe + 12);
        // No partial payments read the same on every instalment.
        QCOMPARE(sql(valoreSql(db(), u"SELECT count(*) FROM Movimenti WHERE TrGrpRow = ? AND TotaleAcconto = 0"_s,
                               {primo})),
                 u"12"_s);
    }

    void aServerStoppedInTheMiddleOfASeriesLeavesTheDialogWithWhatWasTyped()
    {
        QString whyNot;
        const QString indirizzo = m_server.freshAddress(&whyNot);
        if (indirizzo.isEmpty())
            QSKIP(qPrintable(whyNot));
        f.reset(); // it hands the message boxes back as it goes
        f = std::make_unique<ArchiveFixture>(PinnedClock::standard(), indirizzo);
        rossi = f->addCounterparty(u"Rossi Srl"_s);
        const qint64 righe = contaMovimenti();
        // Instalment 2 waits on the server until the server is stopped.
        eseguiSql(db(), u"CREATE FUNCTION trattieni() RETURNS trigger AS $$ BEGIN IF NEW.NumeroScadenze = '2' "
                        "THEN PERFORM pg_sleep(60); END IF; RETURN NEW; END $$ LANGUAGE plpgsql"_s);
        eseguiSql(db(), u"CREATE TRIGGER trattieni BEFORE INSERT ON Movimenti FOR EACH ROW EXECUTE FUNCTION "
                        "trattieni()"_s);
        apri(ModalitaScadenza::Nuova);
        // Taken with the dialog already open, so the record being inserted is part of this number.
        const int righeCursore = movimenti()->recordCount();
        compila(u"31/01/2027"_s, u"250"_s);
        serie(12, 2);
        // Has to be armed before the click, because the click does not return until the save has
        // ended, and the save is what waits on the server.
        m_server.haltWhenASessionSleeps();
        c<QPushButton>("BitBtn2")->click();
        QVERIFY(m_server.waitForHalt());

        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.contains(u"si è interrotto"_s), qPrintable(shown[0].text));
        QVERIFY(dlg->isVisible());
        // The new deadline as it was typed, and nothing of the lost batch
        // left in the cursor, which could not be read again.
        QCOMPARE(movimenti()->state(), DataSet::State::Insert);
        QCOMPARE(movimenti()->recordCount(), righeCursore);
        QCOMPARE(movimenti()->asInteger(NumScadenze), 12);
        QCOMPARE(movimenti()->asDate(Data), QDate(2027, 1, 31));
        // As in the SQLite case above, the group mark must be gone. Here it cannot come from
        // reading the archive again, since the server is down.
        QVERIFY(movimenti()->isNull(TrGrpRow));
        QCOMPARE(c<CurrencyBox>("cxDBCurrencyImporto")->amount(), Currency::fromUnits(-2500000));

        m_server.resume();
        // The trigger has to go before the retry, or instalment 2 would wait for a minute again.
        eseguiSql(db(), u"DROP TRIGGER trattieni ON Movimenti"_s);
        c<QPushButton>("BitBtn2")->click();
        QCOMPARE(MessageBox::takeShown().size(), 0);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(contaMovimenti(), righe + 12);
        // Eleven and not twelve: the first instalment is the record that was being inserted,
        // already counted in righeCursore.
        QCOMPARE(movimenti()->recordCount(), righeCursore + 11);
    }

    void failedInstalmentAdditionLeavesNoTrace()
    {
        // One row that claims a series of three, starting on 31 January with a monthly cadence.
        const qint64 primo = aggiungiSerie(QDate(2027, 1, 31), 3);
        const qint64 righe = contaMovimenti();
        // The new instalment is written, then updating the series' count fails.
        eseguiSql(db(), u"CREATE TRIGGER rifiuta BEFORE UPDATE OF NumScadenze ON Movimenti "
                        "BEGIN SELECT RAISE(ABORT, 'disco pieno'); END"_s);
        QVERIFY(movimenti()->locate(TrRowId, primo));
        apri(ModalitaScadenza::NuovaRata);
        c<QPushButton>("BitBtn2")->click();
        QCOMPARE(MessageBox::takeShown().size(), 1);
        QVERIFY(dlg->isVisible());
        QCOMPARE(contaMovimenti(), righe);
        QCOMPARE(movimenti()->state(), DataSet::State::Insert);
        // Still the next instalment as the dialog proposed it.
        QCOMPARE(movimenti()->asDate(Data), QDate(2027, 2, 28));
        QCOMPARE(movimenti()->asText(NumeroScadenze), u"4"_s);
        QCOMPARE(movimenti()->asInteger(TrGrpRow), primo);

        eseguiSql(db(), u"DROP TRIGGER rifiuta"_s);
        c<QPushButton>("BitBtn2")->click();
        QVERIFY(!dlg->isVisible());
        QCOMPARE(contaMovimenti(), righe + 1);
        // The row from the start and the added one, both now with a count of 4.
        QCOMPARE(sql(valoreSql(db(), u"SELECT count(*) FROM Movimenti WHERE TrGrpRow = ? AND NumScadenze = 4"_s,
                               {primo})),
                 u"2"_s);
    }

    void partialPaymentsTotalOnEveryExit_data()
    {
        QTest::addColumn<QString>("uscita");
        QTest::newRow("Salva") << u"Salva"_s;
        QTest::newRow("Annulla") << u"Annulla"_s;
        QTest::newRow("close box") << u"close"_s;
    }

    // The payments are already in the archive, so their total has to be stored whichever way the
    // dialog closes. The edit to the deadline itself is kept only with Salva.
    void partialPaymentsTotalOnEveryExit()
    {
        QFETCH(QString, uscita);
        const qint64 id = f->addDeadline(QDate(2026, 12, 20), rossi, -3000000);
        f->addPartialPayment(1000000);
        f->addPartialPayment(500000);
        apri(ModalitaScadenza::Modifica);
        QCOMPARE(acconti()->recordCount(), 2);
        scrivi("DesDescrizione", u"Cambiata"_s);
        lascia();
        if (uscita == u"Salva")
            c<QPushButton>("BitBtn2")->click();
        else if (uscita == u"Annulla")
            c<QPushButton>("BitBtn1")->click();
        else
            dlg->close();
        QVERIFY(!dlg->isVisible());
        const auto r = righeSql(db(), u"SELECT TotaleAcconto, Descrizione FROM Movimenti WHERE TrRowId = ?"_s, {id})
                           .value(0);
        // 100,00 and 50,00 make 150,00, stored as 1500000.
        QCOMPARE(r[0].toLongLong(), 1500000);
        // addDeadline() leaves the description NULL, so a NULL here means that the typed text was
        // dropped.
        QCOMPARE(r[1].isNull(), uscita != u"Salva");
    }

    void paymentsAddedOnTwoPcsAreAllInTheTotal_data()
    {
        // Supplies the "backend" column, which decides whether both PCs work on the fixture's own
        // archive or on a server.
        addBackendRows();
    }

    // Each PC adds a payment to the same deadline with its dialog open; the
    // total written is what the archive's payments add up to, whichever
    // dialog closes last.
    void paymentsAddedOnTwoPcsAreAllInTheTotal()
    {
        QFETCH(QString, backend);
        // For the file case the second fixture opens the very archive the first one is using.
        QString archivio = f->data->archivioInUso();
        if (backend == u"postgresql"_s) {
            QString whyNot;
            archivio = ServerDatabase::freshAddress(&whyNot);
            if (archivio.isEmpty())
                QSKIP(qPrintable(whyNot));
            f.reset(); // it hands the message boxes back as it goes
            f = std::make_unique<ArchiveFixture>(PinnedClock::standard(), archivio);
            rossi = f->addCounterparty(u"Rossi Srl"_s);
        }
        const qint64 id = f->addDeadline(QDate(2026, 12, 20), rossi, -3000000);
        ArchiveFixture altroPc(PinnedClock::standard(), archivio);
        // The second cursor has its own position and must be put on the shared deadline before its
        // dialog opens or a payment is added.
        QVERIFY(altroPc.data->movimenti()->locate(TrRowId, id));
        apri(ModalitaScadenza::Modifica);
        // Not opened through apri(), which would replace the first dialog. Declared after altroPc,
        // it is destroyed before the data it works on.
        DialogoScadenza altroDialogo(altroPc.data.get());
        altroDialogo.modalita = ModalitaScadenza::Modifica;
        altroDialogo.show();

        // Both dialogs are open before either payment is added, so a total made from what one of
        // them had loaded would miss the other's payment.
        f->addPartialPayment(1000000);
        altroPc.addPartialPayment(500000);
        c<QPushButton>("BitBtn2")->click();
        QVERIFY(!dlg->isVisible());
        auto *salvaAltro = altroDialogo.findChild<QPushButton *>(u"BitBtn2"_s);
        salvaAltro->click();
        if (altroDialogo.isVisible()) {
            // On the server the first PC's save came between: refused, read
            // again, and saved at the next try.
            const auto shown = MessageBox::takeShown();
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown[0].text.contains(u"un'altra postazione"_s), qPrintable(shown[0].text));
            salvaAltro->click();
        }
        QVERIFY(!altroDialogo.isVisible());
        QCOMPARE(MessageBox::takeShown().size(), 0);
        // 1000000 from the first PC and 500000 from the second. The sum over Acconti below checks
        // that both payments are there, not just that the total is right.
        QCOMPARE(valoreSql(db(), u"SELECT TotaleAcconto FROM Movimenti WHERE TrRowId = ?"_s, {id}).toLongLong(),
                 1500000);
        QCOMPARE(valoreSql(db(), u"SELECT SUM(ImportoAcconto) FROM Acconti WHERE IDMovimento = ?"_s, {id}).toLongLong(),
                 1500000);
    }

    void deletedPaymentStaysDeletedOnCancel()
    {
        const qint64 id = f->addDeadline(QDate(2026, 12, 20), rossi, -3000000);
        f->addPartialPayment(1000000);
        f->addPartialPayment(500000);
        apri(ModalitaScadenza::Modifica);
        // The last payment is the one of 50,00. Its deletion is written at once, so Annulla does
        // not bring it back.
        acconti()->last();
        QCOMPARE(acconti()->asCurrency(ImportoAcconto).units(), 500000);
        acconti()->deleteRecord();
        c<QPushButton>("BitBtn1")->click();
        // The total follows the payments that remain: 1500000 less 500000.
        QCOMPARE(sql(valoreSql(db(), u"SELECT TotaleAcconto FROM Movimenti WHERE TrRowId = ?"_s, {id})), u"1000000"_s);
        QCOMPARE(sql(valoreSql(db(), u"SELECT count(*) FROM Acconti WHERE IDMovimento = ?"_s, {id})), u"1"_s);
    }

    void paymentBeingTypedIsSavedAndCounted()
    {
        const qint64 id = f->addDeadline(QDate(2026, 12, 20), rossi, -3000000);
        f->addPartialPayment(1000000);
        apri(ModalitaScadenza::Modifica);
        // The payment is left in Insert state, without a post: saving the deadline has to save it
        // too, and before the total is made. 1000000 and 250000 give 1250000.
        acconti()->append();
        acconti()->setValue(ImportoAcconto, QVariant::fromValue(Currency::fromUnits(250000)));
        c<QPushButton>("BitBtn2")->click();
        QCOMPARE(sql(valoreSql(db(), u"SELECT TotaleAcconto FROM Movimenti WHERE TrRowId = ?"_s, {id})), u"1250000"_s);
        const auto nuovo = righeSql(db(), u"SELECT DataAcconto FROM Acconti WHERE IDMovimento = ? AND "
                                          "ImportoAcconto = 250000"_s,
                                    {id});
        QCOMPARE(nuovo.size(), 1);
        // No date was set on the payment; the one stored is the default given when it was
        // appended.
        QCOMPARE(nuovo[0][0].toString(), u"2026-12-16"_s);
    }

    void paymentsEnteredInTheGrid()
    {
        const qint64 id = f->addDeadline(QDate(2026, 12, 20), rossi, -3000000);
        apri(ModalitaScadenza::Modifica);
        auto *griglia = c<DataGridView>("cxGrid1");
        GridNavigator *barra = griglia->navigator();
        // The delegate gives access to the editor open in a cell, which is where the keystrokes of
        // this test have to go.
        const auto *celle = qobject_cast<GridItemDelegate *>(griglia->treeView()->itemDelegate());
        QVERIFY(celle);
        QVERIFY(griglia->noDataLabel()->isVisible());
        // The four movement buttons are shown but disabled, since there is no payment yet to move
        // to.
        for (auto button : {GridNavigator::First, GridNavigator::Prior, GridNavigator::Next, GridNavigator::Last}) {
            QVERIFY(barra->button(button)->isVisibleTo(dlg.get()));
            QVERIFY(!barra->button(button)->isEnabled());
        }
        QVERIFY(!barra->button(GridNavigator::Refresh)->isVisibleTo(dlg.get()));

        // Starts a payment from the navigator and types its amount, leaving the cell editor open.
        // The caller decides what ends the entry: the Post button or Salva. A failed check inside
        // leaves the lambda, not the test.
        auto nuovoAcconto = [&](const QString &importo) {
            barra->button(GridNavigator::Insert)->click();
            QCOMPARE(acconti()->state(), DataSet::State::Insert);
            QCOMPARE(acconti()->asInteger(IDMovimento), id);
            QCOMPARE(acconti()->asDate(DataAcconto), QDate(2026, 12, 16));
            // Column 1 is the one with the amount.
            const QModelIndex cella = griglia->model()->indexOfDataSetRow(acconti()->currentRow(), 1);
            griglia->treeView()->setCurrentIndex(cella);
            griglia->treeView()->edit(cella);
            QVERIFY(celle->openEditor());
            QTest::keyClicks(celle->openEditor(), importo);
        };
        nuovoAcconto(u"100"_s);
        barra->button(GridNavigator::Post)->click();
        nuovoAcconto(u"30"_s);
        barra->button(GridNavigator::Post)->click();
        // Post took in the amount from the open editor both times: 100 and 30.
        QCOMPARE(griglia->footerLabel()->text(), u"130,00"_s);

        // Deleted at once, without a question.
        QCOMPARE(acconti()->asCurrency(ImportoAcconto).units(), 300000);
        barra->button(GridNavigator::Delete)->click();
        QCOMPARE(MessageBox::takeShown(), QList<MessageBox::Shown>{});
        QCOMPARE(acconti()->recordCount(), 1);

        // Still in the cell editor when Salva is pressed from the keyboard.
        nuovoAcconto(u"50"_s);
        c<QPushButton>("BitBtn2")->click();
        QVERIFY(!dlg->isVisible());
        // 100,00 and 50,00: the deleted 30,00 is not counted, and the amount that was still in the
        // editor is.
        QCOMPARE(sql(valoreSql(db(), u"SELECT TotaleAcconto FROM Movimenti WHERE TrRowId = ?"_s, {id})), u"1500000"_s);
        QCOMPARE(sql(valoreSql(db(), u"SELECT count(*) FROM Acconti WHERE IDMovimento = ?"_s, {id})), u"2"_s);
        // The dialog is hidden but not destroyed, since dlg still owns it, so the grid can be read
        // after closing.
        QCOMPARE(griglia->footerLabel()->text(), u"150,00"_s);
    }

    // A payment larger than what is left to pay (the deadline's amount less
    // the other payments) is saved only when the user says so; "No" keeps
    // the dialog open with the payment as typed, and the next try asks again.
    void paymentBeyondWhatIsLeftAsksFirst_data()
    {
        // The deadline is 300,00 and 100,00 is already paid, so 200,00 is left. Paying exactly
        // that raises no question; 200,01 is a cent too much.
        QTest::addColumn<QString>("importo");
        QTest::addColumn<QString>("via"); // what saves the payment
        QTest::addColumn<bool>("chiede");
        QTest::newRow("all that is left, from the grid") << u"200"_s << u"griglia"_s << false;
        QTest::newRow("more, from the grid") << u"200,01"_s << u"griglia"_s << true;
        QTest::newRow("more, with Salva") << u"250"_s << u"Salva"_s << true;
        // Annulla drops the changes to the deadline but still saves the payment being typed, so it
        // has to ask as well.
        QTest::newRow("more, with Annulla") << u"250"_s << u"Annulla"_s << true;
    }

    void paymentBeyondWhatIsLeftAsksFirst()
    {
        QFETCH(QString, importo);
        QFETCH(QString, via);
        QFETCH(bool, chiede);
        const qint64 id = f->addDeadline(QDate(2026, 12, 20), rossi, -3000000);
        f->addPartialPayment(1000000);
        apri(ModalitaScadenza::Modifica);
        auto *griglia = c<DataGridView>("cxGrid1");
        griglia->navigator()->button(GridNavigator::Insert)->click();
        const QModelIndex cella = griglia->model()->indexOfDataSetRow(acconti()->currentRow(), 1);
        griglia->treeView()->setCurrentIndex(cella);
        griglia->treeView()->edit(cella);
        const auto *celle = qobject_cast<GridItemDelegate *>(griglia->treeView()->itemDelegate());
        // The cell has to be in edit before typing; the editor then stays open until salva() below
        // ends it.
        QVERIFY(celle && celle->openEditor());
        QTest::keyClicks(celle->openEditor(), importo);
        const qint64 unita = Currency::parse(importo)->units();
        // Kept as one step because it runs twice, first answered with No and then with Yes.
        auto salva = [&] {
            if (via == u"griglia")
                griglia->navigator()->button(GridNavigator::Post)->click();
            else
                c<QPushButton>(via == u"Salva" ? "BitBtn2" : "BitBtn1")->click();
        };
        const QList<MessageBox::Shown> domanda{{MessageBox::Kind::Question, QGuiApplication::applicationDisplayName(),
                                                u"L'acconto supera il residuo da pagare. Salvarlo comunque?"_s}};
        auto salvati = [&] {
            return valoreSql(db(), u"SELECT count(*) FROM Acconti WHERE IDMovimento = ?"_s, {id}).toInt();
        };

        if (chiede) {
            // The answer is queued before the save, which asks its question and goes on from
            // inside the click.
            MessageBox::setNextAnswers({MessageBox::Answer::No});
            salva();
            QCOMPARE(MessageBox::takeShown(), domanda);
            QVERIFY(dlg->isVisible());
            // After No just the earlier payment is in the archive; the new one remains in the
            // cursor and in the cell, with its amount.
            QCOMPARE(salvati(), 1);
            QCOMPARE(acconti()->state(), DataSet::State::Insert);
            QCOMPARE(acconti()->asCurrency(ImportoAcconto).units(), unita);
            QCOMPARE(griglia->model()->indexOfDataSetRow(acconti()->currentRow(), 1).data().toString(),
                     Currency::fromUnits(unita).toString());
            MessageBox::setNextAnswers({MessageBox::Answer::Yes});
        }
        salva();
        // The earlier No is not remembered: the same payment raises the same question again.
        QCOMPARE(MessageBox::takeShown(), chiede ? domanda : QList<MessageBox::Shown>{});
        QCOMPARE(salvati(), 2);
        // From the grid the dialog stays open, and the stored total is checked only where closing
        // has written it. With 250 it is 1000000 and 2500000, more than the deadline's 3000000.
        if (via != u"griglia") {
            QVERIFY(!dlg->isVisible());
            QCOMPARE(valoreSql(db(), u"SELECT TotaleAcconto FROM Movimenti WHERE TrRowId = ?"_s, {id}).toLongLong(),
                     1000000 + unita);
        }
    }

    void counterpartyButtonRefreshesTheChoice()
    {
        QWidget *padre = nullptr;
        // The callback takes the place of the counterparty window: it adds a name as the user
        // would there, and notes which parent it was given.
        apri(ModalitaScadenza::Nuova, [&](DialogoScadenza &d) {
            d.apriAnagrafica = [&](QWidget *parent) {
                padre = parent;
                f->addCounterparty(u"Verdi Snc"_s);
            };
        });
        auto *lista = c<QComboBox>("DesDestinatario");
        // The new name must not be in the list yet, or finding it after the click would prove
        // nothing.
        QCOMPARE(lista->findText(u"Verdi Snc"_s), -1);
        c<QPushButton>("cxButton1")->click();
        QCOMPARE(padre, dlg.get());
        // Two from init() and the one added by the callback.
        QCOMPARE(lista->count(), 3);
        // Ordered by name for the eye, whatever the order of the table.
        QCOMPARE(lista->itemText(0), u"Bianchi Spa"_s);
        QCOMPARE(lista->itemText(2), u"Verdi Snc"_s);
    }
};

// The tests show real widgets and move the focus, so they need an application object, unlike the
// date tests.
QTEST_MAIN(TestMovimentiEdit)
#include "tst_movimentiedit.moc"
