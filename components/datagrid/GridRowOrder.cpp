// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/datagrid/GridRowOrder.h"

#include "components/datagrid/GridCellReader.h"
#include "components/datagrid/GridValues.h"

#include <QCollatorSortKey>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <numeric>

namespace {

int threeWay(qint64 a, qint64 b)
{
    return (a > b) - (a < b);
}

int sign(int n)
{
    return (n > 0) - (n < 0);
}

} // namespace

GridRowOrder::GridRowOrder(const GridCellReader &cells) : m_cells(cells)
{
}

void GridRowOrder::set(int column, Qt::SortOrder order)
{
    m_column = column;
    m_order = order;
}

void GridRowOrder::resetCollator()
{
    m_collator = QCollator(QLocale());
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

bool GridRowOrder::ordersOnText(int column) const
{
    return m_cells.fieldType(column) == FieldType::Text || m_cells.column(column).kind == GridColumn::Kind::Lookup;
}

int GridRowOrder::compareTexts(const QString &a, const QString &b) const
{
    return sign(m_collator.compare(a, b));
}

int GridRowOrder::compare(int a, int b) const
{
    if (m_column >= 0) {
        int order;
        if (ordersOnText(m_column)) {
            order = compareTexts(m_cells.sortText(a, m_column), m_cells.sortText(b, m_column));
        } else {
            const FieldType type = m_cells.fieldType(m_column);
            const int field = m_cells.fieldOf(m_column);
            const DataSet *dataSet = m_cells.dataSet();
            order = threeWay(GridValues::keyAt(*dataSet, a, field, type), GridValues::keyAt(*dataSet, b, field, type));
        }
        if (m_order == Qt::DescendingOrder)
            order = -order;
        if (order != 0)
            return order;
    }
    return threeWay(a, b);
}

// Ranks shared by texts the collator holds equal, so that ties fall back to
// the data set order exactly as compare() does.
std::vector<int> GridRowOrder::textRanks(const QStringList &texts) const
{
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (const QString &text : texts)
        keys.push_back(m_collator.sortKey(text));
    std::vector<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&keys](int a, int b) { return keys[a].compare(keys[b]) < 0; });
    std::vector<int> ranks(texts.size());
    for (size_t i = 0; i < order.size(); ++i)
        ranks[order[i]] = i > 0 && keys[order[i]].compare(keys[order[i - 1]]) == 0 ? ranks[order[i - 1]] : int(i);
    return ranks;
}

// Sorts on keys worked out once per row, and once per distinct text, rather
// than comparing values pairwise.
void GridRowOrder::sort(std::vector<int> &rows) const
{
    const int field = m_cells.fieldOf(m_column);
    if (m_column < 0 || field < 0)
        return;
    const GridColumn &c = m_cells.column(m_column);
    const FieldType type = m_cells.fieldType(m_column);
    const DataSet *dataSet = m_cells.dataSet();
    std::vector<std::pair<qint64, int>> keyed(rows.size());
    if (ordersOnText(m_column)) {
        QStringList texts;
        std::vector<int> textOfRow(rows.size());
        if (c.kind == GridColumn::Kind::Lookup) {
            QHash<qint64, int> byKey;
            int nullText = -1;
            for (size_t i = 0; i < rows.size(); ++i) {
                const QVariant key = dataSet->valueAt(rows[i], field);
                int *slot = &nullText;
                if (key.isValid()) {
                    auto it = byKey.find(GridValues::integerOf(key));
                    if (it == byKey.end())
                        it = byKey.insert(GridValues::integerOf(key), -1);
                    slot = &*it;
                }
                if (*slot < 0) {
                    *slot = int(texts.size());
                    texts << m_cells.lookupText(c, key);
                }
                textOfRow[i] = *slot;
            }
        } else {
            QHash<QString, int> byText;
            for (size_t i = 0; i < rows.size(); ++i) {
                const QString text = dataSet->valueAt(rows[i], field).toString();
                auto it = byText.constFind(text);
                if (it == byText.cend()) {
                    it = byText.insert(text, int(texts.size()));
                    texts << text;
                }
                textOfRow[i] = *it;
            }
        }
        const std::vector<int> ranks = textRanks(texts);
        for (size_t i = 0; i < rows.size(); ++i)
            keyed[i] = {ranks[textOfRow[i]], rows[i]};
    } else {
        for (size_t i = 0; i < rows.size(); ++i)
            keyed[i] = {GridValues::keyAt(*dataSet, rows[i], field, type), rows[i]};
    }
    if (m_order == Qt::AscendingOrder)
        std::sort(keyed.begin(), keyed.end());
    else
        std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
            return a.first > b.first || (a.first == b.first && a.second < b.second);
        });
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = keyed[i].second;
}
