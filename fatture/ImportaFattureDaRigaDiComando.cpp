// SPDX-License-Identifier: GPL-3.0-or-later
#include "fatture/ImportaFattureDaRigaDiComando.h"

#include "components/Errors.h"
#include "fatture/ImportazioneFatture.h"
#include "fatture/RigheImportazione.h"
#include "store/DatiAzienda.h"
#include "store/ModuloDati.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// Runs a whole invoice import without windows and turns its outcome into an exit code. The
// arguments are parsed into a small record first, so a usage error ends the run before the archive
// is opened. Then the archive is opened, the firm's codes are chosen, and the import is read,
// prepared and written in that order. Results go to `out`, messages and errors to `err`.
struct Argomenti
{
    QString codice;
    QStringList percorsi;
    bool valido = true;
};

// Anything not starting with "--" is a path. If the option is repeated, the last code wins.
Argomenti analizza(const QStringList &args)
{
    Argomenti a;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == u"--partita-iva"_s) {
            // A following option is not taken as the code: "--partita-iva --x" is a usage error.
            if (i + 1 >= args.size() || args[i + 1].startsWith(u"--"_s))
                a.valido = false;
            else
                a.codice = args[++i];
        } else if (args[i].startsWith(u"--"_s)) {
            a.valido = false;
        } else {
            a.percorsi << args[i];
        }
    }
    if (a.percorsi.isEmpty())
        a.valido = false;
    return a;
}

}

int importaFattureDaRigaDiComando(const QStringList &args, const QString &cartellaProgramma, QTextStream &out,
                                  QTextStream &err, const std::function<void(ModuloDati &)> &preparaDati)
{
    const Argomenti a = analizza(args);
    if (!a.valido) {
        err << "Uso: Tempolibrio --importa-fatture [--partita-iva CODICE] FILE_O_CARTELLA...\n";
        return 2;
    }
    try {
        ModuloDati data(cartellaProgramma);
        // Set before the archive opens, so that messages given while opening already reach `err`.
        data.informa = [&err](const QString &testo) { err << testo << '\n'; };
        if (preparaDati)
            preparaDati(data);
        data.apriAllAvvio();
        const DatiAzienda azienda = DatiAzienda::leggi(*data.connessione());
        // A code given by hand replaces both stored ones and is tried as VAT number and as tax
        // code, since the option does not say which it is.
        const CodiciAzienda codici = a.codice.isEmpty() ? CodiciAzienda(azienda.partitaIva, azienda.codiceFiscale)
                                                        : CodiciAzienda(a.codice, a.codice);
        if (codici.vuoti()) {
            err << "La partita IVA o il codice fiscale dell'azienda non sono indicati: "
                   "salvarli in Strumenti, «Dati dell'azienda...», o darli con --partita-iva.\n";
            return 2;
        }
        ImportazioneFatture importazione(&data);
        importazione.leggi(a.percorsi);
        importazione.prepara(codici);
        const int scritte = importazione.scrivi();
        // Printed after writing: if scrivi() throws, no row is reported.
        for (const RigaAnteprima &r : importazione.righe())
            out << RigheImportazione::riga(r) << '\n';
        out << RigheImportazione::riepilogo(importazione.righe(), scritte) << '\n';
        out.flush();
        return importazione.fileIlleggibili() ? 1 : 0;
    } catch (const Error &e) {
        // Flushed first so that earlier output precedes the error when both streams share a
        // terminal.
        out.flush();
        err << e.message() << '\n';
        // Ends with the failure code but prints nothing of its own.
        return 1;
    } catch (const SilentAbort &) {
        return 1;
    }
}
