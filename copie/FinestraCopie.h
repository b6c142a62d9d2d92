// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <functional>

class CopieDiSicurezza;
class ModuloDati;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

// "Copie di sicurezza": where the copies go and how many are kept, the list
// of copies, a copy made on request, a restore, a copy looked at read-only.
class FinestraCopie : public QDialog
{
    Q_OBJECT

public:
    FinestraCopie(CopieDiSicurezza *copie, ModuloDati *dati, QWidget *parent = nullptr);

    // Keeps the settings once they changed (wired to the program's settings file).
    std::function<void()> salvaImpostazioni;

    void cambiaCartella();
    void rotazioneCambiata();
    void creaCopia();
    void ripristina();
    void apriInSolaLettura();
    void apriCartella();
    // The list read again from the folder.
    void aggiornaElenco();

    QLineEdit *Cartella;
    QLabel *AvvisoServer;
    QSpinBox *Ultime;
    QSpinBox *Giornaliere;
    QSpinBox *Mensili;
    QTreeWidget *ElencoCopie;
    QPushButton *CreaCopia;
    QPushButton *Ripristina;
    QPushButton *ApriSolaLettura;
    QPushButton *ApriCartella;

private:
    QWidget *creaImpostazioni();
    QWidget *creaPulsanti();
    void collega();
    void selezioneCambiata();
    // The path of the copy chosen in the list, empty when none is.
    QString copiaScelta() const;
    QString descrizioneScelta() const;

    CopieDiSicurezza *m_copie;
    ModuloDati *m_dati;
};
