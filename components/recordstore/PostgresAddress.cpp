#include "components/recordstore/PostgresAddress.h"

#include "components/Errors.h"

#include <QStringList>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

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
// database. Anything else is refused rather than silently dropped.
bool isKnownOption(const QString &key)
{
    static const QStringList known{u"sslmode"_s, u"service"_s, u"connect_timeout"_s, u"application_name"_s,
                                   u"sslrootcert"_s, u"sslcert"_s, u"sslkey"_s, u"target_session_attrs"_s};
    return known.contains(key);
}

void readQuery(const QString &text, const QString &query, PostgresAddress &address)
{
    QStringList options;
    for (const QString &pair : query.split(u'&', Qt::SkipEmptyParts)) {
        const QString key = QUrl::fromPercentEncoding(pair.section(u'=', 0, 0).toUtf8());
        const QString value = QUrl::fromPercentEncoding(pair.section(u'=', 1).toUtf8());
        if (key == u"password"_s)
            throw passwordInAddress();
        if (key == u"host"_s)
            address.host = value;
        else if (key == u"user"_s)
            address.user = value;
        else if (key == u"dbname"_s)
            address.database = value;
        else if (!isKnownOption(key))
            throw badAddress(text, QStringLiteral("l'impostazione «%1» non è ammessa").arg(key));
        else if (value.contains(u';') || value.contains(u' ') || value.contains(u'\''))
            throw badAddress(text, QStringLiteral("il valore di «%1» contiene caratteri non ammessi").arg(key));
        else
            options << key + u'=' + value;
    }
    address.connectOptions = options.join(u';');
}

void readHostAndPort(const QString &text, const QString &hostPort, PostgresAddress &address)
{
    // A bracketed IPv6 address keeps its colons.
    const qsizetype close = hostPort.lastIndexOf(u']');
    const qsizetype colon = hostPort.lastIndexOf(u':');
    QString host = hostPort;
    if (colon > close) {
        bool ok = false;
        address.port = hostPort.mid(colon + 1).toInt(&ok);
        if (!ok || address.port <= 0 || address.port > 65535)
            throw badAddress(text, u"la porta deve essere un numero da 1 a 65535"_s);
        host = hostPort.left(colon);
    }
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    address.host = QUrl::fromPercentEncoding(host.toUtf8());
}

} // namespace

bool PostgresAddress::isAddress(const QString &text)
{
    return text.trimmed().startsWith(scheme, Qt::CaseInsensitive);
}

PostgresAddress PostgresAddress::parse(const QString &input)
{
    const QString text = input.trimmed();
    if (!isAddress(text) || !text.mid(scheme.size()).startsWith(u"//"_s))
        throw badAddress(text, u"deve iniziare con «postgresql://»"_s);
    PostgresAddress address;
    QString rest = text.mid(scheme.size() + 2);
    const qsizetype question = rest.indexOf(u'?');
    const QString query = question >= 0 ? rest.mid(question + 1) : QString();
    rest = rest.left(question);
    const qsizetype slash = rest.indexOf(u'/');
    QString authority = slash >= 0 ? rest.left(slash) : rest;
    address.database = slash >= 0 ? QUrl::fromPercentEncoding(rest.mid(slash + 1).toUtf8()) : QString();
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0) {
        const QString userInfo = authority.left(at);
        if (userInfo.contains(u':'))
            throw passwordInAddress();
        address.user = QUrl::fromPercentEncoding(userInfo.toUtf8());
        authority = authority.mid(at + 1);
    }
    readHostAndPort(text, authority, address);
    readQuery(text, query, address);
    if (address.database.isEmpty() && !address.connectOptions.contains(u"service="_s))
        throw badAddress(text, u"manca il nome del database"_s);
    return address;
}
