// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FinestraInformazioni.h"

#include "ui_FinestraInformazioni.h"

#include "components/app/WindowPlacement.h"

#include <QFont>
#include <QIcon>

using namespace Qt::StringLiterals;

// Builds the about box from its form, then sets in code the fixed size, the fonts and the logo;
// its button accepts the dialog.
FinestraInformazioni::FinestraInformazioni(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::FinestraInformazioni>())
{
    ui->setupUi(this);
    setFixedSize(353, 241);
    QFont carattere(u"MS Sans Serif"_s);
    carattere.setPointSize(8);
    setFont(carattere);
    QFont titolo(u"Arial"_s);
    titolo.setPixelSize(24);
    ui->Titolo->setFont(titolo);
    ui->Logo->setPixmap(QIcon(u":/icons/app-32.png"_s).pixmap(32, 32));
    connect(ui->cxButton1, &QPushButton::clicked, this, &QDialog::accept);
    // Comes after the size is fixed, since the position depends on it.
    centreOnScreen(this);
}

// Defined here because the header only declares the Ui class, and unique_ptr needs the complete
// type to delete it.
FinestraInformazioni::~FinestraInformazioni() = default;
