// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// An XML document read whole into a small tree of elements known by their
// local names (whatever prefix or namespace they carry), with the text each
// holds. Made for data files from outside: a document type declaration is
// refused (so no entity can be declared, let alone expanded or fetched), and
// the depth of nesting and the number of elements are bounded, so a hostile
// file costs no more than its own size.
struct XmlElement
{
    QString name; // local name, without prefix
    QString text; // the element's own character data, trimmed
    QList<XmlElement> children;

    // The first child of that name, or nullptr.
    const XmlElement *child(QStringView childName) const;
    // Every child of that name, in document order.
    QList<const XmlElement *> childrenNamed(QStringView childName) const;
    // The text of the element reached by a path of child names ("A/B/C"),
    // empty when any step is missing.
    QString textAt(QStringView path) const;
    const XmlElement *at(QStringView path) const;
};

namespace XmlTree {

struct Limits
{
    int maxDepth = 64;
    qint64 maxElements = 1'000'000;
};

// Reads `bytes` (UTF-8 or UTF-16 by their byte-order mark, else the encoding
// the declaration names: UTF-8, ISO-8859-1, windows-1252 or US-ASCII) and
// returns the root element. Throws Error with the reason and the line when
// the document is not well formed, declares a DTD, or passes the limits.
XmlElement parse(const QByteArray &bytes, const Limits &limits = {});

// The text of `bytes` as the encoding they declare asks; throws Error for an
// encoding we do not know.
QString decode(const QByteArray &bytes);

}
