// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/datagrid/GridRowFilter.h"

#include "components/Clock.h"
#include "components/Errors.h"
#include "components/datagrid/GridCellReader.h"
#include "components/datagrid/GridRowOrder.h"
#include "components/datagrid/GridValues.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <numeric>

// Decides which rows a grid shows, in two stages. apply() checks and keeps the condition items,
// but wanted() goes on answering from the old matcher until recompile() builds a new one, so a
// rebuild must call recompile() before wantedRows(). The cell reader is held by reference and has
// to outlive the filter.
GridRowFilter::GridRowFilter(const GridCellReader &cells) : m_cells(cells)
{
}

void GridRowFilter::apply(const GridConditions &conditions)
{
    const QList<GridCondition> items = conditions.items();
    const DataSet *dataSet = m_cells.dataSet();
    // Compiled only for the Error it may throw: that happens before m_applied is assigned, so a
    // bad item leaves the previous list in force. Without an open data set the items are kept
    // unchecked.
    if (dataSet && dataSet->isOpen())
        conditions.compile(items, Clock::today(), QLocale().firstDayOfWeek());
    m_applied = items;
}

void GridRowFilter::recompile(const GridConditions &conditions, bool hasRows)
{
    // Reset first, so that a failed compile leaves the empty matcher and not one from an earlier
    // rebuild.
    m_matcher = GridMatcher();
    if (!hasRows)
        return;
    try {
        m_matcher = conditions.compile(m_applied, Clock::today(), QLocale().firstDayOfWeek());
    } catch (const Error &e) {
        qWarning("DataGridModel: conditions not applied: %s", e.what());
    }
}

bool GridRowFilter::wanted(int row) const
{
    const DataSet *dataSet = m_cells.dataSet();
    // Needs a data set, as it is used without a check. The edited row stays even if its new values
    // no longer match, so it can't vanish while being typed in.
    return m_matcher.matches(row) || (row == dataSet->currentRow() && dataSet->isEditing());
}

std::vector<int> GridRowFilter::wantedRows(int count) const
{
    std::vector<int> rows;
    rows.reserve(count);
    for (int row = 0; row < count; ++row)
        if (wanted(row))
            rows.push_back(row);
    return rows;
}

QList<GridDistinctValue> GridRowFilter::distinctValues(const GridConditions &conditions, const GridRowOrder &order,
                                                       int column, int limit) const
{
    QList<GridDistinctValue> values;
    const DataSet *dataSet = m_cells.dataSet();
    if (!dataSet || !dataSet->isOpen() || m_cells.fieldOf(column) < 0)
        return values;
    GridMatcher matcher;
    try {
        // Passing the column leaves its own conditions out, so the list also offers values they
        // currently hide.
        matcher = conditions.compile(m_applied, Clock::today(), QLocale().firstDayOfWeek(), column);
    } catch (const Error &) {
    }
    const FieldType type = m_cells.fieldType(column);
    const bool textual = type == FieldType::Text;
    QHash<qint64, int> byNumber;
    QHash<QString, int> byText;
    // Grows in step with `values` in the non-text branch, so one index serves both.
    std::vector<qint64> keys;
    for (int row = 0; row < dataSet->recordCount(); ++row) {
        if (!matcher.matches(row))
            continue;
        const QVariant raw = dataSet->valueAt(row, m_cells.fieldOf(column));
        if (textual) {
            const QString text = raw.toString();
            if (byText.contains(text))
                continue;
            byText.insert(text, int(values.size()));
        } else {
            const qint64 key = GridValues::keyOf(type, raw);
            if (byNumber.contains(key))
                continue;
            byNumber.insert(key, int(values.size()));
            keys.push_back(key);
        }
        values.append({m_cells.displayText(row, column), raw});
    }
    // Indices are sorted instead of the values, so ranks and keys stay valid by position: keys 30,
    // 10, 20 give the sequence 1, 2, 0.
    std::vector<int> sequence(values.size());
    std::iota(sequence.begin(), sequence.end(), 0);
    // Lookup columns are told apart by key but sorted by the text shown, since key order would
    // look random to the user.
    if (textual || m_cells.column(column).kind == GridColumn::Kind::Lookup) {
        QStringList texts;
        for (const GridDistinctValue &value : std::as_const(values))
            texts << value.text;
        const std::vector<int> ranks = order.textRanks(texts);
        std::stable_sort(sequence.begin(), sequence.end(), [&ranks](int a, int b) { return ranks[a] < ranks[b]; });
    } else {
        std::sort(sequence.begin(), sequence.end(), [&keys](int a, int b) { return keys[a] < keys[b]; });
    }
    QList<GridDistinctValue> sorted;
    // The limit cuts after sorting, so it keeps the first values in order, not the first found; 0
    // gives an empty list.
    for (int i = 0; i < int(sequence.size()) && i < limit; ++i)
        sorted.append(values[sequence[i]]);
    return sorted;
}
