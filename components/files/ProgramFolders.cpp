// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/files/ProgramFolders.h"

#include "components/Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

// Decides once, at construction, whether the copy is installed or portable, and picks the
// configuration, data and settings paths by that answer. Shipped files are instead looked up on
// disk at each call. The constructor's test calls shareFolder(), which needs both names already
// stored. An installed copy needs createFolders() before it first writes to its folders.
ProgramFolders::ProgramFolders(const QString &programFolder, const QString &name)
    : m_programFolder(programFolder)
    , m_name(name)
{
    m_installed = !isWritableFolder(programFolder) || QFileInfo(shareFolder()).isDir();
}

bool ProgramFolders::isWritableFolder(const QString &folder)
{
    const QFileInfo info(folder);
    constexpr auto anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    // For root isWritable() can be true on a folder with mode 0555; the mask then finds no write
    // bit and the folder still counts as read-only.
    return info.isDir() && info.isWritable() && (info.permissions() & anyWrite);
}

QString ProgramFolders::configFolder() const
{
    if (!m_installed)
        return m_programFolder;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(m_name);
}

QString ProgramFolders::dataFolder() const
{
    if (!m_installed)
        return m_programFolder;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(m_name);
}

QString ProgramFolders::settingsFile(const QString &name) const
{
    return QDir(m_installed ? configFolder() : QDir::currentPath()).filePath(name);
}

QString ProgramFolders::sharedFile(const QString &name) const
{
    const QString here = QDir(QDir::currentPath()).filePath(name);
    if (QFileInfo::exists(here) || m_programFolder.isEmpty())
        return here;
    const QString installed = QDir(shareFolder()).filePath(name);
    return QFileInfo::exists(installed) ? installed : here;
}

QString ProgramFolders::shareFolder() const
{
    if (m_programFolder.isEmpty())
        return {};
    // From "/opt/x/bin" and the name "app" this gives "/opt/x/share/app"; cleanPath() resolves the
    // ".." in the text alone.
    return QDir::cleanPath(QDir(m_programFolder).filePath(u"../share/"_s + m_name));
}

void ProgramFolders::createFolders() const
{
    if (!m_installed)
        return;
    // mkpath() also succeeds on a folder that already exists, so this can run at every start.
    for (const QString &folder : {configFolder(), dataFolder()}) {
        if (!QDir().mkpath(folder))
            throw Error(u"Impossibile creare la cartella «%1»."_s.arg(QDir::toNativeSeparators(folder)));
    }
}
