// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// Remembers chosen properties of named components from one run to the next
// in a settings file. The owner lists the properties once, in the order the
// file keeps them; restore() sets them from the file and save() writes them
// all. A value a property cannot take stops the restore with an Error: the
// properties after it keep their current values.
class SettingsStore
{
public:
    void addBoolean(const QString &component, const QString &property, std::function<bool()> get,
                    std::function<void(bool)> set);
    // A whole number from `minimum` to `maximum`.
    void addInteger(const QString &component, const QString &property, qint64 minimum, qint64 maximum,
                    std::function<qint64()> get, std::function<void(qint64)> set);
    // The same with a maximum known only when the file is read, such as
    // the size of the screen the program starts on.
    void addInteger(const QString &component, const QString &property, qint64 minimum,
                    std::function<qint64()> maximum, std::function<qint64()> get, std::function<void(qint64)> set);
    // A property with named states, kept by name; get and set work on the
    // position of the name in `states`.
    void addState(const QString &component, const QString &property, const QStringList &states,
                  std::function<int()> get, std::function<void(int)> set);

    // Any text (a file's name), kept in quotes.
    void addText(const QString &component, const QString &property, std::function<QString()> get,
                 std::function<void(const QString &)> set);

    // Nothing happens when `path` does not exist.
    void restore(const QString &path) const;
    // Through a temporary file: a failure leaves the former file whole.
    void save(const QString &path) const;

private:
    struct Entry
    {
        QString component;
        QString property;
        std::function<QVariant()> get;
        std::function<void(const QVariant &)> set;
    };

    QList<Entry> m_entries;
};
