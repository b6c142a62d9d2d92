// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/recordstore/PostgresAddress.h"

#include "components/Errors.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Turns a typed server address into its parts, and its extra settings into an option string for
// the driver. parse() first refuses a password setting and control characters, because later
// messages repeat the address. It then cuts the text at the first question mark, the first slash
// and the last at sign, decoding percent escapes in each part only after cutting. Query settings
// are read last, so they replace a host, user or database given earlier. Refusals are thrown as
// Error.
const QString scheme = u"postgresql:"_s;

Error badAddress(const QString &text, const QString &why)
{
    return Error(QStringLiteral("L'indirizzo del server «%1» non è valido: %2.").arg(text, why));
}

Error passwordInAddress()
{
    return Error(QStringLiteral("L'indirizzo del server non può contenere la password: verrebbe salvata in "
                                "chiaro nella configurazione. Toglierla dall'indirizzo; il programma la "
                                "chiederà all'apertura (oppure usare il file delle password di PostgreSQL)."));
}

// The libpq settings an address may carry besides host, port, user and
// database, each with the characters its values may have. Anything else is
// refused rather than silently dropped.
const QRegularExpression *allowedValue(const QString &key)
{
    // Each pattern needs at least one character, so an empty value is refused. In these patterns $
    // also matches before a final line feed, so readQuery() must refuse control characters before
    // matching.
    static const QRegularExpression word(u"^[a-z-]+$"_s);
    static const QRegularExpression number(u"^[0-9]{1,6}$"_s);
    static const QRegularExpression name(u"^[A-Za-z0-9_.-]+$"_s);
    static const QRegularExpression path(u"^[A-Za-z0-9_./:+-]+$"_s);
    static const QHash<QString, const QRegularExpression *> known{
        {u"sslmode"_s, &word},         {u"target_session_attrs"_s, &word}, {u"connect_timeout"_s, &number},
        {u"service"_s, &name},         {u"application_name"_s, &name},     {u"sslrootcert"_s, &path},
        {u"sslcert"_s, &path},         {u"sslkey"_s, &path}};
    // Null for a key not listed, which readQuery() turns into a refusal. The lookup is
    // case-sensitive: SSLMODE is not sslmode.
    return known.value(key);
}

// libpq takes any white space as the end of a setting; the other control
// characters have no business in an address either.
bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph;
    });
}

// The address is not repeated: shown, its control characters would garble
// the message.
void refuseControlCharacters(const QString &part)
{
    if (hasControlCharacter(part))
        throw Error(u"L'indirizzo del server non è valido: contiene un carattere di controllo (tabulazione, "
                    "a capo o simili)."_s);
}

// A value in libpq's own quotes, so that nothing in it can end the setting.
QString quotedForLibpq(QString value)
{
    // Backslashes go first: done second, this would double the ones added before quotes. The value
    // a'b becomes 'a\'b'.
    value.replace(u'\\', u"\\\\"_s);
    value.replace(u'\'', u"\\'"_s);
    return u'\'' + value + u'\'';
}

void readQuery(const QString &text, const QString &query, PostgresAddress &address)
{
    for (const QString &pair : query.split(u'&', Qt::SkipEmptyParts)) {
        // Split first and decoded after, so %26 or %3D stays part of a key or value instead of
        // separating them.
        const QString key = QUrl::fromPercentEncoding(pair.section(u'=', 0, 0).toUtf8());
        const QString value = QUrl::fromPercentEncoding(pair.section(u'=', 1).toUtf8());
        // parse() has already caught the key followed by an equals sign; this catches it bare, as
        // in ?password.
        if (key == u"password"_s)
            throw passwordInAddress();
        refuseControlCharacters(key);
        refuseControlCharacters(value);
        if (key == u"host"_s) {
            address.host = value;
        } else if (key == u"user"_s) {
            address.user = value;
        } else if (key == u"dbname"_s) {
            address.database = value;
        } else if (const QRegularExpression *allowed = allowedValue(key); !allowed) {
            throw badAddress(text, QStringLiteral("l'impostazione «%1» non è ammessa").arg(key));
        } else if (!allowed->match(value).hasMatch()) {
            throw badAddress(text, QStringLiteral("il valore di «%1» contiene caratteri non ammessi").arg(key));
        } else {
            address.options.append({key, value});
        }
    }
}

bool hasOption(const PostgresAddress &address, const QString &key)
{
    return std::any_of(address.options.cbegin(), address.options.cend(),
                       [&key](const auto &option) { return option.first == key; });
}

void readHostAndPort(const QString &text, const QString &hostPort, PostgresAddress &address)
{
    // A bracketed IPv6 address keeps its colons.
    const qsizetype close = hostPort.lastIndexOf(u']');
    // Either index is -1 when its character is absent. In [::1]:5433 the last colon (5) follows
    // the bracket (4), so a port is read; in [::1] it comes before (2), and the port stays -1.
    const qsizetype colon = hostPort.lastIndexOf(u':');
    QString host = hostPort;
    if (colon > close) {
        bool ok = false;
        address.port = hostPort.mid(colon + 1).toInt(&ok);
        // A colon with nothing after it fails here too, since an empty text is no number.
        if (!ok || address.port <= 0 || address.port > 65535)
            throw badAddress(text, u"la porta deve essere un numero da 1 a 65535"_s);
        host = hostPort.left(colon);
    }
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    // Decoded only now, so a socket folder written %2Fvar%2Frun was not cut at its slashes.
    address.host = QUrl::fromPercentEncoding(host.toUtf8());
}

} // namespace

bool PostgresAddress::isAddress(const QString &text)
{
    // The slashes are not asked for here, so postgresql:server still counts as an address and
    // parse() can tell what is wrong with it.
    return text.trimmed().startsWith(scheme, Qt::CaseInsensitive);
}

QString PostgresAddress::connectOptions() const
{
    QStringList settings;
    for (const auto &[key, value] : options)
        settings << key + u'=' + quotedForLibpq(value);
    // No value that parse() accepts can hold a semicolon, so the separator stays unambiguous.
    return settings.join(u';');
}

PostgresAddress PostgresAddress::parse(const QString &input)
{
    const QString text = input.trimmed();
    // Checked before anything repeats the address in a message.
    static const QRegularExpression passwordSetting(u"password\\s*="_s, QRegularExpression::CaseInsensitiveOption);
    // Searched in the decoded text, so that passw%6Frd= is caught as well.
    if (passwordSetting.match(QUrl::fromPercentEncoding(text.toUtf8())).hasMatch())
        throw passwordInAddress();
    refuseControlCharacters(text);
    if (!isAddress(text) || !text.mid(scheme.size()).startsWith(u"//"_s))
        throw badAddress(text, u"deve iniziare con «postgresql://»"_s);
    PostgresAddress address;
    QString rest = text.mid(scheme.size() + 2);
    const qsizetype question = rest.indexOf(u'?');
    const QString query = question >= 0 ? rest.mid(question + 1) : QString();
    // Without a question mark the index is -1, and left() then returns the whole text.
    rest = rest.left(question);
    const qsizetype slash = rest.indexOf(u'/');
    QString authority = slash >= 0 ? rest.left(slash) : rest;
    address.database = slash >= 0 ? QUrl::fromPercentEncoding(rest.mid(slash + 1).toUtf8()) : QString();
    // The last at sign ends the user name, which may hold one itself: anna@studio@server gives
    // user anna@studio. A colon in the name must be written %3A, since a plain one is taken as the
    // start of a password.
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0) {
        const QString userInfo = authority.left(at);
        if (userInfo.contains(u':'))
            throw passwordInAddress();
        address.user = QUrl::fromPercentEncoding(userInfo.toUtf8());
        authority = authority.mid(at + 1);
    }
    readHostAndPort(text, authority, address);
    readQuery(text, query, address);
    // Checked again because an escape such as %0A becomes a control character only once decoded.
    for (const QString &part : {address.host, address.user, address.database})
        refuseControlCharacters(part);
    // Tested after the query is read, as dbname may have supplied the name there; a libpq service
    // can define the database itself.
    if (address.database.isEmpty() && !hasOption(address, u"service"_s))
        throw badAddress(text, u"manca il nome del database"_s);
    return address;
}
