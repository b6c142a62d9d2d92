// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchArchive.h"

#include "components/appointments/MemorySchedulerStorage.h"
#include "components/appointments/SchedulerModel.h"
#include "components/scheduler/SchedulerView.h"

#include <QImage>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// `count` appointments of 30 minutes to 3 hours spread over the days from
// `first`, a few of them all-day; the same seed gives the same book.
QList<Appointment> generatedBook(int count, const QDate &first, int days)
{
    QRandomGenerator random(20261216);
    QList<Appointment> book;
    book.reserve(count);
    for (int i = 0; i < count; ++i) {
        Appointment a;
        a.caption = u"Appuntamento %1"_s.arg(i);
        a.location = i % 3 == 0 ? u"Ufficio"_s : QString();
        const QDate day = first.addDays(random.bounded(days));
        a.start = QDateTime(day, QTime(7 + random.bounded(12), random.bounded(2) * 30));
        a.finish = a.start.addSecs(60 * 30 * (1 + random.bounded(6)));
        a.setOption(Appointment::AllDay, i % 25 == 0);
        a.label = random.bounded(Appointment::LabelCount);
        a.state = random.bounded(Appointment::StateCount);
        book.append(a);
    }
    return book;
}

// Repainting the month view (whole weeks of December 2026) holding all the
// appointments, once laid out: what scrolling over it or a hover costs.
void PaintMonth(benchmark::State &state)
{
    ensureGuiApplication();
    MemorySchedulerStorage storage;
    storage.setContents(generatedBook(int(state.range(0)), QDate(2026, 11, 30), 35));
    SchedulerModel model(&storage);
    SchedulerView view;
    view.resize(1000, 620);
    view.setModel(&model);
    view.setSelectedDays({QDate(2026, 12, 16)});
    view.setKind(SchedulerView::Kind::Month);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        view.render(&image);
    state.counters["drawn"] = double(view.items().size());
}
BENCHMARK(PaintMonth)->Arg(5000)->Unit(benchmark::kMillisecond);

// Going to a week of the book and drawing it: the occurrences found, laid
// out side by side and painted.
void OpenWeek(benchmark::State &state)
{
    ensureGuiApplication();
    MemorySchedulerStorage storage;
    // Two weeks, each holding the given number.
    storage.setContents(generatedBook(2 * int(state.range(0)), QDate(2026, 12, 7), 14));
    SchedulerModel model(&storage);
    SchedulerView view;
    view.resize(1000, 620);
    view.setModel(&model);
    view.setKind(SchedulerView::Kind::Week);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    bool other = false;
    for (auto _ : state) {
        // Alternating between two weeks makes every pass lay the week out anew.
        view.setSelectedDays({other ? QDate(2026, 12, 7) : QDate(2026, 12, 16)});
        view.render(&image);
        other = !other;
    }
}
BENCHMARK(OpenWeek)->Arg(500)->Unit(benchmark::kMillisecond);

}
