// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/values/Currency.h"

#include <QLineEdit>

#include <optional>

// The amount box of the deadline dialog: thousands grouped while it shows
// an amount, plain digits with every significant decimal while it is being
// edited. Typed text is read as the list writes amounts ("1.234,56"), or
// with a full stop for the comma ("500.5"); the numeric keypad's decimal key
// types the comma.
class CurrencyBox : public QLineEdit
{
    Q_OBJECT

public:
    explicit CurrencyBox(QWidget *parent = nullptr);

    // nullopt shows an empty box.
    void setAmount(const std::optional<Currency> &amount);
    std::optional<Currency> amount() const { return m_amount; }

    // What is typed now: false when the text is not an amount; `amount` is
    // nullopt for an empty box.
    bool readAmount(std::optional<Currency> &amount) const;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString textFor(bool editing) const;

    std::optional<Currency> m_amount;
};
