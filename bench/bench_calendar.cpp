// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchArchive.h"

#include "calendar/FinestraCalendario.h"
#include "components/Clock.h"
#include "components/dialogs/MessageBox.h"
#include "components/recordstore/Connection.h"
#include "components/appointments/SchedulerModel.h"
#include "components/appointments/SeriesExpander.h"
#include "store/ModuloDati.h"

#include "components/scheduler/Scheduler.h"
#include "components/scheduler/SchedulerView.h"

#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <array>

using namespace Qt::StringLiterals;

namespace {

const QDateTime Now(QDate(2026, 12, 16), QTime(10, 0));

// Rows no calendar tool would write, that must still leave the calendar usable.
enum class Hostile { None, EndlessFromYearOne, ManyRemoved, LastingCenturies };

QString everyOtherDayRemoved(const QDateTime &first, int count)
{
    QStringList lines{u"RRULE:FREQ=DAILY;INTERVAL=1"_s};
    lines.reserve(count + 1);
    for (int i = 0; i < count; ++i)
        lines << u"EXDATE:"_s + first.addDays(2LL * i).toString(u"yyyyMMdd'T'HHmmss"_s);
    return lines.join(u"\r\n"_s);
}

// 5,000 appointments over the two years around today and `series` open-ended
// series started ten years ago, every other one daily and the rest weekly, a
// quarter of them with a reminder dismissed up to tomorrow; four vehicles.
// With a hostile row: a daily series from year 1 with a billion occurrences,
// one with 100,000 removed dates up to today, or one whose occurrences (and a
// single appointment beside it) last two hundred years; each with its reminder on.
void fillEvents(Connection &c, int series, Hostile hostile = Hostile::None)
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
    const qint64 centuries = 200LL * 365 * 24 * 60;
    switch (hostile) {
    case Hostile::None:
        break;
    case Hostile::EndlessFromYearOne:
        add(1, QDateTime(QDate(1, 1, 1), QTime(9, 0)), 60, true, u"Da sempre"_s,
            u"RRULE:FREQ=DAILY;INTERVAL=1;COUNT=1000000000"_s);
        break;
    case Hostile::ManyRemoved: {
        const QDateTime first(Now.date().addDays(-200000), QTime(9, 0));
        add(1, first, 60, true, u"Quasi mai"_s, everyOtherDayRemoved(first, 100000));
        break;
    }
    case Hostile::LastingCenturies:
        add(1, QDateTime(Now.date().addYears(-10), QTime(9, 0)), int(centuries), true, u"Secoli"_s,
            u"RRULE:FREQ=DAILY;INTERVAL=1"_s);
        add(0, QDateTime(Now.date().addYears(-100), QTime(9, 0)), int(centuries), true, u"Secoli"_s, {});
        break;
    }
    // Their reminders never dismissed: due since the series began.
    q.exec(u"UPDATE Events SET ReminderDate = NULL WHERE Caption IN ('Da sempre', 'Quasi mai', 'Secoli')"_s);
    t.commit();
}

// A program folder holding a generated archive with the calendar's tables
// filled, started as the program starts: the calendar wired before the
// archive opens.
struct CalendarProgram
{
    CalendarProgram(int series, bool shown, Hostile hostile = Hostile::None, bool open = true)
        : shown(shown)
    {
        Clock::setFixedNow(Now);
        MessageBox::setTestMode(true);
        const QString file = folder.filePath(u"Archivio.mdb"_s);
        QFile::copy(BenchArchive::get(1000, 50).path, file);
        {
            Connection c;
            c.setDataSource(file);
            c.open();
            fillEvents(c, series, hostile);
        }
        data = std::make_unique<ModuloDati>(folder.path());
        window = std::make_unique<FinestraCalendario>();
        window->AggiornamentoPeriodico->stop();
        window->setDataModule(data.get());
        window->resize(1000, 700);
        other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"benchAltraCopia"_s);
        other.setDatabaseName(file);
        other.open();
        if (open)
            start();
    }

    // What the program does at start-up: the window shown (or not), the
    // archive opened, the calendar loaded and its reminders checked.
    void start()
    {
        if (shown)
            window->show();
        data->apriAllAvvio();
        window->controllaPromemoria();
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

    SchedulerView *view() const { return window->scheduler()->view(); }
    // The view drawn as the screen would show it.
    void draw()
    {
        image = QImage(view()->size(), QImage::Format_ARGB32_Premultiplied);
        view()->render(&image);
    }

    bool shown;
    QTemporaryDir folder;
    std::unique_ptr<ModuloDati> data;
    std::unique_ptr<FinestraCalendario> window;
    QSqlDatabase other;
    QImage image;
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


// One step of the week view's scroll bar, drawn, with 5,000 appointments and
// the given number of series started ten years ago.
void ScrollWeek(benchmark::State &state)
{
    ensureGuiApplication();
    CalendarProgram program(int(state.range(0)), true);
    program.window->mostraSettimana();
    program.draw();
    QScrollBar *scroll = program.view()->findChild<QScrollBar *>(u"SchedulerScroll"_s);
    bool down = true;
    for (auto _ : state) {
        scroll->triggerAction(down ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
        program.draw();
        down = !down;
    }
}
BENCHMARK(ScrollWeek)->ArgName("series")->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond);

// Going from the week view to the month view or back, drawn.
void SwitchView(benchmark::State &state)
{
    ensureGuiApplication();
    CalendarProgram program(int(state.range(0)), true);
    program.window->mostraSettimana();
    program.draw();
    bool month = true;
    for (auto _ : state) {
        if (month)
            program.window->mostraMese();
        else
            program.window->mostraSettimana();
        program.draw();
        month = !month;
    }
}
BENCHMARK(SwitchView)->ArgName("series")->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond);

// Going from the day view to a week, month or year view, drawn, with one
// hostile row among the 5,000 appointments and 200 series.
void HostileRow(benchmark::State &state)
{
    ensureGuiApplication();
    CalendarProgram program(200, true, Hostile(state.range(0)));
    const std::array<void (FinestraCalendario::*)(), 3> views{
        &FinestraCalendario::mostraSettimana, &FinestraCalendario::mostraMese, &FinestraCalendario::mostraAnno};
    const auto show = views.at(size_t(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        program.window->mostraGiorni();
        program.draw();
        state.ResumeTiming();
        (program.window.get()->*show)();
        program.draw();
    }
}
BENCHMARK(HostileRow)
    ->ArgNames({"row", "view"})
    ->ArgsProduct({{1, 2, 3}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);


// Start-up with the calendar shown: the archive opened, the calendar loaded,
// laid out and drawn, the reminders checked; with no hostile row or one.
void StartWithHostileRow(benchmark::State &state)
{
    ensureGuiApplication();
    for (auto _ : state) {
        state.PauseTiming();
        auto program = std::make_unique<CalendarProgram>(200, true, Hostile(state.range(0)), false);
        state.ResumeTiming();
        program->start();
        program->draw();
        state.PauseTiming();
        program.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(StartWithHostileRow)->ArgName("row")->DenseRange(0, 3)->Iterations(3)->Unit(benchmark::kMillisecond);

// One series expanded over a week, a month or a year with nothing kept from
// before: what a view costs the first time it shows a hostile row.
void ExpandHostileSeries(benchmark::State &state)
{
    const QDateTime now(Now);
    Appointment a;
    a.id = 1;
    a.kind = Appointment::Kind::Pattern;
    switch (Hostile(state.range(0))) {
    case Hostile::None:
    case Hostile::EndlessFromYearOne:
        a.start = QDateTime(QDate(1, 1, 1), QTime(9, 0));
        a.finish = a.start.addSecs(3600);
        a.recurrenceInfo = u"RRULE:FREQ=DAILY;INTERVAL=1;COUNT=1000000000"_s;
        break;
    case Hostile::ManyRemoved:
        a.start = QDateTime(Now.date().addDays(-200000), QTime(9, 0));
        a.finish = a.start.addSecs(3600);
        a.recurrenceInfo = everyOtherDayRemoved(a.start, 100000);
        break;
    case Hostile::LastingCenturies:
        a.start = QDateTime(Now.date().addYears(-10), QTime(9, 0));
        a.finish = a.start.addYears(200);
        a.recurrenceInfo = u"RRULE:FREQ=DAILY;INTERVAL=1"_s;
        break;
    }
    const std::optional<SeriesExpander> expander = SeriesExpander::of(a);
    if (!expander) {
        state.SkipWithError("the row is no series");
        return;
    }
    qsizetype shown = 0;
    for (auto _ : state)
        shown = expander->between(now, now.addDays(state.range(1))).size();
    state.counters["shown"] = double(shown);
}
BENCHMARK(ExpandHostileSeries)
    ->ArgNames({"row", "days"})
    ->ArgsProduct({{1, 2, 3}, {7, 42, 366}})
    ->Unit(benchmark::kMillisecond);

}
