// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CopiaDaRigaDiComando.h"

#include "app/Tempolibrio.h"
#include "components/Errors.h"
#include "copie/CopiaArchivio.h"
#include "copie/ImpostazioniCopie.h"
#include "store/DBArchivi.h"
#include "store/ModuloDati.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// The archive Configura.txt names, or the program's own when it names none.
QString archivioConfigurato(const QString &cartellaProgramma)
{
    // Built only to find the paths of the configuration file and of the default archive; no
    // archive is opened here.
    const ModuloDati dati(cartellaProgramma);
    DBArchivi archivi;
    archivi.loadFromFile(dati.configFile());
    // Only the first record counts. A list without records and a first record with an empty
    // Database lead to the same default archive.
    if (archivi.records.isEmpty() || archivi.records.first().Database.isEmpty())
        return dati.defaultArchive();
    return archivi.records.first().Database;
}

// Settings that cannot be read do not prevent a copy: the reason goes to err and
// default-constructed settings take their place.
ImpostazioniCopie impostazioniSalvate(const QString &fileImpostazioni, QTextStream &err)
{
    try {
        return ImpostazioniCopie::leggi(fileImpostazioni);
    } catch (const Error &e) {
        err << e.message() << u" Si usano le impostazioni predefinite delle copie.\n"_s;
        return {};
    }
}

// The configured archive into `cartella`, or the folder the settings name.
RichiestaCopia richiestaConfigurata(const QString &cartellaProgramma, const QString &fileImpostazioni,
                                    const QString &cartella, QTextStream &err)
{
    const ImpostazioniCopie impostazioni = impostazioniSalvate(fileImpostazioni, err);
    RichiestaCopia richiesta;
    richiesta.archivio = archivioConfigurato(cartellaProgramma);
    // The archive has to be set before this line, because the folder from the settings is worked
    // out from it. A folder given by the caller is made absolute against the working directory:
    // "copie" given in /home/x becomes /home/x/copie.
    richiesta.cartella = cartella.isEmpty() ? impostazioni.cartellaPer(richiesta.archivio, cartellaProgramma)
                                            : QFileInfo(cartella).absoluteFilePath();
    // The rotation comes from the settings even when the folder does not.
    richiesta.rotazione = impostazioni.rotazione;
    return richiesta;
}

}

int copiaDiSicurezzaDaRigaDiComando(const QStringList &argomenti)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const ProgramFolders cartelle = cartelleDelProgramma();
    return copiaDiSicurezzaDaRigaDiComando(argomenti, cartelle.configFolder(), fileImpostazioniDelProgramma(), out,
                                           err);
}

bool copiaPrimaDiUnaModificaDaRigaDiComando(const QString &motivo, QTextStream &out, QTextStream &err)
{
    RichiestaCopia richiesta = richiestaConfigurata(cartelleDelProgramma().configFolder(),
                                                    fileImpostazioniDelProgramma(), {}, err);
    // Nothing to copy counts as success, so the caller may go on with its change.
    if (!archivioCopiabile(richiesta.archivio))
        return true;
    richiesta.motivo = motivo;
    richiesta.primaDiUnaModifica = true;
    try {
        // The copy is made while the argument is evaluated, so the line is printed only after
        // copiaArchivio() has returned; an Error goes to the handler instead.
        out << u"Copia di sicurezza creata: %1\n"_s.arg(QDir::toNativeSeparators(copiaArchivio(richiesta).percorso));
        return true;
    } catch (const Error &e) {
        err << e.message() << '\n';
        return false;
    }
}

void copiaPrimaDellaConversione(QTextStream &out, QTextStream &err)
{
    copiaPrimaDiUnaModificaDaRigaDiComando(Motivo::Conversione, out, err);
}

int copiaDiSicurezzaDaRigaDiComando(const QStringList &argomenti, const QString &cartellaProgramma,
                                    const QString &fileImpostazioni, QTextStream &out, QTextStream &err)
{
    // A leading dash is refused so that a mistyped option is not taken for a folder name:
    // "--copie" ends with the usage text and status 2.
    if (argomenti.size() > 1 || (!argomenti.isEmpty() && argomenti[0].startsWith(u'-'))) {
        err << "Uso: Tempolibrio --copia-di-sicurezza [CARTELLA]\n";
        return 2;
    }
    // The block also covers reading the configuration, so an Error raised there gives status 1 as
    // a failed copy does.
    try {
        // value(0) yields an empty string when no folder was given, which selects the folder from
        // the settings.
        RichiestaCopia richiesta = richiestaConfigurata(cartellaProgramma, fileImpostazioni,
                                                        argomenti.value(0), err);
        richiesta.motivo = Motivo::RigaDiComando;
        // Here an archive that cannot be copied is an error, unlike before a change of many rows:
        // a scheduled job must not end with status 0 when no copy was made.
        if (!archivioCopiabile(richiesta.archivio))
            throw Error(u"L'archivio «%1» non esiste o non è un archivio delle scadenze."_s.arg(richiesta.archivio));
        QStringList eliminate;
        // Fills eliminate with the old copies the rotation removed, which are reported after the
        // new one.
        const CopiaFatta copia = copiaArchivio(richiesta, &eliminate);
        out << u"Copia di sicurezza creata: %1\n"_s.arg(QDir::toNativeSeparators(copia.percorso));
        for (const QString &vecchia : std::as_const(eliminate))
            out << u"Copia eliminata dalla rotazione: %1\n"_s.arg(QDir::toNativeSeparators(vecchia));
        return 0;
    } catch (const Error &e) {
        err << e.message() << '\n';
        return 1;
    }
}
