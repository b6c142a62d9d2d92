// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/recordstore/Connection.h"
#include "components/recordstore/Query.h"
#include "components/recordstore/TableCursor.h"
#include "store/ConversioneJet.h"
#include "store/DBArchivi.h"

#include <QObject>

#include <functional>

// The one connection to the archive and one shared cursor per table: every
// window works on these, so a table's current record is the same for all of
// them. It also keeps the archive configuration and the rules that run
// whenever deadlines are saved or deleted and partial payments created.
class ModuloDati : public QObject
{
    Q_OBJECT

public:
    // `programFolder` holds Configura.txt and the default archive.
    explicit ModuloDati(const QString &programFolder, QObject *parent = nullptr);
    // Configura.txt in `configFolder`, the default archive in `dataFolder`
    // (an installed program writes neither beside itself).
    ModuloDati(const QString &configFolder, const QString &dataFolder, QObject *parent);

    // The overdue query belongs to the main window but runs on our connection
    // and is opened by the start-up sequence.
    void setOverdueQuery(Query *query);

    // Reads the configuration, connects to the archive, opens every table and
    // the overdue query. Throws Error; what it did not reach stays closed.
    // An archive that can only be read is told, and opened all the same.
    void apriAllAvvio();

    // Switches to another archive and remembers it in the configuration. A
    // file that is refused leaves the archive in use open, with its tables,
    // and the configuration as they were.
    void apriArchivio(const QString &file);

    // How a notice or a rule's refusal reaches the user: the windows wire it
    // to their message box, so the archive itself shows nothing. While it is
    // not wired, notices are dropped and a refusal is thrown as an Error
    // carrying its text.
    std::function<void(const QString &testo)> informa;

    // Asks the user a yes/no question (whether to convert an Access archive
    // found in place of one of ours). While it is not wired, the answer is no.
    std::function<bool(const QString &domanda)> chiedi;

    // Runs `lavoro`, a conversion, handing it what shows its progress and
    // tells whether the user stopped it. While it is not wired, a conversion
    // runs to its end unseen.
    std::function<void(const std::function<void(const ConversioneJet::Avanzamento &)> &lavoro)> conAvanzamento;

    // Closes the archive, runs `sostituzione` (which replaces the archive's
    // file, as a restore from a copy does) and opens the archive again,
    // whether `sostituzione` succeeded or threw; what it threw is thrown on.
    void sostituisciArchivio(const std::function<void()> &sostituzione);

    // To be called, after the user's yes and before the first row changes,
    // by every command that changes many rows at once (a deletion of many
    // deadlines, a series, an import): it makes a backup copy of the archive
    // and returns once the copy is made. `motivo` says what is about to
    // happen ("prima della cancellazione di una serie"). Throws SilentAbort
    // when the copy failed and the user chose not to go on.
    void copiaPrimaDiUnaModificaDiMassa(const QString &motivo);
    // The copy itself, wired by the program; while it is not wired nothing
    // is copied.
    std::function<void(const QString &motivo)> primaDiUnaModificaDiMassa;

    QString configFile() const;
    QString defaultArchive() const;
    // The archive the configuration names (empty before it was read).
    QString archivioInUso() const;

    Connection *connessione() const { return m_connessione; }
    // One shared cursor per table.
    TableCursor *movimenti() const { return m_movimenti; }
    TableCursor *destinatari() const { return m_destinatari; }
    TableCursor *cadenze() const { return m_cadenze; }
    TableCursor *acconti() const { return m_acconti; }
    TableCursor *appuntamenti() const { return m_appuntamenti; }
    TableCursor *nominativi() const { return m_nominativi; }
    // The archives the configuration lists.
    DBArchivi &archivi() { return m_archivi; }
    const DBArchivi &archivi() const { return m_archivi; }

Q_SIGNALS:
    // Around closing the former archive's tables and opening the tables
    // (at start-up, on switching archive): each table's closing and opening is
    // signalled on its own, so a window reading several tables together
    // waits for tabelleAperte() to read them once. Both come, in pairs, also
    // when the opening fails.
    void tabelleInApertura();
    void tabelleAperte();

private:
    void leggiConfigurazione();
    // The archive to open in place of `file`: the new one converted from it
    // when it is an Access archive and the user wants it, else `file` itself.
    // An Access file that is no archive of deadlines is refused unasked.
    QString convertiSeAccess(const QString &file);
    // The configuration's record for a file or a server address.
    ArchivioRecord recordFor(const QString &archive) const;
    void apriArchivioInUso();
    void provaArchivio(const QString &file) const;
    bool isDefaultArchive(const QString &file) const;
    void connectArchive(const QString &file);
    void openTables();
    void avvisa(const QString &testo);
    [[noreturn]] void rifiuta(const QString &testo);
    void regolaSalvataggioScadenza(TableCursor &cursor);
    // A counterparty without a name would be a blank choice wherever one is picked.
    void regolaSalvataggioNominativo(TableCursor &cursor);
    void regolaCancellazioneScadenza(TableCursor &cursor);
    void regolaNuovoAcconto(TableCursor &cursor);

    Connection *m_connessione;
    TableCursor *m_movimenti;
    TableCursor *m_destinatari;
    TableCursor *m_cadenze;
    TableCursor *m_acconti;
    TableCursor *m_appuntamenti;
    TableCursor *m_nominativi;
    DBArchivi m_archivi;
    QString m_configFolder;
    QString m_dataFolder;
    Query *m_overdueQuery = nullptr;
};
