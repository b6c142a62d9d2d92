// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class FinestraImportaFatture;
class DialogoDatiAzienda;
class ModuloDati;
class QBoxLayout;
class QMenu;
class QWidget;

// The commands of electronic invoices in the main window: File, "Importa
// fatture elettroniche...", a tool-bar button doing the same, and
// Strumenti, "Dati dell'azienda...".
namespace ComandiFatture {

// Runs a command on the data module, holding whatever must wait meanwhile.
using Esecutore = std::function<void(const std::function<void(ModuloDati *)> &comando)>;

// Adds the entries to the menus and the button to the tool bar's layout at
// `posizione`; each runs through `esegui` inside the window's guard.
void aggiungi(QWidget *finestra, QMenu *file, QMenu *strumenti, QBoxLayout *barra, int posizione,
              const Esecutore &esegui);

// The whole import: files chosen, the firm's codes asked when missing,
// the preview, and on "Importa" the writing.
void importaFatture(QWidget *parent, ModuloDati *data);
// The firm's data dialog; true when saved.
bool datiAzienda(QWidget *parent, ModuloDati *data);

// How the windows are shown (modal); tests answer them instead.
inline std::function<bool(FinestraImportaFatture &)> mostraAnteprima;
inline std::function<bool(DialogoDatiAzienda &)> mostraDatiAzienda;

}
