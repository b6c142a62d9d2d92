// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/ProspettoCassa.h"

#include "components/Errors.h"
#include "components/recordstore/DataSet.h"
#include "store/ResiduoScadenza.h"
#include "store/Schema.h"

#include <algorithm>
#include <limits>
#include <vector>

using namespace Schema::Campo;

namespace ProspettoCassa {

namespace {

// Turns deadline rows into a column of overdue amounts, a column for each coming period and a
// balance carried across them. calcola lays out the periods, reads each row through Campi as plain
// numbers, puts it in at most one column, and adds up the running balances at the end, when the
// columns are full. Nothing is kept between calls, so the result depends on the rows and the
// request alone.
QDate inizioPeriodo(const QDate &giorno, Periodo periodo)
{
    switch (periodo) {
    case Periodo::Settimana:
        // dayOfWeek counts from Monday as 1, so a Wednesday (3) goes back two days and a Sunday
        // (7) six.
        return giorno.addDays(1 - giorno.dayOfWeek());
    case Periodo::Trimestre:
        // Integer division drops the month's place in its quarter: August gives 7 / 3 = 2, then 2
        // * 3 + 1 = 7, so July.
        return QDate(giorno.year(), (giorno.month() - 1) / 3 * 3 + 1, 1);
    case Periodo::Mese:
        break;
    }
    return QDate(giorno.year(), giorno.month(), 1);
}

QDate periodoSeguente(const QDate &inizio, Periodo periodo)
{
    switch (periodo) {
    case Periodo::Settimana:
        return inizio.addDays(7);
    case Periodo::Trimestre:
        // Starting from the first of a month, addMonths has no shorter month to adjust to, so the
        // starts do not drift.
        return inizio.addMonths(3);
    case Periodo::Mese:
        break;
    }
    return inizio.addMonths(1);
}

// The fields of one deadline row, read as the numbers the data set holds
// (a date as its Julian day, an amount in units), without a QVariant each.
class Campi
{
public:
    // Field positions are looked up once here, and an unsuitable field throws before any row is
    // read.
    explicit Campi(const DataSet &movimenti)
        : m_movimenti(movimenti)
        , m_data(leggibile(Data))
        , m_tipo(leggibile(TipoScadenza))
        , m_importo(leggibile(Importo))
        , m_saldata(leggibile(Saldata))
        , m_acconto(leggibile(TotaleAcconto))
    {
    }

    // Stands for an empty date, being far outside the Julian days a QDate can hold; zero would not
    // do, as it is a day like others.
    static constexpr qint64 NessunGiorno = std::numeric_limits<qint64>::min();
    static constexpr qint64 NessunTipo = std::numeric_limits<qint64>::min();

    qint64 giorno(int riga) const { return m_movimenti.numberAt(riga, m_data, NessunGiorno); }
    bool debito(int riga) const
    {
        // A missing kind is passed on as no value, so that the amount's sign decides the
        // direction.
        const qint64 tipo = m_movimenti.numberAt(riga, m_tipo, NessunTipo);
        return ResiduoScadenza::debito(tipo == NessunTipo ? std::nullopt : std::optional<qint64>(tipo), importo(riga));
    }
    bool saldata(int riga) const { return m_movimenti.numberAt(riga, m_saldata, 0) != 0; }
    Currency importo(int riga) const { return Currency::fromUnits(m_movimenti.numberAt(riga, m_importo, 0)); }
    Currency acconti(int riga) const { return Currency::fromUnits(m_movimenti.numberAt(riga, m_acconto, 0)); }

private:
    int leggibile(const QString &campo) const
    {
        const int indice = m_movimenti.requireField(campo);
        if (!m_movimenti.readsAsNumber(indice))
            throw Error(QStringLiteral("Il campo «%1» delle scadenze non è leggibile come numero.").arg(campo));
        return indice;
    }

    const DataSet &m_movimenti;
    int m_data, m_tipo, m_importo, m_saldata, m_acconto;
};

// Expects a size without sign, since direction is told by the column's field; a negative amount
// would lower the total instead.
void aggiungi(Colonna &colonna, bool debito, Currency quanto)
{
    (debito ? colonna.pagamenti : colonna.incassi) += quanto;
    colonna.vuota = false;
}

bool mostrata(Visualizza visualizza, bool debito)
{
    return visualizza == Visualizza::Tutte || (visualizza == Visualizza::Debiti) == debito;
}

void saldiProgressivi(Prospetto &prospetto, Currency saldoIniziale)
{
    // The overdue balance enters before the first period: from 1000, overdue at -200 gives 800,
    // and a first period at +300 gives 1100.
    Currency saldo = saldoIniziale + prospetto.scaduto.saldoPeriodo();
    prospetto.scaduto.saldoProgressivo = saldo;
    for (Colonna &colonna : prospetto.periodi) {
        saldo += colonna.saldoPeriodo();
        colonna.saldoProgressivo = saldo;
    }
}

} // namespace

QList<Colonna> periodi(const QDate &oggi, Periodo periodo, int orizzonte)
{
    QList<Colonna> colonne;
    QDate inizio = inizioPeriodo(oggi, periodo);
    // Each period ends the day before the next begins, leaving no gap or overlap. A horizon of
    // zero or less gives an empty list.
    for (int i = 0; i < orizzonte; ++i) {
        const QDate seguente = periodoSeguente(inizio, periodo);
        Colonna colonna;
        colonna.dal = inizio;
        colonna.al = seguente.addDays(-1);
        colonne.append(colonna);
        inizio = seguente;
    }
    return colonne;
}

Prospetto calcola(const DataSet &movimenti, const Richiesta &richiesta)
{
    Prospetto prospetto;
    prospetto.periodi = periodi(richiesta.oggi, richiesta.periodo, richiesta.orizzonte);
    if (prospetto.periodi.isEmpty())
        return prospetto;
    // Each period's first day, and the day after the last period.
    std::vector<qint64> inizi;
    for (const Colonna &colonna : std::as_const(prospetto.periodi))
        inizi.push_back(colonna.dal.toJulianDay());
    // Closes the last period, so that n periods have n + 1 limits.
    inizi.push_back(prospetto.periodi.last().al.toJulianDay() + 1);
    const qint64 oggi = richiesta.oggi.toJulianDay();
    qint64 scadutoDal = Campi::NessunGiorno;

    const Campi campi(movimenti);
    const int righe = movimenti.recordCount();
    for (int riga = 0; riga < righe; ++riga) {
        const qint64 giorno = campi.giorno(riga);
        if (giorno == Campi::NessunGiorno)
            continue;
        const bool debito = campi.debito(riga);
        if (!mostrata(richiesta.visualizza, debito))
            continue;
        const bool saldata = campi.saldata(riga);
        if (saldata && !richiesta.includiSaldate)
            continue;
        // An open deadline of -500 with 200 paid counts as 300; once settled it counts as 500.
        const Currency quanto = saldata ? campi.importo(riga).abs()
                                        : ResiduoScadenza::residuo(campi.importo(riga), campi.acconti(riga));
        // Tested before the periods: with today at 15 May, an open deadline of 3 May is overdue,
        // while a settled one of that day stays in the May column.
        if (!saldata && giorno < oggi) {
            aggiungi(prospetto.scaduto, debito, quanto);
            if (scadutoDal == Campi::NessunGiorno || giorno < scadutoDal)
                scadutoDal = giorno;
            continue;
        }
        if (giorno < inizi.front() || giorno >= inizi.back())
            continue;
        // Finds the first start after the day, and the column is the one before it. With starts at
        // 1 May, 1 June and the limit 1 July, 1 June finds position 2 and goes in column 1. The
        // range test above keeps the index valid.
        const auto dopo = std::upper_bound(inizi.begin(), inizi.end(), giorno);
        aggiungi(prospetto.periodi[int(dopo - inizi.begin()) - 1], debito, quanto);
    }

    // With nothing overdue both dates stay invalid.
    if (scadutoDal != Campi::NessunGiorno) {
        prospetto.scaduto.dal = QDate::fromJulianDay(scadutoDal);
        prospetto.scaduto.al = richiesta.oggi.addDays(-1);
    }
    saldiProgressivi(prospetto, richiesta.saldoIniziale);
    return prospetto;
}

}
