// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchArchive.h"

#include "calendario_ics/CalendarioIcs.h"
#include "components/Clock.h"
#include "components/appointments/CursorSchedulerStorage.h"
#include "components/appointments/IcsImport.h"
#include "components/appointments/SchedulerLabels.h"
#include "components/appointments/Recurrence.h"
#include "store/CalendarioArchivio.h"
#include "store/ModuloDati.h"

#include <QRandomGenerator>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// `count` appointments over the months from `first`: every tenth a weekly
// series with a removed and a changed occurrence, a few all-day, most with a
// reminder; the same seed gives the same book.
void addAppointments(ModuloDati &data, int count, const QDate &first)
{
    CursorSchedulerStorage storage(data.appuntamenti(), CalendarioArchivio::colonneEvents(), data.nominativi(),
                                   CalendarioArchivio::colonneNominativi());
    QRandomGenerator random(20261217);
    storage.allOrNothing([&] {
        for (int i = 0; i < count; ++i) {
            Appointment a;
            a.caption = u"Appuntamento %1 con una descrizione di media lunghezza"_s.arg(i);
            a.location = i % 3 == 0 ? u"Ufficio, secondo piano"_s : QString();
            a.message = i % 2 == 0 ? u"Portare i documenti;\nchiamare prima"_s : QString();
            a.start = QDateTime(first.addDays(random.bounded(365)), QTime(8 + random.bounded(10), 30));
            a.finish = a.start.addSecs(3600);
            a.setOption(Appointment::AllDay, i % 25 == 0);
            a.setOption(Appointment::ReminderOn, i % 4 != 0);
            a.label = random.bounded(Appointment::LabelCount);
            a.state = random.bounded(Appointment::StateCount);
            if (i % 10 != 0) {
                storage.insertAppointment(a);
                continue;
            }
            RecurrencePattern weekly;
            weekly.weekDays = RecurrencePattern::weekDayBit(a.start.date().dayOfWeek());
            weekly.end = RecurrencePattern::End::AfterCount;
            weekly.count = 20;
            weekly.removed = {a.start.addDays(7)};
            a.kind = Appointment::Kind::Pattern;
            a.recurrenceInfo = Recurrence::toInfo(weekly);
            const qint64 series = storage.insertAppointment(a);
            Appointment changed = a;
            changed.kind = Appointment::Kind::ChangedOccurrence;
            changed.parentId = series;
            changed.recurrenceIndex = 3;
            changed.recurrenceInfo.clear();
            changed.start = a.start.addDays(21).addSecs(3600);
            changed.finish = changed.start.addSecs(3600);
            storage.insertAppointment(changed);
        }
    });
}

// The calendar of the whole archive made again from the former file (for
// the entries' sequences), as "Mantieni aggiornato il file..." does at each
// change and --esporta-ics does: every deadline open, and the appointments.
// Writing it to disk is left out: QSaveFile's flush to the disk takes what
// the disk takes, a cost of the machine, not of the export.
void ExportIcs(benchmark::State &state)
{
    const int deadlines = int(state.range(0));
    BenchProgram program(deadlines);
    QSqlQuery(program.data->connessione()->database()).exec(u"UPDATE Movimenti SET Saldata = 0"_s);
    program.data->movimenti()->reread();
    addAppointments(*program.data, deadlines / 10, QDate(2026, 1, 1));
    const QByteArray former = CalendarioIcs::tutto(*program.data, {}, Clock::now());
    QByteArray written;
    for (auto _ : state)
        written = CalendarioIcs::tutto(*program.data, {}, Clock::now(), former);
    state.counters["MB"] = double(written.size()) / (1024 * 1024);
}
BENCHMARK(ExportIcs)->Arg(10000)->Unit(benchmark::kMillisecond);

// "Importa..." of the calendar exported before from the same archive: every
// appointment found again by its UID and written again in place.
void ReimportIcs(benchmark::State &state)
{
    BenchProgram program(1000);
    addAppointments(*program.data, int(state.range(0)), QDate(2026, 1, 1));
    const IcsReader::Calendar calendar = IcsReader::read(CalendarioIcs::tutto(*program.data, {}, Clock::now()));
    CursorSchedulerStorage storage(program.data->appuntamenti(), CalendarioArchivio::colonneEvents(),
                                   program.data->nominativi(), CalendarioArchivio::colonneNominativi());
    const IcsImport::Options options{CalendarioArchivio::dominioUid(program.data->archivioInUso()),
                                     &SchedulerLabels::labelOf, Clock::now()};
    int written = 0;
    for (auto _ : state)
        written = IcsImport::apply(storage, calendar.events, options).written;
    state.counters["written"] = written;
}
BENCHMARK(ReimportIcs)->Arg(20000)->Unit(benchmark::kMillisecond);

}
