// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/backup/BackupRotation.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// One backup copy of the archive, as the folder shows it.
struct CopiaFatta
{
    QString percorso;
    QDateTime fatta;
    // Why it was made ("copia giornaliera", "prima del ripristino", ...).
    QString motivo;
    // Made before a change of many rows: kept longer than the rotation says.
    bool primaDiUnaModifica = false;
    qint64 dimensione = 0;
    // How many deadlines it holds; -1 when not known (a server's dump).
    qint64 scadenze = -1;
};

// The copies of one archive in one folder: named "NOME-AAAAMMGG-HHMMSS.mdb"
// ("NOME-AAAAMMGG-HHMMSS.dump" for a database on a server), each with a
// small text file of its details beside it. Only files with exactly these
// names, for this archive, are ever listed or deleted: whatever else the
// folder holds is not ours.
class CartellaCopie
{
public:
    CartellaCopie(const QString &cartella, const QString &archivio);

    QString cartella() const { return m_cartella; }
    QString nomeBase() const { return m_base; }
    QString estensione() const { return m_estensione; }

    // Newest first.
    QList<CopiaFatta> copie() const;
    // The newest copy's time, if any.
    std::optional<QDateTime> ultima() const;

    // A copy's name for `quando`, or the first free second after it.
    QString nomeLibero(const QDateTime &quando) const;

    // The details file beside `copia`, replaced whole or not at all.
    static void scriviDettagli(const CopiaFatta &copia);
    static QString fileDettagli(const QString &copia);

    // Deletes the copies `politica` no longer keeps at `adesso`, with their
    // details, and temporary files older than a day that copies cut off
    // left behind. Returns the copies deleted.
    QStringList ruota(const BackupPolicy &politica, const QDateTime &adesso) const;

private:
    CopiaFatta leggi(const QString &nome, const QDateTime &fatta) const;

    QString m_cartella;
    QString m_base;
    QString m_estensione;
};
