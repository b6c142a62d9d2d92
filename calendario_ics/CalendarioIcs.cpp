// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendario_ics/CalendarioIcs.h"

#include "components/appointments/AppointmentIcs.h"
#include "components/appointments/CursorSchedulerStorage.h"
#include "components/appointments/IcsWriter.h"
#include "components/appointments/SchedulerLabels.h"
#include "components/files/AtomicFile.h"
#include "store/CalendarioArchivio.h"
#include "store/ModuloDati.h"

#include <QIODevice>

using namespace Qt::StringLiterals;

namespace CalendarioIcs {

namespace {

const QString Prodotto = u"-//Tempolibrio//Scadenze//IT"_s;
const QByteArray Zona = QByteArrayLiteral("Europe/Rome");

}

QByteArray scadenze(const ModuloDati &data, const ScadenzeIcs::Opzioni &opzioni, const QDateTime &adesso,
                    const QByteArray &precedente)
{
    IcsWriter writer(Prodotto, u"Scadenze"_s, adesso, precedente);
    ScadenzeIcs::scrivi(writer, *data.movimenti(), opzioni, CalendarioArchivio::dominioUid(data.archivioInUso()));
    return writer.finish();
}

// Deadlines and appointments go into one writer under the same domain, so a single finish() yields
// one calendar and precedente serves both kinds.
QByteArray tutto(const ModuloDati &data, const ScadenzeIcs::Opzioni &opzioni, const QDateTime &adesso,
                 const QByteArray &precedente)
{
    const QString dominio = CalendarioArchivio::dominioUid(data.archivioInUso());
    IcsWriter writer(Prodotto, u"Scadenze e appuntamenti"_s, adesso, precedente);
    // The appointments below are written with this same zone name, so both must come from Zona.
    writer.addTimeZone(Zona);
    ScadenzeIcs::scrivi(writer, *data.movimenti(), opzioni, dominio);
    // A storage made only for this reading, over the archive's own cursors and without a parent:
    // it lives on the stack and ends with the function.
    const CursorSchedulerStorage appuntamenti(data.appuntamenti(), CalendarioArchivio::colonneEvents(), data.nominativi(),
                                              CalendarioArchivio::colonneNominativi());
    AppointmentIcs::write(writer, appuntamenti.loadAppointments(), {dominio, Zona, &SchedulerLabels::labelName});
    return writer.finish();
}

// The former content is read and the new text completed before the file is opened for writing. If
// contenuto throws, nothing has been written and the old file stays.
void scrivi(const QString &file, const std::function<QByteArray(const QByteArray &precedente)> &contenuto)
{
    const QByteArray testo = contenuto(IcsWriter::previousFile(file));
    writeFileAtomically(file, [&](QIODevice &device) { device.write(testo); });
}

}
