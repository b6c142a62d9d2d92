// SPDX-License-Identifier: GPL-3.0-or-later
#include "fatture/RigheImportazione.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace RigheImportazione {

// Puts import rows into Italian words. The small functions each give one fragment, riga() joins
// them into a full line for one row, and riepilogo() counts the rows for the closing totals. An
// empty fragment means there is nothing to say.
QString documento(const RigaAnteprima &r)
{
    if (r.numero.isEmpty())
        return {};
    return u"n. %1 del %2"_s.arg(r.numero, r.dataDocumento.toString(u"dd/MM/yyyy"_s));
}

QString importo(const Currency &valore)
{
    return valore.toString(QLocale(QLocale::Italian, QLocale::Italy));
}

QString controparte(const RigaAnteprima &r)
{
    return r.nuovaControparte ? u"%1 (nuova)"_s.arg(r.controparte) : r.controparte;
}

QString dettagli(const RigaAnteprima &r)
{
    QStringList parti;
    // With rata 2 and rate 3 this gives "rata 2 di 3"; a rate of 0 adds nothing.
    if (r.rate > 0)
        parti << u"rata %1 di %2"_s.arg(r.rata).arg(r.rate);
    if (r.terminiNonIndicati)
        parti << ScadenzeFattura::TerminiNonIndicati;
    return parti.join(u", "_s);
}

QString riga(const RigaAnteprima &r)
{
    const QString doc = documento(r);
    // Without an invoice number only the source is named. Passing all strings to one arg() call
    // keeps a "%2" inside a file name from being filled in.
    if (!r.daScrivere())
        return doc.isEmpty() ? u"Scartato %1: %2"_s.arg(r.fonte, r.motivo)
                             : u"Scartata %1 %2: %3"_s.arg(r.fonte, doc, r.motivo);
    QStringList parti{u"Scritta %1 %2"_s.arg(r.fonte, doc), controparte(r),
                      u"scadenza %1"_s.arg(r.scadenza.toString(u"dd/MM/yyyy"_s)), importo(r.importo)};
    if (!r.modalita.isEmpty())
        parti << r.modalita;
    if (const QString d = dettagli(r); !d.isEmpty())
        parti << d;
    return parti.join(u"; "_s);
}

QString riepilogo(const QList<RigaAnteprima> &righe, int scritte)
{
    const auto quante = [&](auto condizione) {
        return std::count_if(righe.cbegin(), righe.cend(), condizione);
    };
    // Unreadable rows are left out here because the next count takes them.
    const qsizetype scartate = quante([](const RigaAnteprima &r) { return !r.daScrivere() && !r.illeggibile; });
    const qsizetype illeggibili = quante([](const RigaAnteprima &r) { return r.illeggibile; });
    return u"Scadenze scritte: %1. Fatture o file senza scadenze: %2. File non leggibili: %3."_s.arg(scritte)
        .arg(scartate)
        .arg(illeggibili);
}

}
