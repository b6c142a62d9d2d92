// SPDX-License-Identifier: GPL-3.0-or-later
#include "list/FiltroScadenze.h"

#include "components/values/DateText.h"

using Op = GridCondition::Operator;

namespace FiltroScadenze {

namespace {

// Turns the state of the filter panel into grid conditions and its grouping choice into a column
// name. It touches no widgets and takes today's date from the caller, so the same input gives the
// same result. Conditions are appended in a fixed order, and a calendar range ends the list early.
const QString Aperte = QStringLiteral("Aperte");

DateWindow::Kind finestra(int periodo)
{
    static constexpr DateWindow::Kind kinds[] = {DateWindow::Kind::Today,     DateWindow::Kind::Tomorrow,
                                                 DateWindow::Kind::ThisWeek,  DateWindow::Kind::NextWeek,
                                                 DateWindow::Kind::NextMonth, DateWindow::Kind::Next7Days,
                                                 DateWindow::Kind::Next30Days};
    // Periods count from 1 and the array from 0: 1 gives Today, 7 gives Next30Days. There is no
    // range check here, so the caller must make it.
    return kinds[periodo - 1];
}

GridCondition item(const QString &column, Op op, const QVariant &value, const QString &display = {})
{
    return {column, op, value, display, GridCondition::Origin::Program};
}

} // namespace

QList<GridCondition> condizioni(const StatoPannello &stato, const QDate &oggi, const QLocale &locale)
{
    QList<GridCondition> items;
    if (stato.nonChiusi)
        items << item(ColonnaSaldata, Op::Equal, false, Aperte);
    if (stato.soloChiusi)
        items << item(ColonnaSaldata, Op::NotEqual, false, Aperte);
    if (stato.soloScaduti) {
        // LessEqual counts a deadline due today as expired, provided it is still unsettled.
        items << item(ColonnaData, Op::LessEqual, oggi);
        items << item(ColonnaSaldata, Op::Equal, false, Aperte);
    }
    if (stato.visualizza == 1)
        items << item(ColonnaTipo, Op::Equal, 0, QStringLiteral("Crediti"));
    else if (stato.visualizza == 2)
        items << item(ColonnaTipo, Op::Equal, 1, QStringLiteral("Debiti"));
    if (stato.calendario) {
        items << item(ColonnaData, Op::GreaterEqual, stato.primoGiorno, Aperte);
        items << item(ColonnaData, Op::LessEqual, stato.ultimoGiorno, Aperte);
        return items;
    }
    // Besides treating 0 as no window, the test keeps the array index in finestra within 0 to 6.
    if (stato.periodo >= 1 && stato.periodo <= 7)
        items << GridCondition::dateWindow(ColonnaData, finestra(stato.periodo),
                                           DateText::toShortText(oggi, locale));
    return items;
}

QString colonnaAccorpamento(int indice)
{
    // A column added here must also join colonneAccorpabili, or a regroup would not clear it.
    switch (indice) {
    case 1:
        return ColonnaNome;
    case 2:
        return ColonnaAnnoMese;
    case 3:
        return ColonnaAnno;
    case 4:
        return ColonnaTipo;
    default:
        return {};
    }
}

QStringList colonneAccorpabili()
{
    return {ColonnaNome, ColonnaAnnoMese, ColonnaTipo, ColonnaAnno};
}

QVariant chiaveAnnoMese(const QVariant &annoMese)
{
    const QString text = annoMese.toString();
    const qsizetype dash = text.indexOf(u'-');
    bool yearOk = false, monthOk = false;
    const int year = text.left(dash).toInt(&yearOk);
    const int month = text.mid(dash + 1).toInt(&monthOk);
    // The dash needs its own test: without one, left(-1) and mid(0) both return the whole text,
    // and "2026" would pass as year and month.
    if (dash < 0 || !yearOk || !monthOk)
        return QVariant(qint64(-1)); // malformed values sort first, together
    // "2026-9" becomes 202609 and "2026-10" becomes 202610; the factor 100 leaves room for
    // two-digit months.
    return QVariant(qint64(year) * 100 + month);
}

}
