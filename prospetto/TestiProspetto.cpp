// SPDX-License-Identifier: GPL-3.0-or-later
#include "prospetto/TestiProspetto.h"

#include <cmath>

using namespace Qt::StringLiterals;
using ProspettoCassa::Periodo;

namespace TestiProspetto {

namespace {

QLocale italiano()
{
    return QLocale(QLocale::Italian, QLocale::Italy);
}

int trimestre(const QDate &giorno)
{
    // Whole division groups the months by three: March gives 2 / 3 + 1 = 1, April 3 / 3 + 1 = 2,
    // December 11 / 3 + 1 = 4.
    return (giorno.month() - 1) / 3 + 1;
}

}

QLocale localeImporti()
{
    // A user's locale that already has a decimal comma is kept, with its own thousands separator;
    // any other gives way to the Italian one.
    return QLocale().decimalPoint() == u","_s ? QLocale() : italiano();
}

QString importo(Currency valore)
{
    return valore.toString(localeImporti());
}

QString euro(double valore)
{
    // std::round takes halves away from zero, so -1499.5 becomes -1500.
    return localeImporti().toString(std::round(valore), 'f', 0) + u" €"_s;
}

QString periodo(const ProspettoCassa::Colonna &colonna, Periodo tipo)
{
    switch (tipo) {
    case Periodo::Settimana:
        return colonna.dal.toString(u"dd/MM/yyyy"_s) + u" - "_s + colonna.al.toString(u"dd/MM/yyyy"_s);
    case Periodo::Trimestre:
        return u"%1° trimestre %2"_s.arg(trimestre(colonna.dal)).arg(colonna.dal.year());
    case Periodo::Mese:
        break;
    }
    // Month names need the Italian locale, whatever the system's language; the weeks above are
    // digits only.
    return italiano().toString(colonna.dal, u"MMMM yyyy"_s);
}

QString periodoBreve(const ProspettoCassa::Colonna &colonna, Periodo tipo)
{
    switch (tipo) {
    case Periodo::Settimana:
        return colonna.dal.toString(u"dd/MM"_s);
    case Periodo::Trimestre:
        return u"T%1 %2"_s.arg(trimestre(colonna.dal)).arg(colonna.dal.year());
    case Periodo::Mese:
        break;
    }
    return italiano().toString(colonna.dal, u"MMM yy"_s);
}

QString riepilogo(const QString &nome, const ProspettoCassa::Colonna &colonna)
{
    // One arg() call with all the texts replaces the markers in a single pass, so a "%2" inside
    // nome stays as written.
    return u"%1\nIncassi: %2\nPagamenti: %3\nSaldo del periodo: %4\nSaldo progressivo: %5"_s.arg(
        nome, importo(colonna.incassi), importo(colonna.pagamenti), importo(colonna.saldoPeriodo()),
        importo(colonna.saldoProgressivo));
}

}
