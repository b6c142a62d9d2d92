// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/app/Autostart.h"

#include "components/Errors.h"
#include "components/files/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>

#ifdef Q_OS_WIN
#include <QSettings>
#endif

using namespace Qt::StringLiterals;

namespace Autostart {

namespace {

#ifdef Q_OS_WIN
// Writes and removes the entry that starts a program at logon: a registry value on Windows, a
// desktop file elsewhere. On the desktop-file side add and remove both take their path from
// entryLocation, so one name reaches one file. The command goes through desktopExec, the other
// variable texts through entryValue, before the whole content is handed to an atomic write.
const QString RunKey = u"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"_s;
#endif

// A string value of a desktop entry escapes its backslashes and line breaks.
QString entryValue(const QString &text)
{
    // Built in a single pass, so the backslash added for one escape is not escaped again.
    QString out;
    for (const QChar c : text) {
        if (c == u'\\')
            out += u"\\\\"_s;
        else if (c == u'\n')
            out += u"\\n"_s;
        else if (c == u'\t')
            out += u"\\t"_s;
        else if (c == u'\r')
            out += u"\\r"_s;
        else
            out += c;
    }
    return out;
}

}

// Applies three layers in a fixed order: percent doubling, quoting of the argument, then the
// escapes of a desktop entry string, which a reader undoes first. So /opt/a$b becomes "/opt/a\$b"
// with its quotes, and is finally written as "/opt/a\\$b".
QString desktopExec(const QString &program)
{
    static const QString reserved = u" \t\n\"'\\><~|&;$*?#()`"_s;
    QString argument = program;
    // A literal percent sign would read as a field code.
    argument.replace(u'%', u"%%"_s);
    // The percent sign is not among the reserved characters, so doubling it does not by itself
    // call for quotes.
    const bool needsQuotes = std::any_of(argument.cbegin(), argument.cend(),
                                         [](QChar c) { return reserved.contains(c); });
    if (needsQuotes) {
        QString quoted = u"\""_s;
        for (const QChar c : std::as_const(argument)) {
            // Inside double quotes just these four need a backslash; the quotes alone cover spaces
            // and the rest.
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted += u'\\';
            quoted += c;
        }
        argument = quoted + u'"';
    }
    return entryValue(argument);
}

QString entryLocation(const QString &name)
{
#ifdef Q_OS_WIN
    return RunKey + u'\\' + name;
#else
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored like an empty one, since it would make the location
    // depend on the current folder.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + u"/.config"_s;
    return config + u"/autostart/"_s + name + u".desktop"_s;
#endif
}

void add(const QString &name, const QString &program, const QString &displayName)
{
#ifdef Q_OS_WIN
    QSettings run(RunKey, QSettings::NativeFormat);
    run.setValue(name, QDir::toNativeSeparators(program));
    // setValue may only hold the change in memory; sync writes it out, so that the status checked
    // next reflects the result.
    run.sync();
    if (run.status() != QSettings::NoError)
        throw Error(QStringLiteral("Impossibile scrivere l'avvio automatico nel registro."));
    Q_UNUSED(displayName)
#else
    const QString path = entryLocation(name);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw Error(QStringLiteral("Impossibile creare la cartella «%1».").arg(QFileInfo(path).absolutePath()));
    const QString content = u"[Desktop Entry]\n"
                            u"Type=Application\n"
                            u"Name="_s + entryValue(displayName) + u"\n"
                            u"Exec="_s + desktopExec(program) + u"\n"
                            // The program finds its settings and sounds in the folder it runs in,
                            // which at logon would otherwise be the home folder.
                            u"Path="_s + entryValue(QFileInfo(program).absolutePath()) + u"\n"
                            u"Terminal=false\n"
                            u"X-GNOME-Autostart-enabled=true\n"_s;
    writeFileAtomically(path, [&](QIODevice &device) { device.write(content.toUtf8()); });
#endif
}

void remove(const QString &name)
{
#ifdef Q_OS_WIN
    QSettings run(RunKey, QSettings::NativeFormat);
    run.remove(name);
#else
    QFile entry(entryLocation(name));
    if (entry.exists() && !entry.remove())
        throw Error(QStringLiteral("Impossibile togliere l'avvio automatico «%1»: %2")
                        .arg(entry.fileName(), entry.errorString()));
#endif
}

}
