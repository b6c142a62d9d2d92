// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/recordstore/Query.h"

#include "components/Errors.h"
#include "components/recordstore/Connection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// A colon opens a parameter only before a letter or an underscore, so the 2 in an array slice such
// as a[1:2] is not taken for a name.
bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Passes true where loadRows passes false, to tell a failed write from a failed read.
Error writeError(Connection &connection, const QSqlQuery &query)
{
    return connection.statementFailed(query.lastError(), true);
}

} // namespace

Query::Query(Connection *connection, QObject *parent) : DataSet(connection, parent) {}

// One pass over the text; quote holds the mark that opened the current quoted stretch and is null
// outside one. A doubled quote, as in 'it''s', closes the stretch and opens it again at once, so
// colons after it still count as quoted.
QStringList Query::parseParameterNames(const QString &sql)
{
    QStringList names;
    QChar quote;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u':' && i + 1 < sql.size()) {
            if (sql[i + 1] == u':') { // a cast, not a parameter
                // Steps over the second colon too; otherwise ::date would be read as a parameter
                // named date.
                ++i;
                continue;
            }
            if (!isNameStart(sql[i + 1]))
                continue;
            int end = i + 1;
            while (end < sql.size() && isNamePart(sql[end]))
                ++end;
            const QString name = sql.mid(i + 1, end - i - 1);
            // Names differing only in case are one parameter, kept in the spelling met first: ":Id
            // ... :id" gives a single entry, Id.
            if (!names.contains(name, Qt::CaseInsensitive))
                names << name;
            // The loop's own increment then lands on end, the first character after the name. In
            // "a=:Id," the colon is at 2 and end is 5, so i becomes 4 and the comma is looked at
            // next.
            i = end - 1;
        }
    }
    return names;
}

// Values set for the earlier text are dropped: m_parameters is rebuilt with one invalid QVariant
// for each name, so that both lists share their positions. Set parameters after the text, not
// before.
void Query::setSql(const QStringList &lines)
{
    close();
    m_sql = lines.join(u'\n');
    m_parameterNames = parseParameterNames(m_sql);
    m_parameters = QVariantList(m_parameterNames.size());
}

void Query::setParameter(int position, const QVariant &value)
{
    if (position < 0 || position >= m_parameters.size())
        throw Error(QStringLiteral("Parametro %1 inesistente nel comando.").arg(position));
    m_parameters[position] = value;
}

// Finds the position whatever the case of the name and leaves the rest to the overload above; an
// unknown name throws.
void Query::setParameter(const QString &name, const QVariant &value)
{
    for (int i = 0; i < m_parameterNames.size(); ++i)
        if (m_parameterNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return setParameter(i, value);
    throw Error(QStringLiteral("Parametro «%1» inesistente nel comando.").arg(name));
}

// Unlike setParameter, a position out of range does not throw: it gives an invalid QVariant.
QVariant Query::parameter(int position) const
{
    return m_parameters.value(position);
}

// Chooses the field type from the type the value has at run time, since a parameter declares none.
// Types not listed here are bound as they are.
QVariant Query::storageValue(const QVariant &value) const
{
    const Engine &engine = m_connection->engine();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return engine.toStorage(FieldType::Date, value);
    case QMetaType::QDateTime:
        return engine.toStorage(FieldType::DateTime, value);
    case QMetaType::Bool:
        return engine.toStorage(FieldType::Boolean, value);
    default:
        // Currency is no built-in type and has no constant to switch on, so its metatype is
        // compared here.
        if (value.metaType() == QMetaType::fromType<Currency>())
            return engine.toStorage(FieldType::Currency, value);
        return value;
    }
}

// Values are converted while being bound, so parameter() still returns what the caller set. The
// result is -1 when the driver cannot tell how many rows were affected.
int Query::execute()
{
    if (!m_connection)
        throw Error(QStringLiteral("Nessuna connessione all'archivio."));
    QSqlQuery q(m_connection->openDatabase());
    if (!q.prepare(m_sql))
        throw writeError(*m_connection, q);
    for (int i = 0; i < m_parameterNames.size(); ++i)
        q.bindValue(u':' + m_parameterNames[i], storageValue(m_parameters[i]));
    if (!q.exec())
        throw writeError(*m_connection, q);
    return q.numRowsAffected();
}

// A type given through setFieldTypes wins, under the name the result uses. Otherwise only an
// integer first value makes an Integer field: a double, a null or an empty result gives Text.
FieldDef Query::resultField(const QString &name, const QVariant &firstValue) const
{
    for (const FieldDef &f : m_fieldTypes)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0) {
            FieldDef typed = f;
            typed.name = name;
            typed.autoIncrement = false;
            return typed;
        }
    const bool integral = firstValue.typeId() == QMetaType::LongLong || firstValue.typeId() == QMetaType::Int;
    return FieldDef{name, integral ? FieldType::Integer : FieldType::Text};
}

void Query::loadRows()
{
    QSqlQuery q(m_connection->openDatabase());
    // Has to be set before the statement runs; it spares the driver from keeping rows already
    // passed.
    q.setForwardOnly(true);
    if (!q.prepare(m_sql))
        throw m_connection->statementFailed(q.lastError(), false);
    for (int i = 0; i < m_parameterNames.size(); ++i)
        q.bindValue(u':' + m_parameterNames[i], storageValue(m_parameters[i]));
    if (!q.exec())
        throw m_connection->statementFailed(q.lastError(), false);
    if (!q.isSelect())
        throw Error(QStringLiteral("Il comando non restituisce righe."));
    const QSqlRecord columns = q.record();
    // Columns without a declared type take the type of their first value.
    const bool any = q.next();
    for (int i = 0; i < columns.count(); ++i)
        m_fields.append(resultField(columns.fieldName(i), any ? q.value(i) : QVariant()));
    if (any) {
        // The first row was already fetched to type the columns, so it is stored before next() is
        // called again.
        do
            appendStoredRow(q);
        while (q.next());
    }
    // next() returns false both after the last row and on a failure. Without this check, a reading
    // cut short would pass for a complete one.
    if (q.lastError().isValid())
        throw m_connection->statementFailed(q.lastError(), false);
}
