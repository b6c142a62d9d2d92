// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QTextStream;

// The program's command-line options: each names what follows it, says in
// Italian what it does (for --help and the manual page) and has the function
// that runs it without windows. The function gets the arguments after the
// option and gives the exit status.
namespace RigaDiComando {

using Comando = int (*)(const QStringList &argomenti);

struct Opzione
{
    QString nome;
    QString argomenti;
    QString descrizione;
    // Null while the command is not part of this build: listed, refused.
    Comando esegui = nullptr;
};

// Every option of the program, --version and --help last.
const QList<Opzione> &opzioni();

// The text of --help for `tabella`.
QString aiuto(const QList<Opzione> &tabella);

// Runs the command that `argomenti` (without the program's name) ask for and
// gives its exit status; none when they ask for the windows: no argument, or
// one of Qt's own options, which start with a single dash. An unknown option
// is refused with the list, status 2.
std::optional<int> esegui(const QList<Opzione> &tabella, const QStringList &argomenti, QTextStream &out,
                          QTextStream &err);

// From main, before any application object: a command gets a
// QCoreApplication of its own, so it runs without a display.
std::optional<int> eseguiDaMain(int argc, char *argv[]);

// Once the windows' application has taken Qt's options: anything left is not
// an option of ours, and is refused as an unknown one (status 2).
std::optional<int> rifiutaAvanzati(const QStringList &argomenti, QTextStream &err);
std::optional<int> rifiutaAvanzati(const QStringList &argomenti);

}
