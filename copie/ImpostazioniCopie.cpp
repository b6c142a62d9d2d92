// SPDX-License-Identifier: GPL-3.0-or-later
#include "copie/ImpostazioniCopie.h"

#include "components/recordstore/PostgresAddress.h"
#include "components/settings/SettingsStore.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// A year of daily copies or ten years of monthly ones is already a lot.
constexpr qint64 MassimoCopie = 1000;

}

// The functions given to the store refer to this object's own fields, so the object must stay in
// place for as long as the store is used. A copy of the settings is not linked to it.
void ImpostazioniCopie::registra(SettingsStore &store)
{
    const QString nome = componente();
    store.addText(nome, u"Cartella"_s, [this] { return cartella; }, [this](const QString &c) { cartella = c; });
    auto numero = [&](const QString &proprieta, int &valore) {
        store.addInteger(nome, proprieta, 0, MassimoCopie, [&valore] { return qint64(valore); },
                         [&valore](qint64 v) { valore = int(v); });
    };
    numero(u"Ultime"_s, rotazione.latest);
    numero(u"Giornaliere"_s, rotazione.dailyDays);
    numero(u"Mensili"_s, rotazione.monthlyMonths);
}

QString ImpostazioniCopie::cartellaPer(const QString &archivio, const QString &cartellaProgramma) const
{
    if (!cartella.trimmed().isEmpty())
        return QDir::cleanPath(cartella);
    // A folder of spaces alone counts as empty. The archive "/dati/studio.mdb" then gives
    // "/dati/Copie di sicurezza", while an address on a server has no folder of its own and uses
    // the program's.
    const QString accanto = PostgresAddress::isAddress(archivio) ? cartellaProgramma
                                                                 : QFileInfo(archivio).absolutePath();
    return QDir(accanto).filePath(nomeCartellaPredefinita());
}

ImpostazioniCopie ImpostazioniCopie::leggi(const QString &fileImpostazioni)
{
    ImpostazioniCopie impostazioni;
    SettingsStore store;
    impostazioni.registra(store);
    store.restore(fileImpostazioni);
    // The store ends with this function, so its links to the local object do not outlast it; the
    // caller gets plain values.
    return impostazioni;
}
