// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class FinestraInformazioni;
}

// The about box: the program's name, logo and version, closed by "Ok" or its
// close box.
class FinestraInformazioni : public QDialog
{
    Q_OBJECT

public:
    explicit FinestraInformazioni(QWidget *parent = nullptr);
    ~FinestraInformazioni() override;

    std::unique_ptr<Ui::FinestraInformazioni> ui;
};
