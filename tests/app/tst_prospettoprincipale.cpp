// SPDX-License-Identifier: GPL-3.0-or-later
#include "PinnedClock.h"
#include "app/FinestraPrincipale.h"
#include "app/Tempolibrio.h"
#include "components/datagrid/DataGridView.h"
#include "components/dialogs/MessageBox.h"
#include "prospetto/FinestraProspetto.h"
#include "prospetto/ModelloProspetto.h"
#include "prospetto/VistaGrafico.h"
#include "store/ModuloDati.h"

#include "ui_FinestraPrincipale.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace Qt::StringLiterals;

// The cash-flow outlook as the main window offers it: its two ways in, and
// a picked column putting the list on that column's deadlines.
class TestProspettoPrincipale : public QObject
{
    Q_OBJECT

    std::optional<PinnedClock> m_clock;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Tempolibrio> m_program;

    // Valid only between init and cleanup, while the program exists.
    FinestraPrincipale *home() const { return m_program->HomePage; }

    // Reads the model behind the view, so it returns the rows left by the current filter. The
    // column is looked up by name, and the result is sorted so that the order of the list does not
    // matter to the comparisons.
    QStringList descrizioniInElenco() const
    {
        QStringList risultato;
        const DataGridView *elenco = home()->elenco();
        QAbstractItemModel *model = elenco->treeView()->model();
        const int colonna = elenco->columnIndex(u"cxGrid1DBDescrizione"_s);
        for (int r = 0; r < model->rowCount(); ++r)
            risultato << model->index(r, colonna).data().toString();
        risultato.sort();
        return risultato;
    }

private Q_SLOTS:
    void init()
    {
        Q_INIT_RESOURCE(icons);
        MessageBox::setTestMode(true);
        m_clock.emplace(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
        m_dir = std::make_unique<QTemporaryDir>();
        m_program = std::make_unique<Tempolibrio>(m_dir->path());
        QSqlQuery q(m_program->DataModule1->connessione()->database());
        // Seen from 16 December 2026, one deadline is overdue, two fall in January (a credit and a
        // debit) and one in February. Each choice of column and kind therefore leaves a different
        // set of descriptions.
        QVERIFY2(q.exec(u"INSERT INTO Movimenti (TipoScadenza, Data, Descrizione, Importo, Saldata) VALUES "
                        "(0, '2026-11-20', 'vecchio', 10000, 0), (0, '2027-01-05', 'gennaio', 20000, 0), "
                        "(1, '2027-01-25', 'fornitore', -30000, 0), (0, '2027-02-02', 'febbraio', 40000, 0)"_s),
                 qPrintable(q.lastError().text()));
        m_program->DataModule1->movimenti()->refresh();
    }

    void cleanup()
    {
        // The program goes before the folder that holds its archive.
        m_program.reset();
        m_dir.reset();
        m_clock.reset();
        MessageBox::setTestMode(false);
    }

    void openedFromTheToolBarAndFromStrumenti()
    {
        auto *pulsante = home()->findChild<QToolButton *>(u"BtnProspetto"_s);
        QVERIFY(pulsante);
        QCOMPARE(pulsante->toolTip(), u"Prospetto di cassa: incassi e pagamenti previsti"_s);
        QCOMPARE(pulsante->accessibleName(), pulsante->toolTip());
        QTest::mouseClick(pulsante, Qt::LeftButton);
        FinestraProspetto *prospetto = home()->Prospetto;
        QVERIFY(prospetto->isVisible());
        QCOMPARE(prospetto->windowTitle(), u"Prospetto di cassa"_s);
        QCOMPARE(prospetto->Modello->rowCount(), 13);
        // Closed again, so that being visible at the end can only be the work of the menu entry.
        prospetto->close();

        QAction *voce = nullptr;
        for (QAction *a : home()->ui()->Strumenti1->actions())
            if (a->text() == u"Prospetto di cassa..."_s)
                voce = a;
        // The loop leaves a null pointer if no entry has this text; the check comes before the
        // pointer is used.
        QVERIFY(voce);
        voce->trigger();
        QVERIFY(prospetto->isVisible());
    }

    void aPickedColumnPutsTheListOnItsDays()
    {
        home()->mostraProspetto();
        FinestraProspetto *prospetto = home()->Prospetto;
        prospetto->Visualizza->setCurrentIndex(1); // credits only
        // Item views take mouse events on their viewport, and visualRect gives its coordinates
        // there. Row 2 is January 2027: row 0 holds the overdue deadlines and row 1 the current
        // month.
        QTest::mouseClick(prospetto->Tabella->viewport(), Qt::LeftButton, {},
                          prospetto->Tabella->visualRect(prospetto->Modello->index(2, 0)).center());
        QVERIFY(home()->ui()->cxCheckCalendario->isChecked());
        QCOMPARE(home()->ui()->cxComboFiltro->currentIndex(), 1);
        // "fornitore" also falls in January, but as a debit it is kept out by the credits filter
        // carried over from the outlook.
        QCOMPARE(descrizioniInElenco(), QStringList{u"gennaio"_s});

        // The overdue column: from the oldest open deadline to yesterday.
        prospetto->Visualizza->setCurrentIndex(0);
        // Picks the column directly, without a click. "vecchio", of 20 November, is the one
        // deadline before today, and the list's filter must go back to 0 along with the outlook's.
        prospetto->scegliColonna(0);
        QCOMPARE(descrizioniInElenco(), QStringList{u"vecchio"_s});
        QCOMPARE(home()->ui()->cxComboFiltro->currentIndex(), 0);
    }
};

QTEST_MAIN(TestProspettoPrincipale)
#include "tst_prospettoprincipale.moc"
