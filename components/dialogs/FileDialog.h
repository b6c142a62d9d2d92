// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Every file dialog of the program goes through here, so that tests can hand
// in the file the user "chose" instead of blocking on a modal window. An empty
// name always means the user cancelled.
namespace FileDialog {

QString getOpenFileName(QWidget *parent = nullptr, const QString &caption = {},
                        const QString &dir = {}, const QString &filter = {},
                        QString *selectedFilter = nullptr);
QString getSaveFileName(QWidget *parent = nullptr, const QString &caption = {},
                        const QString &dir = {}, const QString &filter = {},
                        QString *selectedFilter = nullptr);

// A folder; in test mode the next queued name, like the file dialogs.
QString getExistingDirectory(QWidget *parent = nullptr, const QString &caption = {}, const QString &dir = {});
// Several files, or a whole folder: the dialog takes a selection of files
// as usual, and a button of its own (`folderButton`) takes the folder it
// shows. Empty when the user cancelled.
QStringList getOpenFileNamesOrFolder(QWidget *parent, const QString &caption, const QString &dir,
                                     const QString &filter, const QString &folderButton);

// The save dialog asked about the name the user typed; a program that writes
// `written` instead (another extension) asks before replacing that file.
// False when the user would rather keep it.
bool mayReplace(QWidget *parent, const QString &chosen, const QString &written);

// In test mode no dialog is shown: each call takes the next queued name, or
// returns an empty one (cancelled) when none is left. Switching test mode on
// or off empties the queue.
void setTestMode(bool on);
void setNextFileName(const QString &fileName);
// The next answer of getOpenFileNamesOrFolder (files, or one folder).
void setNextFileNames(const QStringList &fileNames);
// The filter the last call asked to show first, as a user would see it chosen.
QString lastSelectedFilter();

}
