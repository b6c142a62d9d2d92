// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// Invoices written in the FatturaPA structure for the tests, and signed
// envelopes of them made with the openssl tool from a throwaway key.
namespace FattureDiProva {

inline const QString Azienda = QStringLiteral("01234567890");
inline const QString Cliente = QStringLiteral("09876543210");
inline const QString Fornitore = QStringLiteral("11122233344");

struct Pagamento
{
    QString importo;
    QString scadenza; // DataScadenzaPagamento, as written
    QString modalita = QStringLiteral("MP05");
    QString riferimento;
    QString giorni;
    QString iban;
};

struct Corpo
{
    QString tipo = QStringLiteral("TD01");
    QString data = QStringLiteral("2025-03-01");
    QString numero = QStringLiteral("1");
    QString totale = QStringLiteral("122.00");
    QList<QList<Pagamento>> datiPagamento; // one list per DatiPagamento block
};

struct Fattura
{
    QString versione = QStringLiteral("FPR12");
    QString prefisso = QStringLiteral("p");
    QString cedente = Fornitore;
    QString cedenteNome = QStringLiteral("Fornitore Srl");
    QString cessionario = Azienda;
    QString cessionarioNome = QStringLiteral("Azienda Spa");
    QList<Corpo> corpi{Corpo{}};
    QString prima; // before the root: declaration, BOM, instructions

    QByteArray xml() const;
};

// A supplier's invoice to us with one payment, the usual case.
Fattura ricevuta(const QString &numero, const QList<Pagamento> &pagamenti);

class Firmatario
{
public:
    Firmatario();
    bool pronto() const { return m_pronto; }
    QString errore() const { return m_errore; }
    // The signed envelope of `contenuto`, DER; `stream` writes it with
    // indefinite lengths.
    QByteArray firma(const QByteArray &contenuto, bool stream = false);

private:
    QTemporaryDir m_dir;
    bool m_pronto = false;
    QString m_errore;
};

QByteArray base64ARighe(const QByteArray &der, const QByteArray &finriga);

}
