// SPDX-License-Identifier: GPL-3.0-or-later
#include "copie/FinestraCopie.h"

#include "components/Errors.h"
#include "components/app/DefaultApplication.h"
#include "components/backup/PgDump.h"
#include "components/dialogs/BusyCursor.h"
#include "components/dialogs/FileDialog.h"
#include "components/dialogs/Guard.h"
#include "components/dialogs/MessageBox.h"
#include "components/recordstore/PostgresAddress.h"
#include "copie/CopieDiSicurezza.h"
#include "copie/Ripristino.h"
#include "copie/VistaCopia.h"
#include "store/ModuloDati.h"

#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Shows the copies of the archive in use and lets the user make, restore or view one, and change
// the folder and the rotation. The list is rebuilt from the folder by aggiornaElenco, and each row
// carries the path of its file, which copiaScelta hands to the actions. Settings are written
// straight into the ImpostazioniCopie object that CopieDiSicurezza uses, then saved through
// salvaImpostazioni if it is set. The copying and restoring are done by CopieDiSicurezza and
// Ripristino; their errors pass out of the handlers here, which are connected through Guard::slot.
enum Colonna { ColQuando, ColMotivo, ColDimensione, ColScadenze };
// The path is kept as data of the ColQuando cell, apart from its text, so the date format can
// change without breaking the link to the file.
constexpr int RuoloPercorso = Qt::UserRole;

QSpinBox *numero(QWidget *parent, const QString &nome, int massimo)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(nome);
    // Must come before any setValue: a new QSpinBox stops at 99, and a saved 365 would be cut down
    // to it.
    box->setRange(0, massimo);
    return box;
}

}

FinestraCopie::FinestraCopie(CopieDiSicurezza *copie, ModuloDati *dati, QWidget *parent)
    : QDialog(parent)
    , m_copie(copie)
    , m_dati(dati)
{
    setObjectName(u"FinestraCopie"_s);
    setWindowTitle(u"Copie di sicurezza"_s);
    ElencoCopie = new QTreeWidget(this);
    ElencoCopie->setObjectName(u"ElencoCopie"_s);
    ElencoCopie->setRootIsDecorated(false);
    ElencoCopie->setAccessibleName(u"Copie dell'archivio"_s);
    ElencoCopie->setHeaderLabels({u"Data e ora"_s, u"Motivo"_s, u"Dimensione"_s, u"Scadenze"_s});
    ElencoCopie->header()->setSectionResizeMode(ColMotivo, QHeaderView::Stretch);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(creaImpostazioni());
    layout->addWidget(ElencoCopie, 1);
    layout->addWidget(creaPulsanti());
    // Only after both panels are built: collega connects their widgets, and aggiornaElenco ends in
    // selezioneCambiata, which uses Ripristina and ApriSolaLettura.
    collega();
    aggiornaElenco();
    resize(720, 480);
}

QWidget *FinestraCopie::creaImpostazioni()
{
    auto *pannello = new QWidget(this);
    auto *form = new QFormLayout(pannello);
    form->setContentsMargins(0, 0, 0, 0);
    Cartella = new QLineEdit(pannello);
    Cartella->setObjectName(u"Cartella"_s);
    Cartella->setReadOnly(true);
    Cartella->setText(QDir::toNativeSeparators(m_copie->cartella()));
    auto *cambia = new QPushButton(u"Cambia..."_s, pannello);
    cambia->setObjectName(u"CambiaCartella"_s);
    connect(cambia, &QPushButton::clicked, this, Guard::slot(this, &FinestraCopie::cambiaCartella));
    auto *riga = new QHBoxLayout;
    riga->addWidget(Cartella, 1);
    riga->addWidget(cambia);
    form->addRow(u"&Cartella:"_s, riga);
    // QFormLayout gives a label its buddy only when the field is a widget. This field is a layout,
    // so without this line Alt+C would not reach the folder.
    qobject_cast<QLabel *>(form->labelForField(riga))->setBuddy(Cartella);
    const BackupPolicy &rotazione = m_copie->impostazioni().rotazione;
    // The limit of 1000 is the same one ImpostazioniCopie::registra sets for these three values;
    // change them together.
    Ultime = numero(pannello, u"Ultime"_s, 1000);
    Ultime->setValue(rotazione.latest);
    Giornaliere = numero(pannello, u"Giornaliere"_s, 1000);
    Giornaliere->setValue(rotazione.dailyDays);
    Mensili = numero(pannello, u"Mensili"_s, 1000);
    Mensili->setValue(rotazione.monthlyMonths);
    form->addRow(u"Copie più &recenti da tenere:"_s, Ultime);
    form->addRow(u"Una copia al &giorno per giorni:"_s, Giornaliere);
    form->addRow(u"Una copia al &mese per mesi:"_s, Mensili);
    AvvisoServer = new QLabel(u"pg_dump non è installato: le copie dell'archivio sul server non si possono fare. "
                              u"Installare il pacchetto postgresql-client."_s,
                              pannello);
    AvvisoServer->setObjectName(u"AvvisoServer"_s);
    AvvisoServer->setWordWrap(true);
    AvvisoServer->setStyleSheet(u"color: #b00000;"_s);
    // Decided once, when the window is built: installing pg_dump while it is open does not hide
    // the label.
    AvvisoServer->setVisible(PostgresAddress::isAddress(m_dati->archivioInUso()) && !PgDump::available());
    form->addRow(AvvisoServer);
    return pannello;
}

QWidget *FinestraCopie::creaPulsanti()
{
    auto *pannello = new QWidget(this);
    auto *riga = new QHBoxLayout(pannello);
    riga->setContentsMargins(0, 0, 0, 0);
    // Buttons appear in the order of the calls. Those made before the stretch stay on the left,
    // while Chiudi, made after it, goes to the right.
    auto pulsante = [&](const QString &testo, const QString &nome) {
        auto *p = new QPushButton(testo, pannello);
        p->setObjectName(nome);
        riga->addWidget(p);
        return p;
    };
    CreaCopia = pulsante(u"Crea una copia adesso"_s, u"CreaCopia"_s);
    Ripristina = pulsante(u"Ripristina"_s, u"Ripristina"_s);
    ApriSolaLettura = pulsante(u"Apri in sola lettura"_s, u"ApriSolaLettura"_s);
    ApriCartella = pulsante(u"Apri la cartella"_s, u"ApriCartella"_s);
    riga->addStretch();
    QPushButton *chiudi = pulsante(u"Chiudi"_s, u"Chiudi"_s);
    connect(chiudi, &QPushButton::clicked, this, &QDialog::accept);
    return pannello;
}

void FinestraCopie::collega()
{
    connect(CreaCopia, &QPushButton::clicked, this, Guard::slot(this, &FinestraCopie::creaCopia));
    connect(Ripristina, &QPushButton::clicked, this, Guard::slot(this, &FinestraCopie::ripristina));
    connect(ApriSolaLettura, &QPushButton::clicked, this, Guard::slot(this, &FinestraCopie::apriInSolaLettura));
    connect(ApriCartella, &QPushButton::clicked, this, Guard::slot(this, &FinestraCopie::apriCartella));
    connect(ElencoCopie, &QTreeWidget::itemSelectionChanged, this, Guard::slot(this, &FinestraCopie::selezioneCambiata));
    connect(ElencoCopie, &QTreeWidget::itemDoubleClicked, this, Guard::slot(this, &FinestraCopie::apriInSolaLettura));
    // editingFinished comes on Enter or when the box loses the focus, so typing 365 does not save
    // 3 and 36 on the way.
    for (QSpinBox *box : {Ultime, Giornaliere, Mensili})
        connect(box, &QSpinBox::editingFinished, this, Guard::slot(this, &FinestraCopie::rotazioneCambiata));
    // The signal also comes from copies made in the background, so the list stays current while
    // the window is open.
    connect(m_copie, &CopieDiSicurezza::copiaFatta, this, Guard::slot(this, &FinestraCopie::aggiornaElenco));
}

void FinestraCopie::aggiornaElenco()
{
    ElencoCopie->clear();
    const QLocale locale;
    for (const CopiaFatta &copia : m_copie->cartellaCopie().copie()) {
        auto *riga = new QTreeWidgetItem(ElencoCopie);
        riga->setText(ColQuando, copia.fatta.toString(u"dd/MM/yyyy HH:mm:ss"_s));
        riga->setData(ColQuando, RuoloPercorso, copia.percorso);
        riga->setText(ColMotivo, copia.motivo);
        riga->setText(ColDimensione, locale.formattedDataSize(copia.dimensione));
        // An unknown count (-1) leaves the cell empty, while an archive without deadlines shows 0.
        riga->setText(ColScadenze, copia.scadenze < 0 ? QString() : locale.toString(copia.scadenze));
        riga->setTextAlignment(ColDimensione, Qt::AlignRight | Qt::AlignVCenter);
        riga->setTextAlignment(ColScadenze, Qt::AlignRight | Qt::AlignVCenter);
    }
    // ColMotivo is left out because the header stretches it over the remaining width.
    for (int c = ColQuando; c <= ColScadenze; ++c)
        if (c != ColMotivo)
            ElencoCopie->resizeColumnToContents(c);
    // The copies come newest first, so each rebuild selects the newest one and the user's earlier
    // choice is lost.
    if (ElencoCopie->topLevelItemCount() > 0)
        ElencoCopie->setCurrentItem(ElencoCopie->topLevelItem(0));
    // Called directly because an empty list sets no current item, and the two buttons must still
    // be disabled.
    selezioneCambiata();
}

void FinestraCopie::selezioneCambiata()
{
    const bool scelta = !copiaScelta().isEmpty();
    // For an archive on a server both actions stay off: ripristina would throw, and
    // apriInSolaLettura returns without opening anything.
    const bool suFile = !PostgresAddress::isAddress(m_dati->archivioInUso());
    Ripristina->setEnabled(scelta && suFile);
    ApriSolaLettura->setEnabled(scelta && suFile);
}

QString FinestraCopie::copiaScelta() const
{
    const QTreeWidgetItem *riga = ElencoCopie->currentItem();
    // The current row can be deselected with Ctrl+click and still be current, so both are tested;
    // otherwise an action would run on a row that does not look chosen.
    return riga && riga->isSelected() ? riga->data(ColQuando, RuoloPercorso).toString() : QString();
}

// Looks at the current row only, selected or not, so callers check copiaScelta first.
QString FinestraCopie::descrizioneScelta() const
{
    const QTreeWidgetItem *riga = ElencoCopie->currentItem();
    return riga ? riga->text(ColQuando) : QString();
}

void FinestraCopie::cambiaCartella()
{
    const QString scelta = FileDialog::getExistingDirectory(this, u"Cartella delle copie di sicurezza"_s, m_copie->cartella());
    // An empty path means the dialog was cancelled, and the settings stay as they were.
    if (scelta.isEmpty())
        return;
    m_copie->impostazioni().cartella = QDir::cleanPath(scelta);
    Cartella->setText(QDir::toNativeSeparators(m_copie->cartella()));
    if (salvaImpostazioni)
        salvaImpostazioni();
    // Needs the new folder already set, as the last copy's time is read from there. Copies in the
    // old folder are not moved, so the status may change to no copy at all.
    m_copie->aggiornaStato();
    aggiornaElenco();
}

void FinestraCopie::rotazioneCambiata()
{
    BackupPolicy &rotazione = m_copie->impostazioni().rotazione;
    // `rotazione` refers to the live settings, so the old values are copied before they are
    // overwritten. The comparison avoids saving when a box is merely left unchanged. Nothing is
    // deleted here: lowering Ultime from 10 to 5 takes effect at the rotation after the next copy.
    const BackupPolicy prima = rotazione;
    rotazione.latest = Ultime->value();
    rotazione.dailyDays = Giornaliere->value();
    rotazione.monthlyMonths = Mensili->value();
    if (rotazione != prima && salvaImpostazioni)
        salvaImpostazioni();
}

void FinestraCopie::creaCopia()
{
    // A box may not have sent editingFinished yet when the button is triggered. Taking the values
    // now makes the rotation that ends this copy follow the numbers on screen.
    rotazioneCambiata();
    CopiaFatta copia;
    {
        // The inner block ends the busy cursor before the message appears, and also when the copy
        // throws.
        const BusyCursor occupato;
        copia = m_copie->copiaAdesso(Motivo::Manuale);
    }
    aggiornaElenco();
    MessageBox::information(this, u"Copia di sicurezza creata: «%1»."_s.arg(QDir::toNativeSeparators(copia.percorso)));
}

void FinestraCopie::ripristina()
{
    const QString copia = copiaScelta();
    if (copia.isEmpty())
        return;
    // Taken before the restore: the copy made first emits copiaFatta, which rebuilds the list and
    // selects the newest row. Read afterwards, the text would name that copy instead of the
    // restored one.
    const QString quando = descrizioneScelta();
    if (MessageBox::question(this, u"Ripristinare l'archivio dalla copia del %1?\n\nL'archivio com'è adesso verrà "
                                   u"prima copiato («prima del ripristino») e poi sostituito dalla copia scelta."_s
                                       .arg(quando))
        != MessageBox::Answer::Yes)
        return;
    {
        const BusyCursor occupato;
        Ripristino::ripristina(*m_copie, *m_dati, copia);
    }
    aggiornaElenco();
    MessageBox::information(this, u"L'archivio è stato ripristinato dalla copia del %1."_s.arg(quando));
}

void FinestraCopie::apriInSolaLettura()
{
    const QString copia = copiaScelta();
    // A double click gets here even while the button is disabled, so its conditions are tested
    // again.
    if (copia.isEmpty() || PostgresAddress::isAddress(m_dati->archivioInUso()))
        return;
    VistaCopia vista(copia, u"Copia del %1 (sola lettura)"_s.arg(descrizioneScelta()), this);
    vista.exec();
}

void FinestraCopie::apriCartella()
{
    const QString cartella = m_copie->cartella();
    // Before the first copy the folder may not exist yet. mkpath also succeeds when it is already
    // there.
    if (!QDir().mkpath(cartella))
        throw Error(u"Impossibile creare la cartella «%1»."_s.arg(QDir::toNativeSeparators(cartella)));
    if (!DefaultApplication::open(cartella))
        MessageBox::error(this, u"Impossibile aprire la cartella «%1»: il sistema non ha un programma con cui "
                                u"aprirla."_s.arg(QDir::toNativeSeparators(cartella)));
}
