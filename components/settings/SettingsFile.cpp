// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/settings/SettingsFile.h"

#include <QDateTime>
#include <QIODevice>
#include <QStringConverter>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace SettingsFile {

namespace {

// Turns settings sections into INI text and back. On the way out, write() lays out the sections
// and has each value spelled as a plain number or as quoted, escaped text. On the way in, read()
// decodes the bytes, walks the lines while remembering the current section, and gives each value a
// type from its spelling. Inner double quotes need no escape, because only the first and last
// character of a value count as its quotes.
QString quoted(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        if (c == u'\\')
            out += u"\\\\"_s;
        else if (c == u'\n')
            out += u"\\n"_s;
        else if (c == u'\t')
            out += u"\\t"_s;
        else
            out += c;
    }
    out += u'"';
    return out;
}

// Skips the outer quotes and resolves escapes; an unknown escape yields the character after the
// backslash. A backslash right before the closing quote has nothing to escape and stays, so "C:\"
// gives C:\.
QString unquoted(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\' || i + 2 >= text.size()) {
            out += c;
            continue;
        }
        const QChar next = text[++i];
        out += next == u'n' ? u'\n' : next == u't' ? u'\t' : next;
    }
    return out;
}

QString written(const QVariant &value)
{
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
        return QString::number(value.toLongLong());
    return quoted(value.toString());
}

QVariant typed(const QString &text)
{
    // The length check keeps a lone quote from counting as both the opening and the closing one.
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        return unquoted(text);
    bool ok = false;
    // Tried before the decimal, which would accept whole numbers too: 12 becomes a qint64, 1.5 a
    // double, and a whole number too large for qint64 falls through to double.
    const qint64 whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    const double decimal = text.toDouble(&ok);
    if (ok)
        return decimal;
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODate);
    if (moment.isValid())
        return moment;
    return text;
}

QString decode(const QByteArray &bytes)
{
    // The byte-order mark decides; without one the file is read as UTF-8.
    const auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    QString text = decoder.decode(bytes);
    // A mark left in front of the first line would hide its opening bracket, and that section's
    // keys would be dropped.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

}

QString sectionName(const QString &component)
{
    return component + u": TcxPropertiesStoreComponent"_s;
}

void write(QIODevice &device, const QList<Section> &sections)
{
    // Windows line ends and a blank line after every section, as INI files
    // are written where the format comes from.
    QString text = u"[Main]\r\nVersion=2\r\n\r\n"_s;
    for (const Section &section : sections) {
        text += u'[' + sectionName(section.component) + u"]\r\n=\r\n"_s;
        for (const Property &property : section.properties)
            text += property.name + u'=' + written(property.value) + u"\r\n"_s;
        text += u"\r\n"_s;
    }
    device.write("\xEF\xBB\xBF");
    device.write(text.toUtf8());
}

Contents read(QIODevice &device)
{
    Contents contents;
    QHash<QString, QVariant> *current = nullptr;
    const QStringList lines = decode(device.readAll()).split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';'))
            continue;
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            // A section that appears twice is merged into one entry. The pointer is replaced at
            // each header, so it is not used after a later insertion has moved the hash's
            // contents.
            current = &contents[trimmed.mid(1, trimmed.size() - 2).trimmed().toLower()];
            continue;
        }
        // Splits at the first equals sign, so a value may contain others. Lines before the first
        // section are ignored.
        const qsizetype equals = line.indexOf(u'=');
        if (!current || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed().toLower();
        // This drops the lone "=" that opens each section. For a repeated key the last value wins.
        if (!key.isEmpty())
            current->insert(key, typed(line.mid(equals + 1).trimmed()));
    }
    return contents;
}

}
