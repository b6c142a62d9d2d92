// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/ConversioneJet.h"

class QTextStream;
class QWidget;

// Runs an archive conversion under a progress window that counts the rows of
// each table and lets the user stop it.
void conversioneConAvanzamento(QWidget *parent,
                               const std::function<void(const ConversioneJet::Avanzamento &)> &lavoro);

// The conversion from the command line: `argomenti` are the Access file and,
// optionally, the new archive. Prints the summary; the exit status is 0 only
// when every row came over, 1 when some did not, 2 when nothing was made.
// The summary goes to `out`, what went wrong to `err` (by default the
// standard output and error).
int convertiDaRigaDiComando(const QStringList &argomenti);
int convertiDaRigaDiComando(const QStringList &argomenti, QTextStream &out, QTextStream &err);
