// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/report/ReportTemplate.h"

#include "components/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Turns an XML template into a ReportTemplate in one pass over the stream, refusing it at the
// first fault. For each start tag Reader::check() compares the element, its parent and its
// attributes with the table in schema(), using valid() for the values, and only then does
// Reader::take() convert them and store the result. Text runs go to the object appended last, and
// the master band is looked for once the stream ends. load() opens a file and passes it to read(),
// which runs a Reader over the device.
enum class Type { Number, Boolean, Color, Text, Decimals, Align, Format, BandKind, Orientation };

// `required` comes last with a default, so a rule written with only a name and a type is optional.
struct AttributeRule
{
    QString name;
    Type type;
    bool required = false;
};

// An empty `parent` marks the document's root element. Where `hasText` is false, anything but
// whitespace directly inside the element is refused.
struct ElementRule
{
    QString parent;
    QList<AttributeRule> attributes;
    bool hasText = false;
};

// The position attributes shared by the objects of a band. A line is placed without a height, so
// giving it one is refused as an unknown attribute.
QList<AttributeRule> placed(bool withHeight = true)
{
    QList<AttributeRule> rules{{u"x"_s, Type::Number, true}, {u"y"_s, Type::Number, true},
                               {u"width"_s, Type::Number, true}};
    if (withHeight)
        rules.append({u"height"_s, Type::Number, true});
    return rules;
}

// Everything added here is optional; what a template leaves out gets its default in
// Reader::take().
QList<AttributeRule> textual()
{
    QList<AttributeRule> rules = placed();
    rules << AttributeRule{u"font"_s, Type::Text} << AttributeRule{u"size"_s, Type::Number}
          << AttributeRule{u"bold"_s, Type::Boolean} << AttributeRule{u"italic"_s, Type::Boolean}
          << AttributeRule{u"align"_s, Type::Align} << AttributeRule{u"color"_s, Type::Color}
          << AttributeRule{u"grow"_s, Type::Boolean} << AttributeRule{u"rule"_s, Type::Text};
    return rules;
}

QList<AttributeRule> withValue(QList<AttributeRule> rules)
{
    rules << AttributeRule{u"name"_s, Type::Text, true} << AttributeRule{u"format"_s, Type::Format}
          << AttributeRule{u"decimals"_s, Type::Decimals};
    return rules;
}

// The template's schema: which element sits in which, with which attributes.
const QHash<QString, ElementRule> &schema()
{
    // Each element names a single parent, so nesting is at most three deep: report, then page or
    // band, then an object. A new object element needs an entry here and one in the `kinds` table
    // of Reader::take().
    static const QHash<QString, ElementRule> rules{
        {u"report"_s, {{}, {{u"name"_s, Type::Text}}}},
        {u"page"_s,
         {u"report"_s,
          {{u"width"_s, Type::Number, true}, {u"height"_s, Type::Number, true}, {u"left"_s, Type::Number},
           {u"top"_s, Type::Number}, {u"right"_s, Type::Number}, {u"bottom"_s, Type::Number},
           {u"orientation"_s, Type::Orientation}}}},
        {u"band"_s, {u"report"_s, {{u"type"_s, Type::BandKind, true}, {u"height"_s, Type::Number, true}}}},
        {u"text"_s, {u"band"_s, textual(), true}},
        {u"field"_s, {u"band"_s, withValue(textual())}},
        {u"sum"_s, {u"band"_s, withValue(textual())}},
        {u"pageNumber"_s, {u"band"_s, textual() << AttributeRule{u"pattern"_s, Type::Text}}},
        {u"line"_s, {u"band"_s, placed(false) << AttributeRule{u"color"_s, Type::Color}}},
        {u"rect"_s, {u"band"_s, placed() << AttributeRule{u"fill"_s, Type::Color, true}}},
        {u"picture"_s, {u"band"_s, placed() << AttributeRule{u"name"_s, Type::Text, true}}},
    };
    return rules;
}

const QHash<QString, ReportBand::Kind> &bandKinds()
{
    // Used twice: valid() accepts only these names, and take() then looks the kind up, so that
    // lookup cannot miss.
    static const QHash<QString, ReportBand::Kind> kinds{
        {u"reportTitle"_s, ReportBand::Kind::ReportTitle},     {u"pageHeader"_s, ReportBand::Kind::PageHeader},
        {u"masterData"_s, ReportBand::Kind::MasterData},       {u"reportSummary"_s, ReportBand::Kind::ReportSummary},
        {u"pageFooter"_s, ReportBand::Kind::PageFooter},
    };
    return kinds;
}

// Tells whether an attribute's text can be converted later without a further check; take() relies
// on it and ignores conversion failures.
bool valid(Type type, const QString &value)
{
    bool ok = false;
    switch (type) {
    case Type::Number: {
        const double number = value.toDouble(&ok);
        return ok && number >= 0 && number <= 10000;
    }
    // Whole numbers from 0 to 4; "2.5" fails in toInt().
    case Type::Decimals: {
        const int number = value.toInt(&ok);
        return ok && number >= 0 && number <= 4;
    }
    case Type::Boolean:
        return value == u"true"_s || value == u"false"_s;
    case Type::Color:
        return QColor::isValidColorName(value);
    case Type::Text:
        return true;
    case Type::Align:
        return value == u"left"_s || value == u"center"_s || value == u"right"_s;
    case Type::Format:
        return value == u"plain"_s || value == u"date"_s || value == u"number"_s;
    case Type::BandKind:
        return bandKinds().contains(value);
    case Type::Orientation:
        return value == u"portrait"_s || value == u"landscape"_s;
    }
    return false;
}

class Reader
{
public:
    Reader(QIODevice &device, const QString &sourceName)
        : m_xml(&device)
        , m_sourceName(sourceName)
    {
    }

    // `open` holds the names of the elements not yet closed, innermost last. It gives check() the
    // parent of a new element and tells which element a run of text belongs to.
    ReportTemplate read()
    {
        ReportTemplate result;
        QString current;
        QList<QString> open;
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::StartElement: {
                const QString name = m_xml.name().toString();
                const QString parent = open.isEmpty() ? QString() : open.last();
                // Must come before append() and take(): the parent is still the last open element,
                // and take() counts on checked values and on a band being there for an object.
                check(name, parent);
                open.append(name);
                take(result, name);
                break;
            }
            case QXmlStreamReader::EndElement:
                // The stream reader reports an end tag only for an element it has opened, and does
                // so for self-closing ones too, so the list is not empty here.
                open.removeLast();
                break;
            case QXmlStreamReader::Characters:
                // The indentation between tags arrives as characters too and is skipped.
                if (!m_xml.isWhitespace()) {
                    // The text read runs from the last tag to the next: name
                    // the line where its first letter is.
                    if (open.isEmpty() || !schema().value(open.last()).hasText) {
                        const QStringView text = m_xml.text();
                        qsizetype first = 0;
                        while (text[first].isSpace())
                            ++first;
                        fail(u"testo fuori posto"_s, m_xml.lineNumber() - text.sliced(first).count(u'\n'));
                    }
                    // Appends because the reader may deliver one text in several runs. Only <text>
                    // accepts characters and it can hold no child element, so the last object of
                    // the last band is the one still open.
                    result.bands.last().objects.last().text += m_xml.text();
                }
                break;
            default:
                break;
            }
        }
        // The loop ends on malformed XML as well as at the end of the document. This test goes
        // first so that a broken file is reported as such, and not as one lacking its master band.
        if (m_xml.hasError())
            fail(u"XML non valido (%1)"_s.arg(m_xml.errorString()));
        if (!m_sawRoot)
            fail(u"manca l'elemento <report>"_s);
        // The only band a template must have; for the others band() returns nullptr.
        if (!result.band(ReportBand::Kind::MasterData))
            fail(u"manca la banda «masterData»"_s);
        return result;
    }

private:
    // A negative `line` stands for the reader's current position. Since this never returns, the
    // code after a call can take the tested condition as settled, as check() does when it
    // dereferences `rule`.
    [[noreturn]] void fail(const QString &what, qint64 line = -1) const
    {
        throw Error(u"Il modello di stampa «%1» non è valido, riga %2: %3."_s.arg(m_sourceName)
                        .arg(line < 0 ? m_xml.lineNumber() : line)
                        .arg(what));
    }

    // Goes from the element to its place, then to the attributes present and last to those
    // missing, so a misplaced element is reported before any fault in its attributes.
    void check(const QString &name, const QString &parent)
    {
        const auto rule = schema().constFind(name);
        if (rule == schema().cend())
            fail(u"l'elemento <%1> non è previsto"_s.arg(name));
        // A <text> directly inside <report> fails here: its rule wants "band" and the parent is
        // "report". For the root the parent is empty, which only the <report> rule matches.
        if (rule->parent != parent)
            fail(parent.isEmpty() ? u"<%1> non può essere l'elemento principale"_s.arg(name)
                                  : u"<%1> non può stare in <%2>"_s.arg(name, parent));
        if (name == u"report"_s)
            m_sawRoot = true;
        const QXmlStreamAttributes attributes = m_xml.attributes();
        for (const QXmlStreamAttribute &a : attributes) {
            const QString attribute = a.name().toString();
            auto known = std::find_if(rule->attributes.cbegin(), rule->attributes.cend(),
                                      [&](const AttributeRule &r) { return r.name == attribute; });
            if (known == rule->attributes.cend())
                fail(u"l'attributo «%1» non è previsto in <%2>"_s.arg(attribute, name));
            if (!valid(known->type, a.value().toString()))
                fail(u"il valore «%1» non va bene per l'attributo «%2» di <%3>"_s.arg(a.value().toString(), attribute,
                                                                                         name));
        }
        // A second pass, over the rule this time, because an absent attribute never turns up in
        // the loop above.
        for (const AttributeRule &r : rule->attributes)
            if (r.required && !attributes.hasAttribute(r.name))
                fail(u"manca l'attributo «%1» in <%2>"_s.arg(r.name, name));
    }

    // Stores an element that check() has accepted. Page and band are handled first and return;
    // what is left after <report> is an object of the band being read.
    void take(ReportTemplate &result, const QString &name)
    {
        const QXmlStreamAttributes a = m_xml.attributes();
        // The fallback applies only when the attribute is absent: left="0" gives a margin of 0, a
        // missing `left` gives 10.
        auto number = [&](const QString &attribute, double fallback) {
            return a.hasAttribute(attribute) ? a.value(attribute).toDouble() : fallback;
        };
        if (name == u"page"_s) {
            // Without a <page> element the defaults of ReportTemplate stay in force: 210 x 297
            // with margins of 10.
            result.pageSize = {number(u"width"_s, 210), number(u"height"_s, 297)};
            result.margins = {number(u"left"_s, 10), number(u"top"_s, 10), number(u"right"_s, 10),
                              number(u"bottom"_s, 10)};
            // Only the flag is kept; width and height stay as written and are not swapped here.
            result.landscape = a.value(u"orientation"_s) == u"landscape"_s;
            return;
        }
        if (name == u"band"_s) {
            ReportBand band;
            band.kind = bandKinds().value(a.value(u"type"_s).toString());
            // Looked up before the new band is appended, or it would find itself. It keeps each
            // kind unique, so band() has one answer at most.
            if (result.band(band.kind))
                fail(u"la banda «%1» compare due volte"_s.arg(a.value(u"type"_s)));
            band.height = number(u"height"_s, 0);
            result.bands.append(band);
            return;
        }
        if (name == u"report"_s)
            return;

        ReportObject o;
        static const QHash<QString, ReportObject::Kind> kinds{
            {u"text"_s, ReportObject::Kind::Text}, {u"field"_s, ReportObject::Kind::Field},
            {u"sum"_s, ReportObject::Kind::Sum},   {u"pageNumber"_s, ReportObject::Kind::PageNumber},
            {u"line"_s, ReportObject::Kind::Line}, {u"rect"_s, ReportObject::Kind::Rect},
            {u"picture"_s, ReportObject::Kind::Picture},
        };
        o.kind = kinds.value(name);
        // Objects without an attribute get the fallback, so a line has height 0.
        o.x = number(u"x"_s, 0);
        o.y = number(u"y"_s, 0);
        o.width = number(u"width"_s, 0);
        o.height = number(u"height"_s, 0);
        // The `name` attribute ends up in `field` for fields, sums and pictures alike; for a
        // picture it is the name its hook is registered under.
        o.field = a.value(u"name"_s).toString();
        // Assigned only when present, since an absent attribute reads as empty text and would wipe
        // the default family. The colours below are guarded for the same reason.
        if (a.hasAttribute(u"font"_s))
            o.fontFamily = a.value(u"font"_s).toString();
        o.fontSize = number(u"size"_s, o.fontSize);
        o.bold = a.value(u"bold"_s) == u"true"_s;
        o.italic = a.value(u"italic"_s) == u"true"_s;
        o.grow = a.value(u"grow"_s) == u"true"_s;
        o.rule = a.value(u"rule"_s).toString();
        const QStringView align = a.value(u"align"_s);
        // An absent `align` reads as empty and falls through to left, just as an absent `format`
        // falls through to plain.
        o.alignment = align == u"right"_s ? Qt::AlignRight : align == u"center"_s ? Qt::AlignHCenter : Qt::AlignLeft;
        if (a.hasAttribute(u"color"_s))
            o.color = QColor::fromString(a.value(u"color"_s));
        if (a.hasAttribute(u"fill"_s))
            o.fill = QColor::fromString(a.value(u"fill"_s));
        const QStringView format = a.value(u"format"_s);
        o.format = format == u"date"_s     ? ReportObject::Format::Date
                   : format == u"number"_s ? ReportObject::Format::Number
                                           : ReportObject::Format::Plain;
        o.decimals = a.hasAttribute(u"decimals"_s) ? a.value(u"decimals"_s).toInt() : 2;
        // A page number carries its pattern in `text`, with %1 where the number goes:
        // pattern="Pag. %1" is stored as it is, and without a pattern the text is the bare number.
        if (o.kind == ReportObject::Kind::PageNumber)
            o.text = a.hasAttribute(u"pattern"_s) ? a.value(u"pattern"_s).toString() : u"%1"_s;
        // Bands cannot nest, so the last one appended is the band this object sits in.
        result.bands.last().objects.append(o);
    }

    // Reads from the caller's device without owning it, so the device must stay open and alive
    // until read() returns.
    QXmlStreamReader m_xml;
    QString m_sourceName;
    bool m_sawRoot = false;
};

}

// The pointer leads into `bands`, so it holds only until that list is changed or the template is
// destroyed.
const ReportBand *ReportTemplate::band(ReportBand::Kind kind) const
{
    for (const ReportBand &b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

// The device must already be open for reading; `sourceName` serves only for error messages.
ReportTemplate ReportTemplate::read(QIODevice &device, const QString &sourceName)
{
    return Reader(device, sourceName).read();
}

ReportTemplate ReportTemplate::load(const QString &path)
{
    QFile file(path);
    const QString name = QFileInfo(path).fileName();
    // Tested apart from open() so that a missing template gets a message naming the folder
    // searched, while a file that cannot be opened gives the system's reason.
    if (!file.exists())
        throw Error(u"Il modello di stampa «%1» non si trova nella cartella %2: non c'è nulla da stampare."_s.arg(
            name, QDir::toNativeSeparators(QFileInfo(path).absolutePath())));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(u"Il modello di stampa «%1» non si può leggere (%2): non c'è nulla da stampare."_s.arg(
            name, file.errorString()));
    // Faults in the XML are reported with the bare file name, without its folder. The file closes
    // when this function is left, by return or by an Error.
    return read(file, name);
}
