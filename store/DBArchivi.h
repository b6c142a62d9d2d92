// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

class QIODevice;

// One row of DBArchivi: which archive file the program opens.
struct ArchivioRecord
{
    QString Database; // full path of the archive file
    QString Path;     // its folder, without a trailing separator

    // The record for an archive file: Path is taken from Database.
    static ArchivioRecord forDatabase(const QString &databaseFile);

    bool operator==(const ArchivioRecord &) const = default;
};

// The archive configuration (Configura.txt), held as a small table of which
// only the first record is used. The file is a TAB-separated text image of
// the table: a header line with the field names, then one line per record,
// each ending in CR LF, in the system's ANSI code page without a byte-order
// mark.
//
// Values longer than their field are kept whole on reading (opening such an
// archive fails later with a message naming the path) and refused on writing,
// like values holding a TAB or a line break, which the format cannot carry.
class DBArchivi
{
public:
    static constexpr int DatabaseWidth = 255;
    static constexpr int PathWidth = 200;

    static QString fileName() { return QStringLiteral("Configura.txt"); }

    QList<ArchivioRecord> records;

    enum class ReadOutcome {
        NoLines, // nothing to read: the table is left as it is
        Read,    // the table holds the records read
        NotOurs, // a header naming none of our fields: the table is left as it is
    };

    // Never throws on odd content.
    ReadOutcome read(QIODevice &device);
    // Throws Error, having written nothing, if a record cannot be represented.
    void write(QIODevice &device) const;

    // A missing file reads as one of no lines; one that exists but cannot be
    // read throws Error.
    ReadOutcome loadFromFile(const QString &path);
    // Replaces the file atomically; on Error the old file is untouched.
    void saveToFile(const QString &path) const;

    // Keeps a byte-exact copy of `path` beside it, under the first free name
    // of "<name>.illeggibile", "<name>.illeggibile-2", ..., before a file that
    // is not ours gets replaced. Returns the copy's path; throws Error.
    static QString keepCopyOf(const QString &path);
};
