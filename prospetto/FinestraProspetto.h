// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/values/Currency.h"
#include "store/ProspettoCassa.h"

#include <QDate>
#include <QWidget>

#include <functional>

class CurrencyBox;
class ModelloProspetto;
class ModuloDati;
class QCheckBox;
class QIcon;
class QComboBox;
class QPushButton;
class QTableView;
class QTimer;
class VistaGrafico;

// "Prospetto di cassa": what the deadlines bring in and take out period by
// period, as a chart and as a table, from the bank balance of today. It may
// stay open beside the list: it is worked out again whenever the list's
// deadlines change, and the balance is read again with them.
class FinestraProspetto : public QWidget
{
    Q_OBJECT

public:
    explicit FinestraProspetto(ModuloDati *data, QWidget *parent = nullptr);

    // Its tool-bar button's picture: two bars and a line, drawn at any size.
    static QIcon icona();

    // Where a picked column sends the list: its days and the "Visualizza"
    // choice (0 all, 1 credits, 2 debits, as the main panel counts them).
    std::function<void(const QDate &dal, const QDate &al, int visualizza)> mostraPeriodo;

    QComboBox *Periodo;
    QComboBox *Orizzonte;
    QComboBox *Visualizza;
    QCheckBox *IncludiSaldate;
    CurrencyBox *SaldoIniziale;
    QPushButton *Esporta;
    QPushButton *Stampa;
    VistaGrafico *Grafico;
    QTableView *Tabella;
    ModelloProspetto *Modello;

    // The balance from the archive, then the figures.
    void rileggi();
    // The figures from the deadlines the list holds.
    void ricalcola();
    ProspettoCassa::Richiesta richiesta() const;
    // Row 0 is "Scaduto"; an empty overdue column moves nothing.
    void scegliColonna(int riga);
    void saldoInizialeLasciato();
    void esporta();
    void stampa();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void costruisciControlli();
    void collegaControlli();
    void seguiArchivio();
    // Many row changes in one go (a re-read) are counted once, after them.
    void ricalcolaPresto();
    bool archivioAperto() const;

    ModuloDati *m_data;
    QTimer *m_ricalcolo;
    Currency m_saldoIniziale;
};
