// SPDX-License-Identifier: GPL-3.0-or-later
#include "editing/CurrencyBox.h"

#include "components/datagrid/GridValues.h"
#include "components/editors/KeypadDecimal.h"

#include <QFocusEvent>
#include <QRegularExpressionValidator>

using namespace Qt::StringLiterals;

// Shows one optional amount in two forms, chosen by focus. The stored amount changes only through
// setAmount; typing leaves it alone, and readAmount parses the text on demand. The modified flag
// links the two: typing sets it, setText clears it, and the focus handlers rewrite the text only
// while it is clear.
CurrencyBox::CurrencyBox(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Only the shape of an amount; Currency::parse judges where the grouping
    // full stops sit.
    setValidator(new QRegularExpressionValidator(QRegularExpression(u"-?[0-9.]{0,22}(,[0-9]{0,4})?"_s), this));
    KeypadDecimal::install(this);
}

QString CurrencyBox::textFor(bool editing) const
{
    if (!m_amount)
        return {};
    if (editing)
        return GridValues::editText(FieldType::Currency, QVariant::fromValue(*m_amount), locale());
    return m_amount->toString(locale());
}

void CurrencyBox::setAmount(const std::optional<Currency> &amount)
{
    m_amount = amount;
    setText(textFor(hasFocus()));
}

bool CurrencyBox::readAmount(std::optional<Currency> &amount) const
{
    const QString typed = text().trimmed();
    if (typed.isEmpty()) {
        amount.reset();
        return true;
    }
    // A failed parse leaves `amount` empty as well, so only the return value tells bad text from
    // an empty box.
    amount = Currency::parse(typed, locale());
    return amount.has_value();
}

void CurrencyBox::focusInEvent(QFocusEvent *event)
{
    // Before the base class, which selects the whole text on a tab.
    if (!isModified())
        setText(textFor(true));
    QLineEdit::focusInEvent(event);
}

void CurrencyBox::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Typed text stays as it is until setAmount replaces it.
    if (!isModified() && !hasFocus())
        setText(textFor(false));
}
