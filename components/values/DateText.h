// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

// Dates written and read as people use them: the locale's short format, but
// always with the year in full (16/12/2026, never 16/12/26), and typed in
// any of the usual shorthands. One place, so that every list and every box
// agrees.
namespace DateText {

// The locale's short date format with four-digit years ("dd/MM/yyyy" in Italy).
QString shortFormat(const QLocale &locale = QLocale());
// The same for a date with its time of day.
QString shortDateTimeFormat(const QLocale &locale = QLocale());
// Empty for an invalid date.
QString toShortText(const QDate &date, const QLocale &locale = QLocale());

// A date as typed, its day, month and year in the order of the locale's
// short format (day first in Italy):
//   "15/03/2027", "15.03.2027", "15-03-2027": one separator of "/", "." or
//     "-" used throughout; day and month of one or two digits;
//   "15/03/27": two-digit years are 2000 to 2099;
//   "15/3": day and month, of the current year (Clock::today());
//   "150327", "15032027": six or eight digits, two for day and month;
//   "2027-03-15": ISO, whatever the locale.
// Anything else, or a day the calendar does not have, gives nullopt.
std::optional<QDate> parse(QStringView text, const QLocale &locale = QLocale());

}
