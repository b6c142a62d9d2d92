// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ImportaIcsDaRigaDiComando.h"

#include "app/Tempolibrio.h"
#include "calendar/TestiCalendario.h"
#include "components/Clock.h"
#include "components/Errors.h"
#include "components/appointments/IcsImport.h"
#include "components/appointments/SchedulerLabels.h"
#include "store/CalendarioArchivio.h"
#include "store/ModuloDati.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

using namespace Qt::StringLiterals;

// Imports one iCalendar file into the archive from the command line, reporting through text
// streams and an exit code. This overload sets the language, then hands the console streams and
// the configuration folder to the other, which does the work. There the file is read before the
// archive is opened, so an unreadable file ends the run with the archive untouched.
int importaIcsDaRigaDiComando(const QStringList &argomenti)
{
    impostaLingua();
    QTextStream out(stdout);
    QTextStream err(stderr);
    return importaIcsDaRigaDiComando(argomenti, cartelleDelProgramma().configFolder(), out, err);
}

int importaIcsDaRigaDiComando(const QStringList &argomenti, const QString &cartellaProgramma, QTextStream &out,
                              QTextStream &err)
{
    // A leading dash is taken for an option, so "-a.ics" gets the usage text and 2, while
    // "./-a.ics" is accepted.
    if (argomenti.size() != 1 || argomenti[0].isEmpty() || argomenti[0].startsWith(u'-')) {
        err << "Uso: Tempolibrio --importa-ics FILE.ics\n";
        return 2;
    }
    const QString file = QFileInfo(argomenti[0]).absoluteFilePath();
    const IcsReader::Calendar letto = IcsReader::readFile(file);
    if (!letto.error.isEmpty()) {
        err << u"Impossibile leggere «%1»: %2.\n"_s.arg(file, letto.error);
        return 1;
    }
    // The labels' names, to match the events' categories.
    TestiCalendario::installa();
    try {
        // Declared before the storage built from its tables, so it is destroyed after it. An Error
        // thrown from here on becomes a message and exit code 1.
        ModuloDati data(cartellaProgramma);
        data.apriAllAvvio();
        CursorSchedulerStorage appuntamenti(data.appuntamenti(), CalendarioArchivio::colonneEvents(), data.nominativi(),
                                            CalendarioArchivio::colonneNominativi());
        const IcsImport::Result esito = IcsImport::apply(
            appuntamenti, letto.events,
            {CalendarioArchivio::dominioUid(data.archivioInUso()), &SchedulerLabels::labelOf, Clock::now()});
        for (const QString &riga : esito.lines)
            out << riga << '\n';
        out << u"Appuntamenti scritti: %1, saltati: %2.\n"_s.arg(esito.written).arg(esito.skipped);
        // Skipped appointments do not count as failure: 3 written and 2 skipped still return 0.
        return 0;
    } catch (const Error &e) {
        err << e.message() << '\n';
        return 1;
    }
}
