// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/datagrid/DateWindow.h"
#include "components/datagrid/GridColumn.h"
#include "components/values/Field.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class DataSet;

// One condition of a grid's list: a column (by object name) or a field of
// the bound data set, compared with a value. Values are converted to the
// field's type when the list is applied: a date may be a QDate or its text
// in the locale's short format, an amount a Currency, a number or its text.
// A lookup column is compared on its key, except by Like, which looks at
// the text shown.
struct GridCondition
{
    enum class Operator { Equal, NotEqual, LessEqual, GreaterEqual, Like, DateWindow };
    // Who put the item in the list: the filter row and the header drop-downs
    // keep one item per column and replace it on every change.
    enum class Origin { Program, FilterRow, HeaderFilter };

    QString target;
    Operator op = Operator::Equal;
    QVariant value; // Like: the text contained; DateWindow: a DateWindow::Kind
    QString displayText;
    Origin origin = Origin::Program;

    static GridCondition dateWindow(const QString &target, DateWindow::Kind kind, const QString &displayText = {})
    {
        return {target, Operator::DateWindow, QVariant(int(kind)), displayText, Origin::Program};
    }

    bool operator==(const GridCondition &) const = default;
};

// A condition list compiled against the rows of one data set: every value
// converted once, date windows fixed to the day it was compiled, so that
// testing 100,000 rows reads each value once and allocates nothing.
class GridMatcher
{
public:
    GridMatcher() = default;

    bool isEmpty() const { return m_terms.empty(); }
    // `row` as the data set numbers its visible rows.
    bool matches(int row) const;
    // Whether a change of looked-up text can change what matches.
    bool dependsOnLookups() const { return m_dependsOnLookups; }

private:
    friend class GridConditions;

    enum class Mode { Number, NumberRange, Text, TextContains, LookupContains };

    struct Term
    {
        Mode mode = Mode::Number;
        GridCondition::Operator op = GridCondition::Operator::Equal;
        int field = -1;
        FieldType type = FieldType::Integer;
        qint64 number = 0;
        qint64 upper = 0;
        QString text;
        // The text in lower case when it is all ASCII, else empty: tested
        // on the stored UTF-8 of texts that are ASCII too.
        QByteArray asciiLower;
        const DataSet *source = nullptr;
        QString sourceKey;
        QString sourceResult;
        // Looked-up texts are tested once per key, not once per row.
        std::shared_ptr<QHash<qint64, bool>> lookupHits;
    };

    bool test(const Term &term, int row) const;

    const DataSet *m_dataSet = nullptr;
    std::vector<Term> m_terms;
    bool m_dependsOnLookups = false;
};

// The conditions of a grid, joined by AND. Items come from the program, the
// filter row and the header drop-downs alike; clearing the list clears them
// all. Changing the list does not filter by itself: the grid applies it.
class GridConditions : public QObject
{
    Q_OBJECT

public:
    explicit GridConditions(QObject *parent = nullptr);

    // What targets name: the grid's columns, then the data set's fields.
    void bind(const DataSet *dataSet, const QList<GridColumn> &columns);

    const QList<GridCondition> &items() const { return m_items; }
    bool isEmpty() const { return m_items.isEmpty(); }
    void clear();
    void add(const GridCondition &item);
    void add(const QString &target, GridCondition::Operator op, const QVariant &value,
             const QString &displayText = {});
    void removeAt(int index);
    // Removes the items on `target` put there by one of `origins`.
    bool removeFor(const QString &target, const QList<GridCondition::Origin> &origins);
    // The item on the same target from one of `origins`, or nullptr.
    const GridCondition *itemFor(const QString &target, const QList<GridCondition::Origin> &origins) const;

    // Throws Error naming the item that names no column or field, or whose
    // value does not suit the field. Items on `excludedColumn` are skipped.
    GridMatcher compile(const QList<GridCondition> &items, const QDate &today, Qt::DayOfWeek firstDayOfWeek,
                        int excludedColumn = -1) const;
    GridMatcher compile(const QDate &today, Qt::DayOfWeek firstDayOfWeek) const
    {
        return compile(m_items, today, firstDayOfWeek);
    }

    // The list as a filter expression over the data set's stored fields,
    // with date windows worked out from today.
    QString toFilterText() const;

    // The grid column an item's target names, or -1 (a field, or nothing).
    int columnOf(const QString &target) const;

Q_SIGNALS:
    void changed();

private:
    struct Target
    {
        int column = -1;
        int field = -1;
        FieldType type = FieldType::Text;
        QString fieldName;
        const GridColumn *lookup = nullptr;
    };

    Target resolve(const QString &target) const;
    QString clauseFor(const GridCondition &item, const QDate &today, Qt::DayOfWeek firstDayOfWeek) const;
    QString lookupContainsClause(const Target &target, const QString &text) const;
    QString lookupFieldClause(const GridCondition &item, const Target &target, const QDate &today,
                              Qt::DayOfWeek firstDayOfWeek) const;

    const DataSet *m_dataSet = nullptr;
    QList<GridColumn> m_columns;
    QList<GridCondition> m_items;
};
