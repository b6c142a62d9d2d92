// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AvanzamentoConversione.h"

#include "app/CopiaDaRigaDiComando.h"
#include "components/Errors.h"
#include "components/dialogs/ProgressWindow.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTextStream>

using namespace Qt::StringLiterals;

// Runs an archive conversion either behind a progress window or from the command line. On the
// window path the caller's work gets a callback that redraws the dialog and answers whether to go
// on. On the command-line path the overload without streams binds the standard ones and makes the
// backup copy; the overload it calls checks the arguments, converts, prints the summary and turns
// the outcome into an exit status.
void conversioneConAvanzamento(QWidget *parent,
                               const std::function<void(const ConversioneJet::Avanzamento &)> &lavoro)
{
    const auto avanzamento = makeProgressWindow(parent, u"Conversione dell'archivio..."_s, 0);
    QProgressDialog &finestra = *avanzamento;
    finestra.show();
    lavoro([&](const QString &tabella, qint64 fatte, qint64 totale) {
        finestra.setLabelText(u"Conversione dell'archivio: tabella %1, %2 righe di %3"_s.arg(tabella).arg(fatte).arg(totale));
        // The maximum follows the rows done once they pass the announced total: with 120 done of
        // 100 it becomes 120, so the value set next stays in range.
        finestra.setMaximum(int(qMax<qint64>(totale, fatte)));
        finestra.setValue(int(fatte));
        // Lets a click on the cancel button arrive before wasCanceled() is read; the false
        // returned then tells the work to stop.
        QCoreApplication::processEvents();
        return !finestra.wasCanceled();
    });
}

int convertiDaRigaDiComando(const QStringList &argomenti)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Only an argument count the conversion accepts is worth a copy; a wrong command goes straight
    // to the usage text. A copy that fails does not stop the conversion.
    if (argomenti.size() == 1 || argomenti.size() == 2)
        copiaPrimaDellaConversione(out, err);
    return convertiDaRigaDiComando(argomenti, out, err);
}

int convertiDaRigaDiComando(const QStringList &argomenti, QTextStream &out, QTextStream &err)
{
    if (argomenti.isEmpty() || argomenti.size() > 2) {
        err << "Uso: Tempolibrio --converti-archivio ARCHIVIO.mdb [NUOVO]\n";
        return 2;
    }
    const QString access = QFileInfo(argomenti[0]).absoluteFilePath();
    if (!QFileInfo::exists(access)) {
        err << u"Il file «%1» non esiste.\n"_s.arg(access);
        return 1;
    }
    if (JetReader::formatOf(access) == JetReader::Format::NotJet) {
        err << u"Il file «%1» non è un archivio Access.\n"_s.arg(access);
        return 1;
    }
    const QString nuovo = argomenti.size() > 1 ? QFileInfo(argomenti[1]).absoluteFilePath()
                                               : ConversioneJet::nomeConvertito(access);
    try {
        const ConversioneJet::Riepilogo riepilogo = ConversioneJet::converti(access, nuovo);
        out << u"Archivio convertito in «%1».\n%2\n"_s.arg(nuovo, riepilogo.testo());
        // An incomplete conversion has still written its summary; only the status tells it from a
        // full one.
        return riepilogo.completo() ? 0 : 1;
    } catch (const Error &e) {
        // The Access file could not be read, or the new archive not written:
        // the command was right, its input was not.
        err << e.message() << '\n';
        return 1;
    }
}
