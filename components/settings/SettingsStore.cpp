// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/settings/SettingsStore.h"

#include "components/Errors.h"
#include "components/files/AtomicFile.h"
#include "components/settings/SettingsFile.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Keeps a list of properties, each a pair of type-erased functions that read and set a value, and
// moves them to and from a settings file. The add functions fill the list and put the type and
// range checks into the setter, so restore() and save() treat all entries alike. Registration must
// come first, since both only walk the list. A setter that refuses its value throws the error
// built here, which names the value, the component and the property.
Error wrongValue(const QString &component, const QString &property, const QVariant &value)
{
    return Error(QStringLiteral("Il valore «%1» salvato per %2.%3 non è valido.")
                     .arg(value.toString(), component, property));
}

// A state is named in quotes; a hand-edited file may change the case.
int stateIndex(const QStringList &states, const QVariant &value)
{
    // An unquoted True still arrives as text and is accepted, while an unquoted 1 arrives as a
    // number and is refused.
    if (value.typeId() != QMetaType::QString)
        return -1;
    for (int i = 0; i < states.size(); ++i)
        if (states[i].compare(value.toString(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

}

void SettingsStore::addBoolean(const QString &component, const QString &property, std::function<bool()> get,
                               std::function<void(bool)> set)
{
    // The order of the names matters: position 0 is false and position 1 is true, matching both
    // lambdas.
    addState(component, property, {u"False"_s, u"True"_s}, [get] { return get() ? 1 : 0; },
             [set](int state) { set(state == 1); });
}

void SettingsStore::addInteger(const QString &component, const QString &property, qint64 minimum, qint64 maximum,
                               std::function<qint64()> get, std::function<void(qint64)> set)
{
    // Wraps the fixed limit in a function so that both overloads share one check.
    addInteger(component, property, minimum, [maximum] { return maximum; }, std::move(get), std::move(set));
}

void SettingsStore::addInteger(const QString &component, const QString &property, qint64 minimum,
                               std::function<qint64()> maximum, std::function<qint64()> get,
                               std::function<void(qint64)> set)
{
    m_entries.append({component, property, [get] { return QVariant(get()); },
                      [=](const QVariant &value) {
                          // Both limits are inclusive: with 0 and 100, a stored 100 is set and 101
                          // throws. A quoted "50" or a decimal 50.0 is refused as well, because
                          // only a whole number has this type. maximum() is called here, at
                          // restore time, not at registration.
                          if (value.typeId() != QMetaType::LongLong || value.toLongLong() < minimum
                              || value.toLongLong() > maximum())
                              throw wrongValue(component, property, value);
                          set(value.toLongLong());
                      }});
}

void SettingsStore::addState(const QString &component, const QString &property, const QStringList &states,
                             std::function<int()> get, std::function<void(int)> set)
{
    // The name is stored, not the position, so reordering `states` later does not change what an
    // existing file means.
    m_entries.append({component, property, [states, get] { return QVariant(states.value(get())); },
                      [=](const QVariant &value) {
                          const int state = stateIndex(states, value);
                          if (state < 0)
                              throw wrongValue(component, property, value);
                          set(state);
                      }});
}

void SettingsStore::addText(const QString &component, const QString &property, std::function<QString()> get,
                            std::function<void(const QString &)> set)
{
    m_entries.append({component, property, [get] { return QVariant(get()); },
                      [=](const QVariant &value) {
                          // Text that reads as a number or a date is still text.
                          set(value.toString());
                      }});
}

void SettingsStore::restore(const QString &path) const
{
    QFile file(path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Impossibile leggere le impostazioni da «%1»: %2").arg(path, file.errorString()));
    const SettingsFile::Contents contents = SettingsFile::read(file);
    for (const Entry &entry : m_entries) {
        // The file's section and key names were lowered when read, so the lookups must be lowered
        // too. A missing section or property leaves the current value alone.
        const auto section = contents.constFind(SettingsFile::sectionName(entry.component).toLower());
        if (section == contents.cend())
            continue;
        const auto value = section->constFind(entry.property.toLower());
        // Setters run in registration order, whatever the order in the file, so a property that
        // depends on another should be registered after it.
        if (value != section->cend())
            entry.set(*value);
    }
}

void SettingsStore::save(const QString &path) const
{
    QList<SettingsFile::Section> sections;
    for (const Entry &entry : m_entries) {
        // Only neighbouring entries share a section: registering A, B, A writes three sections.
        // Reading merges the two A sections again.
        if (sections.isEmpty() || sections.last().component != entry.component)
            sections.append({entry.component, {}});
        sections.last().properties.append({entry.property, entry.get()});
    }
    // Every getter has already run by now, so one that throws does so before the file is touched.
    writeFileAtomically(path, [&](QIODevice &device) { SettingsFile::write(device, sections); });
}
