// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/filter/FilterExpression.h"
#include "components/values/Currency.h"

#include <QDate>
#include <QDateTime>

#include <benchmark/benchmark.h>

#include <random>

using namespace Qt::StringLiterals;

namespace {

// The order is that of the values in each record of deadlineRecords and of the entries in
// resolveDeadlineField, whose position becomes the field's index. A column added or moved here has
// to change in all three places.
enum Column { Tipo, Data, Registrata, Descrizione, Importo, Saldata };

// Looks a criterion's field name up without regard to case and gives its position and type; an
// unknown name gives nullopt.
std::optional<FilterField> resolveDeadlineField(const QString &name)
{
    static const std::pair<QString, FieldType> Fields[] = {
        {u"TipoScadenza"_s, FieldType::Integer}, {u"Data"_s, FieldType::Date},
        {u"Registrata"_s, FieldType::DateTime},  {u"Descrizione"_s, FieldType::Text},
        {u"Importo"_s, FieldType::Currency},     {u"Saldata"_s, FieldType::Boolean},
    };
    for (int i = 0; i < int(std::size(Fields)); ++i) {
        if (Fields[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return FilterField{i, Fields[i].second};
    }
    return std::nullopt;
}

// Deadlines as a data set holds them once loaded, from a fixed seed; about
// one value in twenty is NULL, as in a real archive.
const QList<RecordValues> &deadlineRecords(int count)
{
    // Kept between calls, so the records are generated again only when another count is asked for.
    static QList<RecordValues> records;
    if (records.size() == count)
        return records;
    records.clear();
    // The seed fixes the engine's sequence, but the standard leaves the distribution's algorithm
    // open, so another standard library may give other records.
    std::mt19937 random(20261216);
    // Both ends are included: pick(0, 19) == 0 holds for one draw in twenty.
    const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const QDate start(2024, 1, 1);
    for (int i = 0; i < count; ++i) {
        // 2024 is a leap year, so day 1095 is 2026-12-31 and the dates cover three full years.
        const QDate day = start.addDays(pick(0, 1095));
        // One draw serves two fields: Data and Saldata are NULL together, while Registrata still
        // gets the day.
        const bool missing = pick(0, 19) == 0;
        // Values stand in the order of Column. Of the Saldata values that are present, about a
        // quarter are true.
        records.append({QVariant(qint64(pick(0, 1))), missing ? QVariant() : QVariant(day),
                        QVariant(QDateTime(day, QTime(pick(0, 23), pick(0, 59)))),
                        QVariant(u"Scadenza %1"_s.arg(pick(0, 50000))),
                        QVariant::fromValue(Currency::fromUnits(pick(-10000000, 50000000))),
                        missing ? QVariant() : QVariant(pick(0, 3) == 0)});
    }
    return records;
}

// A criterion touching every field type, LIKE included, evaluated on every
// record as a data set's filter does.
const QString DeadlineCriterion = u"Saldata = False AND Data <= #2026-06-30# AND (TipoScadenza = 1 OR "
                                  "Importo >= 1000.50) AND Registrata > '2024-03-01T08:00:00' AND "
                                  "NOT Descrizione LIKE '*99*'"_s;

void EvaluateFilter(benchmark::State &state)
{
    const QList<RecordValues> &records = deadlineRecords(int(state.range(0)));
    // Parsed once before the loop, so only the matching is measured; ParseFilter measures the
    // other half.
    const FilterExpression filter = FilterExpression::parse(DeadlineCriterion, resolveDeadlineField);
    for (auto _ : state) {
        int matching = 0;
        for (const RecordValues &record : records)
            matching += filter.matches(record) ? 1 : 0;
        // Without this the compiler could drop the count, and the matching with it, as unused.
        benchmark::DoNotOptimize(matching);
    }
}
BENCHMARK(EvaluateFilter)->Arg(100000)->Unit(benchmark::kMillisecond);

void ParseFilter(benchmark::State &state)
{
    // The whole parse is repeated each time, field lookups included.
    for (auto _ : state)
        benchmark::DoNotOptimize(FilterExpression::parse(DeadlineCriterion, resolveDeadlineField));
}
BENCHMARK(ParseFilter)->Unit(benchmark::kMicrosecond);

} // namespace
