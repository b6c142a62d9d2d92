// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchArchive.h"

#include "calendar/FinestraCalendario.h"
#include "components/Clock.h"
#include "components/dialogs/MessageBox.h"
#include "components/recordstore/Connection.h"
#include "components/appointments/SchedulerModel.h"
#include "store/ModuloDati.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

const QDateTime Now(QDate(2026, 12, 16), QTime(10, 0));

// 5,000 appointments over the two years around today and `series` open-ended
// series started ten years ago, every other one daily and the rest weekly, a
// quarter of them with a reminder dismissed up to tomorrow; four vehicles.
void fillEvents(Connection &c, int series)
{
    QRandomGenerator random(20261217);
    Transaction t(c);
    QSqlQuery q(c.database());
    q.prepare(u"INSERT INTO Nominativi (Nome) VALUES (?)"_s);
    for (const QString &name : {u"Furgone"_s, u"Camion"_s, u"Auto"_s, u"Rimorchio"_s}) {
        q.addBindValue(name);
        q.exec();
    }
    q.prepare(u"INSERT INTO Events (Type, Start, Finish, Options, Caption, State, LabelColor, RecurrenceInfo, "
              "ReminderDate, ReminderMinutes, ResourceID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    const auto add = [&](int type, const QDateTime &start, int minutes, bool reminder, const QString &caption,
                         const QString &rule) {
        q.addBindValue(type);
        q.addBindValue(start);
        q.addBindValue(start.addSecs(60 * minutes));
        q.addBindValue(reminder ? 4 : 0);
        q.addBindValue(caption);
        q.addBindValue(random.bounded(4));
        q.addBindValue(random.bounded(10));
        q.addBindValue(rule.isEmpty() ? QVariant() : QVariant(rule));
        q.addBindValue(reminder ? QVariant(QDateTime(Now.date().addDays(1), start.time()).addSecs(-900)) : QVariant());
        q.addBindValue(15);
        q.addBindValue(1 + random.bounded(4));
        q.exec();
    };
    for (int i = 0; i < 5000; ++i) {
        const QDate day = Now.date().addDays(random.bounded(-365, 365));
        add(0, QDateTime(day, QTime(7 + random.bounded(12), random.bounded(2) * 30)), 30 * (1 + random.bounded(6)),
            false, u"Appuntamento %1"_s.arg(i), {});
    }
    for (int i = 0; i < series; ++i) {
        const QDate first = Now.date().addYears(-10).addDays(random.bounded(30));
        const QString rule = i % 2 == 0 ? u"RRULE:FREQ=DAILY;INTERVAL=1"_s : u"RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,TH"_s;
        add(1, QDateTime(first, QTime(8 + random.bounded(10), 0)), 60, i % 4 == 0, u"Serie %1"_s.arg(i), rule);
    }
    t.commit();
}

// A program folder holding a generated archive with the calendar's tables
// filled, started as the program starts: the calendar wired before the
// archive opens.
struct CalendarProgram
{
    CalendarProgram(int series, bool shown)
    {
        Clock::setFixedNow(Now);
        MessageBox::setTestMode(true);
        const QString file = folder.filePath(u"Archivio.mdb"_s);
        QFile::copy(BenchArchive::get(1000, 50).path, file);
        {
            Connection c;
            c.setDataSource(file);
            c.open();
            fillEvents(c, series);
        }
        data = std::make_unique<ModuloDati>(folder.path());
        window = std::make_unique<FinestraCalendario>();
        window->AggiornamentoPeriodico->stop();
        window->setDataModule(data.get());
        if (shown)
            window->show();
        data->apriAllAvvio();
        other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"benchAltraCopia"_s);
        other.setDatabaseName(file);
        other.open();
    }
    ~CalendarProgram()
    {
        other.close();
        other = {};
        QSqlDatabase::removeDatabase(u"benchAltraCopia"_s);
        window.reset();
        data.reset();
        MessageBox::setTestMode(false);
        Clock::setFixedNow({});
    }

    // One appointment's subject changed by another copy of the program.
    void changeOneRow(int pass)
    {
        QSqlQuery q(other);
        q.prepare(u"UPDATE Events SET Caption = ? WHERE ID = 17"_s);
        q.addBindValue(u"Cambiato %1"_s.arg(pass));
        q.exec();
    }

    void tick() { QMetaObject::invokeMethod(window->AggiornamentoPeriodico, "timeout"); }

    QTemporaryDir folder;
    std::unique_ptr<ModuloDati> data;
    std::unique_ptr<FinestraCalendario> window;
    QSqlDatabase other;
};

// The calendar's 30-second tick (the archive asked, what changed read, the
// reminders checked) with 5,000 appointments and the given number of series
// started ten years ago, nothing or one row changed meanwhile by another
// copy, the window shown or never opened.
void RefreshCalendar(benchmark::State &state)
{
    ensureGuiApplication();
    const int series = int(state.range(0));
    const bool change = state.range(1) != 0;
    const bool shown = state.range(2) != 0;
    CalendarProgram program(series, shown);
    int loads = 0;
    QObject::connect(program.window->modello(), &QAbstractItemModel::modelReset, [&loads] { ++loads; });
    int pass = 0;
    for (auto _ : state) {
        if (change) {
            state.PauseTiming();
            program.changeOneRow(++pass);
            state.ResumeTiming();
        }
        program.tick();
    }
    state.counters["loads"] = benchmark::Counter(double(loads), benchmark::Counter::kAvgIterations);
    if (!MessageBox::takeShown().isEmpty())
        state.SkipWithError("the refresh told an error");
}
BENCHMARK(RefreshCalendar)
    ->ArgNames({"series", "changed", "shown"})
    ->ArgsProduct({{0, 200}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}
