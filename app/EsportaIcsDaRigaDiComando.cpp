// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/EsportaIcsDaRigaDiComando.h"

#include "app/Tempolibrio.h"
#include "calendario_ics/CalendarioIcs.h"
#include "components/Clock.h"
#include "components/Errors.h"
#include "store/ModuloDati.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

using namespace Qt::StringLiterals;

// Writes the open deadlines and the appointments of the configured archive to one iCalendar file,
// without a window. The overload that takes only the arguments sets the language and supplies the
// configuration folder and the standard streams. The other one checks the arguments, opens the
// archive, writes the file and turns the outcome into an exit status.
int esportaIcsDaRigaDiComando(const QStringList &argomenti)
{
    impostaLingua();
    QTextStream out(stdout);
    QTextStream err(stderr);
    return esportaIcsDaRigaDiComando(argomenti, cartelleDelProgramma().configFolder(), out, err);
}

int esportaIcsDaRigaDiComando(const QStringList &argomenti, const QString &cartellaProgramma, QTextStream &out,
                              QTextStream &err)
{
    if (argomenti.size() != 1 || argomenti[0].isEmpty() || argomenti[0].startsWith(u'-')) {
        err << "Uso: Tempolibrio --esporta-ics FILE.ics\n";
        return 2;
    }
    const QString file = QFileInfo(argomenti[0]).absoluteFilePath();
    try {
        ModuloDati data(cartellaProgramma);
        // The archive has to be open before scrivi() runs, because the lambda reads from data. The
        // empty braces there mean default options, not those chosen in the window.
        data.apriAllAvvio();
        CalendarioIcs::scrivi(file, [&](const QByteArray &precedente) {
            return CalendarioIcs::tutto(data, {}, Clock::now(), precedente);
        });
        out << u"Scadenze aperte e appuntamenti di «%1» scritti in «%2».\n"_s.arg(data.archivioInUso(), file);
        return 0;
    } catch (const Error &e) {
        err << e.message() << '\n';
        return 1;
    }
}
