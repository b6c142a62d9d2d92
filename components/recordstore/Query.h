// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/recordstore/DataSet.h"

// An SQL statement with named parameters (":Name"). Values are always bound,
// never written into the text. A SELECT is opened as a read-only data set;
// other statements are executed.
class Query : public DataSet
{
    Q_OBJECT

public:
    explicit Query(Connection *connection, QObject *parent = nullptr);

    // Lines are joined with line breaks, as the statement is written.
    void setSql(const QStringList &lines);
    QString sql() const { return m_sql; }

    // The parameters in the order they first appear in the text.
    const QStringList &parameterNames() const { return m_parameterNames; }
    void setParameter(int position, const QVariant &value);
    void setParameter(const QString &name, const QVariant &value);
    QVariant parameter(int position) const;

    // Types for result columns by name (other columns are typed from what
    // the archive returns).
    void setFieldTypes(const QList<FieldDef> &fields) { m_fieldTypes = fields; }

    // Runs a statement that returns no rows; returns the rows affected.
    int execute();

    static QStringList parseParameterNames(const QString &sql);

protected:
    void loadRows() override;

private:
    QVariant storageValue(const QVariant &value) const;
    FieldDef resultField(const QString &name, const QVariant &firstValue) const;

    QString m_sql;
    QStringList m_parameterNames;
    QVariantList m_parameters;
    QList<FieldDef> m_fieldTypes;
};
