#include "editing/CurrencyBox.h"

#include "components/datagrid/GridValues.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpressionValidator>

using namespace Qt::StringLiterals;

CurrencyBox::CurrencyBox(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Grouping full stops are accepted when pasted; typed ones become commas.
    setValidator(new QRegularExpressionValidator(QRegularExpression(u"-?[0-9.]{0,22}(,[0-9]{0,4})?"_s), this));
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
    amount = Currency::parse(typed, locale());
    return amount.has_value();
}

void CurrencyBox::keyPressEvent(QKeyEvent *event)
{
    if (event->text() == u"."_s) {
        QKeyEvent comma(event->type(), Qt::Key_Comma, event->modifiers(), u","_s, event->isAutoRepeat(),
                        ushort(event->count()));
        QLineEdit::keyPressEvent(&comma);
        event->setAccepted(comma.isAccepted());
        return;
    }
    QLineEdit::keyPressEvent(event);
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
    if (!isModified() && !hasFocus())
        setText(textFor(false));
}
