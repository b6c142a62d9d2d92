// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/DBArchivi.h"

#include "components/Errors.h"
#include "components/files/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QStringList>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

struct Column
{
    QLatin1StringView name;
    int width;
    QString ArchivioRecord::*member;
    QString whatItIs; // subject of the messages that refuse a value
};

// In the table's field order, which is also the order the file is written in.
const std::array<Column, 2> columns{{
    {"Database"_L1, DBArchivi::DatabaseWidth, &ArchivioRecord::Database,
     u"Il percorso dell'archivio"_s},
    {"Path"_L1, DBArchivi::PathWidth, &ArchivioRecord::Path,
     u"Il percorso della cartella dell'archivio"_s},
}};

const QString lineEnd = u"\r\n"_s;

// Windows-1252 differs from Latin-1 only in 0x80-0x9F; the five bytes it leaves
// undefined keep their Latin-1 meaning, as Windows itself decodes them.
constexpr std::array<char16_t, 32> cp1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString fromWindows1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        text[i] = (b >= 0x80 && b <= 0x9F) ? QChar(cp1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

QString decode(const QByteArray &bytes)
{
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*bom); // skips the byte-order mark itself
        return decoder(bytes);
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // Not UTF-8: most likely a file written by the Windows version of the
    // program in its ANSI code page; reading it as Windows-1252 keeps its
    // accented folder names ("Società", "Attività") instead of mangling them.
    return fromWindows1252(bytes);
}

// Nothing beyond a byte-order mark, blanks and line ends (NULs included, as
// they pad such characters in UTF-16 and UTF-32): nothing to lose by replacing it.
bool holdsNothing(const QByteArray &bytes)
{
    static const std::array<QByteArray, 5> byteOrderMarks{
        QByteArray("\xef\xbb\xbf"), QByteArray("\xff\xfe\0\0", 4), QByteArray("\0\0\xfe\xff", 4),
        QByteArray("\xff\xfe"), QByteArray("\xfe\xff")};
    QByteArrayView rest(bytes);
    for (const QByteArray &bom : byteOrderMarks) {
        if (rest.startsWith(bom)) {
            rest = rest.sliced(bom.size());
            break;
        }
    }
    return std::all_of(rest.begin(), rest.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; });
}

QStringList splitLines(const QString &text)
{
    QStringList lines = text.split(u'\n');
    if (lines.last().isEmpty())
        lines.removeLast(); // what follows the final line end is not a line
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

void check(const ArchivioRecord &record)
{
    for (const Column &c : columns) {
        const QString &value = record.*c.member;
        if (value.size() > c.width)
            throw Error(u"%1 è troppo lungo (massimo %2 caratteri): %3"_s.arg(c.whatItIs).arg(c.width).arg(value));
        if (value.contains(u'\t') || value.contains(u'\r') || value.contains(u'\n'))
            throw Error(u"%1 contiene caratteri non ammessi (tabulazione o a capo): %2"_s.arg(c.whatItIs, value));
    }
}

}

ArchivioRecord ArchivioRecord::forDatabase(const QString &databaseFile)
{
    return {databaseFile, QFileInfo(databaseFile).path()};
}

DBArchivi::ReadOutcome DBArchivi::read(QIODevice &device)
{
    const QByteArray bytes = device.readAll();
    if (holdsNothing(bytes))
        return ReadOutcome::NoLines;
    const QStringList lines = splitLines(decode(bytes));
    if (lines.isEmpty())
        return ReadOutcome::NotOurs; // bytes that decode to no character at all

    // Position in the file -> column of the table; -1 for names we do not know.
    QList<int> fieldAt;
    for (const QString &name : lines.first().split(u'\t')) {
        int field = -1;
        for (int c = 0; c < int(columns.size()); ++c) {
            if (name.compare(columns[c].name, Qt::CaseInsensitive) == 0)
                field = c;
        }
        fieldAt.append(field);
    }
    // Binary data, a single endless line, some other program's text: reading
    // it as records would only yield empty ones.
    if (std::all_of(fieldAt.cbegin(), fieldAt.cend(), [](int field) { return field < 0; }))
        return ReadOutcome::NotOurs;

    QList<ArchivioRecord> read;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // A blank line is a stray line end (an editor's trailing newline), not
        // an archive with no path: an empty first record would hide the real one.
        if (lines[i].isEmpty())
            continue;
        const QStringList pieces = lines[i].split(u'\t');
        ArchivioRecord record;
        for (qsizetype p = 0; p < pieces.size() && p < fieldAt.size(); ++p) {
            if (fieldAt[p] >= 0)
                record.*columns[fieldAt[p]].member = pieces[p];
        }
        read.append(record);
    }
    records = std::move(read);
    return ReadOutcome::Read;
}

void DBArchivi::write(QIODevice &device) const
{
    for (const ArchivioRecord &record : records)
        check(record);

    QStringList names;
    for (const Column &c : columns)
        names.append(c.name);
    QString text = names.join(u'\t') + lineEnd;
    for (const ArchivioRecord &record : records) {
        QStringList values;
        for (const Column &c : columns)
            values.append(record.*c.member);
        text += values.join(u'\t') + lineEnd;
    }

    QStringEncoder encoder(QStringConverter::System);
    const QByteArray bytes = encoder(text);
    if (encoder.hasError())
        throw Error(u"La configurazione degli archivi contiene caratteri che non si possono salvare "
                    u"nella codifica del sistema."_s);
    if (device.write(bytes) != bytes.size())
        throw Error(u"Impossibile scrivere la configurazione degli archivi: %1"_s.arg(device.errorString()));
}

DBArchivi::ReadOutcome DBArchivi::loadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return ReadOutcome::NoLines;
    if (!file.open(QIODevice::ReadOnly))
        throw Error(u"Impossibile leggere il file «%1»: %2"_s.arg(QDir::toNativeSeparators(path),
                                                                 file.errorString()));
    return read(file);
}

void DBArchivi::saveToFile(const QString &path) const
{
    writeFileAtomically(path, [this](QIODevice &device) { write(device); });
}

QString DBArchivi::keepCopyOf(const QString &path)
{
    QFile original(path);
    if (!original.open(QIODevice::ReadOnly))
        throw Error(u"Impossibile leggere il file «%1»: %2"_s.arg(QDir::toNativeSeparators(path),
                                                                 original.errorString()));
    const QByteArray bytes = original.readAll();
    original.close();

    QString copy = path + u".illeggibile"_s;
    for (int n = 2; QFileInfo::exists(copy); ++n)
        copy = path + u".illeggibile-"_s + QString::number(n);
    writeFileAtomically(copy, [&bytes](QIODevice &device) {
        if (device.write(bytes) != bytes.size())
            throw Error(u"Impossibile scrivere la copia della configurazione: %1"_s.arg(device.errorString()));
    });
    return copy;
}
