// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where a program keeps its files. A copy whose own folder can be written (a
// portable copy, or the build folder) keeps them as it always did: beside
// itself, and in the working directory. An installed copy cannot write there,
// and follows the XDG base directories instead: its configuration in
// $XDG_CONFIG_HOME/<name>/, its data in $XDG_DATA_HOME/<name>/. Either way the
// files it ships (sounds, templates, help) are read from the working
// directory when it holds them, else from the installation's share folder.
class ProgramFolders
{
public:
    // Every file in the working directory: windows made without a program
    // behind them (as in tests) behave as a portable copy started there.
    ProgramFolders() = default;
    // `name` is the folder's name under the XDG directories and under share/.
    ProgramFolders(const QString &programFolder, const QString &name);

    // A folder the program may not write, or one with the installation's
    // share folder beside it (`make install` into a prefix the user owns, or
    // root running the installed program, who could write /usr/bin).
    bool isInstalled() const { return m_installed; }
    QString programFolder() const { return m_programFolder; }

    // Where files named with the program's folder go: the archive
    // configuration; the default archive and its backups.
    QString configFolder() const;
    QString dataFolder() const;
    // A file the program writes without naming a folder (the settings file):
    // in the working directory of a portable copy, with the configuration of
    // an installed one.
    QString settingsFile(const QString &name) const;
    // A file the program ships and reads from the working directory: that
    // one when it is there, else the installed one; when neither is there,
    // the working directory's, so a message names where it was looked for.
    QString sharedFile(const QString &name) const;
    // <prefix>/share/<name>, beside the program's bin folder.
    QString shareFolder() const;

    // Makes the configuration and data folders of an installed copy, so that
    // its first start can write there. Throws Error when one cannot be made.
    void createFolders() const;

    // Whether `folder` can be written. A folder without any write permission
    // counts as read-only also for root, who could write it anyway: that is
    // how a person marks a folder not to be written.
    static bool isWritableFolder(const QString &folder);

private:
    QString m_programFolder;
    QString m_name;
    bool m_installed = false;
};
