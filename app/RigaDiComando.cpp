// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RigaDiComando.h"

#include "app/AvanzamentoConversione.h"
#include "app/CopiaDaRigaDiComando.h"
#include "app/EsportaIcsDaRigaDiComando.h"
#include "app/ImportaIcsDaRigaDiComando.h"
#include "app/Tempolibrio.h"
#include "components/Errors.h"
#include "fatture/ImportaFattureDaRigaDiComando.h"
#include "store/ModuloDati.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace RigaDiComando {

namespace {

// Reads the program's arguments and runs the one command they ask for without opening a window.
// The table in tabellaDelProgramma pairs each option with its help text and its function; esegui
// answers --version and --help itself, looks up other names in the table and hands the remaining
// arguments to the function found. An empty result means that the windows should start, while a
// number is the exit status. Refusals go through rifiuta, which gives status 2.
const QString Versione = u"--version"_s;
const QString Aiuto = u"--help"_s;

// The invoices' import works on the archive Configura.txt names, wherever
// this copy keeps it.
int importaFatture(const QStringList &argomenti)
{
    // The hook set below captures both streams by reference, so it must not be called once this
    // function has returned.
    QTextStream out(stdout);
    QTextStream err(stderr);
    // As in the window, nothing is written before the archive was copied;
    // without a copy, nothing is written at all.
    return importaFattureDaRigaDiComando(argomenti, cartelleDelProgramma().configFolder(), out, err,
                                         [&](ModuloDati &dati) {
                                             dati.primaDiUnaModificaDiMassa = [&](const QString &motivo) {
                                                 if (!copiaPrimaDiUnaModificaDaRigaDiComando(motivo, out, err))
                                                     throw SilentAbort();
                                             };
                                         });
}

// Adding an option is adding its row.
QList<Opzione> tabellaDelProgramma()
{
    // The order of the rows is the order in which --help lists them. The last two have no function
    // because esegui answers them before it looks at the table; their rows are there for the list.
    return {
        {u"--converti-archivio"_s, u"ARCHIVIO.mdb [NUOVO]"_s,
         u"Converte un archivio Access del programma precedente in un nuovo archivio (NUOVO, oppure "
         u"ARCHIVIO-convertito.mdb accanto all'originale, che non viene modificato) e stampa quante righe "
         u"sono state copiate."_s,
         convertiDaRigaDiComando},
        {u"--importa-fatture"_s, u"[--partita-iva CODICE] FILE_O_CARTELLA..."_s,
         u"Scrive nell'archivio in uso le scadenze delle fatture elettroniche (FatturaPA) dei file e delle "
         u"cartelle indicati; --partita-iva dà la partita IVA o il codice fiscale della propria azienda."_s,
         importaFatture},
        {u"--copia-di-sicurezza"_s, u"[CARTELLA]"_s,
         u"Fa una copia verificata dell'archivio in uso nella CARTELLA indicata o in quella delle copie di "
         u"sicurezza, e ne stampa il percorso."_s,
         copiaDiSicurezzaDaRigaDiComando},
        {u"--esporta-ics"_s, u"FILE"_s,
         u"Scrive nel FILE iCalendar le scadenze aperte e gli appuntamenti dell'archivio in uso."_s, esportaIcsDaRigaDiComando},
        {u"--importa-ics"_s, u"FILE"_s, u"Aggiunge all'archivio in uso gli appuntamenti del FILE iCalendar."_s,
         importaIcsDaRigaDiComando},
        {Versione, {}, u"Stampa la versione del programma ed esce."_s, nullptr},
        {Aiuto, {}, u"Stampa questo elenco delle opzioni ed esce."_s, nullptr},
    };
}

// Qt's own options (-platform, -session, -style...) start with one dash and
// are taken by the windows' application.
bool perLeFinestre(const QString &primo)
{
    // "-platform" gives true. "--help" gives false, and so does a bare word such as "prova", which
    // esegui then refuses as an unknown option.
    return primo.startsWith(u'-') && !primo.startsWith(u"--"_s);
}

// The name must match exactly, including case. The pointer leads into `tabella`, so it is valid
// only as long as that list lives unchanged.
const Opzione *trova(const QList<Opzione> &tabella, const QString &nome)
{
    for (const Opzione &opzione : tabella) {
        if (opzione.nome == nome)
            return &opzione;
    }
    return nullptr;
}

// Wrapped to fit a terminal of 80 columns, each line indented.
QString aCapo(const QString &testo, const QString &rientro, qsizetype larghezza = 78)
{
    QString risultato;
    QString riga = rientro;
    for (const QString &parola : testo.split(u' ', Qt::SkipEmptyParts)) {
        // The extra 1 is the space before the word. With a line of 70 characters, a word of 7
        // makes 78 and stays, while a word of 8 makes 79 and starts a new line. The first test
        // keeps a word longer than the width from leaving an empty line before it: it is put on a
        // line of its own, uncut.
        if (riga.size() > rientro.size() && riga.size() + 1 + parola.size() > larghezza) {
            risultato += riga + u'\n';
            riga = rientro;
        }
        if (riga.size() > rientro.size())
            riga += u' ';
        riga += parola;
    }
    return risultato + riga + u'\n';
}

int rifiuta(const QList<Opzione> &tabella, const QString &motivo, QTextStream &err)
{
    err << motivo << "\n\n" << aiuto(tabella);
    err.flush();
    return 2;
}

}

// Built at the first call and kept until the program ends, so the pointers trova returns into it
// stay valid.
const QList<Opzione> &opzioni()
{
    static const QList<Opzione> tabella = tabellaDelProgramma();
    return tabella;
}

QString aiuto(const QList<Opzione> &tabella)
{
    QString testo = u"Uso: Tempolibrio [OPZIONE [ARGOMENTI]]\n\n"
                    u"Senza opzioni apre la finestra del programma.\n\n"
                    u"Opzioni:\n"_s;
    for (const Opzione &opzione : tabella) {
        // An option without arguments gets no trailing space: "  --version" against "
        // --esporta-ics FILE".
        testo += u"  "_s + opzione.nome;
        if (!opzione.argomenti.isEmpty())
            testo += u' ' + opzione.argomenti;
        testo += u'\n' + aCapo(opzione.descrizione, u"      "_s);
    }
    return testo;
}

std::optional<int> esegui(const QList<Opzione> &tabella, const QStringList &argomenti, QTextStream &out,
                          QTextStream &err)
{
    if (argomenti.isEmpty() || perLeFinestre(argomenti.first()))
        return std::nullopt;
    const QString &nome = argomenti.first();
    // These two must come before the lookup: their rows have no function, so the test further down
    // would refuse them. Arguments after them are ignored.
    if (nome == Versione) {
        out << "Tempolibrio " << TEMPOLIBRIO_VERSION << '\n';
        return 0;
    }
    if (nome == Aiuto) {
        out << aiuto(tabella);
        return 0;
    }
    const Opzione *opzione = trova(tabella, nome);
    if (!opzione)
        return rifiuta(tabella, u"Opzione sconosciuta: «%1»."_s.arg(nome), err);
    if (!opzione->esegui)
        return rifiuta(tabella, u"L'opzione «%1» non è disponibile in questa versione."_s.arg(nome), err);
    // A command may open its own stream on stdout, as importaFatture does; text still buffered
    // here would otherwise come out after the command's.
    out.flush();
    return opzione->esegui(argomenti.mid(1));
}

std::optional<int> eseguiDaMain(int argc, char *argv[])
{
    // The raw argument is tested before any application object is made, because Qt allows one at a
    // time and the windows need a QApplication. Checking argc first keeps argv[1] from being read
    // when it is missing.
    if (argc < 2 || perLeFinestre(QString::fromLocal8Bit(argv[1])))
        return std::nullopt;
    const QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return esegui(opzioni(), QCoreApplication::arguments().mid(1), out, err);
}

std::optional<int> rifiutaAvanzati(const QStringList &argomenti, QTextStream &err)
{
    // An argument such as "-prova" passes perLeFinestre, so esegui does not refuse it; here it
    // gets the same message and status.
    if (argomenti.isEmpty())
        return std::nullopt;
    return rifiuta(opzioni(), u"Opzione sconosciuta: «%1»."_s.arg(argomenti.first()), err);
}

std::optional<int> rifiutaAvanzati(const QStringList &argomenti)
{
    QTextStream err(stderr);
    return rifiutaAvanzati(argomenti, err);
}

}
