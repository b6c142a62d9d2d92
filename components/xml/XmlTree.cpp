// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/xml/XmlTree.h"

#include "components/Errors.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

// Decodes the bytes of an XML document, builds a tree of elements from them and finds elements in
// that tree by name. Parsing runs decode first, cuts off the declaration, then follows the
// reader's events with a stack of the elements still open. The finished tree is returned by value
// and owns its children. The lookups hand out pointers into it, which hold only while the tree
// lives and its child lists stay unchanged. Encoding, syntax and limit failures leave as Error, so
// a caller never receives a partial tree.
const XmlElement *XmlElement::child(QStringView childName) const
{
    for (const XmlElement &c : children)
        if (c.name == childName)
            return &c;
    return nullptr;
}

QList<const XmlElement *> XmlElement::childrenNamed(QStringView childName) const
{
    QList<const XmlElement *> found;
    for (const XmlElement &c : children)
        if (c.name == childName)
            found << &c;
    return found;
}

const XmlElement *XmlElement::at(QStringView path) const
{
    const XmlElement *e = this;
    // Each step takes the first child of that name and never goes back: if only the second "A"
    // holds a "B", "A/B" gives nullptr. The path starts below this element, so its own name is not
    // part of it.
    for (const auto step : path.tokenize(u'/')) {
        e = e->child(step);
        if (!e)
            return nullptr;
    }
    return e;
}

QString XmlElement::textAt(QStringView path) const
{
    const XmlElement *e = at(path);
    // A missing element and one without text both read as empty; use at() where the difference
    // matters.
    return e ? e->text : QString();
}

namespace XmlTree {

namespace {

// windows-1252 differs from ISO-8859-1 only in 0x80-0x9F; the five holes
// stay as their Latin-1 control characters.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString fromCp1252(QByteArrayView bytes)
{
    // One byte becomes one UTF-16 unit, so the length is known beforehand. The buffer starts
    // uninitialised and the loop must fill every position.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        // Plain char may be signed; without the cast, byte 0x85 could turn negative and miss the
        // table instead of reaching index 5.
        const auto b = static_cast<unsigned char>(c);
        *out++ = (b >= 0x80 && b < 0xA0) ? QChar(Cp1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

// The encoding named in the declaration, lower case; empty without one.
QByteArray declaredEncoding(QByteArrayView bytes)
{
    // The declaration can only stand at the very start, so a short prefix is searched rather than
    // the whole document.
    const QByteArrayView head = bytes.first(qMin<qsizetype>(bytes.size(), 200));
    if (!head.startsWith("<?xml"))
        return {};
    const qsizetype end = head.indexOf("?>");
    const QByteArrayView declaration = end < 0 ? head : head.first(end);
    static const QRegularExpression encoding(uR"(encoding\s*=\s*["']([A-Za-z0-9._-]+)["'])"_s);
    const auto match = encoding.match(QString::fromLatin1(declaration));
    return match.hasMatch() ? match.captured(1).toLatin1().toLower() : QByteArray();
}

QString withoutDeclaration(QString text)
{
    // The reader would take the declaration's encoding as an instruction
    // again; the text is decoded already.
    if (text.startsWith(u"<?xml"_s)) {
        // A line break after the declaration is kept, so a declaration on one line does not shift
        // the line numbers in error messages.
        const qsizetype end = text.indexOf(u"?>"_s);
        if (end > 0)
            text.remove(0, end + 2);
    }
    return text;
}

}

QString decode(const QByteArray &bytes)
{
    // A byte-order mark wins over the declared encoding. It is cut off because
    // withoutDeclaration() expects "<?xml" as the first characters.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // The decoder takes the byte order from the mark, so one branch serves both orders.
        QStringDecoder utf16(QStringDecoder::Utf16);
        return utf16(bytes);
    }
    const QByteArray encoding = declaredEncoding(bytes);
    if (encoding.isEmpty() || encoding == "utf-8" || encoding == "utf8")
        return QString::fromUtf8(bytes);
    // ASCII is a subset of Latin-1, so it shares this path; bytes above 0x7F then read as Latin-1
    // instead of failing.
    if (encoding == "iso-8859-1" || encoding == "latin1" || encoding == "iso8859-1" || encoding == "us-ascii"
        || encoding == "ascii")
        return QString::fromLatin1(bytes);
    if (encoding == "windows-1252" || encoding == "cp1252")
        return fromCp1252(bytes);
    throw Error(u"codifica «%1» non supportata"_s.arg(QString::fromLatin1(encoding)));
}

XmlElement parse(const QByteArray &bytes, const Limits &limits)
{
    QXmlStreamReader reader(withoutDeclaration(decode(bytes)));
    // Prefixes are dropped rather than resolved: files from outside carry
    // undeclared or odd ones, and only local names matter to the reader.
    reader.setNamespaceProcessing(false);
    XmlElement root;
    QList<XmlElement *> open;
    qint64 elements = 0;
    // Always throws, so the code after a call to it runs only when the check passed.
    const auto fail = [&](const QString &why) {
        throw Error(u"%1 (riga %2)"_s.arg(why).arg(reader.lineNumber()));
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            fail(u"il documento dichiara un DTD, che non è ammesso"_s);
            break;
        case QXmlStreamReader::EntityReference:
            fail(u"entità «%1» non dichiarata"_s.arg(reader.name()));
            break;
        case QXmlStreamReader::StartElement: {
            // The stack size is the depth before this element is added: with a limit of 64, the
            // 65th nested level is refused. Both limits are tested before a node is created.
            if (open.size() >= limits.maxDepth)
                fail(u"elementi annidati oltre %1 livelli"_s.arg(limits.maxDepth));
            if (++elements > limits.maxElements)
                fail(u"più di %1 elementi"_s.arg(limits.maxElements));
            const QStringView qualified = reader.qualifiedName();
            const qsizetype colon = qualified.lastIndexOf(u':');
            // Adding a child may move its siblings in memory, but those are closed and no longer
            // on the stack, so the pointers in `open` stay valid.
            XmlElement *element = open.isEmpty() ? &root : &open.last()->children.emplace_back();
            element->name = (colon < 0 ? qualified : qualified.sliced(colon + 1)).toString();
            open << element;
            break;
        }
        case QXmlStreamReader::EndElement:
            // Text can arrive in several pieces around children and comments. Trimming waits for
            // the end tag, because trimming each piece would glue words together.
            open.last()->text = open.last()->text.trimmed();
            open.removeLast();
            break;
        case QXmlStreamReader::Characters:
            if (!open.isEmpty())
                open.last()->text += reader.text();
            break;
        default:
            break; // comments, processing instructions
        }
    }
    // The loop also ends on a syntax error, so this test must come before the tree is returned.
    if (reader.hasError())
        fail(reader.errorString());
    if (root.name.isEmpty())
        throw Error(u"il documento non contiene elementi"_s);
    return root;
}

}
