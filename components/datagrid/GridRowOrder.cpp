// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/datagrid/GridRowOrder.h"

#include "components/datagrid/GridCellReader.h"
#include "components/datagrid/GridValues.h"

#include <QCollatorSortKey>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <bit>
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

int bitWidth(quint64 n)
{
    return n == 0 ? 0 : 64 - std::countl_zero(n);
}

// Sorts the rows by key, ties by row, when key and row fit one 64-bit word
// together: a radix sort over the bits the keys use, a pass or two over the
// rows whatever their number, where comparing pairs costs about twenty
// comparisons a row at a million rows. `keys` is used up.
bool radixSort(std::vector<int> &rows, std::vector<qint64> &keys, bool ascending)
{
    if (rows.empty())
        return true;
    const auto [low, high] = std::minmax_element(keys.cbegin(), keys.cend());
    const qint64 lowKey = *low, highKey = *high;
    const int lastRow = *std::max_element(rows.cbegin(), rows.cend());
    const int rowBits = bitWidth(quint64(lastRow));
    const int keyBits = bitWidth(quint64(highKey) - quint64(lowKey));
    if (keyBits + rowBits > 64)
        return false;
    // Rows that come in their own order (as the filter gives them) are
    // already sorted on their bits: the passes over the key's are enough.
    const bool rowsInOrder = std::is_sorted(rows.cbegin(), rows.cend());
    const int firstBit = rowsInOrder ? rowBits : 0;
    const int sortedBits = keyBits + rowBits - firstBit;
    // The words are made in place of the keys, to hold no third copy.
    std::vector<qint64> &words = keys;
    for (size_t i = 0; i < rows.size(); ++i) {
        const quint64 key = ascending ? quint64(keys[i]) - quint64(lowKey) : quint64(highKey) - quint64(keys[i]);
        words[i] = qint64((rowBits == 0 ? 0 : key << rowBits) | quint64(rows[i]));
    }
    // Passes of at most 12 bits, as even as they can be: one for a few
    // years of dates, three for amounts.
    constexpr int WidestDigit = 12;
    const int passes = (sortedBits + WidestDigit - 1) / WidestDigit;
    const int digitBits = passes == 0 ? 0 : (sortedBits + passes - 1) / passes;
    const quint64 digitMask = (quint64(1) << digitBits) - 1;
    std::vector<qint64> spare(passes > 0 ? words.size() : 0);
    std::vector<size_t> start;
    for (int pass = 0; pass < passes; ++pass) {
        const int shift = firstBit + pass * digitBits;
        start.assign(size_t(digitMask) + 2, 0);
        for (qint64 w : words)
            ++start[((quint64(w) >> shift) & digitMask) + 1];
        for (size_t d = 1; d < start.size(); ++d)
            start[d] += start[d - 1];
        for (qint64 w : words)
            spare[start[(quint64(w) >> shift) & digitMask]++] = w;
        words.swap(spare);
    }
    const quint64 rowMask = rowBits == 0 ? 0 : ~quint64(0) >> (64 - rowBits);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = int(quint64(words[i]) & rowMask);
    return true;
}

void sortByComparing(std::vector<std::pair<qint64, int>> &keyed, Qt::SortOrder order)
{
    if (order == Qt::AscendingOrder)
        std::sort(keyed.begin(), keyed.end());
    else
        std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
            return a.first > b.first || (a.first == b.first && a.second < b.second);
        });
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
    std::vector<qint64> keys(rows.size());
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
            keys[i] = ranks[textOfRow[i]];
    } else {
        GridValues::keysAt(*dataSet, rows, field, type, keys);
    }
    if (radixSort(rows, keys, m_order == Qt::AscendingOrder))
        return;
    std::vector<std::pair<qint64, int>> keyed(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        keyed[i] = {keys[i], rows[i]};
    sortByComparing(keyed, m_order);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = keyed[i].second;
}
