// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ComandiIcs.h"

#include "app/FinestraPrincipale.h"
#include "calendario_ics/CalendarioAggiornato.h"
#include "calendario_ics/CalendarioIcs.h"
#include "components/Clock.h"
#include "components/datagrid/DataGridView.h"
#include "components/dialogs/FileDialog.h"
#include "components/dialogs/Guard.h"
#include "components/dialogs/MessageBox.h"
#include "components/recordstore/TableCursor.h"
#include "components/settings/SettingsStore.h"
#include "list/AggiornamentoElenco.h"
#include "store/ModuloDati.h"

#include "ui_FinestraPrincipale.h"

#include <QAction>
#include <QMenu>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

namespace {

// Puts two iCalendar commands into the File menu: a single export, and a file that is kept up to
// date. Both share the choices in m_scelta, whose options are handed to the CalendarioAggiornato
// object before it is told which file to follow. That object exists only after setDataModule(), so
// a file name restored from the settings earlier than that is dropped. Switching the check mark
// off, by hand or from code, is what ends the following.
const QString FiltroIcs = u"iCalendar (*.ics)"_s;

}

// The actions belong to the window, and both they and the separator are inserted before
// RiduciaIcona1, which leaves that entry below the new group.
ComandiIcs::ComandiIcs(FinestraPrincipale *finestra)
    : QObject(finestra)
    , AzioneEsporta(new QAction(u"Esporta in iCalendar..."_s, finestra))
    , AzioneMantieni(new QAction(u"Mantieni aggiornato il file..."_s, finestra))
    , m_finestra(finestra)
{
    AzioneEsporta->setObjectName(u"EsportaIcs"_s);
    AzioneMantieni->setObjectName(u"MantieniIcs"_s);
    AzioneMantieni->setCheckable(true);
    QMenu *file = finestra->ui()->File1;
    file->insertActions(finestra->ui()->RiduciaIcona1, {AzioneEsporta, AzioneMantieni});
    file->insertSeparator(finestra->ui()->RiduciaIcona1);
    connect(AzioneEsporta, &QAction::triggered, this, Guard::slot(finestra, [this] { esporta(); }));
    // Listens to toggled, not triggered, so that a setChecked() made in code also reaches
    // mantieniAggiornato().
    connect(AzioneMantieni, &QAction::toggled, this,
            [this](bool attivo) { Guard::run(m_finestra, [&] { mantieniAggiornato(attivo); }); });
}

void ComandiIcs::setDataModule(ModuloDati *data)
{
    m_data = data;
    m_aggiornato = new CalendarioAggiornato(data, this);
    connect(m_aggiornato, &CalendarioAggiornato::scritturaFallita, this, [this](const QString &messaggio) {
        // Told once: the file is no longer followed until chosen again.
        AzioneMantieni->setChecked(false);
        // The toggled signal has already run segui({}) by the time this box opens.
        MessageBox::error(m_finestra, messaggio);
    });
}

void ComandiIcs::registra(SettingsStore &impostazioni)
{
    const QString nome = u"EsportaIcs"_s;
    impostazioni.addBoolean(nome, u"SoloMostrate"_s, [this] { return m_scelta.soloMostrate; },
                            [this](bool si) { m_scelta.soloMostrate = si; });
    impostazioni.addBoolean(nome, u"ComeAttivita"_s, [this] { return m_scelta.opzioni.comeAttivita; },
                            [this](bool si) { m_scelta.opzioni.comeAttivita = si; });
    impostazioni.addInteger(nome, u"GiorniPreavviso"_s, 0, 365, [this] { return m_scelta.opzioni.giorniPreavviso; },
                            [this](qint64 giorni) { m_scelta.opzioni.giorniPreavviso = int(giorni); });
    // The time is stored as a minute of the day: 08:30 is saved as 510 and comes back as 510 * 60
    // = 30600 seconds after midnight. The limit of 1439 keeps addSecs() from wrapping into the
    // next day; seconds are not kept.
    impostazioni.addInteger(nome, u"MinutoPromemoria"_s, 0, 24 * 60 - 1,
                            [this] { return m_scelta.opzioni.oraPromemoria.msecsSinceStartOfDay() / 60000; },
                            [this](qint64 minuto) { m_scelta.opzioni.oraPromemoria = QTime(0, 0).addSecs(minuto * 60); });
    // The file kept up to date goes on being so at the next start.
    impostazioni.addText(u"MantieniIcs"_s, u"FileName"_s, [this] { return m_aggiornato ? m_aggiornato->file() : QString(); },
                         [this](const QString &file) { riprendi(file); });
}

void ComandiIcs::riprendi(const QString &file)
{
    if (!m_aggiornato)
        return;
    {
        // Without the blocker the restored mark would reach mantieniAggiornato(), which would ask
        // for a file name at the start of the program.
        const QSignalBlocker quiet(AzioneMantieni);
        AzioneMantieni->setChecked(!file.isEmpty());
    }
    m_aggiornato->setOpzioni(m_scelta.opzioni);
    // Before the archive is open nothing is written; its opening is a change.
    m_aggiornato->segui(file);
}

void ComandiIcs::esporta()
{
    if (!m_data || !m_data->movimenti()->isOpen())
        return;
    const std::optional<DialogoEsportaIcs::Scelta> scelta = DialogoEsportaIcs::chiedi(m_finestra, m_scelta);
    if (!scelta)
        return;
    // Kept even if the file dialog that follows is cancelled, and passed on at once to the file
    // being kept up to date.
    m_scelta = *scelta;
    if (m_aggiornato)
        m_aggiornato->setOpzioni(m_scelta.opzioni);
    const QString file = FileDialog::getSaveFileName(m_finestra, QString(), CalendarioIcs::FileScadenze, FiltroIcs);
    if (file.isEmpty())
        return;
    if (m_finestra->aggiornamento())
        m_finestra->aggiornamento()->allinea();
    TableCursor *movimenti = m_data->movimenti();
    if (m_scelta.soloMostrate) {
        // The cursor belongs to the data module and is only borrowed here, so the filter set on it
        // has to come off again on both ways out, the normal one and the exception.
        movimenti->setFilterText(m_finestra->elenco()->conditions().toFilterText());
        movimenti->setFiltered(true);
    }
    try {
        CalendarioIcs::scrivi(file, [&](const QByteArray &precedente) {
            return CalendarioIcs::scadenze(*m_data, m_scelta.opzioni, Clock::now(), precedente);
        });
    } catch (...) {
        // Taken off before the exception goes on, or the rest of the program would keep seeing
        // only the filtered rows.
        movimenti->setFiltered(false);
        throw;
    }
    movimenti->setFiltered(false);
}

void ComandiIcs::mantieniAggiornato(bool attivo)
{
    if (!m_aggiornato)
        return;
    // An empty file name is how the following is ended.
    if (!attivo) {
        m_aggiornato->segui({});
        return;
    }
    const QString file = FileDialog::getSaveFileName(m_finestra, QString(), CalendarioIcs::FileScadenze, FiltroIcs);
    if (file.isEmpty()) {
        // Unchecking calls this method again with attivo false, so a cancelled dialog ends in
        // segui({}) with no file followed.
        AzioneMantieni->setChecked(false);
        return;
    }
    m_aggiornato->setOpzioni(m_scelta.opzioni);
    try {
        m_aggiornato->segui(file);
    } catch (...) {
        // If segui() throws for the chosen file, following is ended and the mark taken off before
        // the error goes on, so the menu does not show a file that is not followed.
        m_aggiornato->segui({});
        AzioneMantieni->setChecked(false);
        throw;
    }
}
