// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/appointments/LeadTimes.h"

#include "components/appointments/SchedulerTexts.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace LeadTimes {

namespace {

// Turns minute counts into words and typed words back into minutes. The tables hold text ids,
// looked up through SchedulerTexts on each call. choices and text use the named lengths; text and
// parse share the units, so both go by the same unit words.
constexpr int Hour = 60;
constexpr int Day = 24 * Hour;
constexpr int Week = 7 * Day;

// choices keeps this order, so a new length belongs at its place by size.
const std::pair<int, const char *> Named[] = {
    {0, "scxTime0m"},         {5, "scxTime5m"},          {10, "scxTime10m"},        {15, "scxTime15m"},
    {20, "scxTime20m"},       {30, "scxTime30m"},        {Hour, "scxTime1h"},       {2 * Hour, "scxTime2h"},
    {3 * Hour, "scxTime3h"},  {4 * Hour, "scxTime4h"},   {5 * Hour, "scxTime5h"},   {6 * Hour, "scxTime6h"},
    {7 * Hour, "scxTime7h"},  {8 * Hour, "scxTime8h"},   {9 * Hour, "scxTime9h"},   {10 * Hour, "scxTime10h"},
    {11 * Hour, "scxTime11h"}, {12 * Hour, "scxTime12h"}, {18 * Hour, "scxTime18h"}, {Day, "scxTime1d"},
    {2 * Day, "scxTime2d"},   {3 * Day, "scxTime3d"},    {4 * Day, "scxTime4d"},    {Week, "scxTime1w"},
    {2 * Week, "scxTime2w"},
};

struct Unit
{
    int minutes;
    const char *singular;
    const char *plural;
};

// Largest first, so a length is written in the largest unit that divides it.
const Unit Units[] = {
    {Week, "scxSuffixWeek", "scxSuffixWeeks"},
    {Day, "scxSuffixDay", "scxSuffixDays"},
    {Hour, "scxSuffixHour", "scxSuffixHours"},
    {1, "scxSuffixMinute", "scxSuffixMinutes"},
};

}

QList<Choice> choices()
{
    QList<Choice> all;
    for (const auto &[minutes, id] : Named)
        all.append({minutes, SchedulerTexts::text(id)});
    return all;
}

QString text(int minutes)
{
    for (const auto &[named, id] : Named)
        if (named == minutes)
            return SchedulerTexts::text(id);
    // 90 is divisible by neither a week, a day nor an hour, so it stays 90 minutes; 2160 stops at
    // the hour and gives 36.
    for (const Unit &unit : Units) {
        if (minutes % unit.minutes == 0) {
            const int count = minutes / unit.minutes;
            return u"%1 %2"_s.arg(count).arg(SchedulerTexts::text(count == 1 ? unit.singular : unit.plural));
        }
    }
    return QString::number(minutes);
}

std::optional<int> parse(const QString &typed)
{
    // Six digits at most keep the number within int. The space before the word is optional, and
    // the anchors reject a second word, so "1 2 x" does not match.
    static const QRegularExpression pattern(u"^\\s*(\\d{1,6})\\s*(\\S*)\\s*$"_s);
    const QRegularExpressionMatch match = pattern.match(typed);
    if (!match.hasMatch())
        return std::nullopt;
    const int count = match.captured(1).toInt();
    const QString word = match.captured(2);
    if (word.isEmpty())
        return count;
    // Singular and plural are both accepted whatever the count, and the unit's minutes scale it: 2
    // with an hour word gives 120.
    for (const Unit &unit : Units) {
        for (const char *id : {unit.singular, unit.plural})
            if (word.compare(SchedulerTexts::text(id), Qt::CaseInsensitive) == 0)
                return count * unit.minutes;
    }
    return std::nullopt;
}

}
