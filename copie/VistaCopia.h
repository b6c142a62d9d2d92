// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QTableView;

// A backup copy's deadlines on show, read-only: the copy is opened by SQLite
// in read-only mode and the archive in use is not touched, so looking at a
// copy can change neither.
class VistaCopia : public QDialog
{
    Q_OBJECT

public:
    // Throws Error when the copy cannot be read.
    VistaCopia(const QString &copia, const QString &titolo, QWidget *parent = nullptr);
    ~VistaCopia() override;

    QTableView *tabella() const { return m_tabella; }

private:
    QString m_connessione;
    QTableView *m_tabella;
};
