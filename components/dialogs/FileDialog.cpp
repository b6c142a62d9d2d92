// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/dialogs/FileDialog.h"

#include "components/dialogs/MessageBox.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QPushButton>
#include <QStringList>

namespace FileDialog {

namespace {

// The scripted answers of test mode. Single names and lists of names wait in separate queues, so a
// test can prepare both kinds without minding how the calls interleave.
struct TestState
{
    bool on = false;
    QStringList names;
    QList<QStringList> nameLists;
    QString selectedFilter;
};

// One instance for the whole program, built on first use; every function here reads and changes
// this same object.
TestState &state()
{
    static TestState s;
    return s;
}

QString nextTestName()
{
    return state().names.isEmpty() ? QString() : state().names.takeFirst();
}

}

// In test mode `selectedFilter` is left untouched and the filter isn't recorded, unlike in
// getSaveFileName().
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter, QString *selectedFilter)
{
    if (state().on)
        return nextTestName();
    return QFileDialog::getOpenFileName(parent, caption, dir, filter, selectedFilter);
}

QStringList getOpenFileNamesOrFolder(QWidget *parent, const QString &caption, const QString &dir,
                                     const QString &filter, const QString &folderButton)
{
    if (state().on)
        return state().nameLists.isEmpty() ? QStringList() : state().nameLists.takeFirst();
    // The platform's own dialog takes no extra button: Qt's does.
    QFileDialog dialog(parent, caption, dir, filter);
    // Has to precede the use of layout() below, which finds the grid of Qt's own widgets.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    QStringList chosen;
    auto *folder = new QPushButton(folderButton, &dialog);
    // Capturing by reference is sound because `dialog` and `chosen` outlive exec(), during which
    // the click arrives.
    QObject::connect(folder, &QPushButton::clicked, &dialog, [&] {
        chosen = {dialog.directory().absolutePath()};
        // done() is protected in QFileDialog but public in QDialog, hence the cast; being virtual,
        // it still runs QFileDialog's version. It accepts the folder without requiring a selected
        // file.
        static_cast<QDialog &>(dialog).done(QDialog::Accepted);
    });
    // Adds a row under the existing ones, across all the columns. The button already belongs to
    // the dialog, which deletes it.
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
        grid->addWidget(folder, grid->rowCount(), 0, 1, grid->columnCount(), Qt::AlignLeft);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // `chosen` is filled by the folder button alone, so when it is empty the dialog was accepted
    // with its ordinary selection.
    return chosen.isEmpty() ? dialog.selectedFiles() : chosen;
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter, QString *selectedFilter)
{
    if (state().on) {
        // Recorded before answering, so a test can check the proposed filter even when the call
        // ends as cancelled. A null pointer records an empty text.
        state().selectedFilter = selectedFilter ? *selectedFilter : QString();
        return nextTestName();
    }
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter);
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    if (state().on)
        return nextTestName();
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

// Replaces the whole state, the recorded filter included, so names have to be queued after
// switching test mode on; earlier ones are lost.
void setTestMode(bool on)
{
    state() = TestState{on, {}, {}, {}};
}

QString lastSelectedFilter()
{
    return state().selectedFilter;
}

void setNextFileName(const QString &fileName)
{
    state().names.append(fileName);
}

void setNextFileNames(const QStringList &fileNames)
{
    state().nameLists.append(fileNames);
}

// Asks only when `written` is another path than the one chosen and already exists: with "dati"
// typed and an existing "dati.csv" to be written, the user is asked. Absolute paths are compared
// so that a relative and a full spelling of one file match. Under test, the answer comes from
// MessageBox's queue, not from the names queued here.
bool mayReplace(QWidget *parent, const QString &chosen, const QString &written)
{
    if (QFileInfo(written).absoluteFilePath() == QFileInfo(chosen).absoluteFilePath() || !QFileInfo::exists(written))
        return true;
    const QString question = QStringLiteral("Il file «%1» esiste già.\nSostituirlo?").arg(QDir::toNativeSeparators(written));
    return MessageBox::question(parent, question) == MessageBox::Answer::Yes;
}

}
