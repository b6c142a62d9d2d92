// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QWidget>

class DataGridModel;
class QHeaderView;
class QPushButton;

// The row of editors under a grid's headers: whatever is typed becomes at
// once an item of the grid's condition list for that column ("contains" for
// text, "equal" otherwise), and emptying the editor removes it. While no
// editor holds a value, an invitation such as "Clicca qui per filtrare" is
// shown across the row.
class GridFilterRow : public QWidget
{
    Q_OBJECT

public:
    GridFilterRow(DataGridModel *model, QHeaderView *header, QWidget *parent = nullptr);

    void setInfoText(const QString &text);
    QString infoText() const { return m_infoText; }
    // The editor of a column (QLineEdit, or QComboBox for yes/no and
    // image-list columns), or nullptr.
    QWidget *editor(int column) const { return m_editors.value(column); }
    QPushButton *infoButton() const { return m_info; }

    // Gives each column the editor its type calls for; run when columns are
    // added or the data set's fields become known.
    void refreshEditors();
    void layoutEditors();
    // Empties the editors whose item has left the condition list.
    void syncFromConditions();

    QSize sizeHint() const override;

Q_SIGNALS:
    // The condition list changed from here and must be applied.
    void conditionsEdited();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *createEditor(int column);
    bool wantsCombo(int column) const;
    void editorChanged(int column);
    void updateInfo();
    bool anyValue() const;
    QString targetOf(int column) const;

    DataGridModel *m_model;
    QHeaderView *m_header;
    QList<QWidget *> m_editors;
    QPushButton *m_info;
    QString m_infoText;
    int m_height;
    bool m_syncing = false;
};
