// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class DialogoNominativi;
}
class DataGridView;
class Query;
class TableCursor;
class ModuloDati;

// The register of counterparties. Its grid works on the shared counterparty
// cursor itself, so a name added or changed here is what the deadline list
// and the deadline dialog show at once. Created for each opening, shown
// modally and discarded; nothing typed into it outlives it but the records.
class DialogoNominativi : public QDialog
{
    Q_OBJECT

public:
    DialogoNominativi(ModuloDati *data, QWidget *parent = nullptr);
    ~DialogoNominativi() override;

    // The refusal shown when `scadenze` deadlines still name the counterparty.
    static QString testoCancellazioneRifiutata(const QString &nome, qint64 scadenze);

    std::unique_ptr<Ui::DialogoNominativi> ui;
    DataGridView *Griglia;
    Query *UsoDestinatario;

public Q_SLOTS:
    void chiudi();
    void esportaNominativi();
    // Every way out (Chiudi, the close box, Esc) passes here: the row being
    // edited is saved first, and a failed save keeps the dialog open.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void preparaGriglia();
    bool salvaRigaInSospeso();
    void togliFiltro();
    bool cancellazioneConsentita();
    void regolaCancellazioneNominativo(TableCursor &cursor);
    qint64 scadenzeDelDestinatario(qint64 idDestinatario);

    ModuloDati *m_data;
    bool m_centrato = false;
};
