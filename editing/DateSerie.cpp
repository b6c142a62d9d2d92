// SPDX-License-Identifier: GPL-3.0-or-later
#include "editing/DateSerie.h"

namespace DateSerie {

QDate passo(const QDate &data, qint64 cadenza)
{
    // QDate::addMonths already clamps the day to the end of a shorter month,
    // which is the rule the series have always followed.
    switch (cadenza) {
    case Giornaliera:
        return data.addDays(1);
    case Settimanale:
        return data.addDays(7);
    case Mensile:
        return data.addMonths(1);
    case Bimestrale:
        return data.addMonths(2);
    case Trimestrale:
        return data.addMonths(3);
    case Semestrale:
        return data.addMonths(6);
    case Annuale:
        return data.addMonths(12);
    default:
        return data;
    }
}

bool ammetteFineMese(qint64 cadenza)
{
    return cadenza >= Mensile && cadenza <= Semestrale;
}

QDate ultimoGiornoDelMese(const QDate &data)
{
    if (!data.isValid())
        return data;
    return QDate(data.year(), data.month(), data.daysInMonth());
}

QDate successiva(const QDate &data, qint64 cadenza, bool fineMese)
{
    const QDate dopo = passo(data, cadenza);
    return fineMese && ammetteFineMese(cadenza) ? ultimoGiornoDelMese(dopo) : dopo;
}

QList<QDate> date(const QDate &prima, qint64 cadenza, int quante, bool fineMese)
{
    QList<QDate> risultato;
    if (quante <= 0)
        return risultato;
    risultato.reserve(quante);
    risultato.append(prima);
    // Each step starts from the previous instalment, so a day cut short by
    // February stays short for the rest of the series.
    for (int k = 2; k <= quante; ++k)
        risultato.append(successiva(risultato.last(), cadenza, fineMese));
    return risultato;
}

QString anno(const QDate &data)
{
    return QString::number(data.year());
}

QString annoMese(const QDate &data)
{
    return QString::number(data.year()) + QLatin1Char('-') + QString::number(data.month());
}

}
