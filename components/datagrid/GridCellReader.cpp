// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/datagrid/GridCellReader.h"

#include "components/datagrid/GridValues.h"
#include "components/values/Currency.h"

#include <QLocale>

using namespace Qt::StringLiterals;

// Keeps the declared columns and, in a parallel list, the index of the data set field each one
// reads, -1 for none. The text, sorting and sum readings find their field through that list.
// Replacing the data set does not refresh it, so resolveFields() has to follow.
void GridCellReader::addColumn(const GridColumn &column)
{
    m_columns.append(column);
    m_fields.append(m_dataSet ? m_dataSet->fieldIndex(column.fieldName) : -1);
}

bool GridCellReader::setColumnVisible(int column, bool visible)
{
    if (!hasColumn(column) || m_columns[column].visible == visible)
        return false;
    m_columns[column].visible = visible;
    return true;
}

// All object names are tried before any field name: if column 0 reads field "Id" and column 1 is
// itself named "Id", the answer is 1.
int GridCellReader::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].objectName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].fieldName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void GridCellReader::resolveFields()
{
    for (int i = 0; i < m_columns.size(); ++i)
        m_fields[i] = m_dataSet ? m_dataSet->fieldIndex(m_columns[i].fieldName) : -1;
}

// Text is also the answer when there is no data set or the field is unresolved, which makes
// amountOf() return 0 for such columns.
FieldType GridCellReader::fieldType(int column) const
{
    const int field = fieldOf(column);
    if (!m_dataSet || field < 0 || field >= m_dataSet->fields().size())
        return FieldType::Text;
    return m_dataSet->fields()[field].type;
}

bool GridCellReader::showsLookupText(int column) const
{
    if (!hasColumn(column))
        return false;
    const int field = fieldOf(column);
    return m_columns[column].kind == GridColumn::Kind::Lookup
        || (m_dataSet && field >= 0 && m_dataSet->isLookupField(field));
}

// An invalid key gives empty text without asking the source.
QString GridCellReader::lookupText(const GridColumn &column, const QVariant &key) const
{
    if (!column.lookupSource || !key.isValid())
        return {};
    return column.lookupSource->lookup(column.lookupKey, key, column.lookupResult).toString();
}

QVariant GridCellReader::rawValue(int row, int column) const
{
    if (!m_dataSet)
        return {};
    return m_dataSet->valueAt(row, fieldOf(column));
}

QString GridCellReader::displayText(int row, int column) const
{
    const int field = fieldOf(column);
    if (!m_dataSet || field < 0)
        return {};
    const GridColumn &c = m_columns[column];
    const QVariant value = m_dataSet->valueAt(row, field);
    switch (c.kind) {
    case GridColumn::Kind::Lookup:
        return lookupText(c, value);
    case GridColumn::Kind::ImageList:
        // A stored value that no image stands for gives empty text, not the number.
        if (const GridImage *image = c.imageFor(GridValues::integerOf(value)))
            return image->description;
        return {};
    case GridColumn::Kind::Plain:
        break;
    }
    return GridValues::displayText(fieldType(column), value);
}

// Needs a bound data set and an existing column. An image-list column is ordered by its stored
// value, not by the descriptions displayText() gives.
QString GridCellReader::sortText(int row, int column) const
{
    const GridColumn &c = m_columns[column];
    const QVariant value = m_dataSet->valueAt(row, fieldOf(column));
    return c.kind == GridColumn::Kind::Lookup ? lookupText(c, value) : value.toString();
}

qint64 GridCellReader::amountOf(int row, int column) const
{
    const FieldType type = fieldType(column);
    // Without a data set fieldType() answers Text, so this return also keeps the dereference below
    // from a null pointer.
    if (type != FieldType::Currency && type != FieldType::Integer)
        return 0;
    return GridValues::keyAt(*m_dataSet, row, fieldOf(column), type);
}

QString GridCellReader::sumText(int column, qint64 sum, bool overflow) const
{
    // An overflowed sum has no meaningful number, so `sum` is not read at all.
    if (overflow)
        return u"###"_s;
    // Sums of currency cells are counted in units and become an amount only here.
    if (fieldType(column) == FieldType::Currency)
        return Currency::fromUnits(sum).toString(QLocale());
    return QString::number(sum);
}

QVariant GridCellReader::sumValue(int column, qint64 sum) const
{
    if (fieldType(column) == FieldType::Currency)
        return QVariant::fromValue(Currency::fromUnits(sum));
    return QVariant(sum);
}
