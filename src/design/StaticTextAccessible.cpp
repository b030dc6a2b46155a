/*
 * Answers a request for the name by calling the stored function at that moment, unless the widget
 * has an accessible name of its own.
 */
#include "design/StaticTextAccessible.h"

#include <QWidget>

StaticTextAccessible::StaticTextAccessible(QWidget* widget, std::function<QString()> text)
    : QAccessibleWidget(widget, QAccessible::StaticText)
    , m_text(std::move(text))
{
}

QString StaticTextAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
        return m_text();
    return QAccessibleWidget::text(kind);
}
