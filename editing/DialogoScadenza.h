// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/values/Currency.h"
#include "editing/SerieScadenze.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class DateBox;
class QVariant;
class ModuloDati;
class TableCursor;

namespace Ui {
class DialogoScadenza;
}

// The deadline dialog: a new deadline (optionally the first of a series), an
// existing deadline with its partial payments, or one more instalment of a
// series. Its controls are bound to the current record of the shared
// deadline cursor, which stays in insert or edit state while the dialog is
// shown; the caller sets its mode, runs it modally and
// reads nothing back, since the list follows the shared cursor.
class DialogoScadenza : public QDialog
{
    Q_OBJECT

public:
    explicit DialogoScadenza(ModuloDati *data, QWidget *parent = nullptr);
    ~DialogoScadenza() override;

    ModalitaScadenza modalita = ModalitaScadenza::Nuova;

    // Opens the counterparty register modally over this dialog ("C/F");
    // the main window wires it. The counterparty choice is read again when
    // it returns.
    std::function<void(QWidget *parent)> apriAnagrafica;

    SerieScadenze *serie() const { return m_serie; }

public Q_SLOTS:
    // "Annulla", the close box and Escape all drop the pending changes: a
    // new deadline left pending on the shared cursor would be saved by
    // whatever moves the cursor next.
    void reject() override;
    // Every way out runs the partial-payment closing step first; when that
    // is refused the dialog stays open.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Legame
    {
        QWidget *controllo;
        std::function<void()> carica;
        std::function<void()> lascia;
    };

    void preparaApertura();
    void salva();
    void annulla();
    void tipoScelto(int id);
    void importoLasciato();
    void numeroScadenzeLasciato();
    void cadenzaCambiata(int index);
    void mostraAnagrafica();
    void AggiungiRicorsivo();
    void FineRicorsivo();
    void SommaAcconti();
    // The deadline's amount less its partial payments other than the one
    // being saved.
    Currency residuoDaPagare(const TableCursor &acconti) const;
    // Before a partial payment is saved: one larger than what is left to pay
    // is saved only if the user says so; otherwise it stays as typed.
    void confermaAccontoOltreIlResiduo(TableCursor &acconti);

    void preparaLegami();
    void preparaGrigliaAcconti();
    void aggiornaNavigatore();
    void cancellaAcconto();
    void caricaDestinatari();
    void caricaCadenze();
    void caricaTutto();
    bool lasciaControlloAttivo();
    void scriviCampo(const QString &field, const QVariant &value);
    void scriviTesto(const QString &field, const QString &text);
    void scriviData(const QString &field, DateBox *box);
    void annullaModifiche();
    void centraSulloSchermo();

    Ui::DialogoScadenza *ui;
    QPointer<ModuloDati> m_data;
    TableCursor *TabMovimenti;
    TableCursor *TabAcconti;
    SerieScadenze *m_serie;
    QList<Legame> m_legami;
    bool m_aperto = false;
    bool m_aperturaFallita = false;
    bool m_salvato = false;
    bool m_destinatariDaRileggere = false;
    int m_caricamentoSospeso = 0;
};
